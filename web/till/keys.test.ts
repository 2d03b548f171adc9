import { describe, expect, it } from 'vitest';
import {
  applyKeypadKey,
  FRESH_ENTRY,
  isScanBurst,
  keypadValue,
  tillShortcut,
  toKeypadKey,
  WedgeScanner,
  type KeypadKey,
  type ScanAction,
  type ScanContext,
  type ShortcutContext,
} from './keys';

describe('keypad entry', () => {
  const run = (keys: KeypadKey[], maxLength = 5, secret = false) =>
    keys.reduce((entry, key) => applyKeypadKey(entry, key, maxLength, secret), FRESH_ENTRY);

  it.each([
    [[], 3, 3],
    [['5'], 3, 5],
    [['5', 'back'], 3, 0],
    [['back'], 3, 0],
    [['0'], 3, 0],
    [['0', '7'], 3, 7],
    [['1', '2', '3', '4', '5', '6'], 3, 12345],
    [['1', '00', '00', '00'], 3, 10000],
    [['9', 'clear'], 3, 0],
  ] as [KeypadKey[], number, number][])('%j from %s gives %s', (keys, start, value) => {
    expect(keypadValue(run(keys), start)).toBe(value);
  });

  it('keeps the leading zero of a secret entry', () => {
    expect(run(['0', '4', '2', '7'], 6, true).text).toBe('0427');
  });

  it.each([
    ['7', '7'],
    ['Backspace', 'back'],
    ['Delete', 'clear'],
    ['Enter', 'ok'],
    ['Escape', 'cancel'],
    ['a', null],
    ['Tab', null],
  ])('key %j is %j', (name, key) => {
    expect(toKeypadKey(name)).toBe(key);
  });

  it.each([
    ['4006381333931', 5, true],
    ['12', 5, false],
    ['123456', 5, true],
    ['ab12', 9, true],
    ['7', 5, false],
    [' 1 ', 5, false],
  ])('burst %j on a %s-digit pad is a scan: %s', (buffer, max, scan) => {
    expect(isScanBurst(buffer, max)).toBe(scan);
  });
});

describe('wedge scanner', () => {
  const bare: ScanContext = { tillDialogOpen: false, inTextField: false, anyDialog: false, bareFocus: true };
  const type = (scanner: WedgeScanner, keys: string[], gap: number, start = 1000, context = bare): ScanAction[] =>
    keys.map((key, i) => scanner.press({ key }, start + i * gap, context));

  it.each([
    [119, { kind: 'lookup', code: '1234' }],
    [120, { kind: 'lookup', code: '1234' }],
    [121, { kind: 'pay' }],
    [130, { kind: 'pay' }],
  ])('keys %s ms apart end with %j', (gap, last) => {
    const actions = type(new WedgeScanner(), ['1', '2', '3', '4', 'Enter'], gap);
    expect(actions.at(-1)).toEqual(last);
  });

  it('starts the payment on a single character and Enter, but not on an auto-repeat or with the focus elsewhere', () => {
    expect(type(new WedgeScanner(), ['7', 'Enter'], 10).at(-1)).toEqual({ kind: 'pay' });
    expect(new WedgeScanner().press({ key: 'Enter', repeat: true }, 0, bare)).toEqual({ kind: 'none' });
    expect(new WedgeScanner().press({ key: 'Enter' }, 0, { ...bare, bareFocus: false })).toEqual({ kind: 'none' });
  });

  it('leaves keys to text fields and forgets the buffer while a till dialog is open', () => {
    const scanner = new WedgeScanner();
    type(scanner, ['1', '2', '3'], 10, 0);
    expect(scanner.press({ key: '4' }, 40, { ...bare, inTextField: true })).toEqual({ kind: 'none' });
    expect(scanner.press({ key: '5' }, 50, { ...bare, tillDialogOpen: true })).toEqual({ kind: 'none' });
    expect(scanner.press({ key: 'Enter' }, 60, bare)).toEqual({ kind: 'pay' });
  });

  it('does not join the keys on either side of typing in a field into one code', () => {
    const scanner = new WedgeScanner();
    type(scanner, ['1', '2'], 10, 0);
    scanner.press({ key: 'x' }, 20, { ...bare, inTextField: true });
    expect(type(scanner, ['3', '4', 'Enter'], 10, 30).at(-1)).toEqual({ kind: 'lookup', code: '34' });
    type(scanner, ['5', '6'], 10, 100);
    scanner.reset();
    expect(type(scanner, ['7', '8', 'Enter'], 10, 130).at(-1)).toEqual({ kind: 'lookup', code: '78' });
  });

  it('focuses the search on "/" only with an empty buffer and no dialog', () => {
    expect(new WedgeScanner().press({ key: '/' }, 0, bare)).toEqual({ kind: 'focus-search' });
    expect(new WedgeScanner().press({ key: '/' }, 0, { ...bare, anyDialog: true })).toEqual({ kind: 'none' });
    expect(new WedgeScanner().press({ key: '/', ctrlKey: true }, 0, bare)).toEqual({ kind: 'none' });
    const scanning = new WedgeScanner();
    expect(type(scanning, ['A', '/', 'B', 'Enter'], 5)).toEqual([
      { kind: 'none' },
      { kind: 'none' },
      { kind: 'none' },
      { kind: 'lookup', code: 'A/B' },
    ]);
  });
});

