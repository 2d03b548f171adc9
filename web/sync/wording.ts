// Everything the application says about sync, as plain functions: the sidebar
// badge, the sync screen's headline, times, command labels, the explanation of
// server notes and refused commands, and error texts. It speaks to a
// shopkeeper: what happened, whether anything is lost, what to do.

import type { CommandRecord } from '../engine/commands';
import { formatMoney } from '../ui/format';

export interface SyncWordingInput {
  online: boolean;
  state: string;
  pending: number;
  problems: number;
  notes: number;
  lastSyncAt: string | null;
  nextTryAt?: string | null;
  now?: number;
}

export type BadgeTone = 'error' | 'offline' | 'busy' | 'warn' | 'waiting' | 'ok';
export type PanelTone = 'offline' | 'warn' | 'busy' | 'problem' | 'waiting' | 'ok';

export interface SyncBadge {
  tone: BadgeTone;
  label: string;
  tip: string;
}

export interface SyncPanel {
  tone: PanelTone;
  title: string;
  line: string;
  meta: string[];
}

// ---------------------------------------------------------------------------
// Times

const timeOf = (iso: string | null | undefined): number | null => {
  if (!iso) return null;
  const at = Date.parse(iso);
  return Number.isFinite(at) ? at : null;
};

export function timeAgo(iso: string | null | undefined, now: number = Date.now()): string {
  const at = timeOf(iso);
  if (at === null) return 'never';
  const seconds = Math.max(0, Math.floor((now - at) / 1000));
  if (seconds < 45) return 'just now';
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${Math.max(1, minutes)} min ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours} h ago`;
  const days = Math.floor(hours / 24);
  return `${days} ${days === 1 ? 'day' : 'days'} ago`;
}

function clock24(at: Date): string {
  return at.toLocaleTimeString('en-GB', { hour: '2-digit', minute: '2-digit', hour12: false });
}

function dayNumber(at: Date): number {
  return Math.round(new Date(at.getFullYear(), at.getMonth(), at.getDate()).getTime() / 86_400_000);
}

export function clockText(iso: string | null | undefined, now: number = Date.now()): string {
  const at = timeOf(iso);
  if (at === null) return '';
  const date = new Date(at);
  const today = new Date(now);
  const days = dayNumber(today) - dayNumber(date);
  const time = clock24(date);
  if (days === 0) return `Today, ${time}`;
  if (days === 1) return `Yesterday, ${time}`;
  const parts = [
    date.toLocaleDateString('en-GB', { weekday: 'short' }),
    String(date.getDate()),
    date.toLocaleDateString('en-GB', { month: 'short' }),
  ];
  if (date.getFullYear() !== today.getFullYear()) parts.push(String(date.getFullYear()));
  return `${parts.join(' ')}, ${time}`;
}

export function nextTryText(iso: string | null | undefined, now: number = Date.now()): string | null {
  const at = timeOf(iso);
  if (at === null) return null;
  const seconds = Math.round((at - now) / 1000);
  if (seconds < 45) return 'in a moment';
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return `in ${minutes} min`;
  if (dayNumber(new Date(at)) === dayNumber(new Date(now))) return `at ${clock24(new Date(at))}`;
  return clockText(iso, now);
}

// ---------------------------------------------------------------------------
// Badge and headline

const changes = (n: number) => `${n} ${n === 1 ? 'change' : 'changes'}`;
const verb = (n: number) => (n === 1 ? 'is' : 'are');
const things = (n: number) => (n === 1 ? '1 thing' : `${n} things`);
const noteWord = (n: number) => `${n} note${n === 1 ? '' : 's'}`;

export function syncBadge(input: SyncWordingInput): SyncBadge {
  const { pending, problems, notes, state } = input;
  const offline = !input.online || state === 'offline';
  if (problems > 0) {
    const label = offline
      ? `Offline · ${problems} to fix`
      : pending > 0
        ? `${problems} to fix · ${pending} waiting`
        : `${things(problems)} to fix`;
    const tip =
      (offline ? 'Offline. ' : '') +
      `Kavra didn't take ${things(problems)}. ` +
      (pending > 0 ? `${changes(pending)} ${verb(pending)} waiting to send.` : 'Everything else is sent.');
    return { tone: 'error', label, tip };
  }
  if (state === 'error') {
    return {
      tone: 'error',
      label: "Can't reach Kavra",
      tip: pending > 0 ? `Can't reach Kavra. ${changes(pending)} ${verb(pending)} saved here and go when it answers.` : "Can't reach Kavra.",
    };
  }
  if (offline && pending > 0) {
    return {
      tone: 'offline',
      label: `Offline · ${pending} saved here`,
      tip: `Offline. ${changes(pending)} ${verb(pending)} saved on this computer and go to Kavra when the internet is back.`,
    };
  }
  if (offline) return { tone: 'offline', label: 'Offline', tip: 'Offline. What you do is saved on this computer.' };
  if (state === 'syncing' && pending > 0) return { tone: 'busy', label: `Sending ${pending}…`, tip: `Sending ${changes(pending)} to Kavra.` };
  if (state === 'syncing') {
    return { tone: 'busy', label: 'Checking with Kavra…', tip: 'Checking with Kavra for changes from your other devices.' };
  }
  if (state === 'backoff') {
    return {
      tone: 'warn',
      label: pending > 0 ? `Trying again · ${pending} waiting` : 'Trying again',
      tip: `Kavra didn't answer. We try again by ourselves${pending > 0 ? `; ${changes(pending)} ${verb(pending)} waiting` : ''}.`,
    };
  }
  if (pending > 0) {
    return {
      tone: 'waiting',
      label: `${pending} waiting to send`,
      tip: `${changes(pending)} ${verb(pending)} waiting. They go to Kavra by themselves in a moment.`,
    };
  }
  if (notes > 0) return { tone: 'ok', label: `All sent · ${noteWord(notes)}`, tip: `All sent. Kavra left ${noteWord(notes)} to look at.` };
  if (input.lastSyncAt) {
    const ago = timeAgo(input.lastSyncAt, input.now);
    return { tone: 'ok', label: `All sent · ${ago}`, tip: `Everything is sent. Last sent ${ago}.` };
  }
  return { tone: 'ok', label: 'All sent to Kavra', tip: 'Everything is sent to Kavra.' };
}

