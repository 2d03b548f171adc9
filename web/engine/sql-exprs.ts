// SQL expressions shared by the schema and the queries. An expression index is
// only used when a query writes its expression exactly as the index does, so
// both take them from here.

/** The sale time in whole Unix seconds, as indexed for the "sales" documents. */
export const SALE_TIME_SQL = "CAST(strftime('%s', json_extract(data, '$.created_at')) AS INTEGER)";

/** Milliseconds since 1970 of an ISO time expression, rounded; NULL when the time is missing. */
export function isoToMsSql(expr: string): string {
  return `CAST(round((julianday(${expr}) - 2440587.5) * 86400000) AS INTEGER)`;
}

/** The upsert every meta write uses. */
export const META_UPSERT_SQL =
  'INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value';

/** A JSON field of the document in column data. */
export const jsonField = (path: string): string => `json_extract(data, '$.${path}')`;

/**
 * What a sale leaves in the till for good: its total, less what was taken
 * back when it is returned (all of it when the returned amount is missing).
 * The all-time revenue sums it from an index of its own.
 */
export const SALE_REVENUE_SQL = `(COALESCE(${jsonField('total')}, 0) - CASE WHEN ${jsonField('status')} = 'refunded'
  THEN COALESCE(${jsonField('returned_total')}, ${jsonField('total')}, 0) ELSE 0 END)`;

/** The texts the sales search looks in, in order. */
export const SALES_SEARCH_FIELDS = [
  'reference',
  'local_ref',
  'customer_info.name',
  'customer_info.email',
  'customer_info.phone_no',
  'operator.name',
  'payment.reference',
  'payment.last4',
] as const;

/** Separator of the searched texts: a character no typed search holds, so a match never spans two fields. */
export const SEARCH_SEPARATOR = '\u001f';

/**
 * The searched texts of a sale in one value, as indexed. A substring match on
 * it is a substring match on one of the fields, as long as the searched text
 * holds no separator.
 */
export const SALES_SEARCH_SQL = SALES_SEARCH_FIELDS.map((path) => `COALESCE(${jsonField(path)}, '')`).join(' || char(31) || ');

/** A card sale's payment reference as the card check compares it: blanks removed, letters in capitals. */
export const CARD_REF_SQL =
  "upper(replace(replace(replace(replace(json_extract(data, '$.payment.reference'), ' ', ''), char(9), ''), char(10), ''), char(13), ''))";

/** The bank deposit that paid a sale by transfer. */
export const DEPOSIT_REF_SQL = "json_extract(data, '$.deposit_reference')";

/**
 * The pattern of a search text: trimmed, with backslash, percent and
 * underscore taken literally, matched anywhere. Conditions compare with
 * LIKE ... ESCAPE '\', so the match ignores the case of ASCII letters.
 */
export function likePattern(text: string): string {
  return `%${escapeLike(text.trim())}%`;
}

export function escapeLike(text: string): string {
  return text.replace(/[\\%_]/g, (c) => `\\${c}`);
}

/** `expr LIKE ? ESCAPE '\'`, for a pattern made by likePattern. */
export const likeSql = (expr: string): string => `${expr} LIKE ? ESCAPE '\\'`;

/** Lower-cases A to Z only, as SQLite's lower() does, so names grouped here match the SQL filters. */
export const asciiLower = (text: string): string => text.replace(/[A-Z]/g, (c) => c.toLowerCase());

/** A page size or offset from a caller: a whole number of 0 or more, else the fallback. */
export function countOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? Math.max(0, Math.trunc(value)) : fallback;
}

/** The texts a product search looks in, in order. */
export const INVENTORY_SEARCH_FIELDS = ['name', 'SKU', 'barcode_ref'] as const;

/** A product's searched texts in one value, as indexed; the same separator rule as the sales search. */
export const INVENTORY_SEARCH_SQL = INVENTORY_SEARCH_FIELDS.map((path) => `COALESCE(${jsonField(path)}, '')`).join(' || char(31) || ');

/** A product's name as the name indexes sort it. */
export const INVENTORY_NAME_SQL = "lower(COALESCE(json_extract(data, '$.name'), ''))";

/** A product at or under its reorder point ("running low"). */
export const LOW_STOCK_SQL = "json_extract(data, '$.quantity_in_stock') <= json_extract(data, '$.reorder_point')";

/** A product with at least one variant. */
export const HAS_VARIANTS_SQL = "json_array_length(data, '$.variant_combinations') > 0";

/** A stored amount of a product that counts when it is a number above 0: the number, else NULL. */
const positiveField = (path: string) =>
  `CASE WHEN json_type(data, '${path}') IN ('integer', 'real') AND json_extract(data, '${path}') > 0 THEN json_extract(data, '${path}') END`;

/**
 * A product's stock at cost where both its cost and its stock are numbers
 * above 0, else NULL: the idle stock of a period is read from an index of it
 * without opening the products.
 */
export const STOCK_AT_COST_SQL = `((${positiveField('$.cost_price')}) * (${positiveField('$.quantity_in_stock')}))`;

/** When a customer was added, in whole seconds: NULL when it has no readable time. */
export const CUSTOMER_CREATED_SQL = "CAST(strftime('%s', json_extract(data, '$.created_at')) AS INTEGER)";
