// Product import from a spreadsheet saved as CSV, in three steps: read the file
// (`parseProductsCsv`), compare it with the products already in the store
// (`planProductImport`), and carry the plan out as engine commands
// (`runProductImport`). The import dialog shows the first two as a preview.

import type { DocRow, Engine, QueuedCommand } from '../engine';
import { keptReads, type ChangeSource, type KeptRead } from '../engine/kept-reads';
import { boundText, cleanName, NAME_MAX, nameTooLong } from '../engine/names';
import { categoryNameMap, productCreatePayload, toProductView } from '../store-api/catalogue-views';
import type { ImportOptions, ProductImportKit } from '../store-api/offline';
import { productFiguresProblem } from '../store-api/limits';
import { formatMoney } from '../ui/format';
import { parseCsv, readCsvFile, toCsv, unguardCsvFormula } from './csv';

export type ImportField =
  | 'name'
  | 'description'
  | 'price'
  | 'costPrice'
  | 'quantity'
  | 'reorderPoint'
  | 'reorderQuantity'
  | 'unit'
  | 'category'
  | 'barcode'
  | 'sku';

export interface ImportColumnDef {
  field: ImportField;
  headers: readonly string[];
  label: string;
  required: boolean;
}

export const IMPORT_COLUMNS: readonly ImportColumnDef[] = [
  { field: 'name', headers: ['name', 'product', 'product name', 'item', 'item name'], label: 'Name', required: true },
  { field: 'description', headers: ['description', 'details'], label: 'Description', required: false },
  {
    field: 'price',
    headers: ['price', 'selling price', 'unit price', 'price (ngn)', 'sale price'],
    label: 'Price',
    required: true,
  },
  { field: 'costPrice', headers: ['cost price', 'cost', 'cost price (ngn)', 'buying price'], label: 'Cost price', required: false },
  { field: 'quantity', headers: ['quantity in stock', 'quantity', 'stock', 'in stock', 'qty'], label: 'Stock', required: false },
  { field: 'reorderPoint', headers: ['reorder point', 'reorder level', 'low stock'], label: 'Reorder point', required: false },
  { field: 'reorderQuantity', headers: ['reorder quantity', 'reorder qty'], label: 'Reorder quantity', required: false },
  { field: 'unit', headers: ['unit of measure', 'unit', 'uom'], label: 'Unit', required: false },
  { field: 'category', headers: ['category', 'category name', 'group'], label: 'Category', required: false },
  { field: 'barcode', headers: ['barcode', 'barcode ref', 'ean'], label: 'Barcode', required: false },
  { field: 'sku', headers: ['sku', 'code'], label: 'SKU', required: false },
];

export const IMPORT_COLUMN_LABELS: Readonly<Record<ImportField, string>> = Object.fromEntries(
  IMPORT_COLUMNS.map((column) => [column.field, column.label]),
) as Record<ImportField, string>;

export const IMPORT_DEFAULTS: Readonly<ImportOptions> = Object.freeze({ hasSku: false, updateExisting: true, setStock: false });

export type { ImportOptions };

export const NO_COLUMNS_TEXT =
  'The first row must name the columns. At least a Name column and a Price column are needed.';
export const EMPTY_FILE_TEXT = 'The file is empty.';

// Type aliases rather than interfaces: the offline store API reads these
// through an open record type.
export type ImportRow = {
  line: number;
  name: string;
  description: string;
  price: number;
  costPrice: number;
  quantity: number;
  reorderPoint: number;
  reorderQuantity: number;
  unit: string;
  category: string;
  barcode: string;
  sku: string;
  given: ImportField[];
  cells: string[];
};

export type ImportIssue = { line: number; name: string; reason: string; cells: string[] };

export type ImportColumn = { field: ImportField; label: string; header: string };

export type ImportParse = {
  rows: ImportRow[];
  issues: ImportIssue[];
  errors: string[];
  fatal: string | null;
  header: string[];
  columns: ImportColumn[];
  ignoredColumns: string[];
  totalRows: number;
};

