// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { pickCartItem, type Cart } from './cart';
import {
  closeSale,
  draftKey,
  dropStaleHeldSales,
  finishSale,
  heldAge,
  heldKey,
  holdSale,
  initialOpenSales,
  linesPreview,
  memoryStorage,
  newOpenSale,
  openSalesKey,
  readOpenSales,
  recallHeldSale,
  saveOpenSales,
  switchSale,
  tabStatus,
  tabStatusWords,
  type OpenSale,
  type OpenSalesState,
} from './open-sales';
import { useOpenSales } from './useOpenSales';

const NOW = new Date('2026-03-09T12:00:00');
const cartOf = (...names: string[]): Cart => ({
  lines: names.map((name, i) => ({ item: pickCartItem({ id: `i${i}`, name, price: 100 }), quantity: 1 })),
  customer: null,
  discount: null,
});
const sale = (id: string, ...names: string[]): OpenSale => ({ ...newOpenSale(id), draft: cartOf(...names) });
const state = (currentId: string, ...sales: OpenSale[]): OpenSalesState => ({ sales, currentId });

describe('moving between sales', () => {
  it('holds a sale with lines in a new tab and refuses empty or full', () => {
    const s = state('a', sale('a', 'Soap'));
    const held = holdSale(s, 'b', NOW, 10);
    expect(held.state.currentId).toBe('b');
    expect(held.state.sales[0].heldAt).toBe(NOW.toISOString());
    expect(holdSale(state('a', sale('a')), 'b', NOW, 10).reason).toBe('empty');
    expect(holdSale(state('a', sale('a', 'x'), sale('b', 'y')), 'c', NOW, 2).reason).toBe('full');
  });

  it('holds into an empty tab that already exists instead of adding one', () => {
    const s = state('a', sale('a', 'x'), sale('b'));
    const { state: next } = holdSale(s, 'c', NOW, 10);
    expect(next.sales.map((x) => x.id)).toEqual(['a', 'b']);
    expect(next.currentId).toBe('b');
  });

  it('switches only to another existing sale and clears its hold time', () => {
    const s = state('a', sale('a', 'x'), { ...sale('b', 'y'), heldAt: '2026-03-09T11:00:00.000Z' });
    const next = switchSale(s, 'b', NOW);
    expect(next.currentId).toBe('b');
    expect(next.sales[1].heldAt).toBeUndefined();
    expect(next.sales[0].heldAt).toBe(NOW.toISOString());
    expect(switchSale(s, 'zzz', NOW)).toBe(s);
    expect(switchSale(s, 'a', NOW)).toBe(s);
  });

  it('closes only empty sales, moving to the tab before (or the new first)', () => {
    const s = state('a', sale('a'), sale('b', 'y'), sale('c'));
    expect(closeSale(s, 'a')).toMatchObject({ currentId: 'b', sales: [{ id: 'b' }, { id: 'c' }] });
    expect(closeSale(state('c', ...s.sales), 'c').currentId).toBe('b');
    expect(closeSale(s, 'b')).toBe(s);
    expect(closeSale(state('a', sale('a')), 'a').sales).toHaveLength(1);
  });

  it('finishes a sale into an empty tab, or replaces it in place', () => {
    const withEmpty = state('a', sale('a', 'x'), sale('b', 'y'), sale('c'));
    expect(finishSale(withEmpty, 'a', 'n')).toMatchObject({ currentId: 'c', sales: [{ id: 'b' }, { id: 'c' }] });
    const full = state('a', sale('a', 'x'), sale('b', 'y'));
    const next = finishSale(full, 'a', 'n');
    expect(next.currentId).toBe('n');
    expect(next.sales.map((x) => [x.id, x.draft.lines.length])).toEqual([
      ['n', 0],
      ['b', 1],
    ]);
    expect(finishSale(full, 'b', 'n').currentId).toBe('a');
  });

  it('recalls a held cart into a new tab unless the sales are full', () => {
    const s = state('a', sale('a', 'x'), sale('b'));
    const next = recallHeldSale(s, sale('r', 'held'), NOW, 10);
    expect(next).toMatchObject({ currentId: 'r', sales: [{ id: 'a', heldAt: NOW.toISOString() }, { id: 'r' }] });
    expect(recallHeldSale(state('a', sale('a', 'x'), sale('b', 'y')), sale('r', 'z'), NOW, 2)).toBeNull();
  });

  it('drops sales set aside on an earlier day, except transfers while matching', () => {
    const yesterday = '2026-03-08T18:00:00';
    const transfer: OpenSale = { ...sale('t', 'x'), heldAt: new Date(yesterday).toISOString(), pay: { ...newOpenSale('t').pay, method: 'transfer' } };
    const s = state(
      'a',
      sale('a', 'now'),
      { ...sale('old', 'x'), heldAt: new Date(yesterday).toISOString() },
      { ...sale('today', 'x'), heldAt: new Date('2026-03-09T08:00:00').toISOString() },
      transfer,
    );
    expect(dropStaleHeldSales(s, NOW, true).sales.map((x) => x.id)).toEqual(['a', 'today', 't']);
    expect(dropStaleHeldSales(s, NOW, false).sales.map((x) => x.id)).toEqual(['a', 'today']);
  });
});

