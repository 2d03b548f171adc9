import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { LocalUsers } from '../local-users';
import type { OpenStore } from '../../store/desktop-context';
import type { StoreProblem } from '../../store/runtime';
import { LocalGate } from './LocalGate';
import { STORE_FILE_MISSING } from '../../store/runtime';
import { StoreProblemScreen } from './StoreProblemScreen';
import { fakeRuntime, person, renderScreen } from './test-kit';

// The wizard reads and writes the settings record; the gate only decides when it shows.
vi.mock('../setup/SetupWizard', () => ({ SetupWizard: () => <p>the set-up wizard</p> }));

const store = {} as OpenStore;
const accounts = { listSignInChoices: async () => [person('ada', 'owner')] } as unknown as LocalUsers;
const signedIn = { id: 'ada', name: 'Ada', username: 'ada', role: 'owner' as const, createdAt: '' };
const keyMissing: StoreProblem = { kind: 'key-missing', message: 'This computer does not have the key.' };

describe('LocalGate', () => {
  it.each([
    ['set-up first, even over a problem', { needsSetup: true, problem: keyMissing }, 'the set-up wizard'],
    ['a problem over an open store', { problem: keyMissing, store, accounts, user: signedIn }, 'The store could not be opened'],
    ['the application for a signed-in user', { store, accounts, user: signedIn }, 'the shop floor'],
    ['the sign-in when nobody is signed in', { store, accounts }, 'Sign in to start selling.'],
  ])('shows %s', async (_name, state, text) => {
    renderScreen(<LocalGate>the shop floor</LocalGate>, fakeRuntime(state));
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it('says the computer is asking to unlock the keyring while the store waits for its key', async () => {
    const first = renderScreen(<LocalGate>the shop floor</LocalGate>, fakeRuntime({ keyringAsking: true }));
    expect(screen.getByRole('status')).toHaveTextContent('Your computer is asking to unlock its keyring');
    expect(screen.getByText(/Type the keyring's password \(usually the one you sign in to this computer with\)/)).toBeInTheDocument();
    first.unmount();
    // Once the opening has failed, the problem is what counts.
    renderScreen(<LocalGate>the shop floor</LocalGate>, fakeRuntime({ keyringAsking: true, problem: keyMissing }));
    expect(screen.getByText('The store could not be opened')).toBeInTheDocument();
    expect(screen.queryByText('Your computer is asking to unlock its keyring')).toBeNull();
  });

  it('waits for the store before any sign-in, even with a user left over', async () => {
    renderScreen(<LocalGate>the shop floor</LocalGate>, fakeRuntime({ user: signedIn }));
    expect(await screen.findByText('Opening your store…')).toBeInTheDocument();
    expect(screen.queryByText('the shop floor')).toBeNull();
    expect(screen.queryByLabelText('Password')).toBeNull();
  });
});

describe('StoreProblemScreen', () => {
  it.each([
    ['key-missing', true],
    ['wrong-key', true],
    ['not-a-store', false],
    ['other', false],
  ] as const)('a %s problem offers the recovery code: %s', (kind, offered) => {
    renderScreen(<StoreProblemScreen />, fakeRuntime({ problem: { kind, message: `The ${kind} text.` } }));
    expect(screen.getByRole('alert')).toHaveTextContent(`The ${kind} text.`);
    expect(screen.queryByLabelText('Recovery code') !== null).toBe(offered);
    expect(screen.getByRole('button', { name: 'Try again' })).toBeEnabled();
    expect(screen.getByRole('button', { name: 'Restore a backup' })).toBeEnabled();
  });

  it('does not say nothing was deleted when the store file is gone, and offers the restore', () => {
    renderScreen(<StoreProblemScreen />, fakeRuntime({ problem: { kind: 'other', message: STORE_FILE_MISSING } }));
    expect(screen.queryByText('Nothing has been deleted.')).toBeNull();
    expect(screen.getByText("The store's file is not where it was.")).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Restore a backup' })).toBeEnabled();
  });

  it.each([
    ['the native wrong-code text', new Error('Wrong recovery code'), 'That recovery code is not right.'],
    ['the wrong-code text inside another', new Error('recovery_unwrap: WRONG RECOVERY CODE'), 'That recovery code is not right.'],
    ['any other failure', new Error('The keychain is locked.'), 'The keychain is locked.'],
  ])('words %s', async (_name, failure, shown) => {
    const unlockWithRecoveryCode = vi.fn(async () => Promise.reject(failure));
    renderScreen(<StoreProblemScreen />, fakeRuntime({ problem: keyMissing, unlockWithRecoveryCode }));
    const open = screen.getByRole('button', { name: 'Open with the recovery code' });
    expect(open).toBeDisabled();
    await userEvent.type(screen.getByLabelText('Recovery code'), '  ABCD-EFGH  ');
    await userEvent.click(open);
    expect(unlockWithRecoveryCode).toHaveBeenCalledWith('ABCD-EFGH');
    expect(await screen.findByText(shown)).toBeInTheDocument();
    // The problem stays as it was, and the code can be tried again.
    expect(screen.getByText(keyMissing.message)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Open with the recovery code' })).toBeEnabled();
  });

  it('says it is checking and takes no second submit meanwhile', async () => {
    let finish: () => void = () => undefined;
    const unlockWithRecoveryCode = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    renderScreen(<StoreProblemScreen />, fakeRuntime({ problem: keyMissing, unlockWithRecoveryCode }));
    fireEvent.change(screen.getByLabelText('Recovery code'), { target: { value: 'ABCD' } });
    fireEvent.submit(screen.getByLabelText('Recovery code').closest('form')!);
    fireEvent.submit(screen.getByLabelText('Recovery code').closest('form')!);
    expect(screen.getByRole('button', { name: 'Checking…' })).toBeDisabled();
    expect(unlockWithRecoveryCode).toHaveBeenCalledTimes(1);
    await act(async () => finish());
    expect(screen.getByRole('button', { name: 'Open with the recovery code' })).toBeEnabled();
  });

  it('tries to open again, and goes to the restore and back', async () => {
    const retryOpen = vi.fn();
    renderScreen(<StoreProblemScreen />, fakeRuntime({ problem: { kind: 'other', message: 'Disk error' }, retryOpen }));
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(retryOpen).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole('button', { name: 'Restore a backup' }));
    expect(screen.getByText('Restore from a backup')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Back' }));
    await waitFor(() => expect(screen.getByText('The store could not be opened')).toBeInTheDocument());
  });
});
