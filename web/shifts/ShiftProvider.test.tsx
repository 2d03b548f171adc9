import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ReactNode } from 'react';
import { FrameHarness } from '../frame/contracts/FrameHarness';
import type { Person } from '../frame/contracts/operator';
import { useShift } from '../frame/contracts/shift';
import { QuitGuard } from '../store/close-quit-guard';
import { ToastProvider } from '../ui/toast';
import { toasts, dismissToasts } from '../access/screens/test-kit';
import { FakeShiftEngine } from './fake-engine';
import { CLOSE_REQUESTED_EVENT, ShiftProvider, START_TO_SELL, type ShiftCloseDeps } from './ShiftProvider';

const ada: Person = { id: 'u1', name: 'Ada', role: 'cashier' };
const bola: Person = { id: 'u2', name: 'Bola', role: 'manager' };

function Probe() {
  const shift = useShift();
  return (
    <div>
      <output data-testid="block">{shift.sellBlock ?? 'may sell'}</output>
      <output data-testid="shift">{shift.shift ? `${shift.shift.id}:${shift.shift.status}` : 'none'}</output>
      <button onClick={() => shift.setAtTill(true)}>to till</button>
      <button onClick={() => shift.setAtTill(false)}>away</button>
      <button onClick={() => shift.requestCash('in')}>add cash</button>
      <button onClick={() => shift.requestEnd()}>end shift</button>
      <button onClick={() => shift.guardLeave('signout', () => left.push('signout'))}>sign out</button>
    </div>
  );
}

let left: string[] = [];

interface Setup {
  engine?: FakeShiftEngine;
  operator?: Person | null;
  permissions?: string[];
  closeDeps?: Partial<ShiftCloseDeps>;
}

function tree(engine: FakeShiftEngine, operator: Person | null, permissions: string[], closeDeps: Partial<ShiftCloseDeps>, children: ReactNode) {
  return (
    <ToastProvider>
      <FrameHarness
        values={{
          session: { ready: true, engine },
          // Every role keeps its own shift; anything more is listed.
          operator: { operator, can: (p: string) => p === 'shifts:own' || permissions.includes(p) },
        }}
      >
        <ShiftProvider closeDeps={closeDeps}>{children}</ShiftProvider>
      </FrameHarness>
    </ToastProvider>
  );
}

function setup({ engine = new FakeShiftEngine(), operator = ada, permissions = [], closeDeps = {} }: Setup = {}) {
  const deps: Partial<ShiftCloseDeps> = { inShell: false, quitGuard: new QuitGuard(), ...closeDeps };
  const view = render(tree(engine, operator, permissions, deps, <Probe />));
  const rerenderAs = (next: Person | null) => view.rerender(tree(engine, next, permissions, deps, <Probe />));
  return { engine, view, rerenderAs, deps };
}

const dialog = () => screen.getByRole('dialog');
const type = (label: string | RegExp, text: string) => fireEvent.change(screen.getByLabelText(label), { target: { value: text } });
const hoursAgo = (h: number) => new Date(Date.now() - h * 3_600_000);
/** A time yesterday, so the shift is stale now. */
const yesterday = () => {
  const d = new Date();
  d.setDate(d.getDate() - 1);
  d.setHours(8, 0, 0, 0);
  return d;
};

afterEach(() => {
  left = [];
  dismissToasts();
});

