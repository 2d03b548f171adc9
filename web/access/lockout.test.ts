import { describe, expect, it } from 'vitest';
import {
  countdownText,
  forgotPasswordHint,
  lockoutAfterFailure,
  lockoutDelay,
  lockRemainingMs,
  waitText,
  lockedText,
  wrongPasswordText,
} from './lockout';

describe('lock-out arithmetic', () => {
  it.each([
    [4, 0],
    [5, 30_000],
    [6, 60_000],
    [7, 120_000],
    [8, 240_000],
    [9, 480_000],
    [10, 900_000],
    [11, 900_000],
    [5000, 900_000],
  ])('%i failures lock for %i ms', (n, ms) => {
    expect(lockoutDelay(n)).toBe(ms);
  });

  it('locks from the fifth failure on', () => {
    const now = Date.parse('2026-03-09T10:00:00.000Z');
    expect(lockoutAfterFailure(3, now)).toEqual({ failedCount: 4, lockedUntil: null });
    expect(lockoutAfterFailure(4, now)).toEqual({ failedCount: 5, lockedUntil: '2026-03-09T10:00:30.000Z' });
  });

  it.each([
    [null, 0],
    ['', 0],
    ['not a date', 0],
    ['2026-03-09T10:00:30.000Z', 30_000],
    ['2026-03-09T09:59:00.000Z', 0],
  ])('lockRemainingMs(%j)', (until, ms) => {
    expect(lockRemainingMs(until, Date.parse('2026-03-09T10:00:00.000Z'))).toBe(ms);
  });
});

describe('lock-out wording', () => {
  it.each([
    [1_000, '1 second'],
    [1, '1 second'],
    [30_000, '30 seconds'],
    [59_001, '1 minute'],
    [61_000, '2 minutes'],
    [900_000, '15 minutes'],
  ])('waitText(%i) is %j', (ms, text) => {
    expect(waitText(ms)).toBe(text);
  });

  it.each([
    [90_500, '1:31'],
    [30_000, '0:30'],
    [845_000, '14:05'],
    [-5, '0:00'],
  ])('countdownText(%i) is %j', (ms, text) => {
    expect(countdownText(ms)).toBe(text);
  });

  it.each([
    [1, 'Wrong password. 4 tries left before a short wait.'],
    [4, 'Wrong password. 1 try left before a short wait.'],
    [5, 'Wrong password. Wait 30 seconds before trying again.'],
    [7, 'Wrong password. Wait 2 minutes before trying again.'],
    [12, 'Wrong password. Wait 15 minutes before trying again.'],
  ])('wrongPasswordText(%i)', (count, text) => {
    expect(wrongPasswordText(count)).toBe(text);
  });

  it('words a PIN as a PIN', () => {
    expect(wrongPasswordText(5, 'PIN')).toBe('Wrong PIN. Wait 30 seconds before trying again.');
    expect(lockedText(61_000, 'PIN')).toBe('Too many wrong PINs. Wait 2 minutes and try again.');
  });

  it('points the owner at the recovery code and others at the owner', () => {
    expect(forgotPasswordHint(true)).toBe('Forgot it? Use "Forgot the owner password?" below with your recovery code.');
    expect(forgotPasswordHint(false)).toBe('Forgot it? Ask the owner to set a new password for you in Staff.');
  });
});
