import { describe, expect, it } from 'vitest';
import { planCategoryCreate, planCustomerUpdate, planInventoryCreate } from './catalogue-planners';
import { boundText, cleanDocNames, cleanName, NAME_MAX, pulledDoc } from './names';
import type { PlanContext } from './plan-context';

const RLO = '\u202e';

describe('cleanName', () => {
  it.each([
    ['a line break in a quoted cell', 'Rice\r\n50kg', 'Rice 50kg'],
    ['a bare carriage return', 'Rice\r50kg', 'Rice 50kg'],
    ['tabs and other controls', 'A\tB\u0000C\u007fD\u0085E', 'A B C D E'],
    ['line and paragraph separators', 'A\u2028B\u2029C', 'A B C'],
    ['a right-to-left override', `${RLO}gnp.exe`, 'gnp.exe'],
    ['embeddings, isolates and their pops', '\u202aA\u202c \u2066B\u2069 \u2067C\u2068D', 'A B CD'],
    ['controls at the ends, trimmed', '\n  Zobo  \t', 'Zobo'],
    ['tone and combining marks kept', 'Ṣọ̀lá Adéwálé', 'Ṣọ̀lá Adéwálé'],
    ['markup kept as text', '<b>Bold</b>', '<b>Bold</b>'],
    ['a formula kept as text', '=HYPERLINK("http://x","y")', '=HYPERLINK("http://x","y")'],
  ])('%s', (_, given, kept) => {
    expect(cleanName(given)).toBe(kept);
  });

  it('leaves what is not text alone', () => {
    expect(cleanName(null)).toBeNull();
    expect(cleanName(5)).toBe(5);
  });
});

describe('boundText', () => {
  it('cuts to the bound by characters, ending in an ellipsis, never inside a letter', () => {
    expect(boundText('x'.repeat(NAME_MAX))).toBe('x'.repeat(NAME_MAX));
    expect(boundText('x'.repeat(10_000))).toBe(`${'x'.repeat(NAME_MAX - 1)}…`);
    const emoji = '😀'.repeat(NAME_MAX + 1);
    expect([...boundText(emoji)]).toHaveLength(NAME_MAX);
    expect(boundText(emoji).endsWith('😀…')).toBe(true);
  });
});

describe('names of documents', () => {
  it('cleans product, variant, category, customer and sale names and nothing else', () => {
    const product = cleanDocNames('inventory_items', {
      name: `A\nB${RLO}`,
      description: 'line one\nline two',
      variations: [{ name: 'Size\r', values: ['Big\n', 7] }],
      variant_combinations: [{ combination: { 'Size\r': 'Big\n' }, sku: 'S-1' }],
    });
    expect(product).toEqual({
      name: 'A B',
      description: 'line one\nline two',
      variations: [{ name: 'Size', values: ['Big', 7] }],
      variant_combinations: [{ combination: { Size: 'Big' }, sku: 'S-1' }],
    });
    expect(cleanDocNames('customers', { name: 'Ada\n', company_name: `${RLO}Co`, address: 'a\nb' })).toEqual({
      name: 'Ada',
      company_name: 'Co',
      address: 'a\nb',
    });
    expect(cleanDocNames('sales', { items: [{ name: 'x\ny' }], customer_info: { name: `${RLO}Ada` } })).toEqual({
      items: [{ name: 'x y' }],
      customer_info: { name: 'Ada' },
    });
    const shift = { note: 'a\nb' };
    expect(cleanDocNames('shifts', shift)).toBe(shift);
  });

  it('holds a pulled document to the bound, since the server copy cannot be refused', () => {
    const pulled = pulledDoc('inventory_items', { name: `${RLO}${'n'.repeat(10_000)}`, price: 100 }) as Record<string, unknown>;
    expect(pulled.name).toBe(`${'n'.repeat(NAME_MAX - 1)}…`);
    expect(pulled.price).toBe(100);
    expect(pulledDoc('categories', null)).toBeNull();
  });
});

describe('the planners keep names as the store does', () => {
  const context = { newId: () => 'id-1', occurredAt: new Date('2026-03-09T10:00:00Z') } as unknown as PlanContext;
  const long = 'n'.repeat(NAME_MAX + 1);

  it('store cleaned names in the effect and in the payload that goes to the cloud', async () => {
    const plan = await planInventoryCreate({ name: 'Rice\r\n5kg', price: 10, variations: [{ name: `${RLO}Size`, values: ['S'] }] }, context);
    expect(plan.payload.name).toBe('Rice 5kg');
    const effect = plan.effects[0];
    expect(effect.op === 'create' && effect.data.name).toBe('Rice 5kg');
    expect(effect.op === 'create' && effect.data.variations).toEqual([{ name: 'Size', values: ['S'] }]);
  });

  it.each([
    ['a product', () => planInventoryCreate({ name: long, price: 1 }, context), 'Keep the product name to 120 characters or fewer.'],
    [
      'a variation value',
      () => planInventoryCreate({ name: 'Shirt', price: 1, variations: [{ name: 'Size', values: [long] }] }, context),
      'Keep each variation name and value to 120 characters or fewer.',
    ],
    ['a category', () => planCategoryCreate({ name: long }, context), 'Keep the category name to 120 characters or fewer.'],
    [
      "a customer's new name",
      () => planCustomerUpdate({ customer_id: 'c1', name: long }, context),
      "Keep the customer's name to 120 characters or fewer.",
    ],
  ])('refuse %s over the bound', async (_, plan, message) => {
    await expect(plan()).rejects.toThrow(message);
  });

  it('count a character outside the basic plane as one, so 120 emoji pass', async () => {
    const plan = await planInventoryCreate({ name: '😀'.repeat(NAME_MAX), price: 1 }, context);
    expect(plan.payload.name).toBe('😀'.repeat(NAME_MAX));
  });
});
