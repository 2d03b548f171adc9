import { describe, expect, it } from 'vitest';
import {
  clockText,
  commandFacts,
  describeNote,
  explainProblem,
  friendlyError,
  nextTryText,
  rejectionTitle,
  syncBadge,
  syncPanel,
  timeAgo,
  type SyncWordingInput,
} from './wording';

const NOW = new Date(2026, 2, 9, 15, 30, 0).getTime();
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const ahead = (ms: number) => new Date(NOW + ms).toISOString();
const input = (patch: Partial<SyncWordingInput>): SyncWordingInput => ({
  online: true,
  state: 'idle',
  pending: 0,
  problems: 0,
  notes: 0,
  lastSyncAt: null,
  nextTryAt: null,
  now: NOW,
  ...patch,
});

describe('times', () => {
  it.each([
    [undefined, 'never'],
    ['not a date', 'never'],
    [ago(44_000), 'just now'],
    [ahead(5_000), 'just now'],
    [ago(45_000), '1 min ago'],
    [ago(59 * 60_000), '59 min ago'],
    [ago(60 * 60_000), '1 h ago'],
    [ago(25 * 3_600_000), '1 day ago'],
    [ago(72 * 3_600_000), '3 days ago'],
  ])('timeAgo(%s) is %s', (iso, expected) => {
    expect(timeAgo(iso, NOW)).toBe(expected);
  });

  it.each([
    [null, null],
    [ahead(30_000), 'in a moment'],
    [ahead(10 * 60_000), 'in 10 min'],
    [ahead(3 * 3_600_000), 'at 18:30'],
  ])('nextTryText(%s) is %s', (iso, expected) => {
    expect(nextTryText(iso, NOW)).toBe(expected);
  });

  it('clockText names today, yesterday, a weekday and a year', () => {
    expect(clockText(new Date(2026, 2, 9, 9, 5).toISOString(), NOW)).toBe('Today, 09:05');
    expect(clockText(new Date(2026, 2, 8, 23, 59).toISOString(), NOW)).toBe('Yesterday, 23:59');
    expect(clockText(new Date(2026, 1, 2, 14, 5).toISOString(), NOW)).toBe('Mon 2 Feb, 14:05');
    expect(clockText(new Date(2025, 11, 31, 8, 0).toISOString(), NOW)).toBe('Wed 31 Dec 2025, 08:00');
    expect(clockText('', NOW)).toBe('');
  });
});

describe('sidebar badge', () => {
  it.each<[string, Partial<SyncWordingInput>, string, string, string]>([
    ['problems and pending', { problems: 2, pending: 3 }, 'error', '2 to fix · 3 waiting', "Kavra didn't take 2 things. 3 changes are waiting to send."],
    ['one problem offline', { problems: 1, online: false }, 'error', 'Offline · 1 to fix', "Offline. Kavra didn't take 1 thing. Everything else is sent."],
    ['one problem alone', { problems: 1 }, 'error', '1 thing to fix', "Kavra didn't take 1 thing. Everything else is sent."],
    ['error with one pending', { state: 'error', pending: 1 }, 'error', "Can't reach Kavra", "Can't reach Kavra. 1 change is saved here and go when it answers."],
    ['error alone', { state: 'error' }, 'error', "Can't reach Kavra", "Can't reach Kavra."],
    ['offline state with pending', { state: 'offline', pending: 4 }, 'offline', 'Offline · 4 saved here', 'Offline. 4 changes are saved on this computer and go to Kavra when the internet is back.'],
    ['offline', { online: false }, 'offline', 'Offline', 'Offline. What you do is saved on this computer.'],
    ['sending', { state: 'syncing', pending: 2 }, 'busy', 'Sending 2…', 'Sending 2 changes to Kavra.'],
    ['checking', { state: 'syncing' }, 'busy', 'Checking with Kavra…', 'Checking with Kavra for changes from your other devices.'],
    ['backoff with one', { state: 'backoff', pending: 1 }, 'warn', 'Trying again · 1 waiting', "Kavra didn't answer. We try again by ourselves; 1 change is waiting."],
    ['backoff', { state: 'backoff' }, 'warn', 'Trying again', "Kavra didn't answer. We try again by ourselves."],
    ['waiting', { pending: 5 }, 'waiting', '5 waiting to send', '5 changes are waiting. They go to Kavra by themselves in a moment.'],
    ['one note', { notes: 1 }, 'ok', 'All sent · 1 note', 'All sent. Kavra left 1 note to look at.'],
    ['sent before', { lastSyncAt: ago(120_000) }, 'ok', 'All sent · 2 min ago', 'Everything is sent. Last sent 2 min ago.'],
    ['paused with nothing', { state: 'paused' }, 'ok', 'All sent to Kavra', 'Everything is sent to Kavra.'],
  ])('%s', (_name, patch, tone, label, tip) => {
    expect(syncBadge(input(patch))).toEqual({ tone, label, tip });
  });
});