describe('storage', () => {
  it('removes the key for a single blank cash sale and writes anything more', () => {
    const storage = memoryStorage();
    const key = openSalesKey('st', 'op');
    storage.set(key, 'old');
    saveOpenSales(storage, key, state('a', sale('a')));
    expect(storage.get(key)).toBeNull();
    const variants: OpenSale[] = [
      sale('a', 'x'),
      { ...sale('a'), draft: { lines: [], customer: { id: '', name: 'Ada' }, discount: null } },
      { ...sale('a'), draft: { lines: [], customer: null, discount: { mode: 'percent', value: 5 } } },
      { ...sale('a'), pay: { ...sale('a').pay, method: 'card' } },
    ];
    for (const v of variants) {
      saveOpenSales(storage, key, state('a', v));
      expect(readOpenSales(storage, key)?.sales[0]).toEqual(v);
    }
  });

  it('ignores storage that refuses writes', () => {
    const broken = { get: () => null, set: () => { throw new Error('full'); }, remove: () => { throw new Error('no'); } };
    expect(() => saveOpenSales(broken, 'k', state('a', sale('a', 'x')))).not.toThrow();
  });

  it('reads damaged entries field by field', () => {
    const storage = memoryStorage();
    const key = openSalesKey('st', 'op');
    storage.set(
      key,
      JSON.stringify({
        sales: [
          { id: 'a', draft: cartOf('x'), heldAt: 'not a date', pay: { method: 'transfer', tendered: 5, deposit: { _id: 'd', reference: 'R', amount: '5' } } },
          { id: 'a', draft: cartOf('dup') },
          { id: '', draft: cartOf('x') },
          { id: 'b', draft: 'nope' },
          { id: 'c', draft: cartOf(), pay: { method: 'card', cardRef: 'R'.repeat(80), cardLast4: '1234567890' } },
        ],
        currentId: 'zzz',
      }),
    );
    const read = readOpenSales(storage, key)!;
    expect(read.currentId).toBe('a');
    expect(read.sales.map((s) => s.id)).toEqual(['a', 'c']);
    expect(read.sales[0]).not.toHaveProperty('heldAt');
    expect(read.sales[0].pay).toEqual({ method: 'transfer', tendered: null, deposit: null, cardRef: '', cardLast4: '' });
    expect(read.sales[1].pay.cardRef).toHaveLength(60);
    expect(read.sales[1].pay.cardLast4).toBe('12345678');
    storage.set(key, '{broken');
    expect(readOpenSales(storage, key)).toBeNull();
  });

  it('moves an older draft and held carts into tabs up to the limit', () => {
    const storage = memoryStorage();
    storage.set(draftKey('st', 'op'), JSON.stringify(cartOf('Draft line')));
    const held = [1, 2, 3, 4].map((n) => ({ id: `h${n}`, heldAt: '2026-03-09T09:00:00Z', draft: cartOf(`Held ${n}`) }));
    storage.set(heldKey('st'), JSON.stringify([...held, { id: 'empty', heldAt: 'x', draft: cartOf() }]));
    let n = 0;
    const result = initialOpenSales(storage, 'st', 'op', 3, () => `id${n++}`);
    expect(result.sales.map((s) => s.draft.lines[0].item.name)).toEqual(['Draft line', 'Held 1', 'Held 2']);
    expect(result.currentId).toBe(result.sales[0].id);
    expect(storage.get(draftKey('st', 'op'))).toBeNull();
    expect((JSON.parse(storage.get(heldKey('st'))!) as { id: string }[]).map((h) => h.id)).toEqual(['h3', 'h4']);
  });

  it('starts with one new sale when nothing can be read', () => {
    const result = initialOpenSales(memoryStorage(), null, null, 10, () => 'first');
    expect(result).toEqual({ sales: [newOpenSale('first')], currentId: 'first' });
    expect(openSalesKey(null, null)).toBe('kavra:till:open:v1:store:operator');
  });
});

