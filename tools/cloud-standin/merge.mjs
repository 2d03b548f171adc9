// A store with data of its own joining a business that has data too. The dry
// run matches the store's products, customers and categories with the
// business's and lists the fields that differ; the merge then applies the
// owner's choices: a record that exists on both sides stays one record (the
// business's), taking this computer's value only where the owner chose it,
// and a product counted on both sides keeps the business's stock, with the
// store's sales and corrections added on top.
import { isObject, isText, kobo } from './util.mjs';

const lower = (value) => String(value ?? '').trim().toLowerCase();
const digits = (value) => String(value ?? '').replace(/\D/g, '');

/** How a local record is recognised in the business, strongest key first. */
const MATCHERS = {
  inventory_items: [(doc) => doc.barcode_ref ?? doc.barcode, (doc) => lower(doc.name)],
  customers: [(doc) => digits(doc.phone_no), (doc) => lower(doc.email), (doc) => lower(doc.name)],
  categories: [(doc) => lower(doc.name)],
};

/** The fields whose difference the owner decides, per collection. */
const COMPARED = {
  inventory_items: ['price', 'description'],
  customers: ['email', 'phone_no', 'address'],
  categories: ['description'],
};

/** What each collection's create command is called, the id field it carries, and the adjustment of a match. */
const CREATES = {
  'inventory.create': { collection: 'inventory_items', idField: 'item_id', adjustment: 'matched_existing_item' },
  'customer.create': { collection: 'customers', idField: 'customer_id', adjustment: 'matched_existing_customer' },
  'category.create': { collection: 'categories', idField: 'category_id', adjustment: 'matched_existing_category' },
};

/** The id fields a command payload refers to records by, at any depth. */
const ID_FIELDS = ['item_id', 'customer_id', 'category_id'];

const present = (value) => value !== undefined && value !== null && value !== '';

/** Local id -> business id for every local record that has a match; each business record serves once. */
function matchRecords(cloudDocs, localDocs, keys) {
  const matches = new Map();
  const taken = new Set();
  for (const key of keys) {
    const index = new Map();
    for (const [id, doc] of cloudDocs) {
      const value = key(doc);
      if (present(value) && !taken.has(id) && !index.has(value)) index.set(value, id);
    }
    for (const local of localDocs) {
      if (!isText(local.id) || matches.has(local.id)) continue;
      const value = key(local);
      const cloudId = present(value) ? index.get(value) : undefined;
      if (cloudId !== undefined && !taken.has(cloudId)) {
        matches.set(local.id, cloudId);
        taken.add(cloudId);
      }
    }
  }
  return matches;
}

/** Prices travel in kobo; the owner reads them in naira. */
const shown = (field, value) => (field === 'price' && typeof value === 'number' ? value / 100 : value);

/** The dry run: what matches, what is new, which fields differ, and which stock is kept. */
export function planMerge(business, body) {
  const local = {
    inventory_items: Array.isArray(body.items) ? body.items.filter(isObject) : [],
    customers: Array.isArray(body.customers) ? body.customers.filter(isObject) : [],
    categories: Array.isArray(body.categories) ? body.categories.filter(isObject) : [],
  };
  const matches = {};
  const conflicts = [];
  const stockReview = [];
  for (const [collection, docs] of Object.entries(local)) {
    const cloudDocs = business.collection(collection);
    matches[collection] = matchRecords(cloudDocs, docs, MATCHERS[collection]);
    for (const doc of docs) {
      const cloudId = matches[collection].get(doc.id);
      if (cloudId === undefined) continue;
      const cloud = cloudDocs.get(cloudId);
      for (const field of COMPARED[collection]) {
        if (present(doc[field]) && present(cloud[field]) && doc[field] !== cloud[field]) {
          conflicts.push({
            collection,
            local_id: doc.id,
            field,
            name: doc.name ?? cloud.name,
            cloud: shown(field, cloud[field]),
            local: shown(field, doc[field]),
          });
        }
      }
      if (collection === 'inventory_items' && typeof doc.quantity_in_stock === 'number' && typeof cloud.quantity_in_stock === 'number') {
        stockReview.push({ name: doc.name });
      }
    }
  }
  const count = (collection) => matches[collection].size;
  return {
    matches,
    conflicts,
    stock_review: stockReview,
    counts: {
      items_matched: count('inventory_items'),
      items_new: local.inventory_items.length - count('inventory_items'),
      customers_matched: count('customers'),
      customers_new: local.customers.length - count('customers'),
    },
  };
}

/** Replaces ids this computer made by the business's, in every id field at any depth. */
export function retargetIds(value, moves) {
  if (moves.size === 0) return value;
  if (Array.isArray(value)) return value.map((entry) => retargetIds(entry, moves));
  if (!isObject(value)) return value;
  const out = {};
  for (const [name, inner] of Object.entries(value)) {
    out[name] = ID_FIELDS.includes(name) && moves.has(inner) ? moves.get(inner) : retargetIds(inner, moves);
  }
  return out;
}

/** This computer's value of a field as the business stores it. */
function storedValue(collection, field, payload) {
  if (collection === 'inventory_items' && (field === 'price' || field === 'cost_price')) return kobo(payload[field]);
  return payload[field];
}

/**
 * A create of a record the dry run matched, pushed under a merge link: the
 * business's record is kept and takes the owner's choices; fields it lacks
 * come from this computer; its stock stays. Null for any other command.
 */
export function mergeCreate(business, link, command) {
  const create = CREATES[command.type];
  const payload = isObject(command.payload) ? command.payload : {};
  const localId = create ? payload[create.idField] : undefined;
  const cloudId = isText(localId) ? link?.merge?.matches[create.collection]?.get(localId) : undefined;
  if (cloudId === undefined) return null;
  const current = business.get(create.collection, cloudId);
  if (!current) return null;

  const merged = { ...current };
  for (const [field, value] of Object.entries(payload)) {
    if (field === create.idField || !present(value) || present(merged[field])) continue;
    merged[field] = storedValue(create.collection, field, payload);
  }
  for (const choice of link.merge.overrides) {
    if (choice.collection === create.collection && choice.local_id === localId && choice.choose === 'local' && present(payload[choice.field])) {
      merged[choice.field] = storedValue(create.collection, choice.field, payload);
    }
  }
  business.write(create.collection, cloudId, merged);
  business.idMoves.set(localId, cloudId);
  return { status: 'adjusted', adjustments: [{ type: create.adjustment, client_id: localId, existing_id: cloudId }] };
}
