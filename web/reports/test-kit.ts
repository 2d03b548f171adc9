// Builders of report rows for the tests: a sale as the report feed gives it,
// a catalogue and shifts, with only the fields a test cares about given.

import { madeFactsOf, type ReportPeriod } from '../engine/report-facts';
import type { SaleReportLine, SaleReportRow } from '../engine/sales-report';
import type { ShiftRecord } from '../engine/shift-store';
import { reportCatalog, reportView, type DocLike } from './figures';
import { idleStock } from './stock-people';

export const LAGOS = 60;

/** The report reads of an engine whose store holds these feed rows. */
export function feedEngine(sales: readonly SaleReportRow[]) {
  const made = (period: ReportPeriod) => sales.filter((s) => s.atMs >= period.from && s.atMs < period.to);
  return {
    reportMadeFacts: async (period: ReportPeriod, bucketMs: number) => madeFactsOf(made(period), bucketMs),
    reportReturnSales: async (period: ReportPeriod) =>
      sales.filter((s) => s.status === 'refunded' && ((s.atMs >= period.from && s.atMs < period.to) || s.returns.some((r) => (r.atMs ?? 0) >= period.from && (r.atMs ?? 0) < period.to))),
  };
}
/**
 * The catalogue reads of an engine whose store holds these products beside
 * these feed rows: the products asked for, and the products in stock that no
 * sale of a period carried as the store adds them up.
 */
export function catalogueEngine(sales: readonly SaleReportRow[], products: readonly DocLike[]) {
  return {
    listDocFields: async (_collection: string, _fields: readonly string[], ids?: readonly string[]) =>
      ids ? products.filter((product) => ids.includes(product.id)) : [...products],
    reportIdleStock: async (period: ReportPeriod, _fields: readonly string[], shown: number) => {
      const idle = idleStock(reportView([...sales], { from: period.from, to: period.to }), reportCatalog(products, []), Number.POSITIVE_INFINITY);
      const values = idle.first.map((row) => row.valueAtCost ?? 0).sort((a, b) => b - a);
      const cut = values[Math.min(shown, values.length) - 1] ?? Number.POSITIVE_INFINITY;
      const heavy = new Set(idle.first.filter((row) => (row.valueAtCost ?? 0) >= cut).map((row) => row.item.id));
      return { count: idle.count, atCost: idle.atCost, heaviest: products.filter((product) => heavy.has(product.id)) };
    },
  };
}

export const at = (text: string): number => Date.parse(`${text}+01:00`);

export function line(fields: Partial<SaleReportLine> & { subtotal: number }): SaleReportLine {
  return {
    itemId: null,
    sku: null,
    name: '',
    variant: null,
    quantity: 1,
    price: fields.subtotal,
    discount: 0,
    taxAdded: 0,
    taxIncluded: 0,
    cost: null,
    ...fields,
  };
}

export function sale(fields: Partial<SaleReportRow> & { id: string; atMs: number; total: number }): SaleReportRow {
  return {
    at: new Date(fields.atMs).toISOString(),
    status: 'completed',
    subtotal: fields.total,
    discount: null,
    method: 'cash',
    unverified: false,
    operatorId: null,
    operatorName: null,
    customerId: null,
    customerName: null,
    customerPhone: null,
    customerEmail: null,
    reference: null,
    lines: [],
    returnedTotal: 0,
    returnedItems: null,
    returns: [],
    ...fields,
  };
}

export function product(id: string, data: Record<string, unknown>): DocLike {
  return { id, data };
}

export function shift(fields: Partial<ShiftRecord> & { id: string; openedAtMs: number }): ShiftRecord {
  return {
    deviceId: 'dev',
    status: 'closed',
    openedAt: new Date(fields.openedAtMs).toISOString(),
    openedBy: null,
    openingCash: 0,
    openingNote: null,
    closedAt: null,
    closedAtMs: null,
    closedBy: null,
    countedCash: null,
    expectedCash: null,
    variance: null,
    closeNote: null,
    forcedReason: null,
    summary: null,
    leftOpenAt: null,
    leftOpenBy: null,
    source: 'device',
    ...fields,
  };
}

// ---------------------------------------------------------------- one week of a small shop
// The week of Monday 3 February 2025 in Lagos, looked at on Sunday evening.

export const WEEK = { from: at('2025-02-03T00:00:00'), to: at('2025-02-10T00:00:00') };
export const WEEK_NOW = at('2025-02-09T20:00:00');