export function syncPanel(input: SyncWordingInput): SyncPanel {
  const { pending, problems, notes, state } = input;
  const offline = !input.online || state === 'offline';
  const last = input.lastSyncAt ? `Last sent ${timeAgo(input.lastSyncAt, input.now)}` : 'Nothing sent from this computer yet';
  const suffix = problems > 0 ? ` Kavra didn't take ${things(problems)}; ${problems === 1 ? "it's" : "they're"} below.` : '';
  if (offline) {
    return {
      tone: 'offline',
      title: pending > 0 ? `Offline · ${changes(pending)} saved here` : 'Offline',
      line: `Keep selling. Everything is saved on this computer and goes to Kavra by itself when the internet is back.${suffix}`,
      meta: [last],
    };
  }
  if (state === 'error' || state === 'backoff') {
    const next = nextTryText(input.nextTryAt, input.now);
    return {
      tone: 'warn',
      title: pending > 0 ? `Kavra didn't answer · ${changes(pending)} waiting` : "Kavra didn't answer",
      line: `Nothing is lost. We try again by ourselves, and you can keep working.${suffix}`,
      meta: next ? [last, `Next try ${next}`] : [last],
    };
  }
  if (state === 'syncing') {
    return {
      tone: 'busy',
      title: pending > 0 ? `Sending ${changes(pending)}…` : 'Checking with Kavra…',
      line: `Your latest work is going to Kavra, and changes from your other devices are coming in.${suffix}`,
      meta: [last],
    };
  }
  if (problems > 0) {
    return {
      tone: 'problem',
      title: `Kavra didn't take ${things(problems)}`,
      line: pending > 0 ? `${changes(pending)} ${verb(pending)} still waiting; everything else is sent.` : 'Everything else is sent.',
      meta: [last],
    };
  }
  if (pending > 0) {
    return { tone: 'waiting', title: `${changes(pending)} waiting to send`, line: 'They go to Kavra by themselves in a moment.', meta: [last] };
  }
  if (notes > 0) {
    return {
      tone: 'warn',
      title: `All sent · ${noteWord(notes)} to look at`,
      line: 'Kavra accepted everything but changed or flagged a few things. Nothing is lost.',
      meta: [last],
    };
  }
  return {
    tone: 'ok',
    title: 'Everything is sent',
    line: 'All sales, stock and customers from this computer are on your Kavra online account.',
    meta: [last],
  };
}

