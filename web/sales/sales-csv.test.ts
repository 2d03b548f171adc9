import { describe, expect, it } from 'vitest';
import { parseCsv } from '../products/csv';
import type { SaleLike } from './rules';
import { SALES_CSV_HEADER, salesCsv, salesCsvFileName, salesExportCsv } from './sales-csv';

const base: SaleLike = {
  id: 'sale-1',
  reference: 'R-100',
  local_ref: 'D3F-7',
  created_at: '2026-03-04T10:15:00.000Z',
  operator: { id: 'u1', name: 'Ada' },
  creator: 'Owner',
  customer_info: { name: 'Bola' },
  payment: { method: 'cash', reference: null, last4: null },
  payment_unverified: false,
  items: [
    { name: 'Soap', quantity: 3 },
    { name: 'Rice, 5kg', quantity: 1 },
  ],
  total_discount: 2,
  total: 50.75,
  status: 'completed',
};

function row(sale: SaleLike): Record<string, string> {
  const [header, cells] = parseCsv(salesCsv([sale]).replace(/^\uFEFF/, ''));
  return Object.fromEntries(header.map((h, i) => [h, cells[i]]));
}

describe('salesCsv', () => {
  it('writes the header once, a BOM and CRLF line ends', () => {
    const text = salesCsv([base, base]);
    expect(text.startsWith('\uFEFFReceipt,Date,Sold by,Customer,Payment,Card reference,Card last 4,Payment confirmed,Items,Units,Discount,Total,Returned,Net,Status\r\n')).toBe(true);
    expect(text.split('\r\n')).toHaveLength(4);
    expect(parseCsv(text.slice(1))[0]).toEqual([...SALES_CSV_HEADER]);
  });

  it('writes a cash sale', () => {
    expect(row(base)).toEqual({
      Receipt: 'R-100',
      Date: '2026-03-04T10:15:00.000Z',
      'Sold by': 'Ada',
      Customer: 'Bola',
      Payment: 'Cash',
      'Card reference': '',
      'Card last 4': '',
      'Payment confirmed': '',
      Items: 'Soap x3; Rice, 5kg x1',
      Units: '4',
      Discount: '2.00',
      Total: '50.75',
      Returned: '0.00',
      Net: '50.75',
      Status: 'Completed',
    });
  });

  it.each<[string, SaleLike, Record<string, string>]>([
    [
      'a card sale without last 4',
      { payment: { method: 'card', reference: 'AUTH-9', last4: null } },
      { Payment: 'Card', 'Card reference': 'AUTH-9', 'Card last 4': '', 'Payment confirmed': 'Yes' },
    ],
    [
      'an unconfirmed transfer keeps its reference out of the card cells',
      { payment: { method: 'transfer', reference: 'TRF-1', last4: null }, payment_unverified: true },
      { Payment: 'Transfer', 'Card reference': '', 'Payment confirmed': 'No' },
    ],
    [
      'a full return without stored figures',
      { status: 'refunded', returned_total: undefined, net_total: undefined },
      { Returned: '50.75', Net: '0.00', Status: 'Returned' },
    ],
    [
      'a partial return with its figures',
      { status: 'refunded', return_state: 'partial', returned_total: 10.75, net_total: 40 },
      { Returned: '10.75', Net: '40.00', Status: 'Partly returned' },
    ],
    [
      'falls back to the local reference, the creator and Walk-in',
      { reference: '', operator: null, customer_info: null },
      { Receipt: 'D3F-7', 'Sold by': 'Owner', Customer: 'Walk-in' },
    ],
    ['falls back to the id', { reference: undefined, local_ref: null }, { Receipt: 'sale-1' }],
    ['writes 0.00 for amounts that are not numbers', { total: Number.NaN, total_discount: undefined }, { Total: '0.00', Discount: '0.00', Net: '0.00' }],
    ['guards a formula in a name', { customer_info: { name: '=HYPERLINK("x")' } }, { Customer: `'=HYPERLINK("x")` }],
  ])('%s', (_name, patch, expected) => {
    expect(row({ ...base, ...patch })).toMatchObject(expected);
  });
});

describe('salesExportCsv', () => {
  const records = (sales: SaleLike[]) => {
    const [header, ...rows] = parseCsv(salesExportCsv(sales).replace(/^\uFEFF/, ''));
    return { header, rows: rows.map((cells) => Object.fromEntries(header.map((h, i) => [h, cells[i]]))) };
  };

  it('names the seller, adds the discount back into the subtotal and carries what came back', () => {
    const { header, rows } = records([
      {
        ...base,
        customer_info: { name: 'Bola', phone_no: '+2348031234567' },
        payment: { method: 'cash', amount: 60 },
        subtotal: 50,
        tax_total: 0.75,
        tax_on_top: true,
        change: 9.25,
        status: 'refunded',
        return_state: 'partial',
        returned_total: 10.75,
        net_total: 40,
      },
      { id: 'sale-2', local_ref: 'DAB12-8', creator: 'Owner', items: [{ name: 'Soap', quantity: Number.NaN }], payment: null },
    ]);
    expect(header).toEqual(['Receipt', 'Date', 'Cashier', 'Customer', 'Phone', 'Payment', 'Items', 'Units', 'Subtotal', 'Discount', 'Tax', 'Total', 'Paid', 'Change', 'Returned', 'Net', 'Status']);
    expect(rows[0]).toEqual({
      Receipt: 'R-100',
      Date: '2026-03-04T10:15:00.000Z',
      Cashier: 'Ada',
      Customer: 'Bola',
      Phone: '+2348031234567',
      Payment: 'cash',
      Items: 'Soap x3; Rice, 5kg x1',
      Units: '4',
      Subtotal: '52.00',
      Discount: '2.00',
      Tax: '0.75',
      Total: '50.75',
      Paid: '60.00',
      Change: '9.25',
      Returned: '10.75',
      Net: '40.00',
      Status: 'Partly returned',
    });
    // Figures a sale does not carry stay empty rather than reading as zero.
    expect(rows[1]).toMatchObject({ Receipt: 'DAB12-8', Cashier: 'Owner', Customer: 'Walk-in', Items: 'Soap x0', Subtotal: '', Tax: '', Paid: '', Total: '0.00', Status: 'Completed' });
  });
});

describe('salesCsvFileName', () => {
  it.each([
    [{ from: new Date(2026, 2, 1), to: new Date(2026, 3, 1) }, 'kavra-sales-2026-03-01-to-2026-03-31.csv'],
    [{ from: new Date(2026, 2, 5), to: new Date(2026, 2, 6) }, 'kavra-sales-2026-03-05-to-2026-03-05.csv'],
    [{ from: new Date(2025, 11, 1), to: new Date(2026, 0, 1) }, 'kavra-sales-2025-12-01-to-2025-12-31.csv'],
    [null, 'kavra-sales-2026-03-09.csv'],
  ])('%j', (range, name) => {
    expect(salesCsvFileName(range, new Date(2026, 2, 9, 14))).toBe(name);
  });
});
