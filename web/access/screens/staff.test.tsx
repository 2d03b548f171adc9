import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { OperatorContextValue } from '../../frame/contracts/operator';
import { pinProblem } from '../credentials';
import { UserError } from '../local-users';
import type { LocalUser } from '../users-repo';
import { StaffScreen } from './StaffScreen';
import type { StaffAccounts } from './StaffEditor';
import { dismissToasts, fakeRuntime, person, renderScreen, toasts } from './test-kit';

afterEach(() => act(() => dismissToasts()));

function fakeAccounts(start: LocalUser[]) {
  let users = [...start];
  const accounts = {
    listAll: vi.fn(async () => users.map((u) => ({ ...u }))),
    createUser: vi.fn(async ({ name, username, role }: { name: string; username: string; role: LocalUser['role'] }) => {
      if (users.some((u) => u.username.toLowerCase() === username.trim().toLowerCase())) {
        throw new UserError('That username is already used.');
      }
      const user = person(username.trim(), role, { name: name.trim() });
      users.push(user);
      return user;
    }),
    updateUser: vi.fn(async (id: string, changes: Partial<LocalUser>) => {
      users = users.map((u) => (u.id === id ? { ...u, ...changes } : u));
    }),
    resetPassword: vi.fn(async () => undefined),
  };
  return accounts;
}

const ada = person('ada', 'owner');
const bayo = person('bayo', 'manager');
const chi = person('chi', 'cashier', { active: false });

function show(accounts: ReturnType<typeof fakeAccounts>, operator: Partial<OperatorContextValue> = {}) {
  const values: Partial<OperatorContextValue> = {
    mode: 'offline',
    operator: { id: 'ada', name: 'Ada', role: 'owner' },
    accounts: accounts as unknown as StaffAccounts,
    ...operator,
  };
  renderScreen(<StaffScreen />, fakeRuntime(), { operator: values, entries: ['/settings/users'] });
}

const dialog = () => screen.getByRole('dialog');