export type ImportExistingProduct = {
  id: string;
  name: string;
  sku: string;
  barcode: string;
  price: number;
  costPrice: number;
  description: string;
  reorderPoint: number;
  reorderQuantity: number;
  unit: string;
  category: string;
  quantity: number;
  hasVariants: boolean;
};

export type ImportAction = 'create' | 'update' | 'same' | 'exists' | 'duplicate' | 'problem';

/** What an update sets; `category` is a name, turned into an id when the import runs. */
export type ImportUpdateFields = {
  price?: number;
  cost_price?: number;
  description?: string;
  reorder_point?: number;
  reorder_quantity?: number;
  unit_of_measure?: string;
  category?: string;
  barcode_ref?: string;
  SKU?: string;
};

export type ImportUpdate = {
  row: ImportRow;
  productId: string;
  changes: string[];
  fields: ImportUpdateFields;
  stockDelta: number | null;
};

export type ImportPlanLine = {
  line: number;
  name: string;
  price: number | null;
  quantity: number | null;
  category: string;
  action: ImportAction;
  note: string;
};

export type ImportPlan = {
  creates: ImportRow[];
  updates: ImportUpdate[];
  leftAlone: { row: ImportRow; action: 'exists' | 'same'; note: string }[];
  problems: ImportIssue[];
  lines: ImportPlanLine[];
};

export type ImportResult = {
  created: number;
  updated: number;
  skipped: number;
  failed: number;
  issues: ImportIssue[];
  header: string[];
};

// ------------------------------------------------------------------ reading

const normalHeader = (cell: string) => cell.trim().toLowerCase().replace(/\s+/g, ' ');

/** A number cell as spreadsheets write them: "₦1,200.50", "NGN 2,000"; null when it is not one. */
export function parseImportNumber(cell: string | null | undefined): number | null {
  let text = (cell ?? '').trim().replace(/₦/g, '').replace(/\s+/g, '');
  text = text.replace(/^ngn/i, '').replace(/,/g, '');
  if (!/^-?\d+(\.\d+)?$/.test(text)) return null;
  return Number(text);
}

export const capitalFirst = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** A sentence as a row's reason: "Stock can be at most 100,000." gives "stock can be at most 100,000". */
function rowReason(sentence: string): string {
  const text = sentence.trim().replace(/\.$/, '');
  return text.charAt(0).toLowerCase() + text.slice(1);
}

/** "Line 4 (Rice): no name, skipped." */
export function issueSentence(issue: Pick<ImportIssue, 'line' | 'name' | 'reason'>): string {
  const who = issue.name ? ` (${issue.name})` : '';
  return `Line ${issue.line}${who}: ${issue.reason}, skipped.`;
}

function mapHeader(header: string[]): { map: Map<ImportField, number>; columns: ImportColumn[]; ignored: string[] } {
  const map = new Map<ImportField, number>();
  const columns: ImportColumn[] = [];
  const ignored: string[] = [];
  header.forEach((cell, index) => {
    const text = normalHeader(cell);
    const column = IMPORT_COLUMNS.find((c) => c.headers.includes(text));
    if (column && !map.has(column.field)) {
      map.set(column.field, index);
      columns.push({ field: column.field, label: column.label, header: cell });
    } else if (cell !== '') ignored.push(cell);
  });
  return { map, columns, ignored };
}

const BAD_NUMBER = 'a number is not valid (stock must be a whole number)';
const SCIENTIFIC = /^[+-]?\d+(\.\d+)?e[+-]?\d+$/i;
const LOST_BARCODE = (cell: string) =>
  `the barcode ${cell} lost its digits in a spreadsheet (format the barcode column as text, type the full barcode again, then import)`;

