import { describe, expect, it } from 'vitest';
import {
  discountLabel,
  formatNaira,
  parseNaira,
  parseNairaInput,
  percentShare,
  plainAmount,
  plainKobo,
  roundedAverage,
  toKobo,
} from './money';

describe('toKobo', () => {
  it.each([
    [12.34, 1234],
    [1.005, 101], // 1.005 * 100 is 100.49999… in floating point; the half still goes up
    [0.1 + 0.2, 30],
    [2.675, 268],
    [0.004, 0],
    [-1.005, -100],
    [1234567.89, 123456789],
  ])('%s naira is %s kobo', (naira, kobo) => {
    expect(toKobo(naira)).toBe(kobo);
  });
});

describe('parseNairaInput', () => {
  it.each([
    ['₦1,500', 1500],
    [' 2 000.5 ', 2000.5],
    ['.5', 0.5],
    ['7.', 7],
    ['0.125', 0.125],
    ['', null],
    ['.', null],
    ['1.2.3', null],
    ['-5', null],
    ['12a', null],
  ])('%j reads as %s', (text, value) => {
    expect(parseNairaInput(text)).toBe(value);
  });
});

describe('parseNaira (strict)', () => {
  it.each([
    ['', 0],
    ['₦1,234.5', 123450],
    ['1234.05', 123405],
    ['0.99', 99],
    ['12.345', null],
    ['.5', null],
    ['1e3', null],
    ['90071992547409.91', 9007199254740991],
    ['90071992547409.92', null],
  ])('%j is %s kobo', (text, kobo) => {
    expect(parseNaira(text)).toBe(kobo);
  });
});

describe('plain and formatted amounts', () => {
  it.each([
    [123450, '1234.50', '₦1,234.50'],
    [100000, '1000.00', '₦1,000'],
    [-5, '-0.05', '-₦0.05'],
    [0, '0.00', '₦0'],
    [99.6, '1.00', '₦1'],
    [123456789, '1234567.89', '₦1,234,567.89'],
  ])('%s kobo', (kobo, plain, formatted) => {
    expect(plainKobo(kobo)).toBe(plain);
    expect(formatNaira(kobo)).toBe(formatted);
  });

  it.each([
    [5, '5'],
    [2.5, '2.50'],
    [Number.NaN, ''],
    [Number.POSITIVE_INFINITY, ''],
  ])('plainAmount(%s) is %j', (value, text) => {
    expect(plainAmount(value)).toBe(text);
  });
});

describe('small figures', () => {
  it('averages and shares guard their divisors', () => {
    expect(roundedAverage(10, 4)).toBe(3);
    expect(roundedAverage(10, 0)).toBe(0);
    expect(percentShare(1, 3)).toBe(33.3);
    expect(percentShare(1, 0)).toBeNull();
  });

  it.each([
    [null, ''],
    [{ mode: 'percent' as const, value: 0 }, ''],
    [{ mode: 'percent' as const, value: 12.5 }, '12.5% off'],
    [{ mode: 'amount' as const, value: 500 }, '₦500 off'],
    [{ mode: 'amount' as const, value: 2.456 }, '₦2.46 off'],
  ])('discountLabel(%j) is %j', (discount, label) => {
    expect(discountLabel(discount)).toBe(label);
  });
});
