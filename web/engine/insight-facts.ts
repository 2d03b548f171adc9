// What the sales insight reads of each sale, kept beside the sale documents:
// one row per sale with the figures exactly as the insight reads them from
// the document (raw JSON values, not cleaned as the report facts are), so a
// period's insight adds up these rows instead of opening every sale of it.
// Triggers on docs write a sale's row in the same statement as its document,
// so the two can never disagree.
import { SALE_TIME_SQL } from './sql-exprs';

const field = (doc: string, path: string) => `json_extract(${doc}, '$.${path}')`;
const refunded = (doc: string) => `${field(doc, 'status')} IS 'refunded'`;
/**
 * The quantities of the elements of an array of the sale, added up. A text
 * element is handed to json_extract as it is, and one that is not JSON would
 * make it fail (and with it the write of the sale in a trigger), so such an
 * element adds nothing.
 */
const quantities = (doc: string, array: string) =>
  `(SELECT COALESCE(sum(CASE WHEN json_valid(line.value, 2) THEN json_extract(line.value, '$.quantity') END), 0)
    FROM json_each(${doc}, '$.${array}') line)`;

/**
 * A sale's figures as the insight adds them up, from the JSON document `doc`.
 * The insight over documents reads these very expressions, and the stored
 * rows are written with them, so both give the same values whatever a
 * document holds (texts, fractions, missing fields).
 */
export function insightFiguresSql(doc: string): Record<InsightFigure, string> {
  return {
    method: field(doc, 'payment.method'),
    refunded: refunded(doc),
    total: `COALESCE(${field(doc, 'total')}, 0)`,
    returned_raw: `COALESCE(${field(doc, 'returned_total')}, ${field(doc, 'total')}, 0)`,
    discount: `COALESCE(${field(doc, 'total_discount')}, 0)`,
    units: quantities(doc, 'items'),
    back: `CASE WHEN ${refunded(doc)} THEN ${quantities(doc, 'returned_items')} ELSE 0 END`,
  };
}

export const INSIGHT_FIGURES = ['method', 'refunded', 'total', 'returned_raw', 'discount', 'units', 'back'] as const;
export type InsightFigure = (typeof INSIGHT_FIGURES)[number];

/** The select list of the figures of `doc`, each under its own name. */
export const insightFiguresSelect = (doc: string): string => {
  const figures = insightFiguresSql(doc);
  return INSIGHT_FIGURES.map((name) => `${figures[name]} AS ${name}`).join(', ');
};

/** The payment still waits to be confirmed, as the unconfirmed filter tests it (1, 0, or NULL when not said). */
export const unverifiedSql = (doc: string): string => `${field(doc, 'payment_unverified')} = 1`;

const COLUMNS = `id, t, unverified, ${INSIGHT_FIGURES.join(', ')}`;
const rowOf = (id: string, doc: string) => `${id}, ${SALE_TIME_SQL.replace('data', doc)}, ${unverifiedSql(doc)}, ${insightFiguresSelect(doc)}`;
const writeRow = (id: string, doc: string) => `INSERT INTO insight_sales (${COLUMNS}) SELECT ${rowOf(id, doc)}`;

/**
 * The schema step that (re)creates the table and its triggers and fills it
 * from the sales already stored. It first drops what an earlier run left, so
 * a store taken back to an older version and opened again is rebuilt.
 */
export const INSIGHT_FACTS_STEP: readonly string[] = [
  ...['docs_insight_insert', 'docs_insight_update', 'docs_insight_delete'].map((name) => `DROP TRIGGER IF EXISTS ${name}`),
  'DROP TABLE IF EXISTS insight_sales',
  // The figures have no declared type, so each keeps the exact value (and
  // type) the document gave: a total stored as text adds up as the document's does.
  `CREATE TABLE insight_sales (
    id TEXT PRIMARY KEY,
    t INTEGER,
    unverified INTEGER,
    method,
    refunded INTEGER NOT NULL,
    total,
    returned_raw,
    discount,
    units,
    back
  )`,
  // A period's figures are read from this index alone.
  `CREATE INDEX insight_sales_time ON insight_sales (t, ${INSIGHT_FIGURES.join(', ')})`,
  // The payments still to confirm, with what tells whether their sale was taken back in full.
  'CREATE INDEX insight_sales_unverified ON insight_sales (t, total, refunded, returned_raw, unverified) WHERE unverified',
  // A document replaced by INSERT OR REPLACE fires no delete trigger, so the insert clears first.
  `CREATE TRIGGER docs_insight_insert AFTER INSERT ON docs WHEN new.collection = 'sales' BEGIN
    DELETE FROM insight_sales WHERE id = new.id;
    ${writeRow('new.id', 'new.data')};
  END`,
  `CREATE TRIGGER docs_insight_update AFTER UPDATE ON docs WHEN old.collection = 'sales' OR new.collection = 'sales' BEGIN
    DELETE FROM insight_sales WHERE id = old.id AND old.collection = 'sales';
    ${writeRow('new.id', 'new.data')} WHERE new.collection = 'sales';
  END`,
  `CREATE TRIGGER docs_insight_delete AFTER DELETE ON docs WHEN old.collection = 'sales' BEGIN
    DELETE FROM insight_sales WHERE id = old.id;
  END`,
  `INSERT INTO insight_sales (${COLUMNS}) SELECT ${rowOf('id', 'data')} FROM docs WHERE collection = 'sales'`,
];