function readRow(cells: string[], line: number, map: Map<ImportField, number>): ImportRow | ImportIssue {
  const cell = (field: ImportField) => {
    const index = map.get(field);
    return index === undefined ? '' : (cells[index] ?? '').trim();
  };
  // Names come in as the store keeps them: a line break in a quoted cell is a space.
  const name = String(cleanName(cell('name')));
  const category = String(cleanName(cell('category')));
  const issue = (reason: string): ImportIssue => ({ line, name: boundText(name), reason, cells });
  if (name === '') return issue('no name');
  if (nameTooLong(name)) return issue(`the name is too long (at most ${NAME_MAX} characters)`);
  if (nameTooLong(category)) return issue(`the category name is too long (at most ${NAME_MAX} characters)`);
  const price = parseImportNumber(cell('price'));
  if (price === null || price < 0) return issue('the price is not a number');
  const counted = (field: ImportField): number | null => (cell(field) === '' ? 0 : parseImportNumber(cell(field)));
  const costPrice = counted('costPrice');
  const quantity = counted('quantity');
  const reorderPoint = counted('reorderPoint');
  const reorderQuantity = counted('reorderQuantity');
  if (costPrice === null || reorderPoint === null || reorderQuantity === null) return issue(BAD_NUMBER);
  if (quantity === null || quantity < 0 || !Number.isInteger(quantity)) return issue(BAD_NUMBER);
  // A spreadsheet shows a long barcode as "6.15E+12" and saves it that way: the digits are gone.
  if (SCIENTIFIC.test(cell('barcode'))) return issue(LOST_BARCODE(cell('barcode')));
  const rounded = { reorderPoint: Math.max(0, Math.floor(reorderPoint)), reorderQuantity: Math.max(0, Math.floor(reorderQuantity)) };
  // The store's own limits, in the product form's words: an import must not hold what the form refuses.
  const beyond = productFiguresProblem({
    price,
    cost_price: costPrice,
    quantity_in_stock: quantity,
    reorder_point: rounded.reorderPoint,
    reorder_quantity: rounded.reorderQuantity,
  });
  if (beyond !== null) return issue(rowReason(beyond));
  const given = IMPORT_COLUMNS.map((c) => c.field).filter((field) => cell(field) !== '');
  return {
    line,
    name,
    description: cell('description'),
    price,
    costPrice,
    quantity,
    ...rounded,
    unit: cell('unit'),
    category,
    barcode: cell('barcode'),
    sku: cell('sku'),
    given,
    cells,
  };
}

/** Reads a product file; rows with a problem become issues and are left out of `rows`. */
export function parseProductsCsv(text: string): ImportParse {
  const table = parseCsv(text);
  const result: ImportParse = {
    rows: [],
    issues: [],
    errors: [],
    fatal: null,
    header: [],
    columns: [],
    ignoredColumns: [],
    totalRows: 0,
  };
  if (table.length === 0) return { ...result, fatal: EMPTY_FILE_TEXT };
  result.header = table[0].map((cell) => cell.trim());
  const { map, columns, ignored } = mapHeader(result.header);
  result.columns = columns;
  result.ignoredColumns = ignored;
  if (!map.has('name') || !map.has('price')) return { ...result, fatal: NO_COLUMNS_TEXT };
  // A cell our own export guarded against formulas comes back as it was.
  table.slice(1).forEach((fields, index) => {
    const cells = fields.map(unguardCsvFormula);
    if (cells.every((cell) => cell.trim() === '')) return;
    result.totalRows += 1;
    const read = readRow(cells, index + 2, map);
    if ('reason' in read) {
      result.issues.push(read);
      result.errors.push(issueSentence(read));
    } else result.rows.push(read);
  });
  return result;
}

// ------------------------------------------------------------------ planning

const lower = (text: string) => text.trim().toLowerCase();

/** Whole kobo, without the float noise of the naira figure deciding a half. */
const kobo = (naira: number) => Math.round(Number((naira * 100).toPrecision(15)));

function importKey(row: ImportRow, hasSku: boolean): string {
  if (hasSku && row.sku) return `sku:${lower(row.sku)}`;
  if (row.barcode) return `bc:${lower(row.barcode)}`;
  return `n:${lower(row.name)}`;
}

type ProductIndex = Map<string, ImportExistingProduct[]>;