describe('sync screen headline', () => {
  it.each<[string, Partial<SyncWordingInput>, string, string, string, string[]]>([
    [
      'offline with pending and a problem',
      { online: false, pending: 2, problems: 1 },
      'offline',
      'Offline · 2 changes saved here',
      "Keep selling. Everything is saved on this computer and goes to Kavra by itself when the internet is back. Kavra didn't take 1 thing; it's below.",
      ['Nothing sent from this computer yet'],
    ],
    [
      'backoff with a next try',
      { state: 'backoff', pending: 1, problems: 3, nextTryAt: ahead(10 * 60_000), lastSyncAt: ago(3_600_000) },
      'warn',
      "Kavra didn't answer · 1 change waiting",
      "Nothing is lost. We try again by ourselves, and you can keep working. Kavra didn't take 3 things; they're below.",
      ['Last sent 1 h ago', 'Next try in 10 min'],
    ],
    ['error without a next try', { state: 'error' }, 'warn', "Kavra didn't answer", 'Nothing is lost. We try again by ourselves, and you can keep working.', ['Nothing sent from this computer yet']],
    ['checking', { state: 'syncing' }, 'busy', 'Checking with Kavra…', 'Your latest work is going to Kavra, and changes from your other devices are coming in.', ['Nothing sent from this computer yet']],
    ['problems with one waiting', { problems: 2, pending: 1 }, 'problem', "Kavra didn't take 2 things", '1 change is still waiting; everything else is sent.', ['Nothing sent from this computer yet']],
    ['waiting', { pending: 1 }, 'waiting', '1 change waiting to send', 'They go to Kavra by themselves in a moment.', ['Nothing sent from this computer yet']],
    ['notes', { notes: 2 }, 'warn', 'All sent · 2 notes to look at', 'Kavra accepted everything but changed or flagged a few things. Nothing is lost.', ['Nothing sent from this computer yet']],
    ['all sent', { lastSyncAt: ago(10_000) }, 'ok', 'Everything is sent', 'All sales, stock and customers from this computer are on your Kavra online account.', ['Last sent just now']],
  ])('%s', (_name, patch, tone, title, line, meta) => {
    expect(syncPanel(input(patch))).toEqual({ tone, title, line, meta });
  });
});

describe('friendlyError', () => {
  const long = 'x'.repeat(200);
  it.each([
    ['', 'Kavra could not be reached. Your work is safe on this computer.'],
    ['  TypeError: Failed to fetch ', 'There is no internet connection right now. Everything stays saved on this computer and will be sent when it is back.'],
    ['The request timed out after 60000 ms', 'Kavra took too long to answer. The connection may be slow. We will try again.'],
    ['HTTP 401', "Kavra did not accept this device's sign-in. Sign out and sign in again with internet."],
    ['HTTP 503', 'Kavra had a problem on its side. We will try again in a moment.'],
    ['Code 4015 is odd', 'Code 4015 is odd'],
    [long, `${'x'.repeat(137)}...`],
    ['Item not found', 'Item not found'],
  ])('%j', (text, expected) => {
    expect(friendlyError(text)).toBe(expected);
  });
});