// ---------------------------------------------------------------------------
// Command labels and titles

export const COMMAND_LABELS: Readonly<Record<string, string>> = Object.freeze({
  'sale.create': 'Sale',
  'sale.return': 'Sale return',
  'sale.confirm_payment': 'Payment confirmed',
  'customer.create': 'New customer',
  'customer.update': 'Customer change',
  'customer.delete': 'Customer removed',
  'category.create': 'New category',
  'category.update': 'Category change',
  'category.delete': 'Category removed',
  'inventory.create': 'New product',
  'inventory.update': 'Product change',
  'inventory.delete': 'Product removed',
  'inventory.adjust_stock': 'Stock change',
  'order.create': 'New order',
  'shift.open': 'Shift started',
  'shift.close': 'Shift ended',
  'shift.cash_movement': 'Cash added or paid out',
  'shift.left_open': 'Shift left open',
});

export const REJECTION_TITLES: Readonly<Record<string, string>> = Object.freeze({
  'sale.create': "Kavra didn't take this sale",
  'sale.return': "Kavra didn't take this return",
  'sale.confirm_payment': "Kavra didn't take that this payment was received",
  'customer.create': "Kavra didn't take this new customer",
  'customer.update': "Kavra didn't take this customer change",
  'customer.delete': "Kavra didn't remove this customer",
  'category.create': "Kavra didn't take this new category",
  'category.update': "Kavra didn't take this category change",
  'category.delete': "Kavra didn't remove this category",
  'inventory.create': "Kavra didn't take this new product",
  'inventory.update': "Kavra didn't take this product change",
  'inventory.delete': "Kavra didn't remove this product",
  'inventory.adjust_stock': "Kavra didn't take this stock change",
  'order.create': "Kavra didn't take this order",
  'shift.open': "Kavra didn't take the start of this shift",
  'shift.close': "Kavra didn't take the end of this shift",
  'shift.left_open': "Kavra didn't take that this shift was left open",
});

export function commandLabel(type: string): string {
  return COMMAND_LABELS[type] ?? type;
}

export function rejectionTitle(type: string, payload?: Record<string, unknown> | null): string {
  if (type === 'shift.cash_movement') {
    if (payload?.kind === 'out') return "Kavra didn't take this cash paid out";
    if (payload?.kind === 'in') return "Kavra didn't take this cash added";
    return "Kavra didn't take this cash added or paid out";
  }
  return REJECTION_TITLES[type] ?? `Kavra didn't take this ${commandLabel(type).toLowerCase()}`;
}

// ---------------------------------------------------------------------------
// Errors and facts

const NO_REACH = 'Kavra could not be reached. Your work is safe on this computer.';
const NO_INTERNET =
  'There is no internet connection right now. Everything stays saved on this computer and will be sent when it is back.';
const TOO_SLOW = 'Kavra took too long to answer. The connection may be slow. We will try again.';
const SIGN_IN = "Kavra did not accept this device's sign-in. Sign out and sign in again with internet.";
const SERVER_SIDE = 'Kavra had a problem on its side. We will try again in a moment.';

