import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { LocalUsers, SignInResult } from '../local-users';
import type { LocalUser } from '../users-repo';
import type { DesktopRuntime } from '../../store/desktop-context';
import { LocalSignIn } from './LocalSignIn';
import { approversFor, noApproverText } from './roles';
import { fakeRuntime, person, renderScreen } from './test-kit';

afterEach(() => vi.useRealTimers());

interface Setup {
  users: LocalUser[];
  signIn?: DesktopRuntime['signIn'];
  resetByApprover?: LocalUsers['resetByApprover'];
  resetOwnerWithRecoveryCode?: DesktopRuntime['resetOwnerWithRecoveryCode'];
}

function setup({ users, signIn, resetByApprover, resetOwnerWithRecoveryCode }: Setup) {
  const list = { current: users };
  const accounts = {
    listSignInChoices: vi.fn(async () => list.current.filter((u) => u.active).map((u) => ({ ...u }))),
    resetByApprover: resetByApprover ?? vi.fn(async () => undefined),
  } as unknown as LocalUsers;
  const runtime = fakeRuntime({
    accounts,
    install: { mode: 'offline', store: { name: 'Mama Put Stores', currency: 'NGN' } },
    signIn: signIn ?? vi.fn(async (): Promise<SignInResult> => ({ ok: true, user: users[0] })),
    ...(resetOwnerWithRecoveryCode ? { resetOwnerWithRecoveryCode } : {}),
  });
  renderScreen(<LocalSignIn />, runtime);
  return { list, accounts, runtime };
}

const owner = person('ada', 'owner');
const manager = person('bayo', 'manager');
const cashier = person('chi', 'cashier');

describe('LocalSignIn', () => {
  it('lists the active people with their roles and hints by the chosen one', async () => {
    setup({ users: [owner, manager, cashier, person('dele', 'cashier', { active: false })] });
    expect(await screen.findByRole('option', { name: 'Ada (Owner)' })).toBeInTheDocument();
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Ada (Owner)', 'Bayo (Manager)', 'Chi (Cashier)']);
    expect(screen.getByText('Mama Put Stores')).toBeInTheDocument();
    expect(screen.getByText('Forgot it? Your recovery code sets a new one.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Forgot the owner password?' })).toBeInTheDocument();
    await userEvent.selectOptions(screen.getByLabelText('User'), 'chi');
    expect(screen.getByText('Forgot it? A manager or the owner can set a new one here, on this computer.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Forgot your password?' })).toBeInTheDocument();
  });

  it('shows a refusal, empties the password, reads the list again and keeps the field focused', async () => {
    const signIn = vi.fn(async (): Promise<SignInResult> => ({
      ok: false,
      reason: 'wrong',
      message: 'Wrong password. 4 tries left before a short wait.',
    }));
    const { accounts } = setup({ users: [owner, cashier], signIn });
    await screen.findByRole('option', { name: 'Ada (Owner)' });
    const field = screen.getByLabelText('Password');
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeDisabled();
    await userEvent.type(field, 'not-it-1');
    await userEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(signIn).toHaveBeenCalledWith('ada', 'not-it-1');
    expect(await screen.findByText('Wrong password. 4 tries left before a short wait.')).toBeInTheDocument();
    // The list is read again after the refusal; the message must survive that.
    await waitFor(() => expect(accounts.listSignInChoices).toHaveBeenCalledTimes(2));
    expect(screen.getByRole('alert')).toHaveTextContent('Wrong password. 4 tries left');
    expect(field).toHaveValue('');
    expect(field).toHaveFocus();
    // Choosing someone else clears it.
    await userEvent.selectOptions(screen.getByLabelText('User'), 'chi');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('keeps a switched-off refusal on screen when that person leaves the list', async () => {
    const signIn = vi.fn(async (): Promise<SignInResult> => ({
      ok: false,
      reason: 'disabled',
      message: 'This user has been switched off. Ask the owner.',
    }));
    const { list } = setup({ users: [cashier, owner], signIn });
    await screen.findByRole('option', { name: 'Chi (Cashier)' });
    list.current = [owner];
    await userEvent.type(screen.getByLabelText('Password'), 'whatever1');
    await userEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(screen.getAllByRole('option')).toHaveLength(1));
    expect(screen.getByRole('alert')).toHaveTextContent('This user has been switched off. Ask the owner.');
  });

  it('shows a thrown error as it is', async () => {
    const signIn = vi.fn(async (): Promise<SignInResult> => Promise.reject(new Error('Task failed: database is locked')));
    setup({ users: [owner], signIn });
    await screen.findByRole('option', { name: 'Ada (Owner)' });
    await userEvent.type(screen.getByLabelText('Password'), 'secret-12');
    await userEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Task failed: database is locked');
  });

  it('counts a stored lock down on the clock and then lets the person try again', async () => {
    vi.useFakeTimers({ now: new Date('2025-06-01T09:00:00.000Z') });
    const locked = person('chi', 'cashier', { failedCount: 5, lockedUntil: '2025-06-01T09:00:30.000Z' });
    setup({ users: [locked, owner] });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'right-one-1' } });
    const button = () => screen.getByRole('button', { name: /Try again in|Sign in/ });
    expect(button()).toHaveTextContent('Try again in 0:30');
    expect(button()).toBeDisabled();
    expect(screen.getByRole('alert')).toHaveTextContent(/^Too many wrong passwords, so there is a short wait\.$/);
    // One way to a new password is given, the field's own.
    expect(screen.getAllByText(/Forgot it\?/).map((hint) => hint.textContent)).toEqual([
      'Forgot it? A manager or the owner can set a new one here, on this computer.',
    ]);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1500);
    });
    expect(button()).toHaveTextContent('Try again in 0:29');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(27_000);
    });
    expect(button()).toHaveTextContent('Try again in 0:02');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1500);
    });
    expect(button()).toHaveTextContent('Sign in');
    expect(button()).toBeEnabled();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('starts the wait from a locking refusal and says which try started it', async () => {
    vi.useFakeTimers({ now: new Date('2025-06-01T09:00:00.000Z') });
    const signIn = vi.fn(async (): Promise<SignInResult> => ({
      ok: false,
      reason: 'locked',
      waitMs: 60_000,
      message: 'Wrong password. Wait 1 minute before trying again.',
    }));
    setup({ users: [owner], signIn });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'wrong-pass-6' } });
    await act(async () => {
      fireEvent.submit(screen.getByLabelText('Password').closest('form')!);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.getByRole('button', { name: 'Try again in 1:00' })).toBeDisabled();
    expect(screen.getByRole('alert')).toHaveTextContent(/^Wrong password\. Wait 1 minute before trying again\.$/);
    expect(screen.getAllByText(/Forgot it\?/)).toHaveLength(1);
  });

  it('a lock of one person does not carry over to another', async () => {
    vi.useFakeTimers({ now: new Date('2025-06-01T09:00:00.000Z') });
    const locked = person('chi', 'cashier', { lockedUntil: '2025-06-01T09:05:00.000Z' });
    setup({ users: [locked, owner] });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'pw-123456' } });
    expect(screen.getByRole('button', { name: 'Try again in 5:00' })).toBeDisabled();
    fireEvent.change(screen.getByLabelText('User'), { target: { value: 'ada' } });
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeEnabled();
    fireEvent.change(screen.getByLabelText('User'), { target: { value: 'chi' } });
    expect(screen.getByRole('button', { name: 'Try again in 5:00' })).toBeDisabled();
  });
});

