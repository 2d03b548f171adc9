import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { inventoryApi, salesApi } from '../cloud/endpoints';
import { setLocalApiPermissionCheck, setLocalStoreApi } from '../cloud/local-store';
import { openStore, type OpenStore } from '../engine/int-helpers';
import { createLocalStoreApi } from '../store-api/local-store-api';
import type { NewSale } from '../store-api/types';
import { addToCart, emptyCart, totalsOfCart, type Cart, type TillProduct } from './cart';
import { newOpenSale, type OpenSale, type TillPayment } from './open-sales';
import { takeSaleRequest, toNewSale } from './sale-request';

const VAT = {
  taxes: [{ id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, position: 1, active: true }],
  groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] }],
  default_group_id: null,
  prices_include_tax: false,
};

let store: OpenStore;

beforeEach(async () => {
  store = await openStore();
  store.engine.setOperator({ id: 'u1', name: 'Ada', role: 'owner' });
  const api = createLocalStoreApi({ engine: store.engine, syncNow: async () => undefined, creatorName: () => 'Ada' });
  await store.engine.setLocalTaxConfig(VAT);
  const general = (await api.inventory.createCategory({ name: 'general' })).id;
  await api.inventory.create({ name: 'Soap', price: 1000, quantity_in_stock: 10, category_id: general, tax_group_id: 'std', SKU: 'SOAP' });
  await api.inventory.create({ name: 'Rice', price: 333.33, quantity_in_stock: 10, category_id: general, SKU: 'RICE' });
  // The owner is at the till.
  setLocalApiPermissionCheck(() => true);
  setLocalStoreApi(api);
});

afterEach(async () => {
  setLocalStoreApi(null);
  setLocalApiPermissionCheck(null);
  await store.host.close();
});

/** Rings up products the way the till does: found through the endpoint group, added under the stock cap. */
async function ringUp(codes: [string, number][], discount: Cart['discount'] = null): Promise<Cart> {
  let cart = emptyCart();
  for (const [code, units] of codes) {
    const { inventory } = await inventoryApi.list({ page_size: 50, search_term: code });
    const product = inventory.find((p) => p.SKU === code) as unknown as TillProduct;
    cart = { ...cart, lines: addToCart(cart.lines, product, units).lines };
  }
  return { ...cart, discount };
}

async function complete(cart: Cart, pay: Partial<TillPayment>, matching = false) {
  const sale: OpenSale = { ...newOpenSale('s1'), draft: cart, pay: { ...newOpenSale('s1').pay, ...pay } };
  const config = await store.engine.taxConfig();
  const totals = totalsOfCart(config, cart);
  const request = takeSaleRequest(sale, totals, matching);
  const stored = await salesApi.create(toNewSale(request) as NewSale);
  return { stored, totals };
}

describe('a till sale through the local store', () => {
  it('stores a cash sale with the discount spread, the tax on top and the change to the kobo', async () => {
    const cart = await ringUp([['SOAP', 2], ['RICE', 3]], { mode: 'percent', value: 10 });
    const { stored, totals } = await complete(cart, { tendered: '3000' });
    // ₦2,000 + ₦999.99 less 10% (₦300) = ₦2,699.99; VAT on the soap's ₦1,800 share is ₦135.
    expect(totals).toMatchObject({ subtotalKobo: 299999, discountKobo: 30000, payableKobo: 269999 + 13500 });
    expect(stored).toMatchObject({
      subtotal: 2699.99,
      total_discount: 300,
      total: 2834.99,
      change: 165.01,
      payment: { method: 'cash', amount: 3000 },
      payment_unverified: false,
      customer_info: null,
      status: 'completed',
    });
    expect(stored.items.map((i) => [i.name, i.quantity])).toEqual([
      ['Soap', 2],
      ['Rice', 3],
    ]);
    const soap = (await inventoryApi.list({ search_term: 'SOAP' })).inventory[0];
    expect(soap.quantity_in_stock).toBe(8);
  });

  it('stores a transfer sale with its deposit reference and its payment waiting to be confirmed', async () => {
    const cart = { ...(await ringUp([['RICE', 1]])), customer: { id: 'c1', name: 'Bola', phone_no: '0803' } };
    const deposit = { _id: 'd1', reference: 'DEP-77', amount: 333.33 };
    const { stored } = await complete(cart, { method: 'transfer', deposit, since: new Date().toISOString() }, true);
    expect(stored).toMatchObject({
      total: 333.33,
      change: 0,
      payment: { method: 'transfer', amount: 333.33 },
      payment_unverified: true,
      customer_info: { name: 'Bola', phone_no: '0803' },
    });
    // The deposit reference travels with the command, so the server can tie the transfer to this sale.
    const [command] = (await store.engine.pendingCommands()).filter((c) => c.type === 'sale.create');
    expect(command.payload).toMatchObject({ deposit_reference: 'DEP-77', payment: { method: 'transfer', amount: 33333 } });
  });
});
