// Paged queries of products, customers and categories for the list screens
// and the exports, and the store's tax settings. A page and its total come
// from the database; a search is a literal substring match (its %, _ and \
// are no wildcards), so a typed "50%" finds "50%" and nothing else.
import type { SqlHandle, SqlParam } from './driver';
import {
  countOr,
  HAS_VARIANTS_SQL,
  INVENTORY_NAME_SQL,
  INVENTORY_SEARCH_FIELDS,
  INVENTORY_SEARCH_SQL,
  jsonField,
  likePattern,
  likeSql,
  LOW_STOCK_SQL,
  SEARCH_SEPARATOR,
} from './sql-exprs';
import { looksLikePhone, normalizePhone, normalizedPhoneSql } from './phone';
import { taxConfigFromDoc, type TaxConfig } from './tax';
import { parseJson, type Doc, type DocRow } from './types';

export interface DocPage {
  items: DocRow[];
  total: number;
}

export interface InventoryQuery {
  search?: string;
  categoryId?: string;
  lowStock?: boolean;
  sort?: string;
  dir?: string;
  limit?: number;
  offset?: number;
}

/** Written exactly as the name indexes of products and customers are. */
const LOWER_NAME = INVENTORY_NAME_SQL;
const seconds = (path: string): string => `CAST(strftime('%s', ${jsonField(path)}) AS INTEGER)`;

const INVENTORY_SORTS: Record<string, string> = {
  name: LOWER_NAME,
  updated: `COALESCE(${seconds('updated_at')}, ${seconds('created_at')}, 0)`,
  stock: `COALESCE(${jsonField('quantity_in_stock')}, 0)`,
  price: `COALESCE(${jsonField('price')}, 0)`,
};

function rowsToDocs(rows: { id: string; data: string }[]): DocRow[] {
  return rows.map((row) => ({ id: row.id, data: parseJson<Doc>(row.data, {}) }));
}

/**
 * One page and the total of its match set. With a search the page carries the
 * total in a windowed count, so one query answers both; a page past the last
 * match has no row to carry it and asks for the count on its own.
 */
export async function page(
  sql: SqlHandle,
  where: string,
  params: readonly SqlParam[],
  order: string,
  limit: number,
  offset: number,
  withSearch: boolean,
  index?: string,
): Promise<DocPage> {
  const from = index ? `docs INDEXED BY ${index}` : 'docs';
  const count = async () =>
    Number((await sql.all<{ n: number }>(`SELECT count(*) AS n FROM ${from} WHERE ${where}`, [...params]))[0]?.n ?? 0);
  if (withSearch) {
    const rows = await sql.all<{ id: string; data: string; total: number }>(
      `SELECT id, data, count(*) OVER () AS total FROM ${from} WHERE ${where} ORDER BY ${order} LIMIT ? OFFSET ?`,
      [...params, limit, offset],
    );
    if (rows.length > 0) return { items: rowsToDocs(rows), total: Number(rows[0].total) };
    return { items: [], total: offset === 0 ? 0 : await count() };
  }
  const rows = await sql.all<{ id: string; data: string }>(
    `SELECT id, data FROM ${from} WHERE ${where} ORDER BY ${order} LIMIT ? OFFSET ?`,
    [...params, limit, offset],
  );
  return { items: rowsToDocs(rows), total: await count() };
}

function searchOf(text: unknown): string | null {
  return typeof text === 'string' && text.trim() !== '' ? likePattern(text) : null;
}

