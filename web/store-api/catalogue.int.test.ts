import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { openStore, type OpenStore } from '../engine/int-helpers';
import { customerFormFrom, customerPayload } from '../products/customers';
import { createLocalStoreApi, type EngineStoreApi } from './local-store-api';

let store: OpenStore;
let api: EngineStoreApi;
let syncNow: Mock<() => Promise<void>>;

beforeEach(async () => {
  store = await openStore();
  syncNow = vi.fn(async () => undefined);
  api = createLocalStoreApi({ engine: store.engine, syncNow, creatorName: () => 'Ada' });
});
afterEach(async () => {
  await store.host.close();
});

const commandTypes = async () => (await store.engine.listCommands()).map((c) => c.type);

async function category(name: string): Promise<string> {
  return (await api.inventory.createCategory({ name })).id;
}

describe('products', () => {
  it('creates a product from naira, keeps kobo inside and shows naira', async () => {
    const drinks = await category('drinks');
    syncNow.mockClear();
    const view = await api.inventory.create({ name: 'Malt', price: 1500.5, cost_price: 900, quantity_in_stock: 3, category_id: drinks });
    expect(view).toMatchObject({ name: 'Malt', price: 1500.5, cost_price: 900, valuation: 4501.5, category_name: 'Drinks', visible: true });
    expect(await store.engine.getDoc('inventory_items', view.id)).toMatchObject({ price: 150_050, cost_price: 90_000 });
    expect(syncNow).toHaveBeenCalledTimes(1);

    const page = await api.inventory.list({ search_term: 'malt' });
    expect(page).toEqual({ total_items: 1, inventory: [view] });
  });

  it('refuses a product without a category and enqueues nothing', async () => {
    await expect(api.inventory.create({ name: 'Loose', price: 1 })).rejects.toThrow('Choose a category for the product.');
    expect(await commandTypes()).toEqual([]);
    expect(syncNow).not.toHaveBeenCalled();
  });

  it('edits stock as a second command with the reason "edit"', async () => {
    const c = await category('general');
    const { id } = await api.inventory.create({ name: 'Rice', price: 10, quantity_in_stock: 5, category_id: c });
    const view = await api.inventory.update({ id, name: 'Rice 5kg', price: 12, quantity_in_stock: 8 });
    expect(view).toMatchObject({ name: 'Rice 5kg', price: 12, quantity_in_stock: 8 });
    const [update, adjust] = (await store.engine.listCommands()).slice(-2);
    expect(update).toMatchObject({ type: 'inventory.update', payload: { item_id: id, name: 'Rice 5kg', price: 12 } });
    expect(adjust).toMatchObject({ type: 'inventory.adjust_stock', payload: { item_id: id, quantity: 3, reason: 'edit' } });
  });

  it('changes a product with variants by name only, and refuses a stock change on it', async () => {
    const c = await category('clothes');
    const variants = [{ combination: { Size: 'M' }, quantity_in_stock: 2 }, { combination: { Size: 'L' }, quantity_in_stock: 1 }];
    const created = await api.inventory.create({ name: 'Tee', price: 50, category_id: c, variations: [{ name: 'Size' }], variant_combinations: variants });
    expect(created.quantity_in_stock).toBe(3);
    const before = await store.engine.listCommands();

    await api.inventory.update({ ...created, name: 'Tee shirt' });
    const after = await store.engine.listCommands();
    expect(after.slice(before.length).map((cmd) => cmd.type)).toEqual(['inventory.update']);
    expect(after.at(-1)?.payload).not.toHaveProperty('variant_combinations');

    await expect(api.inventory.update({ ...created, quantity_in_stock: 10 })).rejects.toThrow(
      'This product has variants: change the stock of a specific variant with Add stock.',
    );
    expect(await store.engine.listCommands()).toHaveLength(after.length);
    await expect(api.inventory.restock(created.id, 2)).rejects.toThrow('Choose which variant to add stock to.');
    const sku = (created.variant_combinations[1] as { sku: string }).sku;
    expect((await api.inventory.restock(created.id, 2, sku)).quantity_in_stock).toBe(5);
  });

  it.each([0, 1.5, -2, Number.NaN])('refuses to restock by %s', async (quantity) => {
    await expect(api.inventory.restock('anything', quantity)).rejects.toThrow('Enter a whole number greater than zero.');
  });

  it('corrects stock through the engine, with its refusals as plain errors', async () => {
    const c = await category('general');
    const { id } = await api.inventory.create({ name: 'Soap', price: 1, quantity_in_stock: 5, category_id: c });
    expect((await api.inventory.correctStock(id, 4, 'damaged', { note: 'wet' })).quantity_in_stock).toBe(4);
    const refusal = await api.inventory.correctStock(id, 4, 'counted').catch((e: unknown) => e);
    expect(refusal).toBeInstanceOf(Error);
    expect((refusal as Error).name).toBe('Error');
    expect((refusal as Error).message).toBe('That is the quantity already recorded, so there is nothing to correct.');
    const { items } = await api.inventory.movements({ itemId: id });
    expect(items[0]).toMatchObject({ kind: 'correction', delta: -1, reason: 'correction: damaged - wet' });
  });

  it('duplicates a product with a new id and code, and its stock', async () => {
    const c = await category('general');
    const original = await api.inventory.create({ name: 'Oil', price: 20, quantity_in_stock: 4, category_id: c, SKU: 'OIL-1', barcode_ref: '123', tax_group_id: 'std' });
    const copy = await api.inventory.duplicate(original.id);
    expect(copy).toMatchObject({ name: 'Oil (Copy)', price: 20, quantity_in_stock: 4, category_id: c, barcode_ref: null, tax_group_id: null });
    expect(copy.id).not.toBe(original.id);
    expect(copy.SKU).not.toBe('OIL-1');
  });

  it('removes a product and then no longer finds it', async () => {
    const c = await category('general');
    const { id } = await api.inventory.create({ name: 'Gum', price: 1, category_id: c });
    await expect(api.inventory.remove(id)).resolves.toEqual({ message: 'Product deleted' });
    await expect(api.inventory.get(id)).rejects.toThrow('Product not found on this computer.');
    await expect(api.inventory.remove(id)).rejects.toThrow('Product not found on this computer.');
  });

  it("finds a product by its variant's barcode on page 1 only", async () => {
    const c = await category('general');
    await api.inventory.create({ name: 'Cap', price: 5, category_id: c, variant_combinations: [{ combination: { Colour: 'Red' }, barcode_ref: 'ZX-998' }] });
    await api.inventory.create({ name: 'Hat', price: 5, category_id: c });
    const first = await api.inventory.list({ search_term: 'zx-99', page_size: 1 });
    expect(first.total_items).toBe(1);
    expect(first.inventory.map((p) => p.name)).toEqual(['Cap']);
    expect(await api.inventory.list({ search_term: 'zx-99', page_size: 1, page_number: 2 })).toEqual({ total_items: 0, inventory: [] });
  });

  it('ignores a failing sync request: the change is kept', async () => {
    const failing = createLocalStoreApi({
      engine: store.engine,
      syncNow: () => {
        throw new Error('offline');
      },
    });
    const rejecting = createLocalStoreApi({ engine: store.engine, syncNow: () => Promise.reject(new Error('offline')) });
    await expect(failing.inventory.createCategory({ name: 'a' })).resolves.toMatchObject({ name: 'a' });
    await expect(rejecting.inventory.createCategory({ name: 'b' })).resolves.toMatchObject({ name: 'b' });
  });
});

