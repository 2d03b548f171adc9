// The sales open at the till as tabs: their record, the moves between them and
// their storage per store and operator, plus the reading of the older storage
// forms (one draft cart and a held list). The operations are pure: each takes
// a state and answers a new one, or the same one when nothing changes.

import { DocIdGenerator, randomBytes } from '../engine/ids';
import { emptyCart, parseCart, type Cart } from './cart';

export const MAX_OPEN_SALES = 10;

export type PayMethod = 'cash' | 'transfer' | 'card';

export interface BankDeposit {
  _id: string;
  reference: string;
  amount: number;
  created_at?: string;
  sender_name?: string;
  [field: string]: unknown;
}

export interface TillPayment {
  method: PayMethod;
  tendered: string | null;
  deposit: BankDeposit | null;
  cardRef: string;
  cardLast4: string;
  since?: string;
}

export interface OpenSale {
  id: string;
  draft: Cart;
  pay: TillPayment;
  heldAt?: string;
}

export interface OpenSalesState {
  sales: OpenSale[];
  currentId: string;
}

export interface HeldCart {
  id: string;
  heldAt: string;
  heldBy?: string;
  draft: Cart;
}

// Open sales take their ids in the store's own document id form: the id goes
// with the sale when it is saved, so a sale sent twice is stored once.
let saleIds: DocIdGenerator | null = null;

export function newSaleId(): string {
  saleIds ??= new DocIdGenerator(randomBytes, () => Date.now());
  return saleIds.next();
}

export function newPayment(): TillPayment {
  return { method: 'cash', tendered: null, deposit: null, cardRef: '', cardLast4: '' };
}

export function newOpenSale(id: string): OpenSale {
  return { id, draft: emptyCart(), pay: newPayment() };
}

const hasLines = (sale: OpenSale): boolean => sale.draft.lines.length > 0;

export const openSalesKey = (storeId?: string | null, operatorId?: string | null): string =>
  `kavra:till:open:v1:${storeId || 'store'}:${operatorId || 'operator'}`;
export const draftKey = (storeId?: string | null, operatorId?: string | null): string =>
  `kavra:till:draft:v1:${storeId || 'store'}:${operatorId || 'operator'}`;
export const heldKey = (storeId?: string | null): string => `kavra:till:held:v1:${storeId || 'store'}`;

// ---------------------------------------------------------------- storage

export interface TillStorage {
  get(key: string): string | null;
  set(key: string, value: string): void;
  remove(key: string): void;
}

export function memoryStorage(): TillStorage {
  const values = new Map<string, string>();
  return {
    get: (key) => values.get(key) ?? null,
    set: (key, value) => void values.set(key, value),
    remove: (key) => void values.delete(key),
  };
}

let pageMemory: TillStorage | null = null;

/** Local storage when it can be written; else one in-memory store for the page's lifetime. */
export function tillStorage(): TillStorage {
  try {
    const local = window.localStorage;
    local.setItem('kavra:probe', '1');
    local.removeItem('kavra:probe');
    return {
      get: (key) => local.getItem(key),
      set: (key, value) => local.setItem(key, value),
      remove: (key) => local.removeItem(key),
    };
  } catch {
    pageMemory ??= memoryStorage();
    return pageMemory;
  }
}

function quietly(action: () => void): void {
  try {
    action();
  } catch {
    // Storage that is full or refused: the till keeps working from memory.
  }
}

function readJson(storage: TillStorage, key: string): unknown {
  try {
    const text = storage.get(key);
    return text === null ? undefined : (JSON.parse(text) as unknown);
  } catch {
    return undefined;
  }
}

// ---------------------------------------------------------------- moves

/** Leaving sale L for sale T: L is set aside when it has lines, T is no longer set aside. */
function move(sales: OpenSale[], fromId: string, toId: string, now: Date): OpenSale[] {
  return sales.map((sale) => {
    if (sale.id === fromId && sale.id !== toId) return hasLines(sale) ? { ...sale, heldAt: now.toISOString() } : sale;
    if (sale.id === toId && sale.heldAt !== undefined) {
      const { heldAt: _dropped, ...rest } = sale;
      return rest;
    }
    return sale;
  });
}

export function currentSale(state: OpenSalesState): OpenSale {
  return state.sales.find((sale) => sale.id === state.currentId) ?? state.sales[0];
}

export type HoldRefusal = 'empty' | 'full';

export function holdSale(
  state: OpenSalesState,
  newId: string,
  now: Date,
  max: number,
): { state: OpenSalesState; reason?: HoldRefusal } {
  const current = currentSale(state);
  if (!hasLines(current)) return { state, reason: 'empty' };
  const empty = state.sales.find((sale) => sale.id !== current.id && !hasLines(sale));
  if (empty) return { state: { sales: move(state.sales, current.id, empty.id, now), currentId: empty.id } };
  if (state.sales.length >= max) return { state, reason: 'full' };
  const sales = move([...state.sales, newOpenSale(newId)], current.id, newId, now);
  return { state: { sales, currentId: newId } };
}