describe('approvers of a staff password reset', () => {
  const secondOwner = person('eze', 'owner');
  const secondManager = person('femi', 'manager');
  it.each([
    ['a cashier: owners and managers', cashier, [owner, manager, cashier, secondManager], ['ada', 'bayo', 'femi']],
    ['a manager: owners only', manager, [owner, manager, secondManager, cashier], ['ada']],
    ['a manager with two owners', manager, [owner, secondOwner, manager], ['ada', 'eze']],
    ['an owner: the other owners', owner, [owner, secondOwner, manager], ['eze']],
    ['a manager without an owner on the list', manager, [manager, secondManager, cashier], []],
    ['a cashier alone', cashier, [cashier, person('gbenga', 'cashier')], []],
  ])('%s', (_name, target, choices, ids) => {
    expect(approversFor(target, choices).map((u) => u.id)).toEqual(ids);
  });

  it.each([
    ['cashier', 'Nobody on this computer can set it: add a manager, or ask the owner.'],
    ['manager', 'Nobody on this computer can set it: ask the owner.'],
  ] as const)('with nobody to approve, a %s is told %j', (role, text) => {
    expect(noApproverText(role)).toBe(text);
  });
});

describe('StaffPasswordReset', () => {
  async function openFor(target: string, users: LocalUser[], resetByApprover?: LocalUsers['resetByApprover']) {
    const ctx = setup({ users, resetByApprover });
    await screen.findAllByRole('option');
    await userEvent.selectOptions(screen.getByLabelText('User'), target);
    await userEvent.click(screen.getByRole('button', { name: 'Forgot your password?' }));
    return ctx;
  }

  it.each([
    ['a cashier with only the owner, switched off, and no manager', 'chi', [person('ada', 'owner', { active: false }), cashier], 'add a manager, or ask the owner.'],
    ['a manager whose owner is switched off', 'bayo', [person('ada', 'owner', { active: false }), manager, cashier], 'ask the owner.'],
  ])('tells %s that nobody here can help', async (_name, target, users, ending) => {
    await openFor(target, users);
    expect(screen.getByRole('status')).toHaveTextContent(`Nobody on this computer can set it: ${ending}`);
    expect(screen.queryByLabelText('Their password')).toBeNull();
  });

  it('offers the owner to a cashier when there is no manager, and sets the new password', async () => {
    const resetByApprover = vi.fn(async () => undefined);
    const { accounts } = await openFor('chi', [owner, cashier], resetByApprover);
    expect(screen.getByText('Set a new password for Chi')).toBeInTheDocument();
    expect(screen.getByText('A manager or the owner confirms with their own password, then types a new one for you.')).toBeInTheDocument();
    expect(screen.getByLabelText('Approved by')).toHaveValue('ada');
    const submit = screen.getByRole('button', { name: 'Set the new password' });
    await userEvent.type(screen.getByLabelText('Their password'), 'owner-pass-1');
    await userEvent.type(screen.getByLabelText('New password for Chi'), 'fresh-pass-2');
    expect(submit).toBeDisabled();
    await userEvent.type(screen.getByLabelText('Repeat it'), 'fresh-pass-3');
    await userEvent.click(submit);
    expect(screen.getByRole('alert')).toHaveTextContent('The two passwords do not match.');
    expect(resetByApprover).not.toHaveBeenCalled();

    await userEvent.clear(screen.getByLabelText('Repeat it'));
    await userEvent.type(screen.getByLabelText('Repeat it'), 'fresh-pass-2');
    await userEvent.click(submit);
    expect(resetByApprover).toHaveBeenCalledWith('ada', 'owner-pass-1', 'chi', 'fresh-pass-2');
    expect(await screen.findByText('Chi can sign in with the new password now.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Back to sign in' }));
    await waitFor(() => expect(screen.getByLabelText('User')).toHaveValue('chi'));
    expect(accounts.listSignInChoices).toHaveBeenCalledTimes(2);
  });

  it("shows a refusal and empties only the approver's password", async () => {
    const resetByApprover = vi.fn(async () => Promise.reject(new Error('Wrong password. 4 tries left before a short wait.')));
    await openFor('chi', [owner, manager, cashier], resetByApprover);
    await userEvent.selectOptions(screen.getByLabelText('Approved by'), 'bayo');
    await userEvent.type(screen.getByLabelText('Their password'), 'manager-pw-1');
    await userEvent.type(screen.getByLabelText('New password for Chi'), 'fresh-pass-2');
    await userEvent.type(screen.getByLabelText('Repeat it'), 'fresh-pass-2');
    await userEvent.click(screen.getByRole('button', { name: 'Set the new password' }));
    expect(resetByApprover).toHaveBeenCalledWith('bayo', 'manager-pw-1', 'chi', 'fresh-pass-2');
    expect(await screen.findByRole('alert')).toHaveTextContent('Wrong password. 4 tries left before a short wait.');
    expect(screen.getByLabelText('Their password')).toHaveValue('');
    expect(screen.getByLabelText('New password for Chi')).toHaveValue('fresh-pass-2');
  });
});

