import { describe, expect, it, vi } from 'vitest';
import {
  IMPORT_DEFAULTS,
  importProblemsCsv,
  importSummary,
  loadImportProducts,
  NO_COLUMNS_TEXT,
  parseImportNumber,
  parseProductsCsv,
  planProductImport,
  PRODUCT_IMPORT_TEMPLATE,
  runProductImport,
  type ImportExistingProduct,
  type ImportOptions,
  IMPORT_BATCH_ROWS,
} from './import';
import type { GroupOutcome, QueuedCommand } from '../engine';
import { parseCsv } from './csv';

const product = (extra: Partial<ImportExistingProduct> = {}): ImportExistingProduct => ({
  id: 'p1',
  name: 'Rice',
  sku: 'RICE-1',
  barcode: '',
  price: 1200,
  costPrice: 900,
  description: '',
  reorderPoint: 0,
  reorderQuantity: 0,
  unit: '',
  category: 'grains',
  quantity: 10,
  hasVariants: false,
  ...extra,
});

const options = (extra: Partial<ImportOptions> = {}): ImportOptions => ({ ...IMPORT_DEFAULTS, ...extra });

describe('parseImportNumber', () => {
  it.each([
    ['₦1,200.50', 1200.5],
    ['NGN 2,000', 2000],
    ['ngn5', 5],
    [' 12 ', 12],
    ['-3', -3],
    ['1.2.3', null],
    ['abc', null],
    ['', null],
    ['1e3', null],
    ['.5', null],
  ])('%j reads %j', (cell, value) => {
    expect(parseImportNumber(cell)).toBe(value);
  });
});

describe('parseProductsCsv', () => {
  it('recognises header texts loosely and keeps the left-most column of a field', () => {
    const parse = parseProductsCsv('Product  Name,PRICE (NGN),Price,Colour\nRice,100,200,red\n');
    expect(parse.fatal).toBeNull();
    expect(parse.columns.map((c) => [c.field, c.header])).toEqual([
      ['name', 'Product  Name'],
      ['price', 'PRICE (NGN)'],
    ]);
    expect(parse.ignoredColumns).toEqual(['Price', 'Colour']);
    expect(parse.rows[0]).toMatchObject({ line: 2, name: 'Rice', price: 100 });
  });

  it.each([
    ['', 'The file is empty.'],
    ['Name,Stock\nRice,3\n', NO_COLUMNS_TEXT],
    ['Price\n3\n', NO_COLUMNS_TEXT],
  ])('refuses %j', (text, fatal) => {
    expect(parseProductsCsv(text).fatal).toBe(fatal);
  });

  it('keeps the header when the columns are missing', () => {
    expect(parseProductsCsv(' Name , Cost \n').header).toEqual(['Name', 'Cost']);
  });

  it('turns each bad row into one issue and leaves it out', () => {
    const text = [
      'Name,Price,Stock,Reorder point,Cost',
      ',100,1,,',
      'Beans,,1,,',
      'Garri,1.2.3,1,,',
      'Yam,100,2.5,,',
      'Egg,100,-1,,',
      'Oil,100,x,,',
      ' , , , , ',
      'Salt,100,,-3,-5',
      'Sugar,100,4,4.7,',
    ].join('\n');
    const barcodes = 'Name,Price,Barcode\nMilo,100,6.15E+12\nTea,100,6154000123456\n';
    expect(parseProductsCsv(barcodes).errors).toEqual([
      'Line 2 (Milo): the barcode 6.15E+12 lost its digits in a spreadsheet (format the barcode column as text, type the full barcode again, then import), skipped.',
    ]);
    expect(parseProductsCsv(barcodes).rows.map((r) => r.barcode)).toEqual(['6154000123456']);
    const parse = parseProductsCsv(text);
    expect(parse.totalRows).toBe(8);
    expect(parse.issues.map((i) => [i.line, i.reason])).toEqual([
      [2, 'no name'],
      [3, 'the price is not a number'],
      [4, 'the price is not a number'],
      [5, 'a number is not valid (stock must be a whole number)'],
      [6, 'a number is not valid (stock must be a whole number)'],
      [7, 'a number is not valid (stock must be a whole number)'],
    ]);
    expect(parse.errors.slice(0, 2)).toEqual(['Line 2: no name, skipped.', 'Line 3 (Beans): the price is not a number, skipped.']);
    expect(parse.rows.map((r) => [r.line, r.name, r.quantity, r.reorderPoint, r.costPrice])).toEqual([
      [9, 'Salt', 0, 0, -5],
      [10, 'Sugar', 4, 4, 0],
    ]);
  });

  it('numbers lines by the rows read, so a quoted line break does not shift them', () => {
    const parse = parseProductsCsv('Name,Price,Description\n"Rice","100","two\nlines"\n\nBeans,50,\n');
    expect(parse.rows.map((r) => [r.line, r.name, r.description])).toEqual([
      [2, 'Rice', 'two\nlines'],
      [3, 'Beans', ''],
    ]);
  });

  it('marks which cells were given, and reads short rows as blank', () => {
    const parse = parseProductsCsv('Name,Price,Category,Unit\nRice,100\n');
    expect(parse.rows[0]).toMatchObject({ category: '', unit: '', given: ['name', 'price'] });
  });
});