describe('categories', () => {
  it('reuses a category of the same name and refuses renaming onto one', async () => {
    const drinks = await api.inventory.createCategory({ name: 'drinks', description: 'Cold' });
    const commands = (await store.engine.listCommands()).length;
    expect(await api.inventory.createCategory({ name: '  Drinks ' })).toEqual({ id: drinks.id, name: 'drinks', description: 'Cold' });
    expect(await store.engine.listCommands()).toHaveLength(commands);

    const snacks = await category('snacks');
    await expect(api.inventory.updateCategory(snacks, { name: 'DRINKS' })).rejects.toThrow(
      'There is already a category called "drinks". Pick a different name.',
    );
    await expect(api.inventory.updateCategory(snacks, { name: '  ' })).rejects.toThrow('Enter a category name.');
    expect(await api.inventory.updateCategory(snacks, { name: 'Chips', description: 'Salty' })).toEqual({ id: snacks, name: 'chips', description: 'Salty' });
    await expect(api.inventory.updateCategory('nope', {})).rejects.toThrow('Category not found on this computer.');
    expect((await api.inventory.categories()).categories.map((k) => k.name)).toEqual(['chips', 'drinks']);
  });

  it('refuses to delete "general" or a category that holds products', async () => {
    const general = await category('general');
    await expect(api.inventory.deleteCategory(general)).rejects.toThrow('"General" is the default category and cannot be deleted.');
    const drinks = await category('drinks');
    await api.inventory.create({ name: 'Malt', price: 1, category_id: drinks });
    const cola = await api.inventory.create({ name: 'Cola', price: 1, category_id: drinks });
    await expect(api.inventory.deleteCategory(drinks)).rejects.toThrow(
      '"drinks" cannot be deleted yet: 2 products are still in it. Move them to another category (Edit product), then delete this one.',
    );
    await api.inventory.remove(cola.id);
    await expect(api.inventory.deleteCategory(drinks)).rejects.toThrow('"drinks" cannot be deleted yet: 1 product is still in it. Move it to');
  });

  it('deletes an empty category', async () => {
    const old = await category('old');
    await expect(api.inventory.deleteCategory(old)).resolves.toEqual({ message: 'Category deleted' });
    expect(await store.engine.getDoc('categories', old)).toBeNull();
  });
});