export function switchSale(state: OpenSalesState, id: string, now: Date): OpenSalesState {
  const current = currentSale(state);
  if (id === current.id || !state.sales.some((sale) => sale.id === id)) return state;
  return { sales: move(state.sales, current.id, id, now), currentId: id };
}

export function closeSale(state: OpenSalesState, id: string): OpenSalesState {
  const index = state.sales.findIndex((sale) => sale.id === id);
  if (index < 0 || state.sales.length < 2 || hasLines(state.sales[index])) return state;
  const sales = state.sales.filter((sale) => sale.id !== id);
  if (currentSale(state).id !== id) return { ...state, sales };
  const next = sales[Math.max(0, index - 1)];
  return { sales: move(sales, '', next.id, new Date()), currentId: next.id };
}

export function finishSale(state: OpenSalesState, id: string, newId: string): OpenSalesState {
  const index = state.sales.findIndex((sale) => sale.id === id);
  if (index < 0) return state;
  const wasCurrent = currentSale(state).id === id;
  const empty = state.sales.find((sale) => sale.id !== id && !hasLines(sale));
  if (empty) {
    const sales = state.sales.filter((sale) => sale.id !== id);
    if (!wasCurrent) return { ...state, sales };
    return { sales: move(sales, '', empty.id, new Date()), currentId: empty.id };
  }
  const sales = state.sales.map((sale, i) => (i === index ? newOpenSale(newId) : sale));
  return { sales, currentId: wasCurrent ? newId : state.currentId };
}

export function recallHeldSale(state: OpenSalesState, newSale: OpenSale, now: Date, max: number): OpenSalesState | null {
  const current = currentSale(state);
  const aside = state.sales.map((sale) =>
    sale.id === current.id && hasLines(sale) ? { ...sale, heldAt: now.toISOString() } : sale,
  );
  const kept = aside.filter(hasLines);
  if (kept.length >= max) return null;
  return { sales: [...kept, newSale], currentId: newSale.id };
}

