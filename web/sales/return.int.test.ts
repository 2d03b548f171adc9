// A return as the return dialog makes it, through the endpoint group and the
// permission guard to the real local store on kavra-host: the refund the
// dialog shows must be the refund the store records.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { salesApi } from '../cloud/endpoints';
import { setLocalApiPermissionCheck, setLocalStoreApi } from '../cloud/local-store';
import { openStore, type OpenStore } from '../engine/int-helpers';
import { clearApproval, grantApproval, ROLE_REFUSAL } from '../frame/permissions';
import { createLocalStoreApi, type EngineStoreApi } from '../store-api/local-store-api';
import { toKobo } from '../till/money';
import { checkCounts, saleReturnBreakdown, wantedCounts } from './return-model';

const VAT = {
  taxes: [{ id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, position: 1, active: true }],
  groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] }],
  default_group_id: null,
  prices_include_tax: false,
};
const MANAGER = { id: 'm1', name: 'Musa', role: 'manager' as const };

let store: OpenStore;
let api: EngineStoreApi;
let soap: string;
let rice: string;

beforeEach(async () => {
  store = await openStore();
  store.engine.setOperator({ id: 'c1', name: 'Chidi', role: 'cashier' });
  api = createLocalStoreApi({ engine: store.engine, syncNow: vi.fn(async () => undefined), creatorName: () => 'Chidi' });
  await store.engine.setLocalTaxConfig(VAT);
  const general = (await api.inventory.createCategory({ name: 'general' })).id;
  soap = (await api.inventory.create({ name: 'Soap', price: 3.33, quantity_in_stock: 10, category_id: general, tax_group_id: 'std' })).id;
  rice = (await api.inventory.create({ name: 'Rice', price: 20, quantity_in_stock: 10, category_id: general })).id;
  // A cashier: the guard refuses changes to sales unless someone approved.
  setLocalApiPermissionCheck((permission) => permission !== 'sales:update');
  setLocalStoreApi(api);
});
afterEach(async () => {
  setLocalStoreApi(null);
  setLocalApiPermissionCheck(null);
  clearApproval();
  await store.host.close();
});

const stockOf = async (id: string) => (await api.inventory.get(id)).quantity_in_stock;

describe('a return through the local store', () => {
  it('records exactly the refund the dialog works out, only once approved, until everything is back', async () => {
    // Three soaps at ₦3.33 with 7.5% VAT on top, and two bags of rice.
    const sold = await api.sales.create({
      items: [
        { item_id: soap, quantity: 3 },
        { item_id: rice, quantity: 2 },
      ],
      payment: { method: 'cash', amount: 6000 },
    });
    expect(sold.tax_on_top).toBe(true);

    // The dialog: only some items, one soap.
    let breakdown = saleReturnBreakdown(await salesApi.get(sold.id));
    let wanted = wantedCounts(breakdown.lines, false, ['1', '']);
    let check = checkCounts(breakdown.lines, wanted);
    expect(check.problem).toBeNull();
    // ₦9.99 / 3 and ₦0.75 / 3, each rounded on its own.
    expect(check.refundKobo).toBe(333 + 25);

    await expect(salesApi.return(sold.id, { items: check.lines, reason: 'Wrong item' })).rejects.toThrow(ROLE_REFUSAL);
    expect(await stockOf(soap)).toBe(7);

    grantApproval('sales:update', MANAGER);
    const first = await salesApi.return(sold.id, { items: check.lines, reason: 'Wrong item · approved by Musa' });
    expect(toKobo(first.refund_value)).toBe(check.refundKobo);
    expect(await stockOf(soap)).toBe(8);
    // The approval was good for that one return only.
    await expect(salesApi.return(sold.id, { items: check.lines, reason: 'again' })).rejects.toThrow(ROLE_REFUSAL);

    const partly = await salesApi.get(sold.id);
    expect(partly.return_state).toBe('partial');
    breakdown = saleReturnBreakdown(partly);
    expect(breakdown.returnedKobo).toBe(check.refundKobo);
    expect(breakdown.lines.map((line) => [line.name, line.returned, line.remaining])).toEqual([
      ['Soap', 1, 2],
      ['Rice', 0, 2],
    ]);

    // Everything that is left.
    wanted = wantedCounts(breakdown.lines, true, []);
    check = checkCounts(breakdown.lines, wanted);
    grantApproval('sales:update', MANAGER);
    const rest = await salesApi.return(sold.id, { items: check.lines, reason: 'Expired · approved by Musa' });
    expect(toKobo(rest.refund_value)).toBe(check.refundKobo);

    const full = await salesApi.get(sold.id);
    expect(full.return_state).toBe('full');
    expect(full.net_total).toBe(0);
    expect([await stockOf(soap), await stockOf(rice)]).toEqual([10, 10]);
    expect(checkCounts(saleReturnBreakdown(full).lines, [1, 0]).problem).toBe('Only 0 of Soap can still be taken back.');
    grantApproval('sales:update', MANAGER);
    await expect(salesApi.return(sold.id, { items: [{ item_id: soap, sku: '', quantity: 1 }], reason: 'x' })).rejects.toThrow(
      'This sale has already been returned in full.',
    );
  });
});
