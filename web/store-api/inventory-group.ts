// Products and categories of the local store API.
import { boundText, categoryInUseMessage, isRecord, NAME_MAX, type DocRow, type InventoryQuery, type MovementQuery } from '../engine';
import {
  hasVariants,
  productCreatePayload,
  productEditChanges,
  toCategoryView,
  toProductView,
} from './catalogue-views';
import { nonEmptyText, notFoundHere, pageLimits, textOr } from './convert';
import { plainPlanErrors, type StoreCore } from './core';
import { checkProductFigures, checkUnits, COUNT_NOTE_MAX, RESTOCK_QUANTITY_TEXT } from './limits';
import { categoryName, checkProductNames } from './name-checks';
import type { CategoryRecord, CorrectStockOptions, InventoryGroup, InventoryListQuery, ProductInput, ProductView } from './types';

/** A scan for a variant's code, which the product search does not cover. */
function variantCodeMatches(products: DocRow[], term: string): DocRow[] {
  const needle = term.toLowerCase();
  const holds = (value: unknown) => typeof value === 'string' && value.toLowerCase().includes(needle);
  return products.filter((row) => {
    const variants = row.data.variant_combinations;
    return Array.isArray(variants) && variants.some((v) => isRecord(v) && (holds(v.sku) || holds(v.barcode_ref)));
  });
}

/** What a copy's name ends with; the original's name is cut so the copy's fits the bound. */
const COPY_MARK = ' (Copy)';

const categoryRecord = (id: string, data: Record<string, unknown>): CategoryRecord => ({
  id,
  name: textOr(data.name, ''),
  description: textOr(data.description, ''),
});


export class InventoryApi implements InventoryGroup {
  constructor(protected readonly core: StoreCore) {}

  private get engine() {
    return this.core.engine;
  }

  async list(query: InventoryListQuery = {}): Promise<{ total_items: number; inventory: ProductView[] }> {
    const { limit, offset } = pageLimits(query, 20);
    const filter: InventoryQuery = { limit, offset };
    if (nonEmptyText(query.search_term)) filter.search = query.search_term;
    if (nonEmptyText(query.category_id)) filter.categoryId = query.category_id;
    if (query.is_low_stock === true) filter.lowStock = true;
    if (nonEmptyText(query.sort)) filter.sort = query.sort;
    if (nonEmptyText(query.dir)) filter.dir = query.dir;
    const [page, names] = await Promise.all([this.engine.queryInventory(filter), this.core.categoryNames()]);
    let items = page.items;
    let total = page.total;
    const term = typeof query.search_term === 'string' ? query.search_term.trim() : '';
    if (items.length === 0 && term !== '' && offset === 0) {
      items = variantCodeMatches(await this.engine.inventoryWithVariantCode(term), term).slice(0, limit);
      total = items.length;
    }
    return { total_items: total, inventory: items.map((row) => toProductView(row, names)) };
  }

  get(id: string): Promise<ProductView> {
    return this.core.mappedItem(id);
  }

  async create(form: ProductInput): Promise<ProductView> {
    checkProductNames(form, true);
    if (!nonEmptyText(form.category_id)) throw new Error('Choose a category for the product.');
    checkProductFigures(form);
    const command = await this.engine.enqueue('inventory.create', productCreatePayload(form));
    this.core.syncSoon();
    return this.core.mappedItem(String(command.payload.item_id));
  }

  async update(form: ProductInput & { id: string }): Promise<ProductView> {
    checkProductNames(form, false);
    checkProductFigures(form);
    const doc = await this.engine.getDoc('inventory_items', form.id);
    if (!doc) throw notFoundHere('Product');
    const changes = productEditChanges(form, toProductView({ id: form.id, data: doc }, new Map()));
    if (changes.stockDelta !== null && hasVariants(doc)) {
      throw new Error('This product has variants: change the stock of a specific variant with Add stock.');
    }
    if (changes.update) await this.engine.enqueue('inventory.update', changes.update);
    if (changes.stockDelta !== null) {
      await this.engine.enqueue('inventory.adjust_stock', { item_id: form.id, quantity: changes.stockDelta, reason: 'edit' });
    }
    this.core.syncSoon();
    return this.core.mappedItem(form.id);
  }

  async remove(id: string): Promise<{ message: string }> {
    if (!(await this.engine.getDoc('inventory_items', id))) throw notFoundHere('Product');
    await this.engine.enqueue('inventory.delete', { item_id: id });
    this.core.syncSoon();
    return { message: 'Product deleted' };
  }