describe('useOpenSales', () => {
  it('keeps each operator’s tabs under their own key', () => {
    const storage = memoryStorage();
    const { result, rerender } = renderHook(({ op }) => useOpenSales('st', op, { storage }), { initialProps: { op: 'ada' } });
    act(() => result.current.setDraft(cartOf('Ada item')));
    act(() => void result.current.start());
    act(() => result.current.setDraft(cartOf('Second')));
    expect(result.current.sales).toHaveLength(2);
    rerender({ op: 'bola' });
    expect(result.current.sales).toHaveLength(1);
    expect(result.current.draft.lines).toEqual([]);
    act(() => result.current.setDraft(cartOf('Bola item')));
    rerender({ op: 'ada' });
    expect(result.current.sales.map((s) => s.draft.lines[0].item.name)).toEqual(['Ada item', 'Second']);
    expect(readOpenSales(storage, openSalesKey('st', 'bola'))!.sales[0].draft.lines[0].item.name).toBe('Bola item');
  });

  it('builds quick successive changes on each other and finishes into a fresh sale', () => {
    const storage = memoryStorage();
    const { result } = renderHook(() => useOpenSales('st', 'op', { storage, max: 2 }));
    act(() => {
      result.current.setDraft((c) => ({ ...c, lines: [...c.lines, ...cartOf('A').lines] }));
      result.current.setDraft((c) => ({ ...c, customer: { id: '', name: 'Ada' } }));
      result.current.setPay((p) => ({ ...p, tendered: '500' }));
    });
    expect(result.current.draft.lines).toHaveLength(1);
    expect(result.current.draft.customer?.name).toBe('Ada');
    expect(result.current.pay.tendered).toBe('500');
    act(() => void result.current.start());
    act(() => result.current.setDraft(cartOf('B')));
    let refused: unknown;
    act(() => {
      refused = result.current.start();
    });
    expect(refused).toEqual({ ok: false, reason: 'full' });
    const first = result.current.sales[0].id;
    act(() => void result.current.finish(first));
    expect(result.current.sales[0].draft.lines).toEqual([]);
    expect(result.current.sales[1].draft.lines[0].item.name).toBe('B');
  });

  it('recalls held carts until the tabs are full', () => {
    const storage = memoryStorage();
    storage.set(heldKey('st'), JSON.stringify([{ id: 'h1', heldAt: '2026-03-09T09:00:00Z', heldBy: 'Ada', draft: cartOf('One') }]));
    storage.set(openSalesKey('st', 'op'), JSON.stringify(state('a', sale('a', 'x'), sale('b', 'y'))));
    const { result } = renderHook(() => useOpenSales('st', 'op', { storage, max: 2 }));
    expect(result.current.held).toHaveLength(1);
    let ok: boolean | undefined;
    act(() => {
      ok = result.current.recall('h1');
    });
    expect(ok).toBe(false);
    expect(result.current.held).toHaveLength(1);
    act(() => result.current.discardHeld('h1'));
    expect(result.current.held).toEqual([]);
    expect(storage.get(heldKey('st'))).toBeNull();
  });
});

describe('tab texts', () => {
  const since = '2026-03-09T11:58:55';
  it.each([
    [sale('a'), true, false, false, 'new'],
    [sale('a'), false, false, false, 'aside'],
    [sale('a', 'x'), true, false, false, 'serving'],
    [{ ...sale('a', 'x'), pay: { ...sale('a').pay, method: 'transfer' as const } }, false, true, true, 'ready'],
    [{ ...sale('a', 'x'), pay: { ...sale('a').pay, method: 'transfer' as const } }, true, false, true, 'waiting'],
    [{ ...sale('a', 'x'), pay: { ...sale('a').pay, method: 'transfer' as const } }, true, false, false, 'serving'],
  ])('status %#', (s, current, match, matching, status) => {
    expect(tabStatus(s, current, match, matching)).toBe(status);
  });

  it('words and ages', () => {
    expect(tabStatusWords('waiting', NOW, new Date(since).toISOString())).toEqual({ long: 'Waiting on transfer · 1:05', short: 'Transfer · 1:05' });
    expect(tabStatusWords('waiting', NOW, new Date('2026-03-09T10:45:00').toISOString()).short).toBe('Transfer · 1h 15m');
    expect(tabStatusWords('waiting', NOW).long).toBe('Waiting on transfer');
    expect(heldAge(new Date('2026-03-09T11:59:30').toISOString(), NOW)).toBe('just now');
    expect(heldAge(new Date('2026-03-09T11:18:00').toISOString(), NOW)).toBe('42 min');
    expect(heldAge(new Date('2026-03-09T09:55:00').toISOString(), NOW)).toBe('2h 5m');
    expect(linesPreview(cartOf('Soap', 'Rice', 'Oil'))).toEqual({ text: '1 Soap, 1 Rice', more: 1 });
  });
});