describe('till shortcuts', () => {
  const ctx = (over: Partial<ShortcutContext> = {}): ShortcutContext => ({
    tillDialogOpen: false,
    openSales: 1,
    hasLines: true,
    hasRemovedLine: false,
    receiptShowing: false,
    mayDiscount: true,
    ...over,
  });
  const key = (code: string, mods: { ctrl?: boolean; alt?: boolean; shift?: boolean; meta?: boolean } = { ctrl: true }) => ({
    code,
    ctrlKey: !!mods.ctrl,
    altKey: !!mods.alt,
    shiftKey: !!mods.shift,
    metaKey: !!mods.meta,
  });

  it.each([
    ['Alt+T', key('KeyT', { alt: true }), ctx(), { action: { kind: 'method', method: 'transfer' }, prevent: true }],
    ['Alt+Shift+T', key('KeyT', { alt: true, shift: true }), ctx(), null],
    ['Ctrl+Alt+C', key('KeyC', { alt: true, ctrl: true }), ctx(), null],
    ['Alt+X', key('KeyX', { alt: true }), ctx(), null],
    ['Ctrl+Tab alone', key('Tab'), ctx(), null],
    ['Ctrl+Tab', key('Tab'), ctx({ openSales: 2 }), { action: { kind: 'next-tab' }, prevent: true }],
    ['Ctrl+Shift+Tab', key('Tab', { ctrl: true, shift: true }), ctx({ openSales: 2 }), { action: { kind: 'previous-tab' }, prevent: true }],
    ['Ctrl+Shift+H', key('KeyH', { ctrl: true, shift: true }), ctx(), null],
    ['Ctrl+Z nothing removed', key('KeyZ'), ctx(), null],
    ['Ctrl+Z', key('KeyZ'), ctx({ hasRemovedLine: true }), { action: { kind: 'undo-remove' }, prevent: true }],
    ['Ctrl+Enter empty', key('Enter'), ctx({ hasLines: false }), null],
    ['Ctrl+keypad Enter', key('NumpadEnter'), ctx(), { action: { kind: 'complete' }, prevent: true }],
    ['Ctrl+W with lines', key('KeyW'), ctx({ openSales: 2 }), { action: null, prevent: true }],
    ['Ctrl+W empty', key('KeyW'), ctx({ openSales: 2, hasLines: false }), { action: { kind: 'close-sale' }, prevent: true }],
    ['Ctrl+P no receipt', key('KeyP'), ctx({ hasLines: false }), { action: null, prevent: true }],
    ['Ctrl+P', key('KeyP'), ctx({ hasLines: false, receiptShowing: true }), { action: { kind: 'print' }, prevent: true }],
    ['Ctrl+D cashier', key('KeyD'), ctx({ mayDiscount: false }), { action: null, prevent: true }],
    ['Ctrl+D', key('KeyD'), ctx(), { action: { kind: 'discount' }, prevent: true }],
    ['Ctrl+U', key('KeyU'), ctx(), { action: { kind: 'customer' }, prevent: true }],
    ['Ctrl+B', key('KeyB'), ctx(), { action: { kind: 'code' }, prevent: true }],
    ['Ctrl+H', key('KeyH'), ctx(), { action: { kind: 'hold' }, prevent: true }],
    ['Ctrl+0 few tabs', key('Digit0'), ctx({ openSales: 9 }), null],
    ['Ctrl+0', key('Digit0'), ctx({ openSales: 10 }), { action: { kind: 'tab', index: 9 }, prevent: true }],
    ['Ctrl+2', key('Digit2'), ctx({ openSales: 2 }), { action: { kind: 'tab', index: 1 }, prevent: true }],
    ['Meta+H', key('KeyH', { meta: true }), ctx(), null],
    ['Ctrl+Meta+H', key('KeyH', { meta: true, ctrl: true }), ctx(), null],
    ['Alt+T with a dialog', key('KeyT', { alt: true }), ctx({ tillDialogOpen: true }), null],
    ['plain H', key('KeyH', {}), ctx(), null],
  ])('%s', (_name, k, c, decision) => {
    expect(tillShortcut(k, c)).toEqual(decision);
  });
});
