// The one CSV format of the application: every file it writes goes through
// `toCsv`, and the product import reads files with `parseCsv`. The store-data
// exports (sales, products, customers) live here too, because the product
// import must be able to read the products file back.

import { parseDay } from '../ui/format';

/** The byte-order mark that lets spreadsheets read the file as UTF-8. */
export const CSV_BOM = '\uFEFF';

export type CsvValue = string | number | boolean | null | undefined;

export interface CsvOptions {
  /** Only false leaves the byte-order mark out (a table appended to another). */
  bom?: boolean;
}

/** A number without exponent: spreadsheets read "1e+21" as text or a formula. */
function plainNumber(value: number): string {
  const text = String(value);
  const match = /^(-?)(\d+)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
  if (!match) return text;
  const [, sign, whole, fraction = '', exponentText] = match;
  const exponent = Number(exponentText);
  const digits = whole + fraction;
  const point = whole.length + exponent;
  if (point <= 0) return `${sign}0.${'0'.repeat(-point)}${digits}`;
  if (point >= digits.length) return `${sign}${digits}${'0'.repeat(point - digits.length)}`;
  return `${sign}${digits.slice(0, point)}.${digits.slice(point)}`;
}

// A sign followed by one plain number ("-12.50", "+2348031234567"), or a sign
// alone: a spreadsheet reads it as a value. A sign followed by anything else
// is a formula to it ("-1-1" gives -2, "+234 803" an error), so it is guarded.
const SIGNED_PLAIN = /^[+-](?:\d+(?:\.\d+)?)?$/;
// Characters that make a spreadsheet read the text as a formula when they come
// first, also after leading white space.
const FORMULA_START = /^[\s]*[=@+\-\uff1d\uff20\uff0b\uff0d]/;

/**
 * Whether a spreadsheet could run the text as a formula. A text that is
 * already an apostrophe in front of such a text counts too, so that the
 * reader can tell the guard from an apostrophe the user typed.
 */
function needsFormulaGuard(text: string): boolean {
  let start = 0;
  while (text.charAt(start) === "'") start += 1;
  const rest = text.slice(start);
  const first = rest.charAt(0);
  if (first === '\t' || first === '\r') return true;
  if (!FORMULA_START.test(rest)) return false;
  return !SIGNED_PLAIN.test(rest);
}

/** Keeps a spreadsheet from running a text cell as a formula. */
export function guardCsvFormula(text: string): string {
  return needsFormulaGuard(text) ? `'${text}` : text;
}

/** The text before `guardCsvFormula`: a cell read back from one of our own files. */
export function unguardCsvFormula(text: string): string {
  return text.charAt(0) === "'" && needsFormulaGuard(text.slice(1)) ? text.slice(1) : text;
}

/** The text of one cell as it stands between the commas. */
export function csvCell(value: CsvValue): string {
  let text: string;
  if (value === null || value === undefined) text = '';
  else if (typeof value === 'number') text = Number.isFinite(value) ? plainNumber(value) : '';
  else if (typeof value === 'boolean') text = value ? 'true' : 'false';
  else text = guardCsvFormula(String(value));
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** Naira with exactly two decimals, no grouping and no sign; empty for anything that is not a finite number. */
export function csvMoney(amount: unknown): string {
  if (typeof amount !== 'number' || !Number.isFinite(amount)) return '';
  const kobo = koboOf(amount);
  const sign = kobo < 0 ? '-' : '';
  const abs = Math.abs(kobo);
  const naira = Math.floor(abs / 100);
  return `${sign}${naira < 1e21 ? String(naira) : plainNumber(naira)}.${String(abs % 100).padStart(2, '0')}`;
}

/**
 * Naira to whole kobo through its first 15 digits, so 1.005 does not come out
 * as 1.00 from its binary form. An amount within a millionth of whole kobo
 * (nearly every amount: they are kobo over 100) rounds to that kobo either
 * way, so the slow trip through the digits is skipped for it; a year's file
 * writes hundreds of thousands of them.
 */
function koboOf(amount: number): number {
  const scaled = amount * 100;
  const nearest = Math.round(scaled);
  if (Math.abs(scaled) < 1e9 && Math.abs(scaled - nearest) < 1e-6) return nearest;
  return Math.round(Number(scaled.toPrecision(15)));
}

export function toCsv(header: readonly CsvValue[], rows: readonly (readonly CsvValue[])[], options: CsvOptions = {}): string {
  const lines = [header, ...rows].map((row) => row.map(csvCell).join(','));
  return `${options.bom === false ? '' : CSV_BOM}${lines.join('\r\n')}\r\n`;
}

export const UNREADABLE_FILE_TEXT =
  'The letters in this file could not be read. In your spreadsheet choose Save As, then "CSV UTF-8 (Comma delimited)", and import that file.';

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; the five unused
// bytes there stand for themselves, as browsers read them.
const WINDOWS_1252_HIGH =
  '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
  '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';

/** Decoded by hand: some runtimes' decoders read this label as Latin-1. */
function decodeWindows1252(bytes: Uint8Array): string {
  let text = '';
  for (let start = 0; start < bytes.length; start += 8192) {
    const chunk = bytes.subarray(start, start + 8192);
    text += String.fromCharCode(...chunk).replace(/[\u0080-\u009f]/g, (c) => WINDOWS_1252_HIGH[c.charCodeAt(0) - 0x80]);
  }
  return text;
}

/**
 * The text of a CSV file's bytes. Spreadsheets save UTF-8 (with or without the
 * byte-order mark) or, on older Windows set-ups, Windows-1252: bytes that are
 * not valid UTF-8 are read as Windows-1252, which every byte decodes in. A
 * file that is neither (UTF-16, a binary file) is refused rather than read
 * into replacement characters.
 */
export function decodeCsvBytes(bytes: Uint8Array): string {
  let text: string;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    text = decodeWindows1252(bytes);
  }
  if (/[\u0000\uFFFD]/.test(text)) throw new Error(UNREADABLE_FILE_TEXT);
  return text;
}

