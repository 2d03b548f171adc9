// Key handling of the till without the screen: the keypad's entry, the
// keyboard-wedge scanner's buffer and the till's shortcuts. Each takes plain
// values (key names, times, the screen's state) and answers what to do.

// ---------------------------------------------------------------- keypad

export type KeypadKey = '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9' | '00' | 'back' | 'clear' | 'ok' | 'cancel';

export interface KeypadEntry {
  text: string;
  fresh: boolean;
}

export const FRESH_ENTRY: KeypadEntry = Object.freeze({ text: '', fresh: true }) as KeypadEntry;

export function toKeypadKey(name: string): KeypadKey | null {
  if (/^[0-9]$/.test(name)) return name as KeypadKey;
  switch (name) {
    case 'Backspace':
      return 'back';
    case 'Delete':
      return 'clear';
    case 'Enter':
      return 'ok';
    case 'Escape':
      return 'cancel';
    default:
      return null;
  }
}

export function applyKeypadKey(entry: KeypadEntry, key: KeypadKey, maxLength: number, secret = false): KeypadEntry {
  if (key === 'clear') return { text: '', fresh: false };
  if (key === 'back') return { text: entry.fresh ? '' : entry.text.slice(0, -1), fresh: false };
  if (key === 'ok' || key === 'cancel') return entry;
  const base = entry.fresh ? '' : entry.text;
  let candidate = base + key;
  if (!secret) candidate = candidate.replace(/^0+/, '');
  return { text: candidate.length <= maxLength ? candidate : base, fresh: false };
}

export function keypadValue(entry: KeypadEntry, start: number): number {
  if (entry.fresh) return start;
  return entry.text === '' ? 0 : Number(entry.text);
}

/** A burst typed into the keypad that is a scanned code rather than a number. */
export function isScanBurst(buffer: string, maxLength: number): boolean {
  const code = buffer.trim();
  return code.length >= 2 && (code.length > maxLength || /\D/.test(code));
}

// ---------------------------------------------------------------- wedge scanner

/** Keys that follow one another within this many ms (a gap of exactly this still counts) form one code. */
export const SCAN_GAP_MS = 120;

export interface ScanKey {
  key: string;
  repeat?: boolean;
  ctrlKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
}

export interface ScanContext {
  tillDialogOpen: boolean;
  /** The focus is in a text input, a text area or an editable element. */
  inTextField: boolean;
  /** Some element with the dialog role is on the page. */
  anyDialog: boolean;
  /** Nothing, the page body or a drop-down select has the focus. */
  bareFocus: boolean;
}

export type ScanAction =
  | { kind: 'none' }
  | { kind: 'focus-search' }
  | { kind: 'lookup'; code: string }
  | { kind: 'pay' };

/** The buffer of a keyboard-wedge scanner: a person typing slower than the gap never fills it. */
export class WedgeScanner {
  private buffer = '';
  private last = Number.NEGATIVE_INFINITY;

  /** Forgets the keys gathered so far: keys on either side of typing in a field are not one code. */
  reset(): void {
    this.buffer = '';
  }

  /** Answers what the key means; any action other than none has its default prevented. */
  press(event: ScanKey, now: number, context: ScanContext): ScanAction {
    if (context.tillDialogOpen || context.inTextField) {
      this.buffer = '';
      return { kind: 'none' };
    }
    // Scanners type plain keys; a key with a modifier is a shortcut, not part of a code.
    if (event.ctrlKey || event.metaKey || event.altKey) return { kind: 'none' };
    if (now - this.last > SCAN_GAP_MS) this.buffer = '';
    this.last = now;
    if (event.key === '/' && this.buffer === '' && !context.anyDialog) {
      return { kind: 'focus-search' };
    }
    if (event.key === 'Enter') {
      const code = this.buffer.trim();
      if (code.length >= 2) {
        this.buffer = '';
        return { kind: 'lookup', code };
      }
      if (!event.repeat && context.bareFocus) return { kind: 'pay' };
      return { kind: 'none' };
    }
    if (event.key.length === 1) this.buffer += event.key;
    return { kind: 'none' };
  }
}

// ---------------------------------------------------------------- shortcuts

export interface ShortcutKey {
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

export interface ShortcutContext {
  tillDialogOpen: boolean;
  openSales: number;
  hasLines: boolean;
  hasRemovedLine: boolean;
  receiptShowing: boolean;
  mayDiscount: boolean;
}

export type ShortcutAction =
  | { kind: 'method'; method: 'cash' | 'transfer' | 'card' }
  | { kind: 'next-tab' }
  | { kind: 'previous-tab' }
  | { kind: 'hold' }
  | { kind: 'undo-remove' }
  | { kind: 'complete' }
  | { kind: 'close-sale' }
  | { kind: 'print' }
  | { kind: 'customer' }
  | { kind: 'discount' }
  | { kind: 'code' }
  | { kind: 'tab'; index: number };

export interface ShortcutDecision {
  action: ShortcutAction | null;
  prevent: boolean;
}

const ALT_METHODS: Record<string, 'cash' | 'transfer' | 'card'> = { KeyC: 'cash', KeyT: 'transfer', KeyK: 'card' };

/** What a key press means on the till; null leaves the key alone. */
export function tillShortcut(key: ShortcutKey, c: ShortcutContext): ShortcutDecision | null {
  if (c.tillDialogOpen || key.metaKey) return null;
  if (key.altKey) {
    const method = ALT_METHODS[key.code];
    if (key.ctrlKey || key.shiftKey || !method) return null;
    return { action: { kind: 'method', method }, prevent: true };
  }
  if (!key.ctrlKey) return null;
  if (key.shiftKey) {
    if (key.code !== 'Tab' || c.openSales < 2) return null;
    return { action: { kind: 'previous-tab' }, prevent: true };
  }
  const always = (action: ShortcutAction | null): ShortcutDecision => ({ action, prevent: true });
  const when = (condition: boolean, action: ShortcutAction): ShortcutDecision | null =>
    condition ? { action, prevent: true } : null;
  switch (key.code) {
    case 'Tab':
      return when(c.openSales >= 2, { kind: 'next-tab' });
    case 'KeyH':
      return always({ kind: 'hold' });
    case 'KeyZ':
      return when(c.hasRemovedLine, { kind: 'undo-remove' });
    case 'Enter':
    case 'NumpadEnter':
      return when(c.hasLines, { kind: 'complete' });
    case 'KeyW':
      return always(c.openSales >= 2 && !c.hasLines ? { kind: 'close-sale' } : null);
    case 'KeyP':
      return always(!c.hasLines && c.receiptShowing ? { kind: 'print' } : null);
    case 'KeyU':
      return always({ kind: 'customer' });
    case 'KeyD':
      return always(c.hasLines && c.mayDiscount ? { kind: 'discount' } : null);
    case 'KeyB':
      return always({ kind: 'code' });
    default: {
      const digit = /^Digit([0-9])$/.exec(key.code);
      if (!digit) return null;
      const index = digit[1] === '0' ? 9 : Number(digit[1]) - 1;
      return when(index < c.openSales, { kind: 'tab', index });
    }
  }
}