/** The products under each lower-cased value of one field, in store order. */
function indexBy(existing: readonly ImportExistingProduct[], pick: (p: ImportExistingProduct) => string): ProductIndex {
  const index: ProductIndex = new Map();
  for (const product of existing) {
    const key = lower(pick(product));
    if (key === '') continue;
    const list = index.get(key);
    if (list) list.push(product);
    else index.set(key, [product]);
  }
  return index;
}

/**
 * The store's product each row stands for. Every product answers to at most
 * one row: rows that name a SKU (when the file's codes count) or a barcode
 * claim their products first, then the rest are matched by name among the
 * products left, each time the first in store order.
 */
export function matchExistingProducts(
  rows: readonly ImportRow[],
  existing: readonly ImportExistingProduct[] | null | undefined,
  hasSku: boolean,
): Map<ImportRow, ImportExistingProduct> {
  const matches = new Map<ImportRow, ImportExistingProduct>();
  if (!existing || existing.length === 0) return matches;
  const claimed = new Set<string>();
  const claim = (row: ImportRow, index: ProductIndex, value: string): boolean => {
    const product = index.get(lower(value))?.find((candidate) => !claimed.has(candidate.id));
    if (!product) return false;
    claimed.add(product.id);
    matches.set(row, product);
    return true;
  };
  const bySku = indexBy(existing, (p) => p.sku);
  const byBarcode = indexBy(existing, (p) => p.barcode);
  const byName = indexBy(existing, (p) => p.name);
  const unmatched = rows.filter(
    (row) => !((hasSku && row.sku && claim(row, bySku, row.sku)) || (row.barcode && claim(row, byBarcode, row.barcode))),
  );
  for (const row of unmatched) claim(row, byName, row.name);
  return matches;
}

const money = (naira: number) => formatMoney(naira);
const STOCK_LOCKED = 'stock not changed (this product has variants: restock a variant instead)';

interface Comparison {
  changes: string[];
  fields: ImportUpdateFields;
  stockDelta: number | null;
  /** The "stock not changed" note, which is not a change. */
  notes: string[];
}

function compare(row: ImportRow, product: ImportExistingProduct, options: ImportOptions): Comparison {
  const out: Comparison = { changes: [], fields: {}, stockDelta: null, notes: [] };
  const given = (field: ImportField) => row.given.includes(field);
  if (kobo(row.price) !== kobo(product.price)) {
    out.changes.push(`price ${money(product.price)} to ${money(row.price)}`);
    out.fields.price = row.price;
  }
  if (given('costPrice') && kobo(row.costPrice) !== kobo(product.costPrice)) {
    out.changes.push(`cost ${money(product.costPrice)} to ${money(row.costPrice)}`);
    out.fields.cost_price = row.costPrice;
  }
  if (given('description') && product.description.trim() !== row.description) {
    out.changes.push('description');
    out.fields.description = row.description;
  }
  if (given('reorderPoint') && row.reorderPoint !== product.reorderPoint) {
    out.changes.push(`reorder point ${product.reorderPoint} to ${row.reorderPoint}`);
    out.fields.reorder_point = row.reorderPoint;
  }
  if (given('reorderQuantity') && row.reorderQuantity !== product.reorderQuantity) {
    out.changes.push(`reorder quantity ${product.reorderQuantity} to ${row.reorderQuantity}`);
    out.fields.reorder_quantity = row.reorderQuantity;
  }
  if (given('unit') && row.unit !== product.unit) {
    out.changes.push(`unit ${row.unit}`);
    out.fields.unit_of_measure = row.unit;
  }
  if (given('category') && lower(row.category) !== lower(product.category)) {
    out.changes.push(`category ${row.category}`);
    out.fields.category = row.category;
  }
  if (given('barcode') && row.barcode !== product.barcode) {
    out.changes.push('barcode');
    out.fields.barcode_ref = row.barcode;
  }
  if (options.hasSku && given('sku') && row.sku !== product.sku) {
    out.changes.push(`code ${row.sku}`);
    out.fields.SKU = row.sku;
  }
  if (options.setStock && given('quantity') && row.quantity !== product.quantity) {
    if (product.hasVariants) out.notes.push(STOCK_LOCKED);
    else {
      out.changes.push(`stock ${product.quantity} to ${row.quantity}`);
      out.stockDelta = row.quantity - product.quantity;
    }
  }
  return out;
}

