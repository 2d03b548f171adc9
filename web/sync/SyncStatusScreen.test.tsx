import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { CommandRecord } from '../engine/commands';
import type { InboxEntry } from '../engine/verdicts';
import { FrameHarness, type HarnessValues } from '../frame/contracts/FrameHarness';
import { IDLE_SYNC_STATUS } from '../frame/contracts/store-session';
import { pendingCommand } from './test-commands';

const shell = vi.hoisted(() => ({ inside: true }));
vi.mock('../frame/native', async (original) => {
  const actual = await original<typeof import('../frame/native')>();
  return {
    ...actual,
    get inDesktopShell() {
      return shell.inside;
    },
  };
});
const toasts = vi.hoisted(() => [] as Array<[string, string]>);
vi.mock('../ui/toast', async (original) => {
  const actual = await original<typeof import('../ui/toast')>();
  return { ...actual, showToast: (text: string, type = 'info') => void toasts.push([text, type]) };
});

const { SyncStatusScreen, sendNowToast } = await import('./SyncStatusScreen');

const AT = new Date(Date.now() - 3_600_000).toISOString();
function command(patch: Partial<CommandRecord>): CommandRecord {
  return pendingCommand({ occurredAt: AT, createdAt: AT, operator: { id: 'u1', name: 'Ada' }, ...patch });
}

function fakeEngine(commands: CommandRecord[], inbox: InboxEntry[], docs: Record<string, Record<string, unknown>> = {}) {
  return {
    listCommands: vi.fn(async (status?: string) => commands.filter((c) => c.status === status)),
    listInbox: vi.fn(async (options: { includeResolved?: boolean } = {}) => inbox.filter((e) => options.includeResolved || e.resolvedAt === null)),
    getCommand: vi.fn(async (id: string) => commands.find((c) => c.commandId === id) ?? null),
    getDoc: vi.fn(async (collection: string, id: string) => docs[`${collection}/${id}`] ?? null),
    resolveInbox: vi.fn(async (id: number) => {
      const entry = inbox.find((e) => e.id === id);
      if (entry) entry.resolvedAt = new Date().toISOString();
    }),
    discardCommand: vi.fn(async (id: string) => {
      const index = commands.findIndex((c) => c.commandId === id);
      if (index >= 0) commands.splice(index, 1);
    }),
  };
}

function show(session: HarnessValues['session']) {
  return render(
    <FrameHarness values={{ session: { supported: true, phase: 'ready', ready: true, online: true, ...session }, entries: ['/sync'] }}>
      <SyncStatusScreen />
    </FrameHarness>,
  );
}

beforeEach(() => {
  shell.inside = true;
  toasts.length = 0;
});

describe('sync screen without an open store', () => {
  it('in a browser it explains the page is only in the desktop app', () => {
    shell.inside = false;
    show({ supported: false, engine: null });
    expect(screen.getByText('This page is only in the desktop app')).toBeTruthy();
  });

  it.each([
    ['error', 'Open Kavra again, or sign out and back in.'],
    ['first-sync', 'It will appear when setup finishes.'],
  ] as const)('in the shell with phase %s', (phase, text) => {
    show({ engine: null, phase });
    expect(screen.getByText('The store on this computer is not open')).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
  });
});

describe('sync screen lists and actions', () => {
  it('a refused sale leads "Needs you"; removing it discards the command and says its stock is back', async () => {
    const commands = [command({ commandId: 'bad', status: 'rejected', error: 'Item not found', payload: { sale_id: 's1' } })];
    const inbox: InboxEntry[] = [{ id: 7, commandId: 'bad', kind: 'rejected', detail: { type: 'sale.create' }, createdAt: AT, resolvedAt: null }];
    const engine = fakeEngine(commands, inbox, { 'sales/s1': { _local: true, local_ref: 'D1A2-14' } });
    show({ engine, status: { ...IDLE_SYNC_STATUS, attention: 1 } });

    expect(await screen.findByText("Kavra didn't take this sale")).toBeTruthy();
    expect(screen.getByRole('img', { name: 'Not accepted' })).toBeTruthy();
    expect(screen.getByText("Kavra didn't take 1 thing")).toBeTruthy();
    // Nothing pending and not sending: no "Send now".
    expect(screen.queryByRole('button', { name: /Send now/ })).toBeNull();

    fireEvent.click(screen.getByRole('button', { expanded: false }));
    expect(screen.getByText('It was not valid: Item not found')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('Remove sale #D1A2-14?')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Remove sale' }));
    await waitFor(() => expect(engine.discardCommand).toHaveBeenCalledWith('bad'));
    expect(engine.resolveInbox).toHaveBeenCalledWith(7);
    await waitFor(() => expect(toasts).toContainEqual(['Sale removed. Its items are back in stock.', 'success']));
  });

  it('"Got it" resolves every entry of a note', async () => {
    const commands = [command({ commandId: 'ok', status: 'adjusted', type: 'inventory.adjust_stock', payload: { item_id: 'i1', quantity: 3 } })];
    const inbox: InboxEntry[] = [
      { id: 3, commandId: 'ok', kind: 'negative_stock', detail: { type: 'inventory.adjust_stock' }, createdAt: AT, resolvedAt: null },
    ];
    const engine = fakeEngine(commands, inbox);
    show({ engine, status: { ...IDLE_SYNC_STATUS, attention: 1 } });
    expect(await screen.findByText('Stock went below zero')).toBeTruthy();
    expect(screen.getByText('All sent · 1 note to look at')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Got it' }));
    await waitFor(() => expect(engine.resolveInbox).toHaveBeenCalledWith(3));
  });

  it('pending work shows "Waiting to send"; offline the send button is disabled', async () => {
    const commands = [command({ commandId: 'p1', type: 'customer.create', payload: { name: 'Bola' }, attempts: 2, error: 'HTTP 503' })];
    const engine = fakeEngine(commands, []);
    show({ engine, online: false, status: { ...IDLE_SYNC_STATUS, pending: 3, state: 'offline' } });
    expect(await screen.findByText('New customer · Bola')).toBeTruthy();
    expect(screen.getByText(/tried 2 times · Kavra had a problem on its side/)).toBeTruthy();
    expect(screen.getByText('And 2 older, sent in the order they were made.')).toBeTruthy();
    expect((screen.getByRole('button', { name: /Send now/ }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('"Send now" runs a sync and tells how it went', async () => {
    const engine = fakeEngine([command({ commandId: 'p1' })], []);
    const syncNow = vi.fn(async () => ({ ok: true, pushed: 1, pulled: 0 }));
    show({ engine, syncNow, status: { ...IDLE_SYNC_STATUS, pending: 1 } });
    fireEvent.click(await screen.findByRole('button', { name: /Send now/ }));
    await waitFor(() => expect(toasts).toContainEqual(['Sent. Everything is up to date.', 'success']));
    expect(syncNow).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{ ok: true, pushed: 0, pulled: 0 }, 'Everything was already sent.'],
    [{ ok: false, pushed: 0, pulled: 0, error: { kind: 'offline', message: 'Offline', retryable: true } }, 'No internet right now. Your work is saved here and goes when it is back.'],
    [{ ok: false, pushed: 0, pulled: 0, error: { kind: 'server', message: 'HTTP 502', retryable: true } }, 'Could not send just now. Kavra had a problem on its side. We will try again in a moment. We try again by ourselves.'],
  ])('send-now toast for %j', (result, text) => {
    expect(sendNowToast(result as never)?.text).toBe(text);
  });
});