/** What `readCsvFile` needs of a file: a browser File, or its stand-in in tests. */
export interface CsvFileLike {
  arrayBuffer?: () => Promise<ArrayBuffer>;
}

function readBytes(file: CsvFileLike): Promise<ArrayBuffer> {
  if (typeof file.arrayBuffer === 'function') return file.arrayBuffer();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.onerror = () => reject(reader.error ?? new Error('unreadable'));
    reader.readAsArrayBuffer(file as Blob);
  });
}

/** A chosen CSV file's text, decoded by `decodeCsvBytes`. */
export async function readCsvFile(file: CsvFileLike): Promise<string> {
  return decodeCsvBytes(new Uint8Array(await readBytes(file)));
}

/**
 * Reads CSV text into rows of field texts, as written: no trimming and no
 * number conversion. Blank lines are dropped; a quote that is never closed
 * runs to the end of the text.
 */
export function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let field = '';
  // Anything read on this line: a character, a comma or an opening quote.
  let started = false;
  let quoted = false;
  const endRow = () => {
    if (started) rows.push([...row, field]);
    row = [];
    field = '';
    started = false;
  };
  for (let i = text.charCodeAt(0) === 0xfeff ? 1 : 0; i < text.length; i += 1) {
    const c = text[i];
    if (quoted) {
      if (c !== '"') field += c;
      else if (text[i + 1] === '"') {
        field += '"';
        i += 1;
      } else quoted = false;
      continue;
    }
    if (c === '"' && field === '') {
      quoted = true;
      started = true;
    } else if (c === ',') {
      row.push(field);
      field = '';
      started = true;
    } else if (c === '\r' || c === '\n') {
      if (c === '\r' && text[i + 1] === '\n') i += 1;
      endRow();
    } else {
      field += c;
      started = true;
    }
  }
  endRow();
  return rows;
}

// The store-data exports. They take the record shapes the local store API
// gives the screens (naira), loosely typed so that a cloud record fits too.

type Loose = Record<string, unknown>;

export interface ProductExportRecord {
  SKU?: unknown;
  name?: unknown;
  category_name?: unknown;
  price?: unknown;
  cost_price?: unknown;
  quantity_in_stock?: unknown;
  reorder_point?: unknown;
  unit_of_measure?: unknown;
  barcode_ref?: unknown;
  visible?: unknown;
  description?: unknown;
}

export interface CustomerExportRecord {
  name?: unknown;
  phone_no?: unknown;
  email?: unknown;
  address?: unknown;
  company_name?: unknown;
  created_at?: unknown;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const filled = (value: unknown): value is string => typeof value === 'string' && value !== '';
const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
/** A text or number cell, empty for anything else. */
const plain = (value: unknown): CsvValue => (typeof value === 'string' || finite(value) ? value : '');

export const PRODUCTS_EXPORT_HEADER = [
  'SKU',
  'Name',
  'Category',
  'Price',
  'Cost price',
  'In stock',
  'Reorder point',
  'Unit',
  'Barcode',
  'Visible',
  'Description',
] as const;

function productRow(product: ProductExportRecord): CsvValue[] {
  return [
    text(product.SKU),
    text(product.name),
    text(product.category_name),
    csvMoney(product.price),
    csvMoney(product.cost_price),
    plain(product.quantity_in_stock),
    plain(product.reorder_point),
    text(product.unit_of_measure),
    text(product.barcode_ref),
    product.visible === false ? 'no' : 'yes',
    text(product.description),
  ];
}

export function productsExportCsv(products: readonly ProductExportRecord[]): string {
  return toCsv(PRODUCTS_EXPORT_HEADER, products.map(productRow));
}

export const CUSTOMERS_EXPORT_HEADER = ['Name', 'Phone', 'Email', 'Address', 'Company', 'Added'] as const;

/** A structured address as one line: its non-empty texts in the record's order. */
function addressText(address: unknown): string {
  if (typeof address === 'string') return address;
  if (address === null || typeof address !== 'object' || Array.isArray(address)) return '';
  return Object.values(address)
    .filter((part): part is string => typeof part === 'string' && part.trim() !== '')
    .join(', ');
}

function customerRow(customer: CustomerExportRecord): CsvValue[] {
  return [
    text(customer.name),
    text(customer.phone_no),
    text(customer.email),
    addressText(customer.address),
    text(customer.company_name),
    text(customer.created_at),
  ];
}

export function customersExportCsv(customers: readonly CustomerExportRecord[]): string {
  return toCsv(CUSTOMERS_EXPORT_HEADER, customers.map(customerRow));
}

export type ExportKind = 'sales' | 'inventory' | 'customers';

export interface ExportDayRange {
  /** First day, year-month-day. */
  from: string;
  /** Last day, included. */
  to: string;
}

/**
 * The suggested file name of a store-data export. Only real calendar days
 * go into a sales name: the name is offered to the save dialog as it is.
 */
export function exportFileName(kind: ExportKind, range?: ExportDayRange | null, now: Date = new Date()): string {
  if (kind === 'sales' && range && parseDay(range.from) && parseDay(range.to)) {
    return `kavra-sales-${range.from}-to-${range.to}.csv`;
  }
  return `kavra-${kind}-${now.toISOString().slice(0, 10)}.csv`;
}
