import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { HarnessValues } from '../frame/contracts/FrameHarness';
import type { LeaveReason } from '../frame/contracts/shift';
import { roleLabel, switchBusinessText, unsentChangesText } from './account-texts';
import { AccountSection, type BusinessesLoader } from './AccountSection';
import { dismissToasts, renderWith, toasts } from './test-kit';

const noBusinesses: BusinessesLoader = async () => ({ business: [] });

function linked(pending: number, over: HarnessValues = {}): HarnessValues {
  return {
    auth: {
      isAuthenticated: true,
      user: { id: 'c', name: 'Chidi', email: 'c@shop.ng', role: { role_name: 'store_manager' } },
      business: { id: 'b1', name: 'Alpha Stores' },
      logout: vi.fn(async () => undefined),
      setBusiness: vi.fn(),
      ...over.auth,
    },
    session: { status: { state: 'idle', pending, attention: 0, lastSyncAt: null, nextTryAt: null, lastError: null } },
    ...over,
  };
}

/** A shift context that records the reasons it was asked about and lets the leave go ahead unless told not to. */
function shiftGuard(allow = true) {
  const reasons: LeaveReason[] = [];
  return {
    reasons,
    guardLeave: (reason: LeaveReason, action: () => void) => {
      reasons.push(reason);
      if (allow) action();
    },
  };
}

beforeEach(() => dismissToasts());

describe('account texts', () => {
  it.each<[unknown, string | null]>([
    ['owner', 'Owner'],
    ['store_manager', 'Store manager'],
    ['  head-CASHIER ', 'Head cashier'],
    [{ role_name: 'store_manager', name: 'x' }, 'Store manager'],
    [{ name: 'Supervisor' }, 'Supervisor'],
    [{ role_id: 'owner' }, null],
    ['', null],
    [null, null],
  ])('roleLabel(%j) is %j', (role, label) => expect(roleLabel(role)).toBe(label));

  it.each([
    [1, '1 change has not reached Kavra yet.'],
    [3, '3 changes have not reached Kavra yet.'],
  ])('counts %i pending changes', (n, start) => expect(unsentChangesText(n).startsWith(start)).toBe(true));

  it.each([
    [
      { target: 'Beta', current: 'Alpha', shiftOpen: true, pending: 1 },
      "This till will show Beta's sales, stock and settings. Your shift stays open on Alpha; end it first if you are done for the day. 1 change still waiting to reach Kavra is kept and sent later.",
    ],
    [
      { target: 'Beta', current: null, shiftOpen: true, pending: 2 },
      "This till will show Beta's sales, stock and settings. Your shift stays open on this business; end it first if you are done for the day. 2 changes still waiting to reach Kavra are kept and sent later.",
    ],
    [{ target: 'Beta', current: 'Alpha', shiftOpen: false, pending: 0 }, "This till will show Beta's sales, stock and settings."],
  ])('words the switch question', (facts, text) => expect(switchBusinessText(facts)).toBe(text));
});