describe('planProductImport', () => {
  const plan = (text: string, existing: ImportExistingProduct[] | null, opts = options()) =>
    planProductImport(parseProductsCsv(text), existing, opts);

  it('skips a second row of the same product and shows problems first in the list', () => {
    const result = plan('Name,Price\nRice,100\n,5\nrice ,200\n', []);
    expect(result.creates.map((r) => r.line)).toEqual([2]);
    expect(result.problems.map((p) => [p.line, p.reason])).toEqual([
      [3, 'no name'],
      [4, 'the same product as line 2'],
    ]);
    expect(result.lines.map((l) => [l.line, l.action, l.note])).toEqual([
      [2, 'create', ''],
      [3, 'problem', 'No name'],
      [4, 'duplicate', 'Same product as line 2, skipped'],
    ]);
  });

  it('keys rows by barcode before name, and by SKU only when the file codes count', () => {
    const text = 'Name,Price,Barcode,SKU\nRice,1,111,A\nRice,1,222,A\nBeans,1,,B\nPeas,1,,B\n';
    expect(plan(text, []).problems.map((p) => p.line)).toEqual([]);
    expect(plan(text, [], options({ hasSku: true })).problems.map((p) => p.line)).toEqual([3, 5]);
  });

  it.each<[string, string, ImportExistingProduct[], Partial<ImportOptions>, string]>([
    ['name, any case', 'Name,Price\n rICE ,1200\n', [product()], {}, 'p1'],
    ['barcode before name', 'Name,Price,Barcode\nRice,1200,555\n', [product(), product({ id: 'p2', name: 'X', barcode: '555' })], {}, 'p2'],
    ['SKU when it counts', 'Name,Price,SKU\nOther,1200,rice-1\n', [product()], { hasSku: true }, 'p1'],
    ['no SKU match falls back to the name', 'Name,Price,SKU\nRice,1200,NOPE\n', [product()], { hasSku: true }, 'p1'],
  ])('matches by %s', (_, text, existing, opts, id) => {
    const result = plan(text, existing, options({ updateExisting: true, ...opts, setStock: false }));
    const matched = [...result.updates.map((u) => u.productId), ...result.leftAlone.map(() => 'left')];
    expect(result.creates).toHaveLength(0);
    expect(matched.length).toBe(1);
    if (result.updates[0]) expect(result.updates[0].productId).toBe(id);
  });

  it('with the SKU column ignored, a SKU neither matches nor changes anything', () => {
    const result = plan('Name,Price,SKU\nOther,1,RICE-1\nRice,1200,NEW\n', [product()]);
    expect(result.creates.map((r) => r.name)).toEqual(['Other']);
    expect(result.leftAlone).toEqual([expect.objectContaining({ action: 'same', note: 'Already up to date' })]);
  });

  it('leaves known products alone when updating is off', () => {
    const result = plan('Name,Price\nRice,5\nBeans,5\n', [product(), product({ id: 'p2', name: 'Beans' })], options({ updateExisting: false }));
    expect(result.leftAlone.map((l) => [l.action, l.note])).toEqual([
      ['exists', 'Already in your products, left as it is'],
      ['exists', 'Already in your products, left as it is'],
    ]);
  });

  it('lists the changes in order, comparing only the cells given', () => {
    const text =
      'Name,Price,Cost,Description,Reorder point,Reorder qty,Unit,Category,Barcode,SKU,Stock\n' +
      'Rice,1500.5,1000,Long grain,5,10,Bag,GRAINS,999,R2,12\n';
    const result = plan(text, [product()], options({ hasSku: true, setStock: true }));
    expect(result.updates[0].changes).toEqual([
      'price ₦1,200 to ₦1,500.50',
      'cost ₦900 to ₦1,000',
      'description',
      'reorder point 0 to 5',
      'reorder quantity 0 to 10',
      'unit Bag',
      'barcode',
      'code R2',
      'stock 10 to 12',
    ]);
    expect(result.updates[0].fields).toEqual({
      price: 1500.5,
      cost_price: 1000,
      description: 'Long grain',
      reorder_point: 5,
      reorder_quantity: 10,
      unit_of_measure: 'Bag',
      barcode_ref: '999',
      SKU: 'R2',
    });
    expect(result.updates[0].stockDelta).toBe(2);
    expect(result.lines[0].note).toBe(result.updates[0].changes.join(', '));
  });

  it('treats prices equal to the kobo as equal and blank cells as no change, and never rounds a fraction of a kobo away', () => {
    const result = plan('Name,Price,Cost,Category\nRice,"1,200.00",,\n', [product({ price: 1200 })]);
    expect(result.leftAlone).toEqual([expect.objectContaining({ action: 'same', note: 'Already up to date' })]);
    const finer = plan('Name,Price,Cost,Category\nRice,1200.004,,\n', [product()]);
    expect(finer.lines.map((line) => [line.action, line.note])).toEqual([['problem', 'The selling price can have at most two decimals']]);
  });

  it('never sets the stock of a product with variants', () => {
    const alone = plan('Name,Price,Stock\nRice,1200,50\n', [product({ hasVariants: true })], options({ setStock: true }));
    expect(alone.leftAlone).toEqual([
      expect.objectContaining({ action: 'same', note: 'stock not changed (this product has variants: restock a variant instead)' }),
    ]);
    const priced = plan('Name,Price,Stock\nRice,1300,50\n', [product({ hasVariants: true })], options({ setStock: true }));
    expect(priced.updates[0]).toMatchObject({
      stockDelta: null,
      changes: ['price ₦1,200 to ₦1,300', 'stock not changed (this product has variants: restock a variant instead)'],
    });
  });

  it('lets each product answer to one row, codes before names', () => {
    const store = [product({ id: 'bread-coded', name: 'Bread', barcode: '615', price: 1200 }), product({ id: 'bread-plain', name: 'bread', price: 300 })];
    // The row without a barcode comes first and would otherwise take the coded product by its name.
    const result = plan('Name,Price,Barcode\nbread,300,\nBread,1200,615\n', store);
    expect(result.updates).toEqual([]);
    expect(result.creates).toEqual([]);
    expect(result.leftAlone.map((l) => l.row.name)).toEqual(['bread', 'Bread']);

    // With one product of that name left, a second name row becomes a new product instead of taking it twice.
    const created = plan('Name,Price,Barcode\nBread,1200,615\nbread,300,\n', [store[0]]);
    expect(created.creates.map((r) => r.line)).toEqual([3]);
    expect(created.leftAlone.map((l) => l.row.line)).toEqual([2]);
  });

  it('reads cells our own export guarded against formulas as they were', () => {
    const text = 'Name,Price,Description\n\'-Special,5,\'=1+1\n\'@home,5,"\'\'=kept"\n\'quoted,5,\'-5\n';
    const parse = parseProductsCsv(text);
    expect(parse.rows.map((r) => [r.name, r.description])).toEqual([
      ['-Special', '=1+1'],
      ['@home', "'=kept"],
      ["'quoted", "'-5"],
    ]);
    const existing = ['-Special', '@home', "'quoted"].map((name, i) => product({ id: `p${i}`, name, price: 5 }));
    expect(planProductImport(parse, existing, options()).creates).toEqual([]);
  });

  it('plans every row as new without a product list', () => {
    expect(plan('Name,Price\nRice,1\n', null).creates).toHaveLength(1);
  });
});

