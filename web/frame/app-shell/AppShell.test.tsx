import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FrameHarness, routerProbe, type HarnessValues } from '../contracts/FrameHarness';
import type { Person } from '../contracts/operator';
import type { FrameScreens } from '../contracts/screens';
import type { Role } from '../permissions';
import { AppShell, LINK_WARNING } from './AppShell';
import { SIDEBAR_KEY } from './sidebarState';
import { ToastProvider } from '../../ui/toast';

const stub = (name: string) => () => <p>screen:{name}</p>;
const SCREENS: Partial<FrameScreens> = {
  DashboardPage: stub('dashboard'),
  TillScreen: stub('till'),
  MySalesScreen: stub('my-sales'),
  SalesListScreen: stub('sales'),
  FirstDownloadScreen: ({ onDone }) => <p>first-download{onDone ? ':finished' : ''}</p>,
  SetPinModal: ({ open, intro, onSaved }) =>
    open ? (
      <div role="dialog" aria-label="Set PIN">
        <p>{intro}</p>
        <button type="button" onClick={onSaved}>
          Save PIN
        </button>
      </div>
    ) : null,
};

const person = (role: Role, name = 'Ada Obi', id = `${role}-1`): Person => ({ id, name, role });

function offline(role: Role, entries = ['/'], more: HarnessValues = {}): HarnessValues {
  const user = person(role);
  return {
    ...more,
    entries,
    screens: SCREENS,
    desktop: { mode: 'offline', user, signedIn: true, install: { mode: 'offline', store: { name: 'Corner Shop', currency: 'NGN' } }, ...more.desktop },
    operator: { mode: 'offline', operator: user, holder: user, ...more.operator },
  };
}

function linked(operator: Person | null, entries = ['/'], more: HarnessValues = {}): HarnessValues {
  return {
    ...more,
    entries,
    screens: SCREENS,
    desktop: { mode: 'linked', ...more.desktop },
    auth: { isAuthenticated: true, business: { id: 'b1', name: 'Mama Put' }, ...more.auth },
    operator: { mode: 'linked', operator, holder: more.operator?.holder ?? operator, ...more.operator },
  };
}

function shell(values: HarnessValues) {
  return render(
    <FrameHarness values={values}>
      <AppShell />
    </FrameHarness>,
  );
}

const sidebarLinks = () =>
  within(screen.getByRole('navigation', { name: 'Main' }))
    .getAllByRole('link')
    .map((a) => a.getAttribute('aria-label') ?? a.textContent);

async function openAccountMenu(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole('button', { name: /^Signed in: / }));
  return screen.findByRole('menu');
}