export function friendlyError(text: string | null | undefined): string {
  const trimmed = (text ?? '').trim();
  if (trimmed === '') return NO_REACH;
  if (/offline|network|failed to fetch|econn|enotfound|no internet|unreachable|load failed/i.test(trimmed)) return NO_INTERNET;
  if (/timeout|timed out/i.test(trimmed)) return TOO_SLOW;
  if (/\b(401|403)\b|unauthor|forbidden|sign in again|session/i.test(trimmed)) return SIGN_IN;
  if (/\b5\d\d\b|server error|bad gateway|unavailable/i.test(trimmed)) return SERVER_SIDE;
  if (trimmed.length > 140) return `${trimmed.slice(0, 137)}...`;
  return trimmed;
}

/** Money of a kobo amount, or null when it is not a finite number. */
export function koboText(kobo: unknown): string | null {
  if (typeof kobo !== 'number' || !Number.isFinite(kobo)) return null;
  return formatMoney(Math.round(kobo) / 100);
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export function commandFacts(command: Pick<CommandRecord, 'type' | 'payload'>): string {
  const payload = command.payload ?? {};
  switch (command.type) {
    case 'shift.cash_movement':
      return typeof payload.reason === 'string' ? payload.reason : '';
    case 'sale.create': {
      const items = Array.isArray(payload.items) ? payload.items : [];
      const units = items.reduce<number>((sum, item) => {
        const quantity = (item as { quantity?: unknown })?.quantity;
        return sum + (typeof quantity === 'number' && Number.isFinite(quantity) ? quantity : 0);
      }, 0);
      const payment = (payload.payment ?? {}) as { method?: unknown; amount?: unknown };
      const method = typeof payment.method === 'string' && payment.method !== '' ? capitalised(payment.method) : 'Payment';
      const money = koboText(payment.amount);
      return `${units} ${units === 1 ? 'item' : 'items'} · ${method}${money ? ` · ${money}` : ''}`;
    }
    case 'inventory.adjust_stock': {
      const quantity = payload.quantity;
      if (typeof quantity !== 'number' || !Number.isFinite(quantity)) return '';
      return `${quantity > 0 ? '+' : ''}${quantity} units`;
    }
    default:
      return '';
  }
}

export interface ProblemExplanation {
  title: string;
  why: string;
  todo: string;
}

export function explainProblem(command: Pick<CommandRecord, 'type' | 'payload' | 'status' | 'error'>): ProblemExplanation {
  const title = rejectionTitle(command.type, command.payload);
  const error = command.error ?? '';
  let why: string;
  if (command.status === 'rejected') why = error ? `It was not valid: ${friendlyError(error)}` : 'It was not valid, so Kavra will never accept it.';
  else why = error ? friendlyError(error) : 'Kavra could not apply it.';
  const shiftMissing = command.type !== 'shift.open' && /shift not found/i.test(error);
  switch (command.type) {
    case 'sale.create':
      return {
        title,
        why,
        todo: 'It stays in your Sales list, marked, with its stock already off. If it really happened, copy its details before you remove it, so it can be entered again.',
      };
    case 'shift.open':
      return {
        title,
        why,
        todo: "The shift and its sales stay on this till. Kavra online won't show this shift, so its end and any cash in or out won't go either. Removing this changes nothing here.",
      };
    case 'shift.close':
      return shiftMissing
        ? {
            title,
            why: 'Kavra never got the start of this shift, so it has nothing to end.',
            todo: "The shift is ended on this till, with its count. Removing this changes nothing here. The shift just won't be on Kavra online.",
          }
        : {
            title,
            why,
            todo: "The shift is ended on this till, with its count. Removing this changes nothing here. Kavra online won't show it as ended.",
          };
    case 'shift.cash_movement':
      return {
        title,
        why: shiftMissing ? 'Kavra never got the start of this shift, so it has nowhere to put this cash.' : why,
        todo: 'The cash is still counted in the shift on this till. Removing this changes nothing here.',
      };
    case 'shift.left_open':
      return {
        title,
        why: shiftMissing ? 'Kavra never got the start of this shift.' : why,
        todo: 'Nothing on this till changes when you remove this.',
      };
    default:
      return { title, why, todo: "Kavra won't try it again. Remove it here, then make the change again if it is still needed." };
  }
}

export interface NoteText {
  severity: 'adjustment' | 'problem';
  title: string;
  body: string;
}

const num = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/** A server note (an inbox entry) in words. */
export function describeNote(kind: string, detail: Record<string, unknown> | null | undefined): NoteText {
  const adjustment = ((detail?.adjustment ?? {}) as Record<string, unknown>) || {};
  const type = typeof detail?.type === 'string' ? detail.type : '';
  const error = typeof detail?.error === 'string' && detail.error !== '' ? detail.error : '';
  const label = type ? commandLabel(type).toLowerCase() : 'change';
  switch (kind) {
    case 'oversold': {
      const short = num(adjustment.short_by);
      return {
        severity: 'adjustment',
        title: 'Sold more than Kavra had in stock',
        body: `The sale was recorded, but Kavra's stock was lower than what was sold${short !== null ? ` (short by ${short})` : ''}. Count the item and adjust its stock if needed.`,
      };
    }
    case 'negative_stock':
      return {
        severity: 'adjustment',
        title: 'Stock went below zero',
        body: "After this change the item's stock is negative. Count it and correct the stock if the number is wrong.",
      };
    case 'duplicate_customer':
      return {
        severity: 'adjustment',
        title: 'This customer already existed',
        body: 'A customer with the same email and phone was already on file, so yours was merged into it. Nothing is lost; sales now point to the existing customer.',
      };
    case 'duplicate_category':
      return {
        severity: 'adjustment',
        title: 'This category already existed',
        body: 'A category with the same name was already there, so yours was merged into it.',
      };
    case 'price_differs': {
      const charged = koboText(adjustment.charged);
      const current = koboText(adjustment.current);
      return {
        severity: 'adjustment',
        title: 'The price changed before this sale was sent',
        body: `The customer was charged${charged ? ` ${charged}` : ''} (the price on this computer), but the item now costs${current ? ` ${current}` : ''}. The sale keeps the price the customer paid.`,
      };
    }
    case 'discount_differs':
      return {
        severity: 'adjustment',
        title: 'The discount differs from the current promotion',
        body: 'The discount applied at the till is not the same as the promotion Kavra has now. The sale keeps what the customer was charged.',
      };
    case 'underpaid': {
      const paid = koboText(adjustment.paid);
      const total = koboText(adjustment.total);
      return {
        severity: 'adjustment',
        title: 'The sale was paid short',
        body: `The payment${paid ? ` (${paid})` : ''} was less than the total${total ? ` (${total})` : ''}. It is recorded as sold; follow up with the customer if money is owed.`,
      };
    }
    case 'payment_unverified':
      return {
        severity: 'adjustment',
        title: 'Card or transfer to check',
        body: "Kavra can't see card or transfer payments. Check this one reached your account, then mark it received on the sale.",
      };
    case 'occurred_at_in_future':
      return {
        severity: 'adjustment',
        title: "This computer's clock was ahead",
        body: 'The time on this sale was in the future, so Kavra used its own time. Check the date and time on this computer.',
      };
    case 'occurred_at_too_old':
      return {
        severity: 'adjustment',
        title: 'This sale is very old',
        body: "The sale was made too long ago for its date to be kept, so Kavra used today's date.",
      };
    case 'needs_attention':
      return {
        severity: 'problem',
        title: type ? rejectionTitle(type) : "Kavra didn't take this change",
        body: `It is kept on this computer and is not lost.${error ? ` ${error}` : ''} Fix the cause (for example a deleted product or missing permission) or remove it. A sale stays in your Sales list, marked, with its stock already taken off, until you remove it; removing it puts the stock back.`,
      };
    case 'rejected':
      return {
        severity: 'problem',
        title: type ? rejectionTitle(type) : "Kavra didn't take this change",
        body: `It was not valid and will never be accepted.${error ? ` ${error}` : ''} You can remove it.`,
      };
    default: {
      const words = kind.replace(/_/g, ' ');
      return { severity: 'adjustment', title: capitalised(words), body: `Kavra flagged this ${label} for review.` };
    }
  }
}