describe('loadImportProducts', () => {
  it('reads every product of a large store, not just a first batch', async () => {
    const docs = Array.from({ length: 12_345 }, (_, i) => ({ id: `p${i}`, data: { name: `Item ${i}`, price: 100, SKU: `S${i}` } }));
    const engine = {
      listCategories: async () => [],
      queryInventory: vi.fn(async ({ limit = 50, offset = 0 }: { limit?: number; offset?: number }) => ({
        items: docs.slice(offset, offset + limit),
        total: docs.length,
      })),
    };
    const loaded = await loadImportProducts(engine);
    expect(loaded).toHaveLength(12_345);
    const result = planProductImport(parseProductsCsv('Name,Price\nItem 12344,999\n'), loaded, options());
    expect(result.creates).toEqual([]);
    expect(result.updates.map((u) => u.productId)).toEqual(['p12344']);
  });
});

describe('runProductImport', () => {
  function fakeEngine(failOn?: (type: string, payload: Record<string, unknown>) => string | null) {
    const calls: [string, Record<string, unknown>][] = [];
    const batches: number[] = [];
    // As the engine answers a batch: each group in order, ended by its first failure.
    const enqueueGroups = vi.fn(async (groups: readonly (readonly QueuedCommand[])[]) => {
      batches.push(groups.length);
      return groups.map((group) => {
        const outcome: GroupOutcome = { records: [], failure: null };
        for (const { type, payload } of group) {
          const problem = failOn?.(type, payload);
          if (problem !== undefined && problem !== null) {
            outcome.failure = { error: new Error(problem) };
            break;
          }
          calls.push([type, payload]);
          outcome.records.push({ payload } as never);
        }
        return outcome;
      });
    });
    return { calls, batches, enqueueGroups };
  }

  it('creates, updates with category ids and stock changes, and reports failed rows per row', async () => {
    const text = 'Name,Price,Category,Stock,SKU,Barcode\nRice,1300,Grains,12,S1,\nBeans,5,,3,S2,77\nBad,1,Bad,1,,\n,1,,,,\n';
    const parse = parseProductsCsv(text);
    const opts = options({ setStock: true });
    const plan = planProductImport(parse, [product({ category: 'old' })], opts);
    const engine = fakeEngine((type, payload) => (payload.name === 'Bad' ? 'Something broke.' : null));
    const ensureCategory = vi.fn(async (name: string) => `cat-${name}`);
    const result = await runProductImport({ engine, ensureCategory }, parse, plan, opts);

    expect(engine.calls).toEqual([
      [
        'inventory.create',
        expect.objectContaining({ name: 'Beans', category_id: 'cat-general', quantity_in_stock: 3, barcode_ref: '77' }),
      ],
      ['inventory.update', { item_id: 'p1', price: 1300, category_id: 'cat-grains' }],
      ['inventory.adjust_stock', { item_id: 'p1', quantity: 2 }],
    ]);
    expect(engine.calls[0][1]).not.toHaveProperty('SKU');
    expect(result).toMatchObject({ created: 1, updated: 1, skipped: 0, failed: 2, header: parse.header });
    expect(result.issues.map((i) => [i.line, i.reason])).toEqual([
      [4, 'something broke'],
      [5, 'no name'],
    ]);
  });

  it('does not count an update whose stock change failed, and keeps its field change', async () => {
    const parse = parseProductsCsv('Name,Price,Stock\nRice,1300,12\n');
    const opts = options({ setStock: true });
    const plan = planProductImport(parse, [product()], opts);
    const engine = fakeEngine((type) => (type === 'inventory.adjust_stock' ? '' : null));
    const result = await runProductImport({ engine, ensureCategory: async () => 'c' }, parse, plan, opts);
    expect(engine.calls.map(([type]) => type)).toEqual(['inventory.update']);
    expect(result).toMatchObject({ updated: 0, failed: 1 });
    expect(result.issues[0].reason).toBe('it could not be saved');
  });

  it('carries rows out in batches and tells the progress after each', async () => {
    const rows = Array.from({ length: IMPORT_BATCH_ROWS * 2 + 5 }, (_, i) => `Thing ${i},${i + 1}`);
    const parse = parseProductsCsv(`Name,Price\n${rows.join('\n')}\nThing 0,9\n`);
    const plan = planProductImport(parse, [], options());
    const engine = fakeEngine((_type, payload) => (payload.name === 'Thing 150' ? 'Refused.' : null));
    const progress: [number, number][] = [];
    const result = await runProductImport(
      { engine, ensureCategory: async () => 'c', onProgress: (done, total) => progress.push([done, total]) },
      parse,
      plan,
      options(),
    );
    const total = rows.length;
    expect(engine.batches).toEqual([IMPORT_BATCH_ROWS, IMPORT_BATCH_ROWS, 5]);
    expect(progress).toEqual([
      [IMPORT_BATCH_ROWS, total],
      [IMPORT_BATCH_ROWS * 2, total],
      [total, total],
    ]);
    expect(result).toMatchObject({ created: total - 1, failed: 2 });
    expect(result.issues.map((i) => [i.line, i.reason])).toEqual([
      [152, 'refused'],
      [total + 2, 'the same product as line 2'],
    ]);
  });

  it('fails a row whose category cannot be made, and imports the rest', async () => {
    const parse = parseProductsCsv('Name,Price,Category\nRice,1,Grains\nBeans,2,Pulses\n');
    const engine = fakeEngine();
    const ensureCategory = async (name: string) => {
      if (name === 'grains') throw new Error('No room.');
      return `cat-${name}`;
    };
    const result = await runProductImport({ engine, ensureCategory }, parse, planProductImport(parse, [], options()), options());
    expect(engine.calls.map(([, payload]) => payload.name)).toEqual(['Beans']);
    expect(result.issues.map((i) => [i.line, i.reason])).toEqual([[2, 'no room']]);
  });

  it('sends the file SKU only when its codes count', async () => {
    const parse = parseProductsCsv('Name,Price,SKU\nRice,1,R-9\n');
    const opts = options({ hasSku: true });
    const engine = fakeEngine();
    await runProductImport({ engine, ensureCategory: async () => 'c' }, parse, planProductImport(parse, [], opts), opts);
    expect(engine.calls[0][1]).toMatchObject({ SKU: 'R-9' });
  });
});