function planLine(row: ImportRow, action: ImportAction, note: string): ImportPlanLine {
  return { line: row.line, name: row.name, price: row.price, quantity: row.quantity, category: row.category, action, note };
}

/** What the import would do with each row, compared with the store's products. */
export function planProductImport(
  parse: ImportParse,
  existing: readonly ImportExistingProduct[] | null | undefined,
  options: ImportOptions,
): ImportPlan {
  const plan: ImportPlan = { creates: [], updates: [], leftAlone: [], problems: [...parse.issues], lines: [] };
  for (const issue of parse.issues) {
    plan.lines.push({
      line: issue.line,
      name: issue.name,
      price: null,
      quantity: null,
      category: '',
      action: 'problem',
      note: capitalFirst(issue.reason),
    });
  }
  const seen = new Map<string, number>();
  const kept: ImportRow[] = [];
  for (const row of parse.rows) {
    const key = importKey(row, options.hasSku);
    const first = seen.get(key);
    if (first !== undefined) {
      plan.problems.push({ line: row.line, name: row.name, reason: `the same product as line ${first}`, cells: row.cells });
      plan.lines.push(planLine(row, 'duplicate', `Same product as line ${first}, skipped`));
      continue;
    }
    seen.set(key, row.line);
    kept.push(row);
  }
  const matches = matchExistingProducts(kept, existing, options.hasSku);
  for (const row of kept) {
    const product = matches.get(row);
    if (!product) {
      plan.creates.push(row);
      plan.lines.push(planLine(row, 'create', ''));
    } else if (!options.updateExisting) {
      const note = 'Already in your products, left as it is';
      plan.leftAlone.push({ row, action: 'exists', note });
      plan.lines.push(planLine(row, 'exists', note));
    } else {
      const found = compare(row, product, options);
      if (found.changes.length === 0) {
        const note = found.notes[0] ?? 'Already up to date';
        plan.leftAlone.push({ row, action: 'same', note });
        plan.lines.push(planLine(row, 'same', note));
      } else {
        const changes = [...found.changes, ...found.notes];
        plan.updates.push({ row, productId: product.id, changes, fields: found.fields, stockDelta: found.stockDelta });
        plan.lines.push(planLine(row, 'update', changes.join(', ')));
      }
    }
  }
  plan.lines.sort((a, b) => a.line - b.line);
  return plan;
}

// ------------------------------------------------------------------ carrying out

export type ImportEngine = Pick<Engine, 'enqueueGroups'>;

export interface ImportRunDeps {
  engine: ImportEngine;
  ensureCategory: (name: string) => Promise<string>;
  /** Told after each batch how many of the rows to add or change are done. */
  onProgress?: (done: number, total: number) => void;
}

/** Rows carried out in one transaction: a few tens of milliseconds of work, so other reads are not held up for long. */
export const IMPORT_BATCH_ROWS = 100;

const categoryOf = (name: string) => lower(name) || 'general';

function failureReason(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return rowReason(message) || 'it could not be saved';
}

function createCommands(row: ImportRow, options: ImportOptions, categoryId: string): QueuedCommand[] {
  const payload = productCreatePayload({
    name: row.name,
    description: row.description,
    price: row.price,
    cost_price: row.costPrice,
    quantity_in_stock: row.quantity,
    reorder_point: row.reorderPoint,
    reorder_quantity: row.reorderQuantity,
    unit_of_measure: row.unit,
    category_id: categoryId,
    ...(options.hasSku && row.sku ? { SKU: row.sku } : {}),
    ...(row.barcode ? { barcode_ref: row.barcode } : {}),
  });
  return [{ type: 'inventory.create', payload }];
}

