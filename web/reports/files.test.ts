// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { parseCsv } from '../products/csv';
import { paymentsByMethod, productSales, profitByProduct, reportCatalog, reportView, staffSummary, summarizeSales, topProducts } from './figures';
import {
  customersReportCsv,
  escapeHtml,
  paymentMethodsCsv,
  printHtml,
  printRow,
  productSalesCsv,
  profitCsv,
  reportFileName,
  salesSummaryCsv,
  staffFileCsv,
  stockReportCsv,
  timeOfDayCsv,
} from './files';
import { hourBuckets } from './insights';
import { periodLabel } from './periods';
import { customerSummary, restockSuggestions, soldByItem, stockChangeSummary, stockSummary, varianceByPerson } from './stock-people';
import { LAGOS, WEEK, WEEK_CATEGORIES, WEEK_NOW, WEEK_PRODUCTS, WEEK_SALES, WEEK_SHIFTS, at, line, sale } from './test-kit';

const view = reportView(WEEK_SALES, WEEK);
const catalog = reportCatalog(WEEK_PRODUCTS, WEEK_CATEGORIES);
const rows = (text: string) => parseCsv(text.replace(/^\uFEFF/, ''));

describe('file names', () => {
  it.each([
    ['Profit', { from: at('2024-12-28T00:00:00'), to: at('2025-01-04T00:00:00') }, 'Kavra_Profit_28_Dec_2024_to_3_Jan_2025.csv'],
    ['Sales_summary', WEEK, 'Kavra_Sales_summary_3_Feb_to_9_Feb_2025.csv'],
  ])('%s', (kind, range, name) => {
    expect(reportFileName(kind, periodLabel(range, LAGOS))).toBe(name);
  });
  it('makes every run of unsafe characters one underscore', () => {
    expect(reportFileName('End_of_day', '../a b//c:d')).toBe('Kavra_End_of_day_.._a_b_c_d.csv');
  });
});