describe('AppShell', () => {
  beforeEach(() => {
    localStorage.clear();
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1280 });
  });
  afterEach(() => vi.useRealTimers());

  it("gives a cashier only the till in the sidebar and an account menu without Settings", async () => {
    const user = userEvent.setup();
    shell(offline('cashier', ['/reports']));
    expect(await screen.findByText('screen:till')).toBeInTheDocument();
    expect(routerProbe.path).toBe('/pos');
    expect(sidebarLinks()).toEqual(['New sale']);
    // The account button's name holds the words it shows, in their order.
    const account = screen.getByRole('button', { name: /^Signed in: / });
    const shown = (account.textContent ?? '').replace(/([a-z])([A-Z])/g, '$1 $2');
    expect(account.getAttribute('aria-label')?.replace(/[^\w ]/g, ' ').replace(/\s+/g, ' ')).toContain(shown.replace(/\s+/g, ' ').trim());
    const menu = await openAccountMenu(user);
    const items = within(menu).getAllByRole('menuitem').map((item) => item.textContent);
    expect(items).toEqual(['Switch user', 'Lock the till', 'Keyboard shortcuts?', 'Sign out']);
  });

  it('keeps a cashier on the till and their own sales', async () => {
    shell(linked(person('cashier'), ['/my-sales']));
    expect(await screen.findByText('screen:my-sales')).toBeInTheDocument();
    act(() => routerProbe.navigate('/settings/account'));
    expect(await screen.findByText('screen:till')).toBeInTheDocument();
    expect(routerProbe.path).toBe('/pos');
  });

  it('marks the active item: "/" as Dashboard, "/my-sales" as New sale, a sale as Sales', async () => {
    shell(offline('manager', ['/']));
    await screen.findByText('screen:dashboard');
    const current = () => screen.getByRole('navigation', { name: 'Main' }).querySelector('[aria-current="page"]')?.textContent;
    expect(current()).toBe('Dashboard');
    act(() => routerProbe.navigate('/my-sales'));
    await screen.findByText('screen:my-sales');
    expect(current()).toBe('New salePOS');
    act(() => routerProbe.navigate('/sales/s-1'));
    await waitFor(() => expect(current()).toBe('Sales'));
  });

  it('hides cloud-only items from a manager operator and shows them to the owner', async () => {
    const { unmount } = shell(linked(person('manager')));
    await screen.findByText('screen:dashboard');
    expect(sidebarLinks()).not.toEqual(expect.arrayContaining(['Wallet']));
    expect(sidebarLinks().filter((l) => ['Orders', 'Custom orders', 'Wallet', 'Ledger'].includes(l ?? ''))).toEqual([]);
    unmount();
    shell(linked(person('owner')));
    await screen.findByText('screen:dashboard');
    expect(sidebarLinks()).toEqual(expect.arrayContaining(['Orders', 'Custom orders', 'Wallet', 'Ledger']));
  });

  it('collapses with Ctrl+\\, even over a dialog, and remembers it after a restart', async () => {
    const user = userEvent.setup();
    const { unmount } = shell(offline('owner'));
    await screen.findByText('screen:dashboard');
    const sidebar = () => screen.getByRole('complementary', { name: 'Sidebar' });
    expect(sidebar()).not.toHaveAttribute('data-collapsed');
    await user.keyboard('{Control>}\\{/Control}');
    expect(sidebar()).toHaveAttribute('data-collapsed');
    expect(localStorage.getItem(SIDEBAR_KEY)).toBe('1');
    // a dialog is open: the toggle still works
    await user.keyboard('?');
    expect(await screen.findByRole('dialog', { name: 'Keyboard shortcuts' })).toBeInTheDocument();
    await user.keyboard('{Control>}\\{/Control}');
    expect(sidebar()).not.toHaveAttribute('data-collapsed');
    await user.keyboard('{Control>}\\{/Control}');
    unmount();
    shell(offline('owner'));
    await screen.findByText('screen:dashboard');
    expect(sidebar()).toHaveAttribute('data-collapsed');
  });

  it('opens the shortcuts list from "?", from its window event, and from the account menu', async () => {
    const user = userEvent.setup();
    shell(offline('manager', ['/sales']));
    await screen.findByText('screen:sales');
    await user.keyboard('?');
    const dialog = await screen.findByRole('dialog', { name: 'Keyboard shortcuts' });
    expect(within(dialog).getByRole('img', { name: 'Ctrl + Shift + Tab' })).toBeInTheDocument();
    expect(within(dialog).getByRole('img', { name: 'Ctrl + \\' })).toBeInTheDocument();
    await user.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    act(() => {
      window.dispatchEvent(new Event('kavra:shortcuts'));
    });
    expect(await screen.findByRole('dialog', { name: 'Keyboard shortcuts' })).toBeInTheDocument();
    await user.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const menu = await openAccountMenu(user);
    await user.click(within(menu).getByRole('menuitem', { name: /Keyboard shortcuts/ }));
    expect(await screen.findByRole('dialog', { name: 'Keyboard shortcuts' })).toBeInTheDocument();
  });

  it('moves between the till and my sales with Ctrl+M and to the till with Ctrl+N', async () => {
    const user = userEvent.setup();
    shell(offline('manager', ['/sales']));
    await screen.findByText('screen:sales');
    await user.keyboard('{Control>}m{/Control}');
    expect(routerProbe.path).toBe('/my-sales');
    await user.keyboard('{Control>}m{/Control}');
    expect(routerProbe.path).toBe('/pos');
    act(() => routerProbe.navigate('/sales'));
    await user.keyboard('{Control>}n{/Control}');
    expect(routerProbe.path).toBe('/pos');
  });

  it('tells the shift context whether the till is showing', async () => {
    const setAtTill = vi.fn();
    shell(offline('manager', ['/pos'], { shift: { setAtTill } }));
    await screen.findByText('screen:till');
    expect(setAtTill).toHaveBeenLastCalledWith(true);
    act(() => routerProbe.navigate('/sales'));
    await screen.findByText('screen:sales');
    expect(setAtTill).toHaveBeenLastCalledWith(false);
  });

  it('warns while a link to the cloud runs', async () => {
    shell(offline('owner', ['/'], { desktop: { linkBusy: true } }));
    expect(await screen.findByRole('alert')).toHaveTextContent(LINK_WARNING);
  });

  it('waits for the operator to be settled before anything else', async () => {
    shell(linked(null, ['/'], { operator: { pending: true } }));
    expect(await screen.findByText('Opening your store…')).toBeInTheDocument();
    expect(screen.queryByText('screen:dashboard')).toBeNull();
  });
});