describe('StaffScreen', () => {
  it('lists everyone with role, sign-in name, date and whether they can sign in', async () => {
    show(fakeAccounts([ada, bayo, chi]));
    const row = await screen.findByRole('button', { name: /^Open Ada\b/ });
    expect(row).toHaveTextContent('Ada (you)');
    expect(row).toHaveTextContent('Owner · signs in as ada · added Mar 4, 2025');
    expect(row).toHaveTextContent('Can sign in');
    // The name holds what the row shows, after the verb.
    expect(row).toHaveAccessibleName(/^Open Ada \(you\)\s*Owner · signs in as ada · added Mar 4, 2025\s*Can sign in$/);
    expect(screen.getByRole('button', { name: /^Open Chi\b/ })).toHaveTextContent('Off');
    expect(screen.getByRole('button', { name: /^Open Bayo\b/ })).not.toHaveTextContent('(you)');
  });

  it.each([
    ['offline', ['Owner', 'Manager', 'Cashier'], ['Owner', 'Manager', 'Cashier']],
    ['linked', ['Owner', 'Manager', 'Cashier'], ['Manager', 'Cashier']],
  ] as const)('in %s mode lists the roles %j and offers %j', async (mode, rows, offered) => {
    show(fakeAccounts([ada]), { mode });
    await screen.findByRole('button', { name: /^Open Ada\b/ });
    expect(screen.getByText('What each role can do')).toBeInTheDocument();
    for (const title of rows) expect(screen.getAllByText(title, { selector: '[id$="-title"]' }).length).toBe(1);
    if (mode === 'linked') expect(screen.getByText('The Kavra account holder.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: /Add staff member/ }));
    expect(within(dialog()).getAllByRole('option').map((o) => o.textContent)).toEqual(offered);
    expect(within(dialog()).getByLabelText('Role')).toHaveValue('cashier');
  });

  it('keeps Save off until something changes in an edit, and saves only the changes it was given', async () => {
    const accounts = fakeAccounts([ada, bayo]);
    show(accounts);
    await userEvent.click(await screen.findByRole('button', { name: /^Open Bayo\b/ }));
    expect(screen.getByText('Edit Bayo')).toBeInTheDocument();
    const save = within(dialog()).getByRole('button', { name: 'Save' });
    expect(save).toBeDisabled();
    await userEvent.type(within(dialog()).getByLabelText('Name'), ' ');
    expect(save).toBeDisabled();
    await userEvent.selectOptions(within(dialog()).getByLabelText('Role'), 'cashier');
    expect(save).toBeEnabled();
    await userEvent.click(save);
    expect(accounts.updateUser).toHaveBeenCalledWith('bayo', { name: 'Bayo ', username: 'bayo', role: 'cashier' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(await screen.findByRole('button', { name: /^Open Bayo\b/ })).toHaveTextContent('Cashier · signs in as bayo');
    await waitFor(() => expect(toasts()).toContain('Saved'));
  });

  it('words a taken sign-in name plainly and keeps other refusals as they are', async () => {
    const accounts = fakeAccounts([ada, bayo]);
    show(accounts);
    await userEvent.click(await screen.findByRole('button', { name: /Add staff member/ }));
    await userEvent.type(within(dialog()).getByLabelText('Name'), 'Bayo Two');
    await userEvent.type(within(dialog()).getByLabelText('Sign-in name'), 'BAYO');
    await userEvent.type(within(dialog()).getByLabelText('Password'), 'Till-pass-9');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Save' }));
    expect(await within(dialog()).findByRole('alert')).toHaveTextContent(
      'Someone already signs in with that name. Pick a different sign-in name.',
    );

    accounts.createUser.mockRejectedValueOnce(new UserError('Use at least 8 characters.'));
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(within(dialog()).getByRole('alert')).toHaveTextContent('Use at least 8 characters.'));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
  });

  it('shows the strength of a new password as it is typed', async () => {
    show(fakeAccounts([ada]));
    await userEvent.click(await screen.findByRole('button', { name: /Add staff member/ }));
    expect(within(dialog()).getByText('At least 8 characters.')).toBeInTheDocument();
    await userEvent.type(within(dialog()).getByLabelText('Password'), 'abcdefgh1');
    expect(within(dialog()).getByText('Fair Add a few more characters or a symbol.')).toBeInTheDocument();
  });

  it('reads a password holding the sign-in name as weak, and drops the refusal once the password changes', async () => {
    const accounts = fakeAccounts([ada]);
    show(accounts);
    await userEvent.click(await screen.findByRole('button', { name: /Add staff member/ }));
    await userEvent.type(within(dialog()).getByLabelText('Name'), 'Tunde Bello');
    await userEvent.type(within(dialog()).getByLabelText('Sign-in name'), 'tunde');
    const password = within(dialog()).getByLabelText('Password');
    await userEvent.type(password, 'Tunde-Till-2026!');
    expect(within(dialog()).getByText('Weak The password should not contain the username.')).toBeInTheDocument();
    accounts.createUser.mockRejectedValueOnce(new UserError('The password should not contain the username.'));
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Save' }));
    expect(await within(dialog()).findByRole('alert')).toHaveTextContent('The password should not contain the username.');
    await userEvent.clear(password);
    await userEvent.type(password, 'Groundnut-Till-2026');
    expect(within(dialog()).queryByRole('alert')).toBeNull();
    expect(within(dialog()).getByText('Strong Strong password.')).toBeInTheDocument();
  });

  it('in linked mode refuses an easy PIN before storing anything, and adds one that passes', async () => {
    const accounts = fakeAccounts([bayo]);
    show(accounts, { mode: 'linked', operator: { id: 'holder', name: 'Holder', role: 'owner' } });
    await userEvent.click(await screen.findByRole('button', { name: /Add staff member/ }));
    await userEvent.type(within(dialog()).getByLabelText('Name'), 'Dele Musa');
    await userEvent.type(within(dialog()).getByLabelText('Sign-in name'), 'dele');
    const pin = within(dialog()).getByLabelText('PIN');
    await userEvent.type(pin, '12a34');
    expect(pin).toHaveValue('1234');
    expect(within(dialog()).getByText('4 to 8 digits.')).toBeInTheDocument();
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Save' }));
    expect(within(dialog()).getByRole('alert')).toHaveTextContent(pinProblem('1234') as string);
    expect(accounts.createUser).not.toHaveBeenCalled();

    await userEvent.clear(pin);
    await userEvent.type(pin, '583920174');
    expect(pin).toHaveValue('58392017');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Save' }));
    expect(accounts.createUser).toHaveBeenCalledWith({ name: 'Dele Musa', username: 'dele', role: 'cashier', password: '58392017' });
    const row = await screen.findByRole('button', { name: /^Open Dele Musa\b/ });
    expect(row).toHaveTextContent('Can sign in');
  });

  it('on a linked computer with no staff says staff are added on each computer and offers to add one', async () => {
    const accounts = fakeAccounts([]);
    show(accounts, { mode: 'linked', operator: { id: 'holder', name: 'Holder', role: 'owner' } });
    expect(await screen.findByText('No staff on this computer yet')).toBeInTheDocument();
    expect(screen.getByText(/^Staff are added on each computer: people added on another till do not show here\./)).toBeInTheDocument();
    const adds = screen.getAllByRole('button', { name: /Add staff member/ });
    expect(adds).toHaveLength(2);
    await userEvent.click(adds[1]);
    expect(within(dialog()).getByLabelText('PIN')).toBeInTheDocument();
  });

  it('shows staff carried over from the offline store as needing a PIN until they get one', async () => {
    const carried = person('bayo', 'manager', { passwordHash: '' });
    show(fakeAccounts([carried, person('dami', 'cashier')]), { mode: 'linked', operator: { id: 'holder', name: 'Holder', role: 'owner' } });
    expect(await screen.findByRole('button', { name: /^Open Bayo\b/ })).toHaveTextContent('Needs a PIN');
    expect(screen.getByRole('button', { name: /^Open Dami\b/ })).toHaveTextContent('Can sign in');
  });

  it('gives a new secret from the edit dialog', async () => {
    const accounts = fakeAccounts([ada, bayo]);
    show(accounts);
    await userEvent.click(await screen.findByRole('button', { name: /^Open Bayo\b/ }));
    await userEvent.click(within(dialog()).getByRole('button', { name: 'New password' }));
    expect(screen.getByText('New password for Bayo')).toBeInTheDocument();
    await userEvent.type(within(dialog()).getByLabelText('New password'), 'Fresh-pass-4');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Save' }));
    expect(accounts.resetPassword).toHaveBeenCalledWith('bayo', 'Fresh-pass-4');
    await waitFor(() => expect(toasts()).toContain('Password changed'));
  });

  it("never lets the person acting switch their own account off", async () => {
    show(fakeAccounts([ada, bayo]));
    await userEvent.click(await screen.findByRole('button', { name: /^Open Ada\b/ }));
    expect(within(dialog()).getByRole('switch', { name: 'Can sign in' })).toBeDisabled();
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Close' }));
    await userEvent.click(screen.getByRole('button', { name: /^Open Bayo\b/ }));
    expect(within(dialog()).getByRole('switch', { name: 'Can sign in' })).toBeEnabled();
  });

  it('asks before stopping access, and allows access again at once', async () => {
    const accounts = fakeAccounts([ada, bayo, chi]);
    const reload = vi.fn();
    show(accounts, { reload });
    await userEvent.click(await screen.findByRole('button', { name: /^Open Bayo\b/ }));
    await userEvent.click(within(dialog()).getByRole('switch', { name: 'Can sign in' }));
    const confirm = screen.getByRole('dialog', { name: 'Stop Bayo from signing in?' });
    expect(confirm).toHaveTextContent('Bayo will not be able to sell or sign in until you allow access again.');
    await userEvent.click(within(confirm).getByRole('button', { name: 'Keep access' }));
    expect(accounts.updateUser).not.toHaveBeenCalled();

    await userEvent.click(within(dialog()).getByRole('switch', { name: 'Can sign in' }));
    await userEvent.click(screen.getByRole('button', { name: 'Stop access' }));
    expect(accounts.updateUser).toHaveBeenCalledWith('bayo', { active: false });
    await waitFor(() => expect(toasts()).toContain('Bayo can no longer sign in'));
    // The open editor follows the change.
    await waitFor(() => expect(within(dialog()).getByRole('switch', { name: 'Can sign in' })).toHaveAttribute('aria-checked', 'false'));
    expect(within(dialog()).getByText("They can't sign in until you switch this on.")).toBeInTheDocument();
    expect(reload).toHaveBeenCalled();

    await userEvent.click(within(dialog()).getByRole('switch', { name: 'Can sign in' }));
    expect(accounts.updateUser).toHaveBeenLastCalledWith('bayo', { active: true });
    await waitFor(() => expect(toasts()).toContain('Bayo can sign in again'));
  });

  it('shows a refused access change as a toast', async () => {
    const accounts = fakeAccounts([ada, chi]);
    accounts.updateUser.mockRejectedValueOnce(new UserError('That user was not found.'));
    show(accounts);
    await userEvent.click(await screen.findByRole('button', { name: /^Open Chi\b/ }));
    await userEvent.click(within(dialog()).getByRole('switch', { name: 'Can sign in' }));
    await waitFor(() => expect(toasts()).toContain('That user was not found.'));
  });
});
