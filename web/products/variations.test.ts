import { describe, expect, it } from 'vitest';
import {
  addOption,
  buildCombinations,
  cleanValues,
  combinationKey,
  combinationsOf,
  readVariantPrice,
  readVariantStock,
  removeValue,
  splitValues,
  variantBarcodeProposal,
} from './variations';

const SIZE = { name: 'Size', values: ['Small', 'Large'] };
const COLOUR = { name: 'Colour', values: ['Red', 'Blue'] };

describe('variation values', () => {
  it.each([
    [['s', 'm', 'S'], ['s', 'm']],
    [['  Extra   large ', '', 'extra large'], ['Extra large']],
  ])('cleans %j', (values, clean) => {
    expect(cleanValues(values)).toEqual(clean);
  });

  it('splits on every separator, a run counting as one', () => {
    expect(cleanValues(splitValues('a,,b;c\r\nd\u060Ce\uFF0Cf'))).toEqual(['a', 'b', 'c', 'd', 'e', 'f']);
  });
});

describe('combinations', () => {
  it('varies the first option slowest', () => {
    expect(combinationsOf([SIZE, COLOUR]).map((c) => `${c.Size}/${c.Colour}`)).toEqual([
      'Small/Red',
      'Small/Blue',
      'Large/Red',
      'Large/Blue',
    ]);
    expect(combinationsOf([SIZE, { name: 'Empty', values: [] }])).toEqual([]);
    expect(combinationsOf([])).toEqual([]);
  });

  it('keys ignore case and option order', () => {
    expect(combinationKey({ Size: 'Small', Colour: 'Red' })).toBe(combinationKey({ colour: 'RED', size: 'small' }));
  });

  it('keeps what was typed for rows that remain when a value is added', () => {
    const first = buildCombinations([SIZE, COLOUR], [], 3);
    const typed = first.map((row, i) => ({ ...row, price: 100 + i, quantity_in_stock: i }));
    const next = buildCombinations(addOption([SIZE, COLOUR], 'size', ['XL']), typed);
    expect(next).toHaveLength(6);
    expect(next.slice(0, 4).map((r) => [r.price, r.quantity_in_stock])).toEqual(typed.map((r) => [r.price, r.quantity_in_stock]));
    expect(next[4]).toMatchObject({ combination: { Size: 'XL', Colour: 'Red' }, quantity_in_stock: 0, SKU: 'SKU-XL-RED' });
    expect(first[0].quantity_in_stock).toBe(3);
  });

  it('proposes codes for new rows from the values in option order', () => {
    const [row] = buildCombinations([{ name: 'Colour', values: ['Red Wine'] }, { name: 'Size', values: ['Small'] }], []);
    expect(row.SKU).toBe('SKU-REDWINE-SMALL');
    expect(row.barcode).toMatch(/^200\d{9}$/);
  });

  it.each([0, 0.5, 0.999999999999])('a barcode proposal from %f has twelve digits', (r) => {
    expect(variantBarcodeProposal(() => r)).toMatch(/^200[1-9]\d{8}$/);
  });

  it('removing the last value of the only option removes every row', () => {
    const options = removeValue([{ name: 'Size', values: ['S'] }], 'Size', 'S');
    expect(options).toEqual([]);
    expect(buildCombinations(options, buildCombinations([{ name: 'Size', values: ['S'] }], []))).toEqual([]);
  });

  it('ignores an option without a name or values', () => {
    expect(addOption([SIZE], '  ', ['x'])).toEqual([SIZE]);
    expect(addOption([SIZE], 'Colour', [' ', ''])).toEqual([SIZE]);
  });
});

describe('typed row figures', () => {
  it.each([
    ['', undefined],
    ['1,500', 1500],
    ['-1', undefined],
    ['abc', undefined],
    ['0', 0],
  ])('price %j', (typed, price) => {
    expect(readVariantPrice(typed)).toBe(price);
  });

  it.each([
    ['4.9', 4],
    ['-3', 0],
    ['x', 0],
  ])('stock %j', (typed, stock) => {
    expect(readVariantStock(typed)).toBe(stock);
  });
});