describe('signing out', () => {
  beforeEach(() => localStorage.clear());

  it('offline: asks first, then leaves through the shift question as a switch, then signs out', async () => {
    const user = userEvent.setup();
    const signOut = vi.fn();
    const guardLeave = vi.fn((_reason: string, action: () => void) => action());
    shell(offline('cashier', ['/pos'], { desktop: { signOut }, shift: { guardLeave } }));
    const menu = await openAccountMenu(user);
    await user.click(within(menu).getByRole('menuitem', { name: 'Sign out' }));
    const dialog = await screen.findByRole('dialog', { name: 'Sign out?' });
    expect(dialog).toHaveTextContent(
      'Ada Obi will be signed out. A sale in progress is saved and will be here when Ada Obi signs back in.',
    );
    expect(within(dialog).getByRole('button', { name: 'Sign out' })).toHaveFocus();
    expect(signOut).not.toHaveBeenCalled();
    await user.click(within(dialog).getByRole('button', { name: 'Sign out' }));
    expect(guardLeave).toHaveBeenCalledWith('switch', expect.any(Function));
    expect(signOut).toHaveBeenCalledTimes(1);
  });

  it.each([
    [0, null],
    [1, '1 change has not reached the server yet.'],
    [2, '2 changes have not reached the server yet.'],
  ])('linked with %i pending changes', async (pending, text) => {
    const user = userEvent.setup();
    const logout = vi.fn();
    const guardLeave = vi.fn((_reason: string, action: () => void) => action());
    shell(
      linked(person('owner'), ['/'], {
        auth: { logout },
        shift: { guardLeave },
        session: { status: { state: 'idle', pending, attention: 0, lastSyncAt: null, nextTryAt: null, lastError: null } },
      }),
    );
    const menu = await openAccountMenu(user);
    await user.click(within(menu).getByRole('menuitem', { name: 'Sign out' }));
    expect(guardLeave).toHaveBeenCalledWith('signout', expect.any(Function));
    if (text === null) {
      expect(logout).toHaveBeenCalledTimes(1);
      return;
    }
    const dialog = await screen.findByRole('dialog', { name: 'Sign out with unsynced changes?' });
    expect(dialog.textContent).toContain(text);
    expect(logout).not.toHaveBeenCalled();
    await user.click(within(dialog).getByRole('button', { name: 'Sign out' }));
    expect(logout).toHaveBeenCalledTimes(1);
  });
});