describe('command wording', () => {
  it.each([
    ['sale.create', { items: [{ quantity: 2 }, { quantity: 1 }], payment: { method: 'cash', amount: 150_000 } }, '3 items · Cash · ₦1,500'],
    ['sale.create', { items: [{ quantity: 1 }], payment: {} }, '1 item · Payment'],
    ['inventory.adjust_stock', { quantity: 4 }, '+4 units'],
    ['inventory.adjust_stock', { quantity: -2 }, '-2 units'],
    ['inventory.adjust_stock', { quantity: 'x' }, ''],
    ['shift.cash_movement', { reason: 'Fuel' }, 'Fuel'],
    ['customer.create', { name: 'Ada' }, ''],
  ])('facts of %s %j', (type, payload, expected) => {
    expect(commandFacts({ type, payload })).toBe(expected);
  });

  it.each([
    ['shift.cash_movement', { kind: 'out' }, "Kavra didn't take this cash paid out"],
    ['shift.cash_movement', { kind: 'in' }, "Kavra didn't take this cash added"],
    ['shift.cash_movement', {}, "Kavra didn't take this cash added or paid out"],
    ['sale.return', {}, "Kavra didn't take this return"],
    ['invoice.create', {}, "Kavra didn't take this invoice.create"],
  ])('rejection title of %s %j', (type, payload, expected) => {
    expect(rejectionTitle(type, payload)).toBe(expected);
  });

  it('explains a refused command by its status and a missing shift', () => {
    const rejected = explainProblem({ type: 'sale.create', payload: {}, status: 'rejected', error: 'HTTP 503' });
    expect(rejected.why).toBe('It was not valid: Kavra had a problem on its side. We will try again in a moment.');
    expect(rejected.todo).toMatch(/^It stays in your Sales list/);
    expect(explainProblem({ type: 'order.create', payload: {}, status: 'rejected', error: null }).why).toBe(
      'It was not valid, so Kavra will never accept it.',
    );
    const held = explainProblem({ type: 'shift.close', payload: {}, status: 'attention', error: 'Shift not found' });
    expect(held.why).toBe('Kavra never got the start of this shift, so it has nothing to end.');
    expect(held.todo).toMatch(/The shift just won't be on Kavra online\.$/);
    expect(explainProblem({ type: 'shift.open', payload: {}, status: 'attention', error: 'shift not found' }).why).toBe('shift not found');
    expect(explainProblem({ type: 'inventory.update', payload: {}, status: 'attention', error: null }).why).toBe('Kavra could not apply it.');
  });
});

describe('server notes', () => {
  it.each<[string, Record<string, unknown>, string, string]>([
    ['oversold', { type: 'sale.create', adjustment: { short_by: 2 } }, 'Sold more than Kavra had in stock', "The sale was recorded, but Kavra's stock was lower than what was sold (short by 2). Count the item and adjust its stock if needed."],
    ['price_differs', { adjustment: { charged: 50_000, current: 60_000 } }, 'The price changed before this sale was sent', 'The customer was charged ₦500 (the price on this computer), but the item now costs ₦600. The sale keeps the price the customer paid.'],
    ['underpaid', { adjustment: { total: 100_000 } }, 'The sale was paid short', 'The payment was less than the total (₦1,000). It is recorded as sold; follow up with the customer if money is owed.'],
    ['matched_existing_item', { type: 'inventory.create' }, 'Matched existing item', 'Kavra flagged this new product for review.'],
    ['odd_thing', {}, 'Odd thing', 'Kavra flagged this change for review.'],
    ['rejected', { type: 'sale.create', error: 'Bad total' }, "Kavra didn't take this sale", 'It was not valid and will never be accepted. Bad total You can remove it.'],
  ])('%s', (kind, detail, title, body) => {
    const note = describeNote(kind, detail);
    expect({ title: note.title, body: note.body }).toEqual({ title, body });
  });
});
