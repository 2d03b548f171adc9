import { describe, expect, it } from 'vitest';
import {
  CSV_BOM,
  csvCell,
  csvMoney,
  customersExportCsv,
  decodeCsvBytes,
  exportFileName,
  parseCsv,
  productsExportCsv,
  toCsv,
  unguardCsvFormula,
  UNREADABLE_FILE_TEXT,
  type CsvValue,
} from './csv';

/** The data lines of a CSV text, read back with the reader. */
const rowsOf = (csv: string) => parseCsv(csv);

describe('csvCell', () => {
  it.each<[string, CsvValue, string]>([
    ['absent', undefined, ''],
    ['null', null, ''],
    ['whole number', 42, '42'],
    ['negative number without a guard', -5, '-5'],
    ['decimal number', 0.1, '0.1'],
    ['huge number without exponent', 1e21, '1000000000000000000000'],
    ['tiny number without exponent', 1.5e-7, '0.00000015'],
    ['NaN', Number.NaN, ''],
    ['infinity', Number.POSITIVE_INFINITY, ''],
    ['true', true, 'true'],
    ['false', false, 'false'],
    ['plain text', 'Rice', 'Rice'],
    ['quote and comma', 'Say "hi", then', '"Say ""hi"", then"'],
    ['line feed', 'a\nb', '"a\nb"'],
    ['formula', '=1+1', "'=1+1"],
    ['at-sign', '@SUM(A1)', "'@SUM(A1)"],
    ['leading tab', '\tx', "'\tx"],
    ['leading CR: guarded and quoted', '\rx', `"'\rx"`],
    ['guarded and quoted for a comma', '=A1,B1', `"'=A1,B1"`],
    ['signed amount text', '-12.50', '-12.50'],
    ['text -5', '-5', '-5'],
    // A spreadsheet computes these: the hyphen subtracts, the space intersects.
    ['phone with plus, spaces, brackets, hyphens', '+234 (803) 123-4567', "'+234 (803) 123-4567"],
    ['phone with plus and spaces', '+234 803 123 4567', "'+234 803 123 4567"],
    ['phone as a plus and digits', '+2348031234567', '+2348031234567'],
    ['sum of signed numbers', '-1-1', "'-1-1"],
    ['plus sum', '+1+1', "'+1+1"],
    ['signed number in brackets', '-(1)', "'-(1)"],
    ['formula after leading spaces', '  =1+1', "'  =1+1"],
    ['full-width equals sign', '\uff1d1+1', "'\uff1d1+1"],
    ['lone plus', '+', '+'],
    ['lone minus', '-', '-'],
    ['plus cell reference', '+A1', "'+A1"],
    ['plus function', '+SUM(A1)', "'+SUM(A1)"],
    ['minus exponent', '-1e5', "'-1e5"],
    ['equals later in the text', 'a=b', 'a=b'],
    ['apostrophe typed before plain text', "'quoted", "'quoted"],
    ['apostrophe typed before a formula: guarded again', "'=1+1", "''=1+1"],
  ])('%s', (_, value, expected) => {
    expect(csvCell(value)).toBe(expected);
  });

  it.each(['=1+1', '@home', '-Special', '+A1', '\tx', "'=1+1", "''@x", "'quoted", "'", '-5', '+234 803', '-1-1', ' =1', 'Rice'])(
    'reads %j back as written',
    (value) => {
      const [[cell]] = parseCsv(csvCell(value) + '\r\n');
      expect(unguardCsvFormula(cell ?? '')).toBe(value);
    },
  );
});

describe('decodeCsvBytes', () => {
  const bytes = (...parts: (string | number[])[]) =>
    new Uint8Array(parts.flatMap((part) => (typeof part === 'string' ? [...new TextEncoder().encode(part)] : part)));

  it.each<[string, Uint8Array, string]>([
    ['UTF-8 with the mark', bytes([0xef, 0xbb, 0xbf], 'Caf\u00e9'), 'Caf\u00e9'],
    ['UTF-8 without the mark', bytes('Caf\u00e9 \u20a6'), 'Caf\u00e9 \u20a6'],
    ['Windows-1252', bytes('Caf', [0xe9, 0x20, 0x96, 0x20, 0x80, 0x9f, 0x81]), 'Caf\u00e9 \u2013 \u20ac\u0178\u0081'],
  ])('reads %s', (_, input, expected) => {
    expect(decodeCsvBytes(input).replace(/^\uFEFF/, '')).toBe(expected);
  });

  it.each<[string, Uint8Array]>([
    ['UTF-16', new Uint8Array([0xff, 0xfe, 0x41, 0x00, 0x2c, 0x00])],
    ['a replacement character already in the text', bytes('Caf\ufffd')],
  ])('refuses %s with a way out', (_, input) => {
    expect(() => decodeCsvBytes(input)).toThrow(UNREADABLE_FILE_TEXT);
  });
});