describe('CSV files', () => {
  it('writes the sales summary with its daily trend', () => {
    const text = salesSummaryCsv(summarizeSales(view, LAGOS, WEEK_NOW));
    expect(text.startsWith('\uFEFFMeasure,Value\r\n')).toBe(true);
    expect(rows(text).slice(1, 13)).toEqual([
      ['Total sales (naira)', '180.75'],
      ['Returned (naira)', '80.75'],
      ['Sales returned (count)', '3'],
      ['Net sales (naira)', '100.00'],
      ['Number of sales', '3'],
      ['Average sale (naira)', '33.33'],
      ['Items sold', '7'],
      ['Discounts given (naira)', '5.00'],
      ['Best day', '2025-02-03 (100.00)'],
      ['Slowest day with sales', '2025-02-04 (70.00)'],
      ['Days with no sales', '5'],
      ['Day', 'Number of sales', 'Net sales (naira)'],
    ]);
    expect(rows(text)[15]).toEqual(['2025-02-05', '0', '-30.00']);
  });

  it('exports a period without sales with empty best days and a zero row per day', () => {
    const table = rows(salesSummaryCsv(summarizeSales(reportView([], WEEK), LAGOS, WEEK_NOW)));
    expect(table[9]).toEqual(['Best day', '']);
    expect(table.slice(13)).toHaveLength(7);
    expect(table[13]).toEqual(['2025-02-03', '0', '0.00']);
  });

  it('guards formulas, a phone a spreadsheet would compute among them, but keeps signed amounts', () => {
    const s = sale({ id: 'f', atMs: at('2025-02-03T10:00:00'), total: 100, customerName: 'Ola', customerPhone: '+234 803 000', lines: [line({ itemId: 'z', name: '=SUM(A1)', subtotal: 100 })] });
    const v = reportView([s], WEEK);
    expect(productSalesCsv(productSales(v, catalog))).toContain("'=SUM(A1)");
    // A plus with spaced digits is a formula to a spreadsheet (the space intersects).
    expect(customersReportCsv(customerSummary(v))).toContain("Ola,'+234 803 000,1,1.00,1.00,2025-02-03");
    const returned = rows(paymentMethodsCsv(paymentsByMethod(view)));
    expect(returned[2]).toEqual(['Cash', '1', '100.00', '70.00', '30.00', '30', '2']);
    expect(returned.slice(-2)).toEqual([['Card and transfer payments not yet confirmed', '1', '50.00'], ['  DABCD-2', '', '50.00', '', '', 'Chidi']]);
    expect(profitCsv({ ...profitByProduct(view, catalog), profit: -1_250 })).toContain(',-12.50,');
  });

  it('writes the profit footer', () => {
    expect(rows(profitCsv(profitByProduct(view, catalog))).slice(-4)).toEqual([
      ['All products with a cost', '', '50.00', '40.00', '10.00', '20'],
      ['Left out: no cost price known', '5', '50.00', '', '', '1 sale lines'],
      ['Cost kept when the sale was made', '', '', '', '', '3 sale lines'],
      ["Older sales priced at today's cost", '', '', '', '', '1 sale lines'],
    ]);
    expect(rows(productSalesCsv(topProducts(productSales(view, catalog), 'revenue')))[1][0]).toBe('Soap');
  });

  it('puts the staff drawers straight after the staff sales, with one byte-order mark', () => {
    const text = staffFileCsv(staffSummary(view), varianceByPerson(WEEK_SHIFTS));
    expect(text.split('\uFEFF')).toHaveLength(2);
    expect(text.indexOf('\uFEFF')).toBe(0);
    expect(text).toContain('Chidi,1,50.00,1,10.75,39.25,39.25,4,5.00\r\nCash over and short: staff member,Shifts ended,Over,Short,Total difference (naira)\r\nAda,2,1,1,-3.00\r\n');
  });

  it('always writes 24 hours', () => {
    const table = rows(timeOfDayCsv(hourBuckets(view, LAGOS)));
    expect(table).toHaveLength(25);
    expect(table[1]).toEqual(['12 am to 1 am', '0', '0.00']);
    expect(table[11]).toEqual(['10 am to 11 am', '1', '100.00']);
    expect(table[24]).toEqual(['11 pm to 12 am', '0', '0.00']);
  });

  it('leaves Last bought empty for a customer known only through a return', () => {
    const old = sale({
      id: 'o',
      atMs: at('2025-01-10T10:00:00'),
      total: 2_000,
      customerId: 'c9',
      customerName: 'Efe',
      status: 'refunded',
      returnedTotal: 2_000,
      returns: [{ atMs: at('2025-02-04T10:00:00'), byId: null, byName: null, total: 2_000, items: [] }],
    });
    expect(rows(customersReportCsv(customerSummary(reportView([old], WEEK))))[1]).toEqual(['Efe', '', '0', '-20.00', '0.00', '']);
  });

  it('lists stock, suggestions and changes', () => {
    const summary = stockSummary(catalog);
    const text = stockReportCsv(summary, restockSuggestions(summary, soldByItem(view), 7), stockChangeSummary([{ kind: 'sale', reason: null, count: 1, unitsIn: 0, unitsOut: 2 }]));
    expect(rows(text).slice(1)).toEqual([
      ['Stock value', 'At cost (naira)', '', '', '435.00'],
      ['Stock value', 'At selling price (naira)', '', '', '630.00'],
      ['Out of stock', 'Rice', 'RICE-5', '0'],
      ['Running low', 'Beans', '', '10', 'Reorder level 12'],
      ['Suggested to buy', 'Beans', '', '10', 'Buy 14. No sales in this period. 10 left.'],
      ['Suggested to buy', 'Rice', 'RICE-5', '0', 'Buy 4. Sold 2 in these 7 days. None left.'],
      ['Stock changes', 'Sold to customers', '', '', '1 change', '0', '2'],
    ]);
  });
});

describe('printing', () => {
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  it('escapes text and builds rows', () => {
    expect(escapeHtml(`<a href="x">Tom & Jerry's</a>`)).toBe('&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;');
    expect(printRow('Cash <in>', '₦1,000', true)).toBe('<tr class="strong"><td>Cash &lt;in&gt;</td><td class="n">₦1,000</td></tr>');
  });

  it('prints from a hidden frame whose title loses < and &', async () => {
    const promise = printHtml('A<b> & C>', '<p>x</p>');
    const frame = document.querySelector('iframe')!;
    expect(frame.getAttribute('aria-hidden')).toBe('true');
    expect(frame.srcdoc).toContain('<title>Ab>  C></title>');
    const print = vi.fn();
    Object.defineProperty(frame, 'contentWindow', { value: { focus: vi.fn(), print } });
    await expect(promise).resolves.toBe(true);
    expect(print).toHaveBeenCalledOnce();
  });

  it('answers false when the frame does not load in 5 seconds, or printing throws', async () => {
    vi.useFakeTimers();
    const late = printHtml('T', '');
    Object.defineProperty(document.querySelector('iframe')!, 'contentWindow', { value: { focus: vi.fn(), print: vi.fn() } });
    vi.advanceTimersByTime(5_000);
    await expect(late).resolves.toBe(false);
    vi.useRealTimers();
    const failing = printHtml('T', '');
    const frame = document.querySelectorAll('iframe')[1];
    const print = () => {
      throw new Error('no printer');
    };
    Object.defineProperty(frame, 'contentWindow', { value: { focus: vi.fn(), print } });
    await expect(failing).resolves.toBe(false);
  });
});