describe('importSummary', () => {
  const issue = (line: number) => ({ line, name: `P${line}`, reason: 'no name', cells: [] });
  it.each([
    [{ created: 0, updated: 0, skipped: 2, failed: 0, issues: [] }, 'Imported 0 products. 2 already existed and were left as they are.'],
    [{ created: 1, updated: 1, skipped: 1, failed: 0, issues: [] }, 'Imported 1 product. Updated 1 product. 1 already existed and was left as they are.'],
    [
      { created: 3, updated: 0, skipped: 0, failed: 1, issues: [issue(2)] },
      'Imported 3 products. 1 row could not be read: Line 2 (P2): no name, skipped.',
    ],
    [
      { created: 0, updated: 2, skipped: 0, failed: 4, issues: [issue(2), issue(3), issue(4), issue(5)] },
      'Imported 0 products. Updated 2 products. 4 rows could not be read: Line 2 (P2): no name, skipped. ' +
        'Line 3 (P3): no name, skipped. Line 4 (P4): no name, skipped. ...',
    ],
  ])('%j', (result, text) => {
    expect(importSummary(result)).toBe(text);
  });
});

describe('files', () => {
  it('writes the rows to fix at the header width with a Problem column', () => {
    const text = importProblemsCsv(['Name', 'Price'], [
      { line: 2, name: '', reason: 'no name', cells: [''] },
      { line: 3, name: 'X', reason: 'the price is not a number', cells: ['X', 'abc', 'extra'] },
    ]);
    expect(text.startsWith('\uFEFF')).toBe(true);
    expect(parseCsv(text)).toEqual([
      ['Name', 'Price', 'Problem'],
      ['', '', 'No name'],
      ['X', 'abc', 'The price is not a number'],
    ]);
  });

  it('offers a template that reads back as two good rows', () => {
    expect(PRODUCT_IMPORT_TEMPLATE.charCodeAt(0)).not.toBe(0xfeff);
    expect(PRODUCT_IMPORT_TEMPLATE.split('\r\n')).toHaveLength(4);
    const parse = parseProductsCsv(PRODUCT_IMPORT_TEMPLATE);
    expect(parse.issues).toEqual([]);
    expect(parse.rows.map((r) => [r.name, r.category, r.price, r.quantity, r.unit])).toEqual([
      ['Bottled water 75cl', 'Drinks', 200, 48, 'bottle'],
      ['Bread (large)', 'Bakery', 1200, 20, 'loaf'],
    ]);
  });
});
