import { describe, expect, it } from 'vitest';
import { pluralUnit, quantityWithUnit, shortReceipt, stockLevel, stockValue } from './stock';

describe('stock rules', () => {
  it.each([
    [0, 5, 'out'],
    [-2, null, 'out'],
    [5, 5, 'low'],
    [6, 5, 'in'],
    [3, null, 'in'],
    ['x', 5, 'out'],
  ])('stock %j with reorder point %j is %s', (quantity, point, level) => {
    expect(stockLevel(quantity, point)).toBe(level);
  });

  it.each([
    [2, 'bottle', 'bottles'],
    [2, 'box', 'boxes'],
    [2, 'battery', 'batteries'],
    [2, 'tray', 'trays'],
    [1, 'bottle', 'bottle'],
    [0, 'bottle', 'bottles'],
    [2, 'kg', 'kg'],
    [2, 'KG', 'KG'],
    [2, '50cl', '50cl'],
    [2, 'pcs', 'pcs'],
    [2, 'bag', 'bags'],
    [2, 'bags', 'bags'],
    [2, 'dish', 'dishes'],
    [2, ' bottle   of  water ', 'bottles of water'],
    [2, 'yd', 'yd'],
    [2, 'can', 'cans'],
    [2, 'ok', 'ok'],
    [15, 'loaf', 'loaves'],
    [15, 'Loaf of bread', 'Loaves of bread'],
    [2, 'LOAF', 'LOAVES'],
    [2, 'knife', 'knives'],
    [1, 'loaf', 'loaf'],
    [2, '', ''],
  ])('pluralUnit(%j, %j) is %j', (quantity, unit, text) => {
    expect(pluralUnit(quantity, unit)).toBe(text);
  });

  it.each([
    [1234, 'bottle', '1,234 bottles'],
    [-4, 'bottle', '0 bottles'],
    [1, 'loaf', '1 loaf'],
    [7, '', '7'],
  ])('quantityWithUnit(%j, %j)', (quantity, unit, text) => {
    expect(quantityWithUnit(quantity, unit)).toBe(text);
  });

  it.each([
    [[3, 100, 80], { value: 240, atCost: true }],
    [[3, 100, 0], { value: 300, atCost: false }],
    [[3, 100, null], { value: 300, atCost: false }],
    [[-4, 100, 80], { value: 0, atCost: true }],
    [[3, 0.1, 0], { value: 0.3, atCost: false }],
  ])('stockValue%j', (args, value) => {
    expect(stockValue(...(args as [number, number, number | null]))).toEqual(value);
  });

  it.each([
    ['1234567', '#234567'],
    ['123456', '123456'],
    ['A1234567', 'A1234567'],
    [null, ''],
  ])('receipt %j reads %j', (reference, text) => {
    expect(shortReceipt(reference)).toBe(text);
  });
});