export async function queryInventory(sql: SqlHandle, query: InventoryQuery = {}): Promise<DocPage> {
  const sort = query.sort ?? 'name';
  const key = Object.prototype.hasOwnProperty.call(INVENTORY_SORTS, sort) ? INVENTORY_SORTS[sort] : undefined;
  if (key === undefined) throw new Error(`Unknown inventory sort: ${String(query.sort)}`);
  const conditions = ["collection = 'inventory_items'"];
  const params: SqlParam[] = [];
  const pattern = searchOf(query.search);
  if (pattern !== null) {
    if (String(query.search).includes(SEARCH_SEPARATOR)) {
      conditions.push(`(${INVENTORY_SEARCH_FIELDS.map((path) => likeSql(jsonField(path))).join(' OR ')})`);
      params.push(...INVENTORY_SEARCH_FIELDS.map(() => pattern));
    } else {
      // The matches come from a scan of the search index, not of every product document.
      conditions.push(
        `id IN (SELECT id FROM docs INDEXED BY docs_inv_search WHERE collection = 'inventory_items' AND ${likeSql(INVENTORY_SEARCH_SQL)})`,
      );
      params.push(pattern);
    }
  }
  if (typeof query.categoryId === 'string') {
    conditions.push(`${jsonField('category_id')} = ?`);
    params.push(query.categoryId);
  }
  if (query.lowStock === true) conditions.push(LOW_STOCK_SQL);
  const dir = query.dir === 'desc' ? 'DESC' : 'ASC';
  return page(
    sql,
    conditions.join(' AND '),
    params,
    `${key} ${dir}, id ${dir}`,
    countOr(query.limit, 50),
    countOr(query.offset, 0),
    pattern !== null,
    // A plain page by name walks the name index and stops at the page; the
    // planner would rather sort the whole catalogue.
    sort === 'name' && pattern === null ? nameIndex(query) : undefined,
  );
}

/** The index that lists a page by name without sorting the whole catalogue: "running low", a category, or all. */
function nameIndex(query: InventoryQuery): string {
  if (query.lowStock === true) return 'docs_inv_low';
  return typeof query.categoryId === 'string' ? 'docs_inv_category_name' : 'docs_inv_name';
}

/**
 * Products that have a variant whose code (SKU or barcode) holds the text,
 * ordered by id: the product search does not look in variants. Only products
 * with variants are read, through their index; the caller checks each match.
 */
export async function inventoryWithVariantCode(sql: SqlHandle, text: string): Promise<DocRow[]> {
  const pattern = likePattern(text);
  const code = (field: string) => likeSql(`json_extract(v.value, '$.${field}')`);
  const rows = await sql.all<{ id: string; data: string }>(
    `SELECT id, data FROM docs INDEXED BY docs_inv_variants
      WHERE collection = 'inventory_items' AND ${HAS_VARIANTS_SQL}
        AND EXISTS (SELECT 1 FROM json_each(data, '$.variant_combinations') v WHERE ${code('sku')} OR ${code('barcode_ref')})
      ORDER BY id`,
    [pattern, pattern],
  );
  return rowsToDocs(rows);
}

export async function queryCustomers(sql: SqlHandle, query: { search?: string; limit?: number; offset?: number } = {}): Promise<DocPage> {
  const conditions = ["collection = 'customers'"];
  const params: SqlParam[] = [];
  const pattern = searchOf(query.search);
  if (pattern !== null) {
    const matches = ['name', 'email', 'phone_no', 'phone'].map((path) => likeSql(jsonField(path)));
    params.push(pattern, pattern, pattern, pattern);
    // A number finds its customer however either side spaced it or wrote the country code.
    const phone = typeof query.search === 'string' && looksLikePhone(query.search) ? normalizePhone(query.search) : '';
    if (phone !== '') {
      for (const path of ['phone_no', 'phone']) matches.push(likeSql(normalizedPhoneSql(jsonField(path))));
      params.push(likePattern(phone), likePattern(phone));
    }
    conditions.push(`(${matches.join(' OR ')})`);
  }
  return page(
    sql,
    conditions.join(' AND '),
    params,
    `${LOWER_NAME}, id`,
    countOr(query.limit, 50),
    countOr(query.offset, 0),
    pattern !== null,
    pattern === null ? 'docs_cust_name' : undefined,
  );
}

export async function listCategories(sql: SqlHandle): Promise<DocRow[]> {
  const rows = await sql.all<{ id: string; data: string }>(
    `SELECT id, data FROM docs WHERE collection = 'categories' ORDER BY ${LOWER_NAME}, id`,
  );
  return rowsToDocs(rows);
}

/** The tax settings in effect: the server's document wins over this computer's own ("local"). */
export async function readTaxSettings(sql: SqlHandle): Promise<TaxConfig | null> {
  const rows = await sql.all<{ id: string; data: string }>("SELECT id, data FROM docs WHERE collection = 'tax_config' ORDER BY id");
  const chosen = rows.find((row) => row.id !== 'local') ?? rows.find((row) => row.id === 'local');
  return chosen ? taxConfigFromDoc(parseJson<Doc>(chosen.data, {})) : null;
}
