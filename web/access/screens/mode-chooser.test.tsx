import { act, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { ModeChooser } from './ModeChooser';
import { fakeRuntime, renderScreen } from './test-kit';

describe('ModeChooser', () => {
  it('outside the desktop app offers only the online account, and says why', async () => {
    const chooseCloud = vi.fn();
    renderScreen(<ModeChooser inShell={false} />, fakeRuntime({ mode: 'start', chooseCloud }));
    const offline = screen.getByRole('button', { name: /Work offline on this computer/ });
    expect(offline).toBeDisabled();
    expect(offline).toHaveTextContent('No account needed. This needs the kavra desktop app.');
    await userEvent.click(screen.getByRole('button', { name: /Use my Kavra online account/ }));
    expect(chooseCloud).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();
  });

  it('walks to the offline choices and the restore, with a back button at each step', async () => {
    renderScreen(<ModeChooser inShell />, fakeRuntime({ mode: 'start' }));
    await userEvent.click(screen.getByRole('button', { name: /Work offline on this computer/ }));
    expect(screen.getByText('Start a new store, or bring back one you used before from its backup file.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: /Bring back a store from a backup/ }));
    expect(screen.getByRole('heading', { name: 'Bring back a store from a backup' })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Back' }));
    await userEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(screen.getByText('How do you want to run kavra?')).toBeInTheDocument();
  });

  it('starts a new store once, hides the way back meanwhile, and shows a failure', async () => {
    let fail: (error: Error) => void = () => undefined;
    const startOffline = vi.fn(() => new Promise<void>((_resolve, reject) => (fail = reject)));
    renderScreen(<ModeChooser inShell />, fakeRuntime({ mode: 'start', startOffline }));
    await userEvent.click(screen.getByRole('button', { name: /Work offline on this computer/ }));
    const setUp = screen.getByRole('button', { name: /Set up a new store/ });
    await userEvent.click(setUp);
    expect(setUp).toBeDisabled();
    expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();
    await userEvent.click(setUp);
    expect(startOffline).toHaveBeenCalledTimes(1);

    await act(async () => fail(new Error('Could not save the settings.')));
    expect(screen.getByRole('alert')).toHaveTextContent('Could not save the settings.');
    expect(screen.getByRole('button', { name: /Set up a new store/ })).toBeEnabled();
    expect(screen.getByRole('button', { name: 'Back' })).toBeInTheDocument();
  });

  it.each([
    [
      'a damaged settings file that was set aside',
      { kind: 'set-aside' as const, detail: 'kavra-desktop-store.json.corrupt' },
      'The settings file "kavra-desktop-store.json" was damaged. Kavra kept it as "kavra-desktop-store.json.corrupt" in its data folder.',
    ],
    [
      'a data folder that cannot be read',
      { kind: 'unreadable' as const, detail: 'Could not read the store file /data/kavra-desktop-store.json: Permission denied' },
      'Could not read the store file /data/kavra-desktop-store.json: Permission denied',
    ],
  ])('after %s, says so and leads back to the store before any new set-up', async (_name, settingsProblem, said) => {
    const reload = vi.fn();
    const setSettingsProblemAside = vi.fn();
    const startOffline = vi.fn();
    renderScreen(
      <ModeChooser inShell reload={reload} />,
      fakeRuntime({ mode: 'start', settingsProblem, setSettingsProblemAside, startOffline }),
    );
    expect(screen.getByRole('heading', { name: 'Kavra could not read its settings' })).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent(said);
    expect(screen.queryByText('How do you want to run kavra?')).toBeNull();

    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(reload).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole('button', { name: 'Restore from a backup' }));
    expect(screen.getByRole('heading', { name: 'Bring back a store from a backup' })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Back' }));
    await userEvent.click(screen.getByRole('button', { name: 'Set it up as a new computer' }));
    expect(setSettingsProblemAside).toHaveBeenCalledTimes(1);
    expect(startOffline).not.toHaveBeenCalled();
  });
});

