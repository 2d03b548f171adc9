import { describe, expect, it } from 'vitest';
import { backupStepProblems, ownerProblems, storeProfileProblems } from './checks';

const PHONE_INVALID = 'Enter a valid phone number, for example 08031234567.';
const PHONE_MISSING = 'Enter a phone number for the store, for example 08031234567.';

describe('storeProfileProblems', () => {
  const base = { name: 'Mama Put Stores', address: '', phone: '08031234567' };

  it.each([
    ['a one-letter name', { name: ' A ' }, { name: 'Enter the name of your store.' }],
    ['a name of 121 characters', { name: 'x'.repeat(121) }, { name: 'The store name is too long.' }],
    ['a phone with letters', { phone: '0803-CALL-ME' }, { phone: PHONE_INVALID }],
    ['a phone of five digits', { phone: '08031' }, { phone: PHONE_INVALID }],
    ['a phone starting with a bracket', { phone: '(0803) 1234567' }, { phone: PHONE_INVALID }],
    ['an empty phone', { phone: '   ' }, { phone: PHONE_MISSING }],
    ['both at once', { name: '', phone: '' }, { name: 'Enter the name of your store.', phone: PHONE_MISSING }],
  ])('%s', (_, change, errors) => {
    expect(storeProfileProblems({ ...base, ...change })).toEqual({ errors });
  });

  it.each([
    ['a local number', '08031234567'],
    ['an international number with blanks', '+234 803 123 4567'],
    ['brackets and hyphens after the first digit', '0803 (123) 45-67'],
    ['a name of exactly 120 characters', '08031234567', 'y'.repeat(120)],
  ])('accepts %s', (_, phone, name = base.name) => {
    expect(storeProfileProblems({ ...base, name, phone }).errors).toEqual({});
  });

  it('gives the trimmed profile in naira and leaves out the e-mail', () => {
    const result = storeProfileProblems({ name: '  Ada Foods ', address: ' Balogun Market ', phone: ' 08031234567 ', email: 'x' });
    expect(result.profile).toEqual({ name: 'Ada Foods', address: 'Balogun Market', phone: '08031234567', currency: 'NGN' });
  });

  it('keeps the store name on one line, without a direction override', () => {
    const result = storeProfileProblems({ ...base, name: '\u202eMama\r\nPut ' });
    expect(result.profile?.name).toBe('Mama Put');
  });

  it('asks for the e-mail and the address only online', () => {
    const draft = { ...base, email: 'not-an-email' };
    expect(storeProfileProblems(draft).errors).toEqual({});
    expect(storeProfileProblems(draft, { online: true }).errors).toEqual({
      email: "Enter the store's email, for example shop@example.com.",
      address: 'Enter the area or street of the store.',
    });
    expect(
      storeProfileProblems({ ...base, email: ' ada@shop.ng ', address: 'Yaba' }, { online: true }).errors,
    ).toEqual({});
  });
});

describe('ownerProblems', () => {
  const good = { name: 'Ada Obi', username: 'ada', password: 'till-day-7', confirm: 'till-day-7' };

  it.each([
    ['no errors for good answers', {}, {}],
    ['a short name', { name: 'A' }, { name: 'Enter your name.' }],
    ['a short sign-in name', { username: 'ad' }, { username: 'The username must have at least 3 characters.' }],
    ['a password holding the sign-in name', { password: 'ada-pass-1', confirm: 'ada-pass-1' }, { password: 'The password should not contain the username.' }],
    ['a mismatched repeat', { confirm: 'till-day-8' }, { confirm: 'The two passwords do not match.' }],
    // The repeat is not judged while the password itself is refused.
    ['a weak password and a mismatched repeat', { password: 'short', confirm: 'other' }, { password: 'Use at least 8 characters.' }],
  ])('%s', (_, change, errors) => {
    expect(ownerProblems({ ...good, ...change })).toEqual(errors);
  });
});

describe('backupStepProblems', () => {
  const FOLDER = 'Choose a folder or a USB drive where backups will be kept.';
  it.each([
    ['good answers', { folder: '/media/usb', password: 'backup-pw', confirm: 'backup-pw' }, {}],
    ['no folder', { folder: '', password: 'backup-pw', confirm: 'backup-pw' }, { folder: FOLDER }],
    ['a short password', { folder: '/b', password: 'short', confirm: 'short' }, { password: 'Use at least 8 characters for the backup password.' }],
    // A short password is reported on the password even when the repeat differs too.
    ['a short password and another repeat', { folder: '/b', password: 'short', confirm: 'x' }, { password: 'Use at least 8 characters for the backup password.' }],
    ['a mismatched repeat', { folder: '/b', password: 'backup-pw', confirm: 'backup-pX' }, { confirm: 'The two backup passwords do not match.' }],
  ])('%s', (_, draft, errors) => {
    expect(backupStepProblems(draft)).toEqual(errors);
  });
});
