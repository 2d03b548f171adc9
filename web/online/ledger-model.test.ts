import { describe, expect, it } from 'vitest';
import {
  isLedgerOutflow,
  ledgerEntriesCsv,
  ledgerFileName,
  ledgerLinesCsv,
  ledgerPeriodParams,
  ledgerTotal,
  parseLedgerEntries,
  parseLedgerLines,
  parseLedgerSummary,
  periodRange,
  restatesAmount,
  shownLineAmount,
  signedMoney,
} from './ledger-model';

describe('ledger lines', () => {
  it('labels, drops and keeps rows by their fields', () => {
    const lines = parseLedgerLines({
      entries: [
        { id: 'a', reference_type: 'storefront', amount: 5000, summary: 'Sale NGN 5,000', created_at: '2025-03-02T10:00:00Z' },
        { reference_id: 'b', reference_type: 'cash_drawer-top_up', amount: 200, description: 'Float' },
        { reference_type: 'sale', summary: 'no amount' },
        { amount: 10 },
        { label: 'Custom', amount: null },
        { label: 'Payout', amount: '-30.5', notes: 'Weekly' },
      ],
    });
    expect(lines).toEqual([
      { id: 'a', date: '2025-03-02T10:00:00Z', label: 'Online store', summary: '', amount: 5000, currency: 'NGN' },
      { id: 'b', date: '', label: 'Cash drawer top up', summary: 'Float', amount: 200, currency: 'NGN' },
      { id: 'line-5', date: '', label: 'Payout', summary: 'Weekly', amount: -30.5, currency: 'NGN' },
    ]);
  });

  it.each([
    ['Sale NGN 5,000', 5000, true],
    ['Online sale ₦ 1,250.50', -1250.5, true],
    ['Sale NGN 5,000', 4999, false],
    ['Sale for Bisi NGN 5,000', 5000, false],
    ['Sale ngn 5000', 5000, false],
  ])('%s restates %s: %s', (summary, amount, restated) => {
    expect(restatesAmount(summary, amount)).toBe(restated);
  });

  it('shows refunds and payouts as money out even when the server sends them positive', () => {
    const refund = { label: 'Refund', amount: 300 };
    expect(isLedgerOutflow(refund)).toBe(true);
    expect(shownLineAmount(refund)).toBe(-300);
    expect(signedMoney(shownLineAmount(refund))).toBe('−₦300');
    expect(shownLineAmount({ label: 'Sale', amount: 300 })).toBe(300);
  });

  it('reads totals, entries and the period summary', () => {
    expect(ledgerTotal({ entries: [{}], total: 12 })).toBe(12);
    expect(ledgerTotal([{}, {}])).toBe(2);
    const [entry] = parseLedgerEntries({ data: [{ transaction_id: 't', account_category: 'cash_at_bank', account_type: 'ASSET', debit: 50 }] });
    expect(entry).toMatchObject({ id: 't-0', account: 'Cash at bank', kind: 'Asset', debit: 50, credit: 0 });
    expect(parseLedgerSummary({ money_in: 100, business_expenses: 30, withdrawals: 80 }).left).toBe(-10);
    expect(parseLedgerSummary({ money_in: 100, net_cash_flow: 5 }).left).toBe(5);
  });

  it.each([
    ['float noise that nets to nothing', { money_in: 0.3, business_expenses: 0.1, withdrawals: 0.2 }, 0, '₦0'],
    ['a kobo short', { money_in: 1000.3, business_expenses: 1000.2, withdrawals: 0.11 }, -0.01, '−₦0.01'],
    ['a total the cloud sends with noise', { money_in: 1, net_cash_flow: -0.0000001 }, 0, '₦0'],
  ])("works out what's left in kobo: %s", (_, reply, left, shown) => {
    const summary = parseLedgerSummary(reply);
    expect(summary.left).toBe(left);
    expect(signedMoney(summary.left)).toBe(shown);
  });

  it('never shows a minus on an amount that rounds to nothing', () => {
    expect(signedMoney(-0.0000001)).toBe('₦0');
    expect(signedMoney(-0.004)).toBe('₦0');
    expect(signedMoney(-0.006)).toBe('−₦0.01');
  });
});

describe('ledger periods', () => {
  const mid = new Date(2025, 1, 14, 15);
  it.each([
    ['month', {}, { start_date: '2025-02-01', end_date: '2025-02-28' }],
    ['lastMonth', {}, { start_date: '2025-01-01', end_date: '2025-01-31' }],
    ['today', {}, { start_date: '2025-02-14', end_date: '2025-02-14' }],
    ['week', {}, { start_date: '2025-02-10', end_date: '2025-02-16' }],
    ['custom', { fromDay: '2025-01-05', toDay: '2025-01-09' }, { start_date: '2025-01-05', end_date: '2025-01-09' }],
    ['custom', { fromDay: '2025-01-09', toDay: '2025-01-05' }, {}],
    ['custom', { fromDay: '2025-02-30', toDay: '2025-03-01' }, {}],
    ['custom', { fromDay: '2025-01-05' }, {}],
  ])('%s %o sends %o', (preset, custom, params) => {
    expect(ledgerPeriodParams(periodRange(preset, mid, custom))).toEqual(params);
  });

  it('names the export after the view and the period', () => {
    const today = new Date(2025, 1, 14);
    expect(ledgerFileName('lines', { start_date: '2025-02-01', end_date: '2025-02-28' })).toBe('Kavra_Ledger_2025-02-01_to_2025-02-28.csv');
    expect(ledgerFileName('accounts', { start_date: '2025-02-14', end_date: '2025-02-14' })).toBe('Kavra_Ledger_advanced_2025-02-14.csv');
    expect(ledgerFileName('lines', {}, today)).toBe('Kavra_Ledger_2025-02-14.csv');
  });
});

describe('ledger CSV', () => {
  it('keeps the server amounts as plain numbers and leaves zero debits and credits empty', () => {
    const simple = ledgerLinesCsv([{ id: 'x', date: '2025-03-02T10:00:00Z', label: 'Refund', summary: '=cmd', amount: 1250.5, currency: 'NGN' }]);
    expect(simple).toBe('\uFEFFDate,What,Details,Amount (naira)\r\n2025-03-02,Refund,\'=cmd,1250.5\r\n');
    const advanced = ledgerEntriesCsv([
      { id: 'e', date: '2025-03-02', account: 'Cash', kind: 'Asset', debit: 0, credit: 40, reference: 'R', notes: '', currency: 'NGN' },
    ]);
    expect(advanced.split('\r\n')[1]).toBe('2025-03-02,Cash,Asset,,40,R,');
  });
});