describe('OwnerPasswordReset', () => {
  async function openForgot(reset: DesktopRuntime['resetOwnerWithRecoveryCode']) {
    setup({ users: [owner], resetOwnerWithRecoveryCode: reset });
    await screen.findByRole('option');
    await userEvent.click(screen.getByRole('button', { name: 'Forgot the owner password?' }));
  }

  async function fill(code: string, next: string, repeat: string) {
    await userEvent.type(screen.getByLabelText('Recovery code'), code);
    await userEvent.type(screen.getByLabelText('New password'), next);
    await userEvent.type(screen.getByLabelText('Repeat the new password'), repeat);
    await userEvent.click(screen.getByRole('button', { name: 'Set new password' }));
  }

  it.each([
    ['a wrong code', new Error('Wrong recovery code'), 'That recovery code is not right. Check it and try again.'],
    ['a password rule', new Error('Use at least 8 characters.'), 'Use at least 8 characters.'],
  ])('words %s', async (_name, failure, text) => {
    await openForgot(vi.fn(async () => Promise.reject(failure)));
    await fill('ABCD-EFGH', 'brand-new-1', 'brand-new-1');
    expect(await screen.findByRole('alert')).toHaveTextContent(text);
  });

  it('refuses two different passwords before asking anything, then changes it and returns to the sign-in', async () => {
    const reset = vi.fn(async () => undefined);
    await openForgot(reset);
    expect(screen.getByText('Forgot the owner password')).toBeInTheDocument();
    await fill('ABCD-EFGH', 'brand-new-1', 'brand-new-2');
    expect(screen.getByRole('alert')).toHaveTextContent('The two passwords do not match.');
    expect(reset).not.toHaveBeenCalled();
    await userEvent.clear(screen.getByLabelText('Repeat the new password'));
    await userEvent.type(screen.getByLabelText('Repeat the new password'), 'brand-new-1');
    await userEvent.click(screen.getByRole('button', { name: 'Set new password' }));
    expect(reset).toHaveBeenCalledWith('ABCD-EFGH', 'brand-new-1');
    expect(await screen.findByText('Owner password changed')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Sign in now' }));
    expect(screen.getByText('Sign in to start selling.')).toBeInTheDocument();
  });

  it('shows the strength of the new password once something is typed', async () => {
    await openForgot(vi.fn(async () => undefined));
    expect(screen.queryByText(/Use at least 8 characters|Strong password/)).toBeNull();
    await userEvent.type(screen.getByLabelText('New password'), 'Kano-Market-2025');
    expect(screen.getByText('Strong Strong password.')).toBeInTheDocument();
  });
});
