import { describe, expect, it } from 'vitest';
import {
  COMMON_PASSWORDS,
  COMMON_PINS,
  passwordProblem,
  passwordStrength,
  pinProblem,
  secretProblem,
  suggestUsername,
  usernameProblem,
} from './credentials';

const TOO_EASY = 'That password is too easy to guess. Choose something else.';
const LETTERS_ONLY = 'Add a number or a symbol so the password is harder to guess.';
const HAS_USERNAME = 'The password should not contain the username.';

describe('passwordProblem', () => {
  it.each([
    ['seven characters', 'abc12#x', undefined, 'Use at least 8 characters.'],
    ['129 characters', 'a1'.repeat(64) + 'b', undefined, 'Use at most 128 characters.'],
    ['exactly 128 characters', 'a1'.repeat(64), undefined, null],
    ['a listed password in other capitals', 'PassWord1', undefined, TOO_EASY],
    ['eight equal characters', '########', undefined, TOO_EASY],
    ['equal emoji (one code point repeated)', '😀😀😀😀', undefined, TOO_EASY],
    ['eight letters only', 'tomatoes', undefined, LETTERS_ONLY],
    ['seven letters and a digit', 'tomatos1', undefined, null],
    ['letters and a symbol', 'tomato-soup', undefined, null],
    ['letters outside A-Z count as symbols', 'tomatoès', undefined, null],
    ['contains the username in other capitals', 'xxADAOBIxx9', 'adaobi', HAS_USERNAME],
    ['contains the trimmed username', 'my-ada-pass1', '  Ada  ', HAS_USERNAME],
    ['a two-letter username is not looked for', 'abcdefg1', 'ab', null],
    ['the easy-to-guess rule comes before the username', 'password1', 'password', TOO_EASY],
  ])('%s', (_case, password, username, expected) => {
    expect(passwordProblem(password, { username })).toBe(expected);
  });

  it('refuses every listed password', () => {
    expect(COMMON_PASSWORDS.size).toBe(16);
    for (const entry of COMMON_PASSWORDS) {
      expect(entry).toBe(entry.toLowerCase());
      expect(entry.length).toBeGreaterThanOrEqual(8);
      expect(entry.length).toBeLessThanOrEqual(10);
      expect(passwordProblem(entry.toUpperCase())).toBe(TOO_EASY);
    }
  });
});

describe('passwordStrength', () => {
  it.each([
    ['', 0, '', 'At least 8 characters.'],
    ['Ab1!', 1, 'Weak', 'Add more characters, a number or a symbol.'],
    ['abcdefgh', 1, 'Weak', 'Add more characters, a number or a symbol.'],
    ['abcdefg1', 2, 'Fair', 'Add a few more characters or a symbol.'],
    ['abcdefG1', 3, 'Good', 'Good. A longer password is even better.'],
    ['Abcdefghij1!', 4, 'Strong', 'Strong password.'],
    ['abcdefghijkl', 2, 'Fair', 'Add a few more characters or a symbol.'],
  ])('%j scores %i', (password, score, label, hint) => {
    expect(passwordStrength(password)).toEqual({ score, label, hint });
  });

  it.each([
    ['Tunde-Till-2026!', 'tunde', 1, 'The password should not contain the username.'],
    ['TUNDE-Till-2026!', 'Tunde', 1, 'The password should not contain the username.'],
    ['Tunde-Till-2026!', 'ngozi', 4, 'Strong password.'],
    ['Tunde-Till-2026!', 'tu', 4, 'Strong password.'],
  ])('%j for the sign-in name %j scores %i, as saving it would say', (password, username, score, hint) => {
    expect(passwordStrength(password, { username })).toMatchObject({ score, hint });
    expect(passwordProblem(password, { username }) === hint).toBe(score === 1);
  });

  it('keeps every listed password at Weak or below, whatever its capitals', () => {
    for (const entry of COMMON_PASSWORDS) {
      expect(passwordStrength(entry).score).toBeLessThanOrEqual(1);
      expect(passwordStrength(entry[0].toUpperCase() + entry.slice(1)).score).toBeLessThanOrEqual(1);
    }
  });
});

describe('usernames', () => {
  it.each([
    ['  Ada Obi - Eze ', 'ada.obi.eze'],
    ['--Ngozi__', 'ngozi'],
    ['Émile 2', 'mile.2'],
    ['   ', ''],
  ])('suggestUsername(%j) is %j', (name, expected) => {
    expect(suggestUsername(name)).toBe(expected);
  });

  it.each([
    [' ab ', 'The username must have at least 3 characters.'],
    ['a'.repeat(41), 'The username must have at most 40 characters.'],
    ['a'.repeat(40), null],
    ['ada+till@shop', null],
    ['ada.obi_2-x', null],
    ['ada obi', 'Use only letters, numbers and . _ - @ in the username.'],
    ['adé', 'Use only letters, numbers and . _ - @ in the username.'],
  ])('usernameProblem(%j)', (username, expected) => {
    expect(usernameProblem(username)).toBe(expected);
  });
});

const LENGTH = 'The PIN must be 4 to 8 digits.';
const REPEATED = 'Choose a PIN that is not one digit repeated.';
const RUN = 'Choose a PIN that is not a simple run like 1234.';
const EASY_PIN = 'That PIN is easy to guess. Choose another.';

describe('pinProblem', () => {
  it.each([
    ['123', LENGTH],
    ['123456789', LENGTH],
    ['12a4', LENGTH],
    ['١٢٣٤', LENGTH],
    ['7777', REPEATED],
    ['3456', RUN],
    ['6543', RUN],
    ['8901', RUN],
    ['1098', RUN],
    ['90123456', RUN],
    ['3737', EASY_PIN],
    ['37373737', EASY_PIN],
    ['2580', EASY_PIN],
    ['4729', null],
    ['83920174', null],
  ])('%j', (pin, expected) => {
    expect(pinProblem(pin)).toBe(expected);
  });

  it('refuses every listed PIN', () => {
    expect(COMMON_PINS.size).toBe(24);
    for (const pin of COMMON_PINS) {
      expect(pin).toMatch(/^[0-9]{4,7}$/);
      expect(pinProblem(pin)).not.toBeNull();
    }
  });
});

describe('secretProblem', () => {
  it.each([
    ['1234', true, RUN],
    ['1234', false, 'Use at least 8 characters.'],
    ['4729', true, null],
    ['ada12345', true, null],
    ['12345678', true, RUN],
    ['12345678', false, TOO_EASY],
    ['', true, 'Use at least 8 characters.'],
  ])('%j with PINs allowed %s', (secret, allowPin, expected) => {
    expect(secretProblem(secret, {}, allowPin)).toBe(expected);
  });
});