function updateCommands(update: ImportUpdate, categoryId: string | null): QueuedCommand[] {
  const { category: _name, ...rest } = update.fields;
  const fields: Record<string, unknown> = { ...rest };
  if (categoryId !== null) fields.category_id = categoryId;
  const commands: QueuedCommand[] = [];
  if (Object.keys(fields).length > 0) commands.push({ type: 'inventory.update', payload: { item_id: update.productId, ...fields } });
  if (update.stockDelta !== null && update.stockDelta !== 0) {
    commands.push({ type: 'inventory.adjust_stock', payload: { item_id: update.productId, quantity: update.stockDelta } });
  }
  return commands;
}

/** One row to carry out: its commands, once its category (if it names one) is known. */
interface RowWork {
  row: ImportRow;
  category: string | null;
  commands: (categoryId: string | null) => QueuedCommand[];
}

/**
 * Carries a plan out in batches of rows, each batch one transaction in which
 * every command keeps its own answer. A row that fails becomes an issue and
 * the import goes on; rows already done stay done.
 */
export async function runProductImport(
  deps: ImportRunDeps,
  parse: ImportParse,
  plan: ImportPlan,
  options: ImportOptions,
): Promise<ImportResult> {
  const failures: ImportIssue[] = [];
  const fail = (row: ImportRow, error: unknown) =>
    failures.push({ line: row.line, name: row.name, reason: failureReason(error), cells: row.cells });
  const work: RowWork[] = [
    ...plan.creates.map((row) => ({ row, category: categoryOf(row.category), commands: (id: string | null) => createCommands(row, options, id ?? '') })),
    ...plan.updates.map((update) => ({
      row: update.row,
      category: update.fields.category !== undefined ? categoryOf(update.fields.category) : null,
      commands: (id: string | null) => updateCommands(update, id),
    })),
  ];
  const creates = plan.creates.length;
  let created = 0;
  let updated = 0;
  for (let start = 0; start < work.length; start += IMPORT_BATCH_ROWS) {
    const batch = work.slice(start, start + IMPORT_BATCH_ROWS);
    const ready: { index: number; commands: QueuedCommand[] }[] = [];
    // Categories first: a missing one is created by a command of its own, outside the batch.
    for (const [offset, item] of batch.entries()) {
      try {
        const categoryId = item.category !== null ? await deps.ensureCategory(item.category) : null;
        ready.push({ index: start + offset, commands: item.commands(categoryId) });
      } catch (error) {
        fail(item.row, error);
      }
    }
    const outcomes = await deps.engine.enqueueGroups(ready.map((entry) => entry.commands));
    for (const [i, outcome] of outcomes.entries()) {
      const index = ready[i].index;
      if (outcome.failure) fail(work[index].row, outcome.failure.error);
      else if (index < creates) created += 1;
      else updated += 1;
    }
    deps.onProgress?.(Math.min(start + IMPORT_BATCH_ROWS, work.length), work.length);
  }
  const issues = [...plan.problems, ...failures].sort((a, b) => a.line - b.line);
  return { created, updated, skipped: plan.leftAlone.length, failed: issues.length, issues, header: parse.header };
}

const LOAD_PAGE_SIZE = 5000;

/** Every product of the store, as the planner compares them, however many there are. */
export async function loadImportProducts(engine: Pick<Engine, 'queryInventory' | 'listCategories'>): Promise<ImportExistingProduct[]> {
  const names = categoryNameMap(await engine.listCategories());
  const rows: DocRow[] = [];
  for (let offset = 0; ; offset += LOAD_PAGE_SIZE) {
    const page = await engine.queryInventory({ limit: LOAD_PAGE_SIZE, offset });
    rows.push(...page.items);
    if (page.items.length < LOAD_PAGE_SIZE) break;
  }
  return rows.map((row) => {
    const view = toProductView(row, names);
    const variants = Array.isArray(row.data.variant_combinations) ? row.data.variant_combinations : [];
    return {
      id: view.id,
      name: view.name,
      sku: view.SKU,
      barcode: view.barcode_ref ?? '',
      price: view.price,
      costPrice: view.cost_price || 0,
      description: view.description,
      reorderPoint: view.reorder_point || 0,
      reorderQuantity: view.reorder_quantity || 0,
      unit: view.unit_of_measure,
      category: view.category_id ? (names.get(view.category_id) ?? view.category_name) : view.category_name,
      quantity: view.quantity_in_stock,
      hasVariants: variants.length > 0,
    };
  });
}