describe('customers', () => {
  it('creates, updates, lists and removes', async () => {
    await expect(api.customers.create({ name: '   ' })).rejects.toThrow("Enter the customer's name.");
    const ada = await api.customers.create({ name: 'Ada', phone: '0803', email: undefined });
    expect(ada).toMatchObject({ name: 'Ada', phone_no: '0803', email: null, account_type: 'individual', created_at: '2026-03-09T10:00:00.000Z' });
    await api.customers.create({ name: 'bola' });

    const updated = await api.customers.update(ada.id, { email: 'ada@example.com', customer_id: 'someone-else' });
    expect(updated).toMatchObject({ id: ada.id, email: 'ada@example.com', name: 'Ada' });

    expect(await api.customers.list({ page_size: 1, page_number: 2 })).toMatchObject({ total_customers: 2, customers: [{ name: 'bola' }] });
    expect((await api.customers.list({ search_term: 'example' })).customers.map((c) => c.id)).toEqual([ada.id]);

    // A field the user empties is sent empty and clears the stored value, the old "phone" spelling included.
    const opened = customerFormFrom(updated);
    const cleared = await api.customers.update(ada.id, customerPayload({ ...opened, phone_no: '', email: '  ' }, opened));
    expect(cleared).toMatchObject({ name: 'Ada', phone_no: '', email: '' });
    expect(await api.customers.get(ada.id)).toMatchObject({ phone_no: '', email: '' });

    await expect(api.customers.remove(ada.id)).resolves.toEqual({ message: 'Customer deleted' });
    await expect(api.customers.get(ada.id)).rejects.toThrow('Customer not found on this computer.');
    await expect(api.customers.update(ada.id, {})).rejects.toThrow('Customer not found on this computer.');
  });
});
