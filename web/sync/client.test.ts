import { describe, expect, it } from 'vitest';
import type { CommandRecord } from '../engine/commands';
import { cutPushBatch } from './client';
import { pendingCommand } from './test-commands';

let seq = 0;
function command(type: string, payload: Record<string, unknown>): CommandRecord {
  seq += 1;
  return pendingCommand({ seq, commandId: `c${seq}`, type, payload });
}

const types = (batch: CommandRecord[]) => batch.map((entry) => entry.type);

describe('cutPushBatch', () => {
  const productThenSale = () => [
    command('inventory.create', { item_id: 'A', name: 'Soap' }),
    command('sale.create', { sale_id: 's1', items: [{ item_id: 'A', quantity: 1 }] }),
  ];

  it.each([
    ['a product and a sale of it, while linking', productThenSale(), true, ['inventory.create']],
    ['a product and a sale of it, not linking', productThenSale(), false, ['inventory.create', 'sale.create']],
    [
      'a product id deep inside a later payload, while linking',
      [command('inventory.create', { item_id: 'A' }), command('order.create', { lines: [{ meta: { item_id: 'A' } }] })],
      true,
      ['inventory.create'],
    ],
    [
      'a second create of products never waits for the first',
      [command('inventory.create', { item_id: 'A' }), command('inventory.create', { item_id: 'B', item_ref: 'A' })],
      true,
      ['inventory.create', 'inventory.create'],
    ],
    [
      'a customer and a sale to that customer, linking or not',
      [command('customer.create', { customer_id: 'C', name: 'Bola' }), command('sale.create', { customer_id: 'C', items: [] })],
      false,
      ['customer.create'],
    ],
    [
      'a category and a product in it',
      [command('category.create', { category_id: 'K' }), command('inventory.update', { item_id: 'x', category_id: 'K' })],
      false,
      ['category.create'],
    ],
    [
      'a customer id nested below the top level does not cut',
      [command('customer.create', { customer_id: 'C' }), command('sale.create', { customer_data: { customer_id: 'C' } })],
      false,
      ['customer.create', 'sale.create'],
    ],
    [
      'ids that are not texts are not tracked',
      [command('customer.create', { customer_id: 7 }), command('sale.create', { customer_id: 7 })],
      false,
      ['customer.create', 'sale.create'],
    ],
    [
      'the first command is never cut',
      [command('sale.create', { customer_id: 'C' }), command('customer.create', { customer_id: 'D' })],
      false,
      ['sale.create', 'customer.create'],
    ],
    [
      'independent commands all go',
      [command('customer.create', { customer_id: 'C' }), command('customer.create', { customer_id: 'D' }), command('sale.create', { customer_id: 'E' })],
      true,
      ['customer.create', 'customer.create', 'sale.create'],
    ],
  ])('%s', (_name, commands, linking, expected) => {
    expect(types(cutPushBatch(commands, linking))).toEqual(expected);
  });

  it('an empty outbox is an empty batch', () => {
    expect(cutPushBatch([], true)).toEqual([]);
  });
});
