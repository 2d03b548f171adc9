// Exact fractions over arbitrary-size integers, so that tax shares are
// rounded once, at the end, by one rule.

export interface Ratio {
  readonly n: bigint;
  readonly d: bigint;
}

const abs = (x: bigint): bigint => (x < 0n ? -x : x);

function gcd(a: bigint, b: bigint): bigint {
  a = abs(a);
  b = abs(b);
  while (b !== 0n) [a, b] = [b, a % b];
  return a;
}

export function ratio(n: bigint, d: bigint = 1n): Ratio {
  if (d === 0n) throw new RangeError('A ratio needs a denominator other than 0');
  if (d < 0n) {
    n = -n;
    d = -d;
  }
  const g = gcd(n, d);
  return g > 1n ? { n: n / g, d: d / g } : { n, d };
}

/** A number entering exact arithmetic: truncated toward zero; anything not finite counts as 0. */
export function fromInt(value: unknown): Ratio {
  return ratio(typeof value === 'number' && Number.isFinite(value) ? BigInt(Math.trunc(value)) : 0n);
}

/**
 * A finite number exactly as the double it is (amounts that carry a fraction
 * of a kobo keep it); anything not finite counts as 0.
 */
export function exactRatio(value: unknown): Ratio {
  if (typeof value !== 'number' || !Number.isFinite(value)) return ratio(0n);
  let scaled = value;
  let d = 1n;
  // Doubling a double is exact, and a finite one becomes whole within 1,074 steps.
  while (!Number.isInteger(scaled)) {
    scaled *= 2;
    d *= 2n;
  }
  return ratio(BigInt(scaled), d);
}

export const ZERO: Ratio = ratio(0n);
export const ONE: Ratio = ratio(1n);

export const add = (a: Ratio, b: Ratio): Ratio => ratio(a.n * b.d + b.n * a.d, a.d * b.d);
export const sub = (a: Ratio, b: Ratio): Ratio => ratio(a.n * b.d - b.n * a.d, a.d * b.d);
export const mul = (a: Ratio, b: Ratio): Ratio => ratio(a.n * b.n, a.d * b.d);
export const div = (a: Ratio, b: Ratio): Ratio => ratio(a.n * b.d, a.d * b.n);

/** Negative, zero or positive as a is below, equal to or above b. */
export const compare = (a: Ratio, b: Ratio): number => {
  const diff = a.n * b.d - b.n * a.d;
  return diff < 0n ? -1 : diff > 0n ? 1 : 0;
};

function floorDiv(a: bigint, b: bigint): bigint {
  const q = a / b;
  return a % b !== 0n && a < 0n ? q - 1n : q;
}

/** floor(x + 1/2): 2.5 gives 3, 2.4999 gives 2, -2.5 gives -2. */
export function roundHalfUp(x: Ratio): number {
  return Number(floorDiv(2n * x.n + x.d, 2n * x.d));
}

/**
 * A finite number as the decimal it prints as, so a rate typed as 0.3 counts
 * as three tenths rather than the double nearest to it; anything not finite
 * counts as 0.
 */
export function decimalRatio(value: unknown): Ratio {
  if (typeof value !== 'number' || !Number.isFinite(value)) return ratio(0n);
  const match = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]?\d+))?$/.exec(String(value));
  if (!match) return exactRatio(value);
  const [, sign, whole, fraction = '', exponent = '0'] = match;
  const digits = BigInt(`${sign}${whole}${fraction}`);
  const scale = Number(exponent) - fraction.length;
  return scale >= 0 ? ratio(digits * 10n ** BigInt(scale)) : ratio(digits, 10n ** BigInt(-scale));
}