describe('csvMoney', () => {
  it.each<[unknown, string]>([
    [1500, '1500.00'],
    [-3.5, '-3.50'],
    [0, '0.00'],
    [1234567.891, '1234567.89'],
    [1.005, '1.01'],
    [10.05, '10.05'],
    [-0.001, '0.00'],
    [undefined, ''],
    [null, ''],
    ['1500', ''],
    [Number.NaN, ''],
  ])('%s gives "%s"', (amount, expected) => {
    expect(csvMoney(amount)).toBe(expected);
  });

  it('writes every amount as its first 15 digits round it to kobo, near a half kobo and far from one', () => {
    const slow = (amount: number) => {
      const kobo = Math.round(Number((amount * 100).toPrecision(15)));
      return `${kobo < 0 ? '-' : ''}${Math.floor(Math.abs(kobo) / 100)}.${String(Math.abs(kobo) % 100).padStart(2, '0')}`;
    };
    const amounts = [0.145, 2.675, 1.005, -1.005, 8.345, 1e-7, -1e-7, 4.999999, 9_999_999.995, 10_000_000.005, 123_456_789.125, 1e12 + 0.015];
    for (let kobo = -300_000; kobo <= 300_000; kobo += 37) amounts.push(kobo / 100, kobo / 100 + 0.005, kobo / 100 + 1e-9);
    for (const amount of amounts) expect(csvMoney(amount), String(amount)).toBe(slow(amount));
  });
});

describe('toCsv', () => {
  it('writes the mark, the header and CR LF after every line', () => {
    expect(toCsv(['a', 'b'], [])).toBe(`${CSV_BOM}a,b\r\n`);
    expect(toCsv(['a', 'b'], [[1, 'x'], [null, true]])).toBe(`${CSV_BOM}a,b\r\n1,x\r\n,true\r\n`);
  });

  it('leaves the mark out only for bom false', () => {
    expect(toCsv(['a'], [['b']], { bom: false })).toBe('a\r\nb\r\n');
    expect(toCsv(['a'], [], { bom: undefined }).startsWith(CSV_BOM)).toBe(true);
  });

  it('gives an empty row an empty line', () => {
    expect(toCsv(['a'], [[], ['b']], { bom: false })).toBe('a\r\n\r\nb\r\n');
  });

  it('round-trips awkward cells through the reader', () => {
    const cells = ['He said "no", twice', 'two\r\nlines', '', 'plain'];
    expect(parseCsv(toCsv(['h1', 'h2', 'h3', 'h4'], [cells]))).toEqual([['h1', 'h2', 'h3', 'h4'], cells]);
  });
});

describe('parseCsv', () => {
  it.each<[string, string, string[][]]>([
    ['empty text', '', []],
    ['blank lines are dropped', 'a,b\r\n\r\nc,d', [['a', 'b'], ['c', 'd']]],
    ['a final line end adds no row', 'a,b\n', [['a', 'b']]],
    ['a lone CR ends a row', 'a\rb\r', [['a'], ['b']]],
    ['LF and CRLF mixed', 'a\nb\r\nc', [['a'], ['b'], ['c']]],
    ['the mark is dropped once', '\uFEFFName,Price\r\n', [['Name', 'Price']]],
    ['a second mark is data', '\uFEFF\uFEFFx', [['\uFEFFx']]],
    ['quoted comma and doubled quote', 'a,"b, ""c"""\r\n', [['a', 'b, "c"']]],
    ['quoted line ends stay in the field', '"line 1\r\nline 2",x', [['line 1\r\nline 2', 'x']]],
    ['text after the closing quote joins the field', '"ab"cd,e', [['abcd', 'e']]],
    ['a quote inside a field is a character', 'ab"c,d', [['ab"c', 'd']]],
    ['a quote after leading spaces is a character', ' "a",b', [[' "a"', 'b']]],
    ['an unclosed quote runs to the end', 'x,"abc\r\ndef,g', [['x', 'abc\r\ndef,g']]],
    ['a line of two quotes is one empty field', 'a\r\n""\r\nb', [['a'], [''], ['b']]],
    ['a line of one comma is two empty fields', ',\n', [['', '']]],
    ['rows may differ in length', 'a,b,c\nd', [['a', 'b', 'c'], ['d']]],
    ['nothing is trimmed or converted', ' 1 , 2.50 ', [[' 1 ', ' 2.50 ']]],
  ])('%s', (_, input, expected) => {
    expect(parseCsv(input)).toEqual(expected);
  });
});