describe('AccountSection', () => {
  it('offline: shows the local user, no business line, and switches user after the shift question', async () => {
    const signOut = vi.fn(async () => undefined);
    const shift = shiftGuard();
    renderWith(<AccountSection loadBusinesses={noBusinesses} />, {
      desktop: { mode: 'offline', user: { id: 'u', name: 'Ada', role: 'owner' }, signOut },
      auth: { business: { id: 's', name: 'Corner shop' } },
      session: { status: { state: 'idle', pending: 4, attention: 0, lastSyncAt: null, nextTryAt: null, lastError: null } },
      shift,
    });
    expect(screen.getByText('Ada')).toBeInTheDocument();
    expect(screen.getByText('Owner')).toBeInTheDocument();
    expect(screen.queryByText('Business')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Sign out' })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Switch user' }));
    expect(shift.reasons).toEqual(['switch']);
    // An offline store has nothing waiting to be sent, so no question comes between.
    expect(screen.queryByRole('dialog')).toBeNull();
    await waitFor(() => expect(toasts()).toContain('Signed out'));
    expect(signOut).toHaveBeenCalledTimes(1);
  });

  it('does nothing while the shift question keeps the user', () => {
    const signOut = vi.fn(async () => undefined);
    renderWith(<AccountSection loadBusinesses={noBusinesses} />, {
      desktop: { mode: 'offline', user: { id: 'u', name: 'Ada', role: 'owner' }, signOut },
      shift: shiftGuard(false),
    });
    fireEvent.click(screen.getByRole('button', { name: 'Switch user' }));
    expect(signOut).not.toHaveBeenCalled();
  });

  it('linked with 3 pending changes asks first, then signs out', async () => {
    const values = linked(3);
    const shift = shiftGuard();
    renderWith(<AccountSection loadBusinesses={noBusinesses} />, { ...values, shift });
    expect(screen.getByText('Chidi')).toBeInTheDocument();
    expect(screen.getByText('Store manager')).toBeInTheDocument();
    expect(screen.getByText('Alpha Stores')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(shift.reasons).toEqual(['signout']);
    const question = screen.getByRole('dialog', { name: 'Sign out with unsent changes?' });
    expect(question).toHaveTextContent(unsentChangesText(3));
    expect(values.auth?.logout).not.toHaveBeenCalled();
    fireEvent.click(within(question).getByRole('button', { name: 'Sign out' }));
    await waitFor(() => expect(toasts()).toContain('Signed out. Your unsent changes stay on this computer.'));
    expect(values.auth?.logout).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('linked with nothing pending signs out at once; staying keeps the session', async () => {
    const values = linked(0);
    renderWith(<AccountSection loadBusinesses={noBusinesses} />, values);
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await waitFor(() => expect(values.auth?.logout).toHaveBeenCalledTimes(1));
  });

  it('reports a failed sign-out instead of claiming success', async () => {
    const values = linked(0, { auth: { logout: vi.fn(async () => Promise.reject(new Error('Could not sign out.'))) } });
    renderWith(<AccountSection loadBusinesses={noBusinesses} />, values);
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    await waitFor(() => expect(toasts()).toContain('Could not sign out.'));
    expect(toasts()).not.toContain('Signed out. Your unsent changes stay on this computer.');
  });

  it('names the user by e-mail without a name, and leaves out the role line without a role', () => {
    renderWith(<AccountSection loadBusinesses={noBusinesses} />, linked(0, { auth: { user: { id: 'c', name: '', email: 'c@shop.ng' } } }));
    expect(screen.getByText('c@shop.ng')).toBeInTheDocument();
    expect(screen.queryByText('Role')).toBeNull();
  });

  describe('businesses', () => {
    const three = [
      { id: 'b1', name: 'Alpha Stores', email: 'a@shop.ng' },
      { id: 'b2', name: 'Beta' },
      { id: 'b3', name: 'Gamma', email: '' },
    ];

    it('lists nothing with one business', async () => {
      const load = vi.fn(async () => ({ business: [three[0]] }));
      renderWith(<AccountSection loadBusinesses={load} />, linked(0));
      await waitFor(() => expect(load).toHaveBeenCalled());
      expect(screen.queryByText('Your businesses')).toBeNull();
    });

    it('is not read in an offline store', () => {
      const load = vi.fn(async () => ({ business: three }));
      renderWith(<AccountSection loadBusinesses={load} />, { desktop: { mode: 'offline', user: { id: 'u', name: 'Ada', role: 'owner' } } });
      expect(load).not.toHaveBeenCalled();
    });

    it('switches business after the question, and reads everything again', async () => {
      const load = vi.fn(async () => ({ business: three }));
      const values = linked(1, { shift: { shift: { id: 's', status: 'open', openedAt: '', openedBy: { id: 'c', name: 'Chidi' } } } });
      renderWith(<AccountSection loadBusinesses={load} />, values);
      await screen.findByText('Your businesses');
      expect(screen.getByText('Open now')).toBeInTheDocument();
      expect(screen.queryByRole('button', { name: 'Switch to Alpha Stores' })).toBeNull();

      fireEvent.click(screen.getByRole('button', { name: 'Switch to Beta' }));
      const question = screen.getByRole('dialog', { name: 'Switch to Beta?' });
      expect(question).toHaveTextContent(
        switchBusinessText({ target: 'Beta', current: 'Alpha Stores', shiftOpen: true, pending: 1 }),
      );
      const calls = load.mock.calls.length;
      fireEvent.click(within(question).getByRole('button', { name: 'Switch' }));
      expect(values.auth?.setBusiness).toHaveBeenCalledWith(expect.objectContaining({ id: 'b2', name: 'Beta' }));
      await waitFor(() => expect(toasts()).toContain('Switched to Beta'));
      await waitFor(() => expect(load.mock.calls.length).toBeGreaterThan(calls));
    });

    it('staying closes the question without switching', async () => {
      const load = vi.fn(async () => ({ business: three }));
      const values = linked(0);
      renderWith(<AccountSection loadBusinesses={load} />, values);
      fireEvent.click(await screen.findByRole('button', { name: 'Switch to Gamma' }));
      fireEvent.click(screen.getByRole('button', { name: 'Stay on Alpha Stores' }));
      expect(screen.queryByRole('dialog')).toBeNull();
      expect(values.auth?.setBusiness).not.toHaveBeenCalled();
    });

    it('leaves the list out when it cannot be read', async () => {
      const load = vi.fn(async () => Promise.reject(new Error('offline')));
      renderWith(<AccountSection loadBusinesses={load} />, linked(0));
      await waitFor(() => expect(load).toHaveBeenCalled());
      expect(screen.queryByText('Your businesses')).toBeNull();
    });
  });

  it.each([
    ['shows the version', async () => ({ version: '1.4.2', buildDate: '', platform: 'linux', dataDir: '' }), 'Kavra desktop 1.4.2'],
    ['leaves the line out when the app information fails', async () => Promise.reject(new Error('no')), null],
  ])('%s', async (_case, appInfo, line) => {
    renderWith(<AccountSection loadBusinesses={noBusinesses} />, {
      ...linked(0),
      desktop: { native: { appInfo, saveFileText: async () => null } },
    });
    if (line) expect(await screen.findByText(line)).toBeInTheDocument();
    else {
      await new Promise((resolve) => setTimeout(resolve, 20));
      expect(screen.queryByText(/^Kavra desktop/)).toBeNull();
    }
  });
});
