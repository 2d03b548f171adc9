import { describe, expect, it } from 'vitest';
import { CORRECTION_REASONS as ENGINE_REASONS } from '../engine';
import {
  CORRECTION_REASONS,
  movementKindLabel,
  movementLink,
  movementReasonText,
  movementVariantLabel,
  serverTransactionToMovement,
  signedDelta,
} from './movement-wording';

describe('movement wording', () => {
  it('offers exactly the reasons the engine accepts', () => {
    expect(CORRECTION_REASONS.map((r) => r.value)).toEqual([...ENGINE_REASONS]);
  });

  it.each([
    ['correction: damaged - dropped', 'Damaged - dropped'],
    ['  CORRECTION:counted ', 'Counted'],
    ['edit', 'Edit'],
    ['', ''],
    [null, ''],
  ])('movementReasonText(%j) = %j', (reason, text) => {
    expect(movementReasonText(reason)).toBe(text);
  });

  it.each([
    [3, '+3'],
    [-3, '\u22123'],
    [0, '0'],
  ])('signedDelta(%s) = %s', (n, text) => {
    expect(signedDelta(n)).toBe(text);
  });

  it('labels kinds, variants and links', () => {
    expect(movementKindLabel('return')).toBe('Taken back');
    expect(movementKindLabel('mystery')).toBe('mystery');
    const variants = [{ sku: 'T-1', combination: { Colour: 'Red', Size: 'M' } }, { sku: 'T-2' }];
    expect(movementVariantLabel('T-1', variants)).toBe('Red / M');
    expect(movementVariantLabel('T-2', variants)).toBe('T-2');
    expect(movementVariantLabel(null, variants)).toBe('');
    expect(movementLink({ refCollection: 'sales', refId: 'a/b' })).toBe('/sales/a%2Fb');
    expect(movementLink({ refCollection: 'orders', refId: 'x' })).toBeNull();
  });

  it.each([
    [{ transaction_type: 'Sale', quantity: 2 }, 'sale', -2, null],
    [{ transaction_type: 'return', quantity: -2, reason: 'Return' }, 'return', 2, null],
    [{ transaction_type: 'adjustment', quantity: -1, reason: 'Correction: counted' }, 'correction', -1, 'Correction: counted'],
    [{ transaction_type: 'adjustment', quantity: 4, reason: 'restock' }, 'restock', 4, null],
    [{ transaction_type: 'adjustment', quantity: -2, reason: 'edit' }, 'removal', -2, 'edit'],
    [{ transaction_type: 'New Stock', quantity: 10, reason: 'new stock' }, 'initial', 10, null],
    [{ quantity: 'x' }, 'restock', 0, null],
  ])('cloud row %o', (row, kind, delta, reason) => {
    expect(serverTransactionToMovement({ id: 7, ...row })).toMatchObject({ id: 'S7', source: 'server', kind, delta, reason });
  });

  it('keeps the actor as the operator', () => {
    const movement = serverTransactionToMovement({ id: 1, actor: 'Ada', item_name: 'Rice', transaction_date: 'T', inventory_item_id: 'i' });
    expect(movement).toMatchObject({ operator: { id: '', name: 'Ada' }, itemName: 'Rice', at: 'T', itemId: 'i', waiting: false });
  });
});