describe('productsExportCsv', () => {
  it('writes the columns the import reads back, with yes unless visible is false', () => {
    const csv = productsExportCsv([
      {
        SKU: 'RICE-50',
        name: 'Rice 50kg',
        category_name: 'Grains',
        price: 75000,
        cost_price: 68000.5,
        quantity_in_stock: 12,
        reorder_point: 3,
        unit_of_measure: 'bag',
        barcode_ref: '6151100000012',
        visible: true,
        description: 'Long grain',
      },
      { name: 'Hidden', price: 10, visible: false },
      { name: 'No flag', unit_of_measure: null, barcode_ref: null },
    ]);
    expect(rowsOf(csv)).toEqual([
      ['SKU', 'Name', 'Category', 'Price', 'Cost price', 'In stock', 'Reorder point', 'Unit', 'Barcode', 'Visible', 'Description'],
      ['RICE-50', 'Rice 50kg', 'Grains', '75000.00', '68000.50', '12', '3', 'bag', '6151100000012', 'yes', 'Long grain'],
      ['', 'Hidden', '', '10.00', '', '', '', '', '', 'no', ''],
      ['', 'No flag', '', '', '', '', '', '', '', 'yes', ''],
    ]);
  });
});

describe('customersExportCsv', () => {
  it('writes text addresses as they are and joins the filled parts of a structured one', () => {
    const csv = customersExportCsv([
      { name: 'Bola', phone_no: '08031234567', email: 'bola@example.com', address: '3 Allen Ave, Ikeja', company_name: 'Bola Ltd', created_at: '2026-01-02T08:00:00.000Z' },
      { name: 'Chidi', address: { street: '12 Broad St', line2: '', city: 'Lagos', zip: 100001, state: 'Lagos State' } },
      { name: 'Dayo', address: null },
    ]);
    expect(rowsOf(csv)).toEqual([
      ['Name', 'Phone', 'Email', 'Address', 'Company', 'Added'],
      ['Bola', '08031234567', 'bola@example.com', '3 Allen Ave, Ikeja', 'Bola Ltd', '2026-01-02T08:00:00.000Z'],
      ['Chidi', '', '', '12 Broad St, Lagos, Lagos State', '', ''],
      ['Dayo', '', '', '', '', ''],
    ]);
  });
});

describe('exportFileName', () => {
  const now = new Date('2026-03-09T15:00:00.000Z');
  it.each<[Parameters<typeof exportFileName>[0], Parameters<typeof exportFileName>[1], string]>([
    ['sales', { from: '2026-03-01', to: '2026-03-09' }, 'kavra-sales-2026-03-01-to-2026-03-09.csv'],
    ['sales', undefined, 'kavra-sales-2026-03-09.csv'],
    ['sales', { from: '../../etc', to: '2026-03-09' }, 'kavra-sales-2026-03-09.csv'],
    ['inventory', { from: '2026-03-01', to: '2026-03-09' }, 'kavra-inventory-2026-03-09.csv'],
    ['customers', null, 'kavra-customers-2026-03-09.csv'],
  ])('%s with %o', (kind, range, expected) => {
    expect(exportFileName(kind, range, now)).toBe(expected);
  });

  it('uses the UTC date: 00:30 on the 1st in a zone east of UTC is still the last day of the month before', () => {
    // 00:30 on 1 April in Lagos (UTC+1) is 23:30 on 31 March in UTC.
    expect(exportFileName('customers', null, new Date('2026-04-01T00:30:00+01:00'))).toBe('kavra-customers-2026-03-31.csv');
  });
});
