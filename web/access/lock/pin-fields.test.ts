import { describe, expect, it } from 'vitest';
import { digitsOnly, newPinProblem, PINS_DIFFER } from './pin-fields';

describe('a new PIN and its repeat', () => {
  it.each([
    ['a PIN the rules refuse, even when repeated alike', '1234', '1234', 'Choose a PIN that is not a simple run like 1234.'],
    ['the PIN rule before a differing repeat', '12', '99', 'The PIN must be 4 to 8 digits.'],
    ['a good PIN with a differing repeat', '4729', '4728', PINS_DIFFER],
    ['a good PIN repeated alike', '4729', '4729', null],
  ])('%s', (_case, pin, repeat, expected) => {
    expect(newPinProblem(pin, repeat)).toBe(expected);
  });

  it('keeps only digits as they are typed, at most eight', () => {
    expect(digitsOnly('4a7-2 9')).toBe('4729');
    expect(digitsOnly('123456789012')).toBe('12345678');
  });
});