export const WEEK_SALES: SaleReportRow[] = [
  sale({
    id: 's1',
    atMs: at('2025-02-03T10:00:00'),
    total: 10_000,
    method: 'cash',
    operatorName: 'Ada',
    customerId: 'c1',
    customerName: 'Bola',
    reference: 'DABCD-1',
    status: 'refunded',
    returnedTotal: 3_000,
    returnedItems: [{ itemId: 'i1', sku: '', quantity: 1 }],
    lines: [
      line({ itemId: 'i1', name: 'Rice', quantity: 2, subtotal: 6_000, cost: 2_000 }),
      line({ itemId: 'i2', name: 'Beans', quantity: 1, subtotal: 4_000 }),
    ],
    returns: [{ atMs: at('2025-02-05T12:00:00'), byId: 'u1', byName: 'Ada', total: 3_000, items: [{ itemId: 'i1', sku: '', quantity: 1 }] }],
  }),
  sale({
    id: 's2',
    atMs: at('2025-02-04T11:00:00'),
    total: 5_000,
    discount: 500,
    method: 'transfer',
    unverified: true,
    operatorName: 'Chidi',
    reference: 'DABCD-2',
    lines: [line({ name: 'Soap', quantity: 5, subtotal: 5_000 })],
  }),
  sale({
    id: 's3',
    atMs: at('2025-02-04T12:30:00'),
    total: 2_000,
    method: 'Transfer',
    operatorName: 'Ada',
    customerPhone: '+234 803 000 0001',
    lines: [line({ itemId: 'i1', name: 'Rice', quantity: 1, subtotal: 2_000, cost: 2_000 })],
  }),
  sale({
    id: 's4',
    atMs: at('2025-02-06T18:00:00'),
    total: 1_075,
    method: 'card',
    operatorName: 'Ada',
    customerPhone: '08030000001',
    customerName: 'Tunde',
    status: 'refunded',
    returnedTotal: 1_075,
    lines: [line({ itemId: 'i3', sku: 'PEN-B', name: 'Pen', variant: 'Colour: Blue', quantity: 1, subtotal: 1_000, taxAdded: 75, cost: 500 })],
    returns: [{ atMs: at('2025-02-06T19:00:00'), byId: 'u2', byName: 'Chidi', total: 1_075, items: [{ itemId: 'i3', sku: 'PEN-B', quantity: 1 }] }],
  }),
  // Made the month before, taken back in this week.
  sale({
    id: 's5',
    atMs: at('2025-01-20T09:00:00'),
    total: 4_000,
    method: 'cash',
    operatorName: 'Chidi',
    customerId: 'c1',
    customerName: 'Bola',
    status: 'refunded',
    returnedTotal: 4_000,
    lines: [line({ itemId: 'i2', name: 'Beans', quantity: 1, subtotal: 4_000, cost: 3_000 })],
    returns: [{ atMs: at('2025-02-07T09:00:00'), byId: 'u1', byName: 'Ada', total: 4_000, items: [{ itemId: 'i2', sku: '', quantity: 1 }] }],
  }),
];

export const WEEK_PRODUCTS: DocLike[] = [
  product('i1', { name: 'Rice', SKU: 'RICE-5', price: 3_000, cost_price: 2_000, quantity_in_stock: 0, reorder_point: 5, category_id: 'food' }),
  product('i2', { name: 'Beans', price: 4_000, cost_price: 3_000, quantity_in_stock: 10, reorder_point: 12, category_id: 'food' }),
  product('i3', {
    name: 'Pen',
    price: 1_000,
    cost_price: 500,
    quantity_in_stock: 3,
    category_id: 'stat',
    variant_combinations: [
      { sku: 'PEN-B', combination: { Colour: 'Blue' }, quantity_in_stock: 0 },
      { sku: 'PEN-R', combination: { Colour: 'Red', Size: '' }, quantity_in_stock: 3 },
    ],
  }),
  product('i4', { name: 'Lamp', price: 10_000, cost_price: 6_000, quantity_in_stock: 2 }),
];

export const WEEK_CATEGORIES: DocLike[] = [product('food', { name: 'food' }), product('stat', { name: 'stationery' }), product('x', {})];

export const WEEK_SHIFTS: ShiftRecord[] = [
  shift({ id: 'h1', openedAtMs: at('2025-02-03T08:00:00'), openedBy: { id: 'u1', name: 'Ada' }, variance: 500 }),
  shift({ id: 'h2', openedAtMs: at('2025-02-05T08:00:00'), openedBy: { id: 'u1', name: 'Ada' }, variance: -800 }),
  shift({ id: 'h3', openedAtMs: at('2025-02-08T09:00:00'), openedBy: { id: 'u2', name: 'Chidi' }, status: 'open' }),
];
