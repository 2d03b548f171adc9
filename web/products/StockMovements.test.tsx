import { screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { StockMovement } from '../engine';
import { StockMovementsScreen } from './StockMovements';
import { fakeStore, MANAGER, productView, removeStore, renderPage } from './test-store';

afterEach(removeStore);

function movement(extra: Partial<StockMovement>): StockMovement {
  return {
    id: 'm1',
    source: 'device',
    itemId: 'p1',
    sku: null,
    itemName: 'Zobo',
    delta: -1,
    quantityAfter: 9,
    kind: 'sale',
    reason: null,
    reference: 'R-1',
    refCollection: 'sales',
    refId: 's1',
    operator: { id: 'u1', name: 'Ada' },
    at: '2026-12-17T13:05:00.000Z',
    commandId: null,
    waiting: false,
    ...extra,
  };
}

describe('the stock movements of every product', () => {
  it('names a variant by its label and shows the whole time of each change', async () => {
    const { inventory } = fakeStore();
    const items = [movement({ sku: 'SKU-1064-V1' }), movement({ id: 'm2', itemId: 'p2', itemName: 'Bread', at: '2026-09-28T08:30:00.000Z' })];
    inventory.movements.mockResolvedValue({ items: items as never[], next: null });
    inventory.get.mockImplementation(async (id: string) =>
      productView({ id, variant_combinations: [{ sku: 'SKU-1064-V1', combination: { Size: 'Large', Flavour: 'Ginger' }, quantity_in_stock: 9 }] } as never),
    );
    renderPage(<StockMovementsScreen />, { operator: { can: MANAGER } });

    const sold = await screen.findByText('Sold · Large / Ginger');
    const row = sold.closest('tr')!;
    expect(row).not.toHaveTextContent('SKU-1064-V1');
    expect(within(row).getByText('17 December 2026')).toBeInTheDocument();
    // Only products whose rows name a variant are read.
    expect(inventory.get.mock.calls.map(([id]) => id)).toEqual(['p1']);
    const plain = screen.getByText('Bread').closest('tr')!;
    expect(within(plain).getByText('28 September 2026')).toBeInTheDocument();
    expect(within(plain).getByText('Sold')).toBeInTheDocument();
  });
});
