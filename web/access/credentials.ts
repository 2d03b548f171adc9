// The rules every screen and service applies to passwords, PINs and sign-in
// names. Each check gives the first message that applies, or null when the
// value is fine. Nothing here touches storage.
//
// Lengths are UTF-16 code units, as the web view counts them; "digit" is 0-9
// and "letter" A-Z or a-z only, whatever the locale.

export const PASSWORD_MIN_LENGTH = 8;
export const PASSWORD_MAX_LENGTH = 128;
export const PIN_MIN_LENGTH = 4;
export const PIN_MAX_LENGTH = 8;
export const USERNAME_MIN_LENGTH = 3;
export const USERNAME_MAX_LENGTH = 40;

/** Easily guessed passwords, compared with the lower-cased password. */
export const COMMON_PASSWORDS: ReadonlySet<string> = new Set([
  'password',
  'password1',
  '12345678',
  '123456789',
  '1234567890',
  'qwertyuiop',
  'asdfghjkl',
  'qwerty123',
  '11111111',
  '00000000',
  'iloveyou',
  'welcome123',
  'sunshine1',
  'abcd1234',
  'kavra123',
  'kavrapos',
]);

/** Easily guessed PINs. Some also follow a pattern rule, whose message then comes first. */
export const COMMON_PINS: ReadonlySet<string> = new Set([
  '1122',
  '1221',
  '2112',
  '6969',
  '2580',
  '0852',
  '1990',
  '2000',
  '2020',
  '2024',
  '1000',
  '5000',
  '1100',
  '4321',
  '54321',
  '1111111',
  '121212',
  '123123',
  '123321',
  '112233',
  '135790',
  '246810',
  '147258',
  '1212',
]);

export type Problem = string | null;

export interface SecretContext {
  username?: string;
}

const LETTERS_ONLY = /^[A-Za-z]*$/;
const DIGITS_ONLY = /^[0-9]+$/;
const USERNAME_CHARS = /^[A-Za-z0-9._@+-]*$/;
// Every ascending run of digits, wrapping from 9 to 0, sits inside this text;
// read backwards it holds every descending run.
const DIGIT_RUNS = '0123456789012345678901234567890';
const DIGIT_RUNS_DOWN = [...DIGIT_RUNS].reverse().join('');

/** One character (a whole code point) written at least twice and nothing else. */
function oneCharRepeated(text: string): boolean {
  const chars = [...text];
  return chars.length >= 2 && chars.every((c) => c === chars[0]);
}

const USERNAME_IN_PASSWORD = 'The password should not contain the username.';

function holdsUsername(password: string, username: string | undefined): boolean {
  const name = (username ?? '').trim().toLowerCase();
  return name.length >= 3 && password.toLowerCase().includes(name);
}

export function passwordProblem(password: string, { username }: SecretContext = {}): Problem {
  if (password.length < PASSWORD_MIN_LENGTH) return 'Use at least 8 characters.';
  if (password.length > PASSWORD_MAX_LENGTH) return 'Use at most 128 characters.';
  const lower = password.toLowerCase();
  if (COMMON_PASSWORDS.has(lower) || oneCharRepeated(password)) {
    return 'That password is too easy to guess. Choose something else.';
  }
  if (holdsUsername(password, username)) return USERNAME_IN_PASSWORD;
  if (LETTERS_ONLY.test(password)) return 'Add a number or a symbol so the password is harder to guess.';
  return null;
}

export interface PasswordStrength {
  score: 0 | 1 | 2 | 3 | 4;
  label: string;
  hint: string;
}

const STRENGTH_LABELS = ['Too weak', 'Weak', 'Fair', 'Good', 'Strong'] as const;
const STRENGTH_HINTS = [
  'Use at least 8 characters.',
  'Add more characters, a number or a symbol.',
  'Add a few more characters or a symbol.',
  'Good. A longer password is even better.',
  'Strong password.',
] as const;

/**
 * How strong a new password reads. Given the sign-in name, a password that
 * holds it reads weak with the rule's own words, as saving it would fail.
 */
export function passwordStrength(password: string, { username }: SecretContext = {}): PasswordStrength {
  if (password === '') return { score: 0, label: '', hint: 'At least 8 characters.' };
  if (password.length >= PASSWORD_MIN_LENGTH && holdsUsername(password, username)) return { score: 1, label: STRENGTH_LABELS[1], hint: USERNAME_IN_PASSWORD };
  let sum = 0;
  if (password.length >= 8) sum += 1;
  if (password.length >= 12) sum += 1;
  if (/[a-z]/.test(password) && /[A-Z]/.test(password)) sum += 1;
  if (/[0-9]/.test(password)) sum += 1;
  if (/[^A-Za-z0-9]/.test(password)) sum += 1;
  // A short or well-known password stays weak however varied its characters.
  if (password.length < PASSWORD_MIN_LENGTH || COMMON_PASSWORDS.has(password.toLowerCase())) sum = Math.min(sum, 1);
  const score = Math.min(sum, 4) as PasswordStrength['score'];
  return { score, label: STRENGTH_LABELS[score], hint: STRENGTH_HINTS[score] };
}

/** A sign-in name from a person's name: "Ada  Obi-Eze" gives "ada.obi.eze". */
export function suggestUsername(name: string): string {
  return name
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '.')
    .replace(/^\.+|\.+$/g, '');
}

export function usernameProblem(username: string): Problem {
  const value = username.trim();
  if (value.length < USERNAME_MIN_LENGTH) return 'The username must have at least 3 characters.';
  if (value.length > USERNAME_MAX_LENGTH) return 'The username must have at most 40 characters.';
  if (!USERNAME_CHARS.test(value)) return 'Use only letters, numbers and . _ - @ in the username.';
  return null;
}

/** The PIN is one pair of digits written two to four times over. */
function repeatedPair(pin: string): boolean {
  return pin.length % 2 === 0 && pin.slice(0, 2).repeat(pin.length / 2) === pin;
}

export function pinProblem(pin: string): Problem {
  if (!DIGITS_ONLY.test(pin) || pin.length < PIN_MIN_LENGTH || pin.length > PIN_MAX_LENGTH) {
    return 'The PIN must be 4 to 8 digits.';
  }
  if (oneCharRepeated(pin)) return 'Choose a PIN that is not one digit repeated.';
  if (DIGIT_RUNS.includes(pin) || DIGIT_RUNS_DOWN.includes(pin)) return 'Choose a PIN that is not a simple run like 1234.';
  if (repeatedPair(pin) || COMMON_PINS.has(pin)) return 'That PIN is easy to guess. Choose another.';
  return null;
}

/**
 * Staff secrets: passwords in an offline store; in a linked store a secret of
 * digits only is a PIN and follows the PIN rules instead.
 */
export function secretProblem(secret: string, context: SecretContext, allowPin: boolean): Problem {
  if (allowPin && DIGITS_ONLY.test(secret)) return pinProblem(secret);
  return passwordProblem(secret, context);
}