  async duplicate(id: string): Promise<ProductView> {
    const doc = await this.engine.getDoc('inventory_items', id);
    if (!doc) throw notFoundHere('Product');
    const view = toProductView({ id, data: doc }, new Map());
    // The copy's variants get codes of their own and start with nothing set aside.
    const variants = view.variant_combinations.filter(isRecord).map((variant) => {
      const copy = { ...variant };
      for (const field of ['sku', 'barcode_ref', 'barcode', 'reserved']) delete copy[field];
      return copy;
    });
    const command = await this.engine.enqueue(
      'inventory.create',
      productCreatePayload({
        name: `${boundText(view.name, NAME_MAX - COPY_MARK.length)}${COPY_MARK}`,
        description: view.description,
        price: view.price,
        cost_price: view.cost_price,
        quantity_in_stock: view.quantity_in_stock,
        reorder_point: view.reorder_point,
        reorder_quantity: view.reorder_quantity,
        unit_of_measure: view.unit_of_measure,
        category_id: view.category_id ?? '',
        image_url: view.image_url,
        visible: view.visible,
        is_digital: view.is_digital,
        variations: view.variations,
        variant_combinations: variants,
      }),
    );
    this.core.syncSoon();
    return this.core.mappedItem(String(command.payload.item_id));
  }

  async restock(id: string, quantity: number, variantSku?: string): Promise<ProductView> {
    if (!Number.isInteger(quantity) || quantity <= 0) throw new Error(RESTOCK_QUANTITY_TEXT);
    checkUnits(quantity, 'Stock added at one time');
    const doc = await this.engine.getDoc('inventory_items', id);
    if (!doc) throw notFoundHere('Product');
    if (hasVariants(doc) && !nonEmptyText(variantSku)) throw new Error('Choose which variant to add stock to.');
    const payload: Record<string, unknown> = { item_id: id, quantity };
    if (nonEmptyText(variantSku)) payload.sku = variantSku;
    await this.engine.enqueue('inventory.adjust_stock', payload);
    this.core.syncSoon();
    return this.core.mappedItem(id);
  }

  async correctStock(id: string, counted: number, reason: string, options: CorrectStockOptions = {}): Promise<ProductView> {
    checkUnits(counted, 'The counted quantity');
    if (typeof options.note === 'string' && options.note.trim().length > COUNT_NOTE_MAX) {
      throw new Error(`Keep the note to ${COUNT_NOTE_MAX} characters or fewer.`);
    }
    await plainPlanErrors(() =>
      this.engine.correctStock({ itemId: id, counted, reason, sku: options.variantSku, note: options.note }),
    );
    this.core.syncSoon();
    return this.core.mappedItem(id);
  }

  movements(query: MovementQuery = {}) {
    return this.engine.listStockMovements(query);
  }

  movementOperators(itemId?: string): Promise<string[]> {
    return this.engine.stockMovementOperators(itemId);
  }

  async categories() {
    const rows = await this.engine.listCategories();
    return { total_categories: rows.length, categories: rows.map(toCategoryView) };
  }

  async createCategory(input: { name: string; description?: string }): Promise<CategoryRecord> {
    const name = categoryName(input?.name);
    const existing = (await this.engine.listCategories()).find((row) => row.data.name === name);
    if (existing) return categoryRecord(existing.id, existing.data);
    const description = input.description ?? '';
    const command = await this.engine.enqueue('category.create', { name, description });
    this.core.syncSoon();
    return { id: String(command.payload.category_id), name, description };
  }

  async updateCategory(id: string, input: { name?: string; description?: string }): Promise<CategoryRecord> {
    const current = await this.engine.getDoc('categories', id);
    if (!current) throw notFoundHere('Category');
    const changes: Record<string, unknown> = {};
    if (input.name !== undefined) {
      const name = categoryName(input.name);
      const taken = (await this.engine.listCategories()).some((row) => row.id !== id && row.data.name === name);
      if (taken) throw new Error(`There is already a category called "${name}". Pick a different name.`);
      if (name !== current.name) changes.name = name;
    }
    if (input.description !== undefined && input.description !== current.description) changes.description = input.description;
    if (Object.keys(changes).length === 0) return categoryRecord(id, current);
    await this.engine.enqueue('category.update', { category_id: id, ...changes });
    this.core.syncSoon();
    return categoryRecord(id, (await this.engine.getDoc('categories', id)) ?? { ...current, ...changes });
  }

  async deleteCategory(id: string): Promise<{ message: string }> {
    const category = await this.engine.getDoc('categories', id);
    if (!category) throw notFoundHere('Category');
    const name = textOr(category.name, '');
    if (name.trim().toLowerCase() === 'general') throw new Error('"General" is the default category and cannot be deleted.');
    const { total } = await this.engine.queryInventory({ categoryId: id, limit: 1 });
    if (total > 0) throw new Error(categoryInUseMessage(name !== '' ? name : 'This category', total));
    await this.engine.enqueue('category.delete', { category_id: id });
    this.core.syncSoon();
    return { message: 'Category deleted' };
  }
}
