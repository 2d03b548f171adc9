import { describe, expect, it } from 'vitest';
import { CODE128_PATTERNS, code128Svg, code128Values } from './code128';

describe('Code 128', () => {
  it('has 106 distinct symbols of 11 modules whose bars are even, and a 13-module stop', () => {
    const symbols = CODE128_PATTERNS.slice(0, 106);
    const sum = (digits: string) => [...digits].reduce((total, d) => total + Number(d), 0);
    const bars = (digits: string) => [...digits].filter((_, i) => i % 2 === 0).reduce((total, d) => total + Number(d), 0);
    expect(new Set(symbols).size).toBe(106);
    expect(symbols.filter((p) => p.length !== 6 || sum(p) !== 11 || bars(p) % 2 !== 0)).toEqual([]);
    expect(CODE128_PATTERNS[106]).toBe('2331112');
  });

  it.each([
    // Start B, the characters, the check symbol (weighted sum modulo 103), stop.
    ['PJJ123C', [104, 48, 42, 42, 17, 18, 19, 35, 55, 106]],
    ['Wikipedia', [104, 55, 73, 75, 73, 80, 69, 68, 73, 65, 88, 106]],
  ])('encodes %s', (text, values) => {
    expect(code128Values(text)).toEqual(values);
  });

  it('draws every bar of the symbols between quiet zones, and nothing for text it cannot hold', () => {
    const svg = decodeURIComponent(code128Svg('AB12').replace('data:image/svg+xml;charset=utf-8,', ''));
    // Start, 4 characters, check and stop: 3 bars each, 4 in the stop.
    expect(svg.match(/<rect x=/g)).toHaveLength(6 * 3 + 4);
    expect(svg).toContain('viewBox="0 0 99 60"');
    expect(code128Svg('')).toBe('');
    expect(code128Svg('naïve')).toBe('');
  });
});
