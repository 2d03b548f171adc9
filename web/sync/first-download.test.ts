import { describe, expect, it } from 'vitest';
import {
  barTarget,
  collectionLabel,
  firstDownloadFailure,
  groupViews,
  historyDialogText,
  historyDownloadHint,
  overallProgress,
  timeLeftText,
  type FailureInput,
  type Progress,
} from './first-download';
import { friendlyError } from './wording';

const byKey = (progress: Progress, ready = false) => Object.fromEntries(groupViews(progress, ready).map((view) => [view.key, view]));

describe('download groups', () => {
  it('a server listing only the catalogue and customers leaves four groups waiting until the store is ready', () => {
    const progress: Progress = {
      inventory_items: { done: 1200, total: 1200 },
      categories: { done: 8, total: 8 },
      discounts: { done: 0, total: 0 },
      customers: { done: 1, total: 1 },
    };
    const views = byKey(progress);
    expect(views.catalogue).toMatchObject({ state: 'done', fraction: 1, sub: '1,200 products ready to sell' });
    expect(views.customers).toMatchObject({ state: 'done', sub: '1 customer saved' });
    for (const key of ['sales', 'bookings', 'delivery', 'money']) expect(views[key]).toMatchObject({ state: 'waiting', fraction: 0, sub: 'Waiting' });
    expect(overallProgress(groupViews(progress, false))).toBeCloseTo(2 / 6);

    const ready = byKey(progress, true);
    expect(Object.values(ready).every((view) => view.state === 'done')).toBe(true);
    expect(ready.sales.sub).toBe('Sales history up to today');
    expect(ready.money.sub).toBe('Ledger and wallet up to date');
    expect(overallProgress(groupViews(progress, true))).toBe(1);
  });

  it('rows beyond the announced count read "so far" and keep the group running', () => {
    const views = byKey({ customers: { done: 130, total: 120 } });
    expect(views.customers).toMatchObject({ state: 'running', sub: 'Customers, 130 so far', total: 130 });
    expect(views.customers.fraction).toBeLessThanOrEqual(0.99);
  });

  it('without counts every running group is indeterminate and the bar sits at 12% or more', () => {
    const progress: Progress = { inventory_items: { done: 40, total: null }, sales: { done: 10, total: null } };
    const views = groupViews(progress, false);
    const running = views.filter((view) => view.state === 'running');
    expect(running.map((view) => view.key)).toEqual(['catalogue', 'sales']);
    expect(running.every((view) => view.indeterminate && view.total === null)).toBe(true);
    expect(byKey(progress).catalogue.sub).toBe('Products, 40 so far');
    const overall = overallProgress(views);
    expect(overall).toBe(0);
    expect(barTarget(overall, true)).toBe(0.12);
    expect(timeLeftText(0.5, 60_000, true)).toBeNull();
  });

  it('a group partly listed counts finished collections and names the one in progress', () => {
    const views = byKey({ sales: { done: 300, total: 300 }, orders: { done: 20, total: 50 } });
    expect(views.sales).toMatchObject({ state: 'running', indeterminate: true, total: 350, sub: 'Orders, 20 of 50' });
    expect(views.sales.fraction).toBeCloseTo(1 / 3);
  });

  it.each([
    ['ledger_rollups', 'Ledger rollups'],
    ['discounts', 'Promotions'],
    ['sales', 'Recent sales'],
  ])('label of %s', (name, label) => {
    expect(collectionLabel(name)).toBe(label);
  });
});

describe('time left', () => {
  it.each<[number, number, string | null]>([
    [0.04, 60_000, null],
    [0.5, 2_999, null],
    [1, 60_000, null],
    [0.5, 20_000, 'Less than a minute left'],
    [0.25, 60_000, 'About 3 min left'],
  ])('at %s after %s ms', (overall, elapsed, expected) => {
    expect(timeLeftText(overall, elapsed, false)).toBe(expected);
  });
});

describe('failure of the first download', () => {
  const base: FailureInput = { phase: 'first-sync', statusState: 'syncing', sessionError: null, lastError: null, online: true };
  it.each<[string, Partial<FailureInput>, boolean, string | null]>([
    ['still running', {}, false, null],
    ['a 401 stops it', { statusState: 'error', lastError: 'HTTP 401' }, true, "Kavra did not accept this device's sign-in. Sign out and sign in again with internet."],
    ['offline without a message', { statusState: 'offline', online: false }, true, 'No internet connection.'],
    ['backoff without a message online', { statusState: 'backoff' }, true, null],
    ['opening failed', { phase: 'error', sessionError: 'Connect to the internet once to set up this computer. After that it works offline.' }, true, 'There is no internet connection right now. Everything stays saved on this computer and will be sent when it is back.'],
    ['opening failed for another reason', { phase: 'error', sessionError: 'file is not a database', online: false }, true, 'file is not a database'],
    ['a ready store never fails', { phase: 'ready', statusState: 'error', lastError: 'HTTP 500' }, false, null],
  ])('%s', (_name, patch, failed, text) => {
    expect(firstDownloadFailure({ ...base, ...patch }, friendlyError)).toEqual({ failed, text });
  });
});

describe('sales-history window', () => {
  it.each<[number, number, boolean, string]>([
    [90, 0, true, 'This computer will download your store again with all history of sales history. That can take a while and use a lot of data on a big store. Selling keeps working meanwhile, and nothing waiting to sync is touched.'],
    [365, 90, true, 'This computer will download your store again with 90 days of sales history. Selling keeps working meanwhile, and nothing waiting to sync is touched.'],
    [90, 1095, false, 'This computer will download your store again with 3 years of sales history. That can take a while and use a lot of data on a big store. You are offline: it starts when the connection is back. Selling keeps working meanwhile, and nothing waiting to sync is touched.'],
    // Everything is already kept: a shorter window downloads less, so no warning about data.
    [0, 365, true, 'This computer will download your store again with 1 year of sales history. Selling keeps working meanwhile, and nothing waiting to sync is touched.'],
  ])('from %s to %s (online %s)', (saved, chosen, online, text) => {
    expect(historyDialogText(saved, chosen, online)).toBe(text);
  });

  it.each([
    [null, null],
    [{ active: true, done: 1200, total: 5000 }, 'Downloading: 1,200 of 5,000'],
    [{ active: true, done: 3, total: null }, 'Downloading...'],
  ])('hint while downloading %j', (snapshot, hint) => {
    expect(historyDownloadHint(snapshot)).toBe(hint);
  });
});