export interface ImportPreview {
  parse: ImportParse;
  plan: ImportPlan | null;
}

type PreviewEngine = Pick<Engine, 'queryInventory' | 'listCategories'> & ChangeSource;

const catalogueReads = new WeakMap<object, KeptRead<ImportExistingProduct[]>>();

/**
 * The store's products for the preview. Changing an option plans the same file
 * again; the catalogue is read once and kept until a change to products or
 * categories.
 */
function previewProducts(engine: PreviewEngine): Promise<ImportExistingProduct[]> {
  let reads = catalogueReads.get(engine);
  if (!reads) {
    reads = keptReads<ImportExistingProduct[]>(engine, ['inventory_items', 'categories']);
    catalogueReads.set(engine, reads);
  }
  return reads('catalogue', () => loadImportProducts(engine));
}

let lastParse: { text: string; parse: ImportParse } | null = null;

/** Reads a file and, with a local engine, plans it against the store's products. */
export async function previewProductImport(
  engine: PreviewEngine | null | undefined,
  text: string,
  options: ImportOptions,
): Promise<ImportPreview> {
  // The same text planned with other options is not read again.
  const parse = lastParse?.text === text ? lastParse.parse : parseProductsCsv(text);
  lastParse = { text, parse };
  if (parse.fatal || !engine) return { parse, plan: null };
  return { parse, plan: planProductImport(parse, await previewProducts(engine), options) };
}

// ------------------------------------------------------------------ reporting

const products = (n: number) => (n === 1 ? '1 product' : `${n} products`);

/** The sentence shown after an import on this computer. */
export function importSummary(result: Pick<ImportResult, 'created' | 'updated' | 'skipped' | 'failed' | 'issues'>): string {
  const parts = [`Imported ${products(result.created)}.`];
  if (result.updated > 0) parts.push(`Updated ${products(result.updated)}.`);
  if (result.skipped > 0) {
    parts.push(`${result.skipped} already existed and ${result.skipped === 1 ? 'was' : 'were'} left as they are.`);
  }
  if (result.failed > 0) {
    const issues = result.issues.slice(0, 3).map(issueSentence).join(' ');
    const more = result.issues.length > 3 ? ' ...' : '';
    parts.push(`${result.failed} ${result.failed === 1 ? 'row' : 'rows'} could not be read: ${issues}${more}`);
  }
  return parts.join(' ');
}

/** The rows to fix, as the file had them, with a "Problem" column. */
export function importProblemsCsv(header: readonly string[], issues: readonly ImportIssue[]): string {
  const width = header.length;
  const rows = issues.map((issue) => {
    const cells = issue.cells.slice(0, width);
    while (cells.length < width) cells.push('');
    return [...cells, capitalFirst(issue.reason)];
  });
  return toCsv([...header, 'Problem'], rows);
}

export const PRODUCT_IMPORT_TEMPLATE =
  'Name,Category,Price,Cost Price,Quantity in Stock,Reorder Point,Unit of Measure,Barcode,SKU,Description\r\n' +
  'Bottled water 75cl,Drinks,200,150,48,12,bottle,,,Cold water\r\n' +
  'Bread (large),Bakery,1200,900,20,5,loaf,,,\r\n';

/** The import the offline store API runs; the runtime hands it in. */
export const productImportKit: ProductImportKit<ImportParse, ImportExistingProduct, ImportPlan> = {
  readFileText: readCsvFile,
  parseProductsCsv,
  loadImportProducts,
  planProductImport,
  runProductImport,
  // The store API types results loosely; the results it passes are this module's own.
  importSummary: (result) => importSummary(result as ImportResult),
};