describe('switching account (linked)', () => {
  const holder = person('owner', 'Bola Ade', 'holder');
  const staff = { id: 's1', name: 'Chidi Eze', role: 'cashier' as Role, active: true };
  const away = { id: 's2', name: 'Dayo Fash', role: 'manager' as Role, active: false };
  const third = { id: 's3', name: 'Efe Uko', role: 'manager' as Role, active: true };

  function atTill(operator: Person, hasPin: boolean, switchTo = vi.fn(async () => ({ ok: true }))) {
    return shell(
      linked(operator, ['/'], { operator: { holder, locals: [staff, away, third], switchTo }, appLock: { hasPin } }),
    );
  }

  async function openSwitch(user: ReturnType<typeof userEvent.setup>) {
    const menu = await openAccountMenu(user);
    await user.click(within(menu).getByRole('menuitem', { name: 'Switch account' }));
    return screen.findByRole('dialog', { name: 'Switch account' });
  }

  it('lists the holder first and active staff, never the current operator', async () => {
    const user = userEvent.setup();
    atTill({ ...third }, true);
    const dialog = await openSwitch(user);
    const names = within(dialog).getAllByRole('button').filter((b) => b.getAttribute('aria-label') !== 'Close');
    expect(names.map((b) => b.textContent)).toEqual(['BABola AdeOwner · account holder', 'CEChidi EzeCashier']);
  });

  it('asks the holder to set a PIN before handing over, then asks for the PIN of the one chosen', async () => {
    const user = userEvent.setup();
    const switchTo = vi.fn(async () => ({ ok: true }));
    atTill(holder, false, switchTo);
    const dialog = await openSwitch(user);
    await user.click(within(dialog).getByRole('button', { name: /Chidi Eze/ }));
    const pin = await screen.findByRole('dialog', { name: 'Set PIN' });
    expect(pin).toHaveTextContent(
      "Set your PIN before you hand over the till. It's how you come back: nobody can switch to Bola Ade without it.",
    );
    await user.click(within(pin).getByRole('button', { name: 'Save PIN' }));
    const step = await screen.findByRole('dialog', { name: 'Switch account' });
    const field = within(step).getByLabelText('PIN');
    expect(field).toHaveFocus();
    const go = within(step).getByRole('button', { name: 'Switch' });
    expect(go).toBeDisabled();
    await user.type(field, '12a34{Enter}');
    expect(switchTo).toHaveBeenCalledWith('s1', '1234');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('explains that the holder without a PIN cannot be switched to', async () => {
    const user = userEvent.setup();
    atTill({ ...staff }, false);
    const dialog = await openSwitch(user);
    await user.click(within(dialog).getByRole('button', { name: /Bola Ade/ }));
    const info = await screen.findByRole('dialog', { name: 'Switch account' });
    expect(info).toHaveTextContent(
      "Bola Ade has no PIN on this computer, so nobody can switch to Bola Ade here. To come back as Bola Ade, sign out, then sign in with the account's password.",
    );
    expect(within(info).queryByLabelText('PIN')).toBeNull();
    expect(within(info).getByRole('button', { name: 'Back' })).toBeInTheDocument();
  });

  it('keeps the dialog open and empties the field when the PIN is wrong', async () => {
    const user = userEvent.setup();
    const switchTo = vi.fn(async () => ({ ok: false, message: 'Wrong PIN.' }));
    atTill({ ...staff }, true, switchTo);
    const dialog = await openSwitch(user);
    await user.click(within(dialog).getByRole('button', { name: /Bola Ade/ }));
    const step = await screen.findByRole('dialog', { name: 'Switch account' });
    const field = within(step).getByLabelText('PIN');
    await user.type(field, '9999');
    await user.click(within(step).getByRole('button', { name: 'Switch' }));
    await waitFor(() => expect(field).toHaveValue(''));
    expect(screen.getByRole('dialog', { name: 'Switch account' })).toBeInTheDocument();
  });

  it('takes the wrong-PIN notice away once a later PIN switches', async () => {
    const user = userEvent.setup();
    let tries = 0;
    const switchTo = vi.fn(async () => (++tries > 1 ? { ok: true } : { ok: false, message: 'Wrong PIN.' }));
    render(<ToastProvider>{null}</ToastProvider>);
    atTill({ ...staff }, true, switchTo);
    const dialog = await openSwitch(user);
    await user.click(within(dialog).getByRole('button', { name: /Bola Ade/ }));
    const step = await screen.findByRole('dialog', { name: 'Switch account' });
    await user.type(within(step).getByLabelText('PIN'), '9999{Enter}');
    expect(await screen.findByText('Wrong PIN.')).toBeInTheDocument();
    await user.type(within(step).getByLabelText('PIN'), '2580{Enter}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(screen.queryByText('Wrong PIN.')).toBeNull());
  });

  it('offers no switch without active staff', async () => {
    const user = userEvent.setup();
    shell(linked(holder, ['/'], { operator: { holder, locals: [away] } }));
    const menu = await openAccountMenu(user);
    expect(within(menu).queryByRole('menuitem', { name: 'Switch account' })).toBeNull();
  });
});

describe('first download', () => {
  it('shows while a linked store downloads, then its finished state until done', async () => {
    const base = linked(person('owner'), ['/'], {
      session: { supported: true, phase: 'first-sync', ready: false },
    });
    const { rerender } = shell(base);
    expect(await screen.findByText('first-download')).toBeInTheDocument();
    rerender(
      <FrameHarness values={{ ...base, session: { supported: true, phase: 'ready', ready: true } }}>
        <AppShell />
      </FrameHarness>,
    );
    expect(await screen.findByText('first-download:finished')).toBeInTheDocument();
  });

  it('goes straight to the application when the store opens with its data', async () => {
    shell(linked(person('owner'), ['/'], { session: { supported: true, phase: 'ready', ready: true } }));
    expect(await screen.findByText('screen:dashboard')).toBeInTheDocument();
  });
});