function localDay(date: Date): number {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

/** Sales set aside on an earlier day leave the till; transfer sales stay while matching may still pay them. */
export function dropStaleHeldSales(state: OpenSalesState, now: Date, matching: boolean): OpenSalesState {
  const today = localDay(now);
  const current = currentSale(state).id;
  const sales = state.sales.filter((sale) => {
    if (sale.id === current || sale.heldAt === undefined) return true;
    const held = new Date(sale.heldAt);
    if (Number.isNaN(held.getTime())) return true;
    const stale = localDay(held) < today && held.getTime() < now.getTime();
    if (!stale) return true;
    return matching && sale.pay.method === 'transfer';
  });
  return sales.length === state.sales.length ? state : { ...state, sales };
}

// ---------------------------------------------------------------- reading and writing

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const isDateText = (value: unknown): value is string =>
  typeof value === 'string' && !Number.isNaN(new Date(value).getTime());

export function parseDeposit(value: unknown): BankDeposit | null {
  if (!isObject(value)) return null;
  if (typeof value._id !== 'string' || typeof value.reference !== 'string' || typeof value.amount !== 'number') return null;
  return value as BankDeposit;
}

function parsePayment(value: unknown): TillPayment {
  const pay = newPayment();
  if (!isObject(value)) return pay;
  if (value.method === 'cash' || value.method === 'transfer' || value.method === 'card') pay.method = value.method;
  if (typeof value.tendered === 'string') pay.tendered = value.tendered;
  if (pay.method === 'transfer') pay.deposit = parseDeposit(value.deposit);
  if (isDateText(value.since)) pay.since = value.since;
  if (pay.method === 'card') {
    if (typeof value.cardRef === 'string') pay.cardRef = value.cardRef.slice(0, 60);
    if (typeof value.cardLast4 === 'string') pay.cardLast4 = value.cardLast4.slice(0, 8);
  }
  return pay;
}

export function readOpenSales(storage: TillStorage, key: string): OpenSalesState | null {
  const value = readJson(storage, key);
  if (!isObject(value) || !Array.isArray(value.sales)) return null;
  const sales: OpenSale[] = [];
  const seen = new Set<string>();
  for (const entry of value.sales) {
    if (sales.length >= MAX_OPEN_SALES) break;
    if (!isObject(entry) || typeof entry.id !== 'string' || entry.id === '' || seen.has(entry.id)) continue;
    const draft = parseCart(entry.draft);
    if (!draft) continue;
    seen.add(entry.id);
    const sale: OpenSale = { id: entry.id, draft, pay: parsePayment(entry.pay) };
    if (isDateText(entry.heldAt)) sale.heldAt = entry.heldAt;
    sales.push(sale);
  }
  if (sales.length === 0) return null;
  const currentId = sales.some((sale) => sale.id === value.currentId) ? (value.currentId as string) : sales[0].id;
  return { sales, currentId };
}

export function readHeldList(storage: TillStorage, storeId?: string | null): HeldCart[] {
  const value = readJson(storage, heldKey(storeId));
  if (!Array.isArray(value)) return [];
  const held: HeldCart[] = [];
  for (const entry of value) {
    if (!isObject(entry) || typeof entry.id !== 'string' || typeof entry.heldAt !== 'string') continue;
    const draft = parseCart(entry.draft);
    if (!draft || draft.lines.length === 0) continue;
    const cart: HeldCart = { id: entry.id, heldAt: entry.heldAt, draft };
    if (typeof entry.heldBy === 'string') cart.heldBy = entry.heldBy;
    held.push(cart);
  }
  return held;
}

export function writeHeldList(storage: TillStorage, storeId: string | null | undefined, held: HeldCart[]): void {
  quietly(() => {
    if (held.length === 0) storage.remove(heldKey(storeId));
    else storage.set(heldKey(storeId), JSON.stringify(held));
  });
}

const isBlank = (sale: OpenSale): boolean =>
  sale.draft.lines.length === 0 && !sale.draft.customer && !sale.draft.discount && sale.pay.method === 'cash';

export function saveOpenSales(storage: TillStorage, key: string, state: OpenSalesState): void {
  quietly(() => {
    if (state.sales.length === 1 && isBlank(state.sales[0])) storage.remove(key);
    else storage.set(key, JSON.stringify(state));
  });
}

/** The stored tabs of this store and operator, else the older draft and held carts moved into tabs. */
export function initialOpenSales(
  storage: TillStorage,
  storeId: string | null | undefined,
  operatorId: string | null | undefined,
  max: number,
  makeId: () => string = () => newSaleId(),
): OpenSalesState {
  const stored = readOpenSales(storage, openSalesKey(storeId, operatorId));
  if (stored) return stored;
  const oldDraftKey = draftKey(storeId, operatorId);
  const draft = parseCart(readJson(storage, oldDraftKey));
  if (draft) quietly(() => storage.remove(oldDraftKey));
  const first: OpenSale = { ...newOpenSale(makeId()), draft: draft ?? emptyCart() };
  let state: OpenSalesState = { sales: [first], currentId: first.id };
  const held = readHeldList(storage, storeId);
  if (held.length === 0) return state;
  const draftHasLines = first.draft.lines.length > 0;
  const room = draftHasLines ? max - 1 : max;
  const now = new Date();
  const brought = held.slice(0, Math.max(0, room));
  for (const cart of brought) {
    const sale: OpenSale = { ...newOpenSale(makeId()), draft: cart.draft };
    state = recallHeldSale(state, sale, now, max) ?? state;
  }
  writeHeldList(storage, storeId, held.slice(brought.length));
  if (draftHasLines) state = switchSale(state, first.id, now);
  return state;
}

// ---------------------------------------------------------------- tab texts

export type TabStatus = 'new' | 'aside' | 'ready' | 'waiting' | 'serving';

export function tabStatus(sale: OpenSale, isCurrent: boolean, hasMatch: boolean, matching: boolean): TabStatus {
  if (!hasLines(sale)) return isCurrent ? 'new' : 'aside';
  if (matching && sale.pay.method === 'transfer') return sale.pay.deposit || hasMatch ? 'ready' : 'waiting';
  return isCurrent ? 'serving' : 'aside';
}

function elapsedClock(since: string | undefined, now: Date): string | null {
  if (!since) return null;
  const ms = now.getTime() - new Date(since).getTime();
  if (!Number.isFinite(ms)) return null;
  const seconds = Math.max(0, Math.floor(ms / 1000));
  if (seconds < 3600) return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
  return `${Math.floor(seconds / 3600)}h ${Math.floor((seconds % 3600) / 60)}m`;
}

export function tabStatusWords(status: TabStatus, now: Date, since?: string): { long: string; short: string } {
  switch (status) {
    case 'serving':
      return { long: 'Serving', short: 'Serving' };
    case 'new':
      return { long: 'New sale', short: 'New' };
    case 'aside':
      return { long: 'On hold', short: 'On hold' };
    case 'ready':
      return { long: 'Transfer in · ready', short: 'Paid · ready' };
    case 'waiting': {
      const clock = elapsedClock(since, now);
      const tail = clock ? ` · ${clock}` : '';
      return { long: `Waiting on transfer${tail}`, short: `Transfer${tail}` };
    }
  }
}

export function heldAge(heldAt: string | undefined, now: Date): string {
  if (!heldAt) return '';
  const ms = now.getTime() - new Date(heldAt).getTime();
  if (!Number.isFinite(ms)) return '';
  const minutes = Math.max(0, Math.floor(ms / 60000));
  if (minutes < 1) return 'just now';
  if (minutes < 60) return `${minutes} min`;
  return `${Math.floor(minutes / 60)}h ${minutes % 60}m`;
}

export function linesPreview(cart: Cart, n = 2): { text: string; more: number } {
  const shown = cart.lines.slice(0, n).map((line) => `${line.quantity} ${line.item.name}`);
  return { text: shown.join(', '), more: Math.max(0, cart.lines.length - n) };
}