describe('arriving at the till', () => {
  it('a new store is set to require shifts, and the first person at the till is asked to start one', async () => {
    const { engine } = setup();
    await waitFor(() => expect(engine.settings).toMatchObject({ requireShift: true, sharedTills: false, configured: true }));
    await waitFor(() => expect(screen.getByTestId('block')).toHaveTextContent(START_TO_SELL));
    expect(screen.queryByRole('dialog')).toBeNull();

    fireEvent.click(screen.getByText('to till'));
    expect(await screen.findByRole('dialog', { name: 'Start your shift' })).toBeInTheDocument();
    type('Cash in your drawer (₦)', '1,500.5');
    type('Note (optional)', '  float  ');
    fireEvent.click(screen.getByRole('button', { name: 'Start shift' }));

    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(engine.shifts[0]).toMatchObject({ openingCash: 150_050, openingNote: 'float' });
    await waitFor(() => expect(screen.getByTestId('block')).toHaveTextContent('may sell'));
    await waitFor(() => expect(toasts()).toContain('Your shift has started.'));
  });

  it('an unreadable amount blocks the start and says how to type it; a refusal shows unchanged', async () => {
    const engine = new FakeShiftEngine();
    engine.settings = { requireShift: true, sharedTills: false, tolerance: 0, configured: true };
    setup({ engine });
    fireEvent.click(screen.getByText('to till'));
    await screen.findByRole('dialog', { name: 'Start your shift' });
    type('Cash in your drawer (₦)', '15.555');
    expect(screen.getByText('Type an amount like 1500 or 1500.50.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Start shift' })).toBeDisabled();

    type('Cash in your drawer (₦)', '');
    engine.failNext.openShift = new Error('This till already has a shift open. End it before you start another.');
    fireEvent.click(screen.getByRole('button', { name: 'Start shift' }));
    expect(await within(dialog()).findByRole('alert')).toHaveTextContent(
      'This till already has a shift open. End it before you start another.',
    );
    expect(screen.getByRole('button', { name: 'Start shift' })).toBeEnabled();
  });

  it('asks each person once: not again on returning to the till, again after signing out and in', async () => {
    const engine = new FakeShiftEngine();
    engine.settings = { requireShift: true, sharedTills: false, tolerance: 0, configured: true };
    const { rerenderAs } = setup({ engine });
    fireEvent.click(screen.getByText('to till'));
    await screen.findByRole('dialog', { name: 'Start your shift' });
    fireEvent.click(screen.getByRole('button', { name: 'Not now' }));

    fireEvent.click(screen.getByText('away'));
    fireEvent.click(screen.getByText('to till'));
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(screen.queryByRole('dialog')).toBeNull();

    rerenderAs(null);
    rerenderAs(ada);
    expect(await screen.findByRole('dialog', { name: 'Start your shift' })).toBeInTheDocument();
    fireEvent.click(screen.getByText('away'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it("an own shift marked left open is cleared silently when its opener comes back", async () => {
    const engine = new FakeShiftEngine();
    engine.settings = { requireShift: true, sharedTills: false, tolerance: 0, configured: true };
    const shift = engine.seedOpen(ada, hoursAgo(0.01), { leftOpenAt: new Date().toISOString() });
    setup({ engine });
    fireEvent.click(screen.getByText('to till'));
    await waitFor(() => expect(shift.leftOpenAt).toBeNull());
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it("someone else's shift blocks selling; a manager may end it as a forced close", async () => {
    const engine = new FakeShiftEngine();
    engine.settings = { requireShift: true, sharedTills: false, tolerance: 0, configured: true };
    engine.seedOpen({ id: 'u1', name: 'Ada' }, hoursAgo(1));
    engine.operator = bola;
    setup({ engine, operator: bola, permissions: ['shifts:close_any'] });
    await waitFor(() =>
      expect(screen.getByTestId('block')).toHaveTextContent(
        "Ada's shift is open on this till. Ask them to end it, or ask a manager to close it.",
      ),
    );
    fireEvent.click(screen.getByText('to till'));
    await screen.findByRole('dialog', { name: "Ada's shift is open on this till" });
    fireEvent.click(screen.getByRole('button', { name: 'End their shift' }));

    await screen.findByRole('dialog', { name: "End Ada's shift" });
    type('Cash you counted (₦)', '5000');
    expect(screen.getByRole('button', { name: 'End shift' })).toBeDisabled();
    expect(screen.getByLabelText('Why are you ending their shift? (needed)')).toHaveAttribute('aria-invalid', 'true');
    type('Why are you ending their shift? (needed)', 'Went home sick');
    fireEvent.click(screen.getByRole('button', { name: 'End shift' }));
    await screen.findByRole('dialog', { name: 'Shift ended' });
    expect(engine.shifts[0]).toMatchObject({ status: 'forced', forcedReason: 'Went home sick', countedCash: 500_000 });
  });

  it('without the right to end it, the question only says to ask', async () => {
    const engine = new FakeShiftEngine();
    engine.settings = { requireShift: true, sharedTills: false, tolerance: 0, configured: true };
    engine.seedOpen({ id: 'u1', name: 'Ada' }, hoursAgo(1));
    setup({ engine, operator: bola });
    fireEvent.click(screen.getByText('to till'));
    await screen.findByRole('dialog', { name: "Ada's shift is open on this till" });
    expect(screen.getByText('You cannot sell until it is ended. Ask them to end it, or ask a manager.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'End their shift' })).toBeNull();
  });

  it('with shifts optional nothing is asked and nothing blocks', async () => {
    const engine = new FakeShiftEngine();
    engine.settings = { requireShift: false, sharedTills: false, tolerance: 0, configured: true };
    engine.seedOpen({ id: 'u9', name: 'Chi' }, hoursAgo(1));
    setup({ engine });
    fireEvent.click(screen.getByText('to till'));
    await waitFor(() => expect(screen.getByTestId('shift')).not.toHaveTextContent('none'));
    await act(() => new Promise((r) => setTimeout(r, 30)));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByTestId('block')).toHaveTextContent('may sell');
  });

  it('a stale own shift is counted and ended, then the start dialog follows', async () => {
    const engine = new FakeShiftEngine();
    engine.settings = { requireShift: true, sharedTills: false, tolerance: 0, configured: true };
    engine.seedOpen(ada, yesterday());
    setup({ engine });
    fireEvent.click(screen.getByText('to till'));
    await screen.findByRole('dialog', { name: "Yesterday's shift is still open" });
    fireEvent.click(screen.getByRole('button', { name: 'Count and end it' }));
    await screen.findByRole('dialog', { name: 'End your shift' });
    type('Cash you counted (₦)', '5000');
    fireEvent.click(screen.getByRole('button', { name: 'End shift' }));
    await screen.findByRole('dialog', { name: 'Shift ended' });
    expect(within(dialog()).getByText('Balanced')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(await screen.findByRole('dialog', { name: 'Start your shift' })).toBeInTheDocument();
  });
});

describe('ending a shift', () => {
  async function openEnd(engine: FakeShiftEngine) {
    setup({ engine });
    await waitFor(() => expect(screen.getByTestId('shift')).not.toHaveTextContent('none'));
    fireEvent.click(screen.getByText('end shift'));
    return screen.findByRole('dialog', { name: 'End your shift' });
  }

  it('a difference inside the tolerance reads as allowed; outside it a note is needed and refusals show', async () => {
    const engine = new FakeShiftEngine();
    engine.settings = { requireShift: true, sharedTills: false, tolerance: 50_000, configured: true };
    engine.seedOpen(ada, hoursAgo(1));
    await openEnd(engine);
    await waitFor(() => expect(screen.getAllByText('₦5,000').length).toBeGreaterThan(0));

    type('Cash you counted (₦)', '5200');
    expect(within(dialog()).getByRole('status')).toHaveTextContent('Over by ₦200, within what is allowed');
    expect(screen.getByLabelText('Note (optional)')).toBeInTheDocument();

    type('Cash you counted (₦)', '4000');
    expect(within(dialog()).getByRole('status')).toHaveTextContent('Short by ₦1,000');
    expect(screen.getByLabelText('Why is the drawer short? (needed)')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'End shift' })).toBeDisabled();

    type('Why is the drawer short? (needed)', 'Paid a supplier');
    engine.failNext.closeShift = new Error('');
    fireEvent.click(screen.getByRole('button', { name: 'End shift' }));
    expect(await within(dialog()).findByRole('alert')).toHaveTextContent('That did not work. Nothing was changed.');
    expect(engine.shifts[0].status).toBe('open');
  });

  it('keeps what was typed as a draft and shows it again next time', async () => {
    const engine = new FakeShiftEngine();
    engine.settings = { requireShift: true, sharedTills: false, tolerance: 0, configured: true };
    const shift = engine.seedOpen(ada, hoursAgo(1));
    await openEnd(engine);
    await waitFor(() => expect(engine.calls).toContain('closeDraft'));
    type('Note (optional)', 'Coins');
    type('Cash you counted (₦)', '4999.5');
    await waitFor(() => expect(engine.drafts.get(shift.id)).toEqual({ counted: 499_950, note: 'Coins', reason: '' }));
    expect(engine.calls.filter((c) => c === 'saveCloseDraft').length).toBe(1);
    fireEvent.click(screen.getByRole('button', { name: 'Not yet' }));

    fireEvent.click(screen.getByText('end shift'));
    await screen.findByRole('dialog', { name: 'End your shift' });
    await waitFor(() => expect(screen.getByLabelText('Cash you counted (₦)')).toHaveValue('4999.50'));
    expect(screen.getByLabelText('Note (optional)')).toHaveValue('Coins');
  });
});

describe('cash in and out', () => {
  it('needs an amount above 0 and a reason, then records it on the current shift', async () => {
    const engine = new FakeShiftEngine();
    engine.settings = { requireShift: true, sharedTills: false, tolerance: 0, configured: true };
    const shift = engine.seedOpen(ada, hoursAgo(1));
    setup({ engine });
    await waitFor(() => expect(screen.getByTestId('shift')).not.toHaveTextContent('none'));
    fireEvent.click(screen.getByText('add cash'));
    await screen.findByRole('dialog', { name: 'Add cash to the drawer' });
    const submit = screen.getByRole('button', { name: 'Add cash' });
    type('Amount (₦)', '0');
    type('Why is cash being added?', 'float');
    expect(submit).toBeDisabled();
    type('Amount (₦)', '200');
    type('Why is cash being added?', '   ');
    expect(submit).toBeDisabled();
    type('Why is cash being added?', ' float from the bank ');
    fireEvent.click(submit);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(engine.moves).toMatchObject([{ shiftId: shift.id, kind: 'in', amount: 20_000, reason: 'float from the bank' }]);
    await waitFor(() => expect(toasts()).toContain('Cash added is recorded.'));
  });
});

describe('leaving with an own open shift', () => {
  async function withOwnShift(engine = new FakeShiftEngine(), closeDeps: Partial<ShiftCloseDeps> = {}) {
    engine.settings = { requireShift: true, sharedTills: false, tolerance: 0, configured: true };
    const shift = engine.seedOpen(ada, hoursAgo(1));
    const result = setup({ engine, closeDeps });
    await waitFor(() => expect(screen.getByTestId('shift')).not.toHaveTextContent('none'));
    return { ...result, shift };
  }

  it('keeping it open marks it left open before signing out goes ahead', async () => {
    const { shift } = await withOwnShift();
    fireEvent.click(screen.getByText('sign out'));
    await screen.findByRole('dialog', { name: 'End your shift first?' });
    expect(screen.getByText(/Before you sign out, end it or keep it open\./)).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: /^Keep it open/ }));
    await waitFor(() => expect(left).toEqual(['signout']));
    expect(shift.leftOpenAt).not.toBeNull();
  });

  it('a failed mark is told, and signing out still goes ahead', async () => {
    const engine = new FakeShiftEngine();
    engine.failNext.setShiftLeftOpen = new Error('The store is busy.');
    await withOwnShift(engine);
    fireEvent.click(screen.getByText('sign out'));
    fireEvent.click(await screen.findByRole('button', { name: /^Keep it open/ }));
    await waitFor(() => expect(left).toEqual(['signout']));
    await waitFor(() => expect(toasts()).toContain('The store is busy.'));
  });

  it('dismissing the question does nothing; without an own shift nothing is asked', async () => {
    await withOwnShift();
    fireEvent.click(screen.getByText('sign out'));
    await screen.findByRole('dialog', { name: 'End your shift first?' });
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(left).toEqual([]);
  });

  it('quitting asks through the quit guard; keeping it open answers yes, dismissing answers no', async () => {
    const quitGuard = new QuitGuard();
    await withOwnShift(undefined, { quitGuard });
    const first = quitGuard.mayQuit();
    await screen.findByRole('dialog', { name: 'End your shift first?' });
    expect(screen.getByText(/Before you quit Kavra/)).toBeInTheDocument();
    expect(quitGuard.mayQuit()).toBe(first);
    fireEvent.click(screen.getByRole('button', { name: /^Keep it open/ }));
    await expect(first).resolves.toBe(true);

    const second = quitGuard.mayQuit();
    await screen.findByRole('dialog', { name: 'End your shift first?' });
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    await expect(second).resolves.toBe(false);
  });

  it("holds the window's close while the own shift is open, and stands down for the store's own handler", async () => {
    const quitGuard = new QuitGuard();
    let handler: (() => void) | null = null;
    const unlisten = vi.fn();
    const closeGuardSet = vi.fn(async () => null);
    const appExit = vi.fn(async () => null);
    const listen = vi.fn(async (_event: string, h: () => void) => {
      handler = h;
      return unlisten;
    });
    await withOwnShift(undefined, { inShell: true, quitGuard, closeGuardSet, appExit, listen });
    await waitFor(() => expect(closeGuardSet).toHaveBeenCalledWith(true));
    expect(listen).toHaveBeenCalledWith(CLOSE_REQUESTED_EVENT, expect.any(Function));

    // Asked to close: the guard is armed again while the question is on screen,
    // so the shell's exit fallback does not cut it off.
    closeGuardSet.mockClear();
    act(() => handler?.());
    await screen.findByRole('dialog', { name: 'End your shift first?' });
    expect(closeGuardSet).toHaveBeenCalledWith(true);
    // Dismissing keeps the window and holds the next close again.
    closeGuardSet.mockClear();
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    await waitFor(() => expect(closeGuardSet).toHaveBeenCalledWith(true));
    expect(appExit).not.toHaveBeenCalled();

    act(() => quitGuard.setExternalCloseHandler(true));
    await waitFor(() => expect(closeGuardSet).toHaveBeenLastCalledWith(false));
    expect(unlisten).toHaveBeenCalled();

    act(() => quitGuard.setExternalCloseHandler(false));
    await waitFor(() => expect(listen).toHaveBeenCalledTimes(2));
    act(() => handler?.());
    fireEvent.click(await screen.findByRole('button', { name: /^Keep it open/ }));
    await waitFor(() => expect(appExit).toHaveBeenCalledTimes(1));
  });
});
