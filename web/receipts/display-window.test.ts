// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Monitor } from '../frame/shell/window';
import { installFakeShell, type FakeShell } from '../frame/shell/testShell';
import {
  closeCustomerDisplay,
  displayWindowPlace,
  openCustomerDisplay,
  syncCustomerDisplayWindow,
} from './display-window';

const monitor = (x: number, y: number, width: number, height: number, scaleFactor = 1): Monitor => ({
  name: null,
  position: { x, y },
  size: { width, height },
  scaleFactor,
});

const LAPTOP = monitor(0, 0, 2880, 1800, 2);
const SCREEN = monitor(2880, 0, 3840, 2160, 2);

/** A shell with windows by label and a list of monitors; creation takes a turn, as the real one does. */
function windowShell(monitors: Monitor[], open: string[] = ['main'], current: Monitor | null = monitors[0] ?? null) {
  const windows = [...open];
  const shell = installFakeShell({
    'plugin:window|get_all_windows': () => [...windows],
    'plugin:window|available_monitors': () => monitors,
    'plugin:window|current_monitor': () => current,
    'plugin:window|show': () => null,
    'plugin:window|close': (args) => {
      windows.splice(windows.indexOf(String(args.label)), 1);
      return null;
    },
    'plugin:webview|create_webview_window': async (args) => {
      await new Promise((resolve) => setTimeout(resolve, 5));
      windows.push(String((args.options as { label: string }).label));
      return null;
    },
  });
  return { shell, windows };
}

const created = (shell: FakeShell) => shell.calls.filter((c) => c.cmd === 'plugin:webview|create_webview_window');

let active: FakeShell | null = null;
afterEach(() => {
  active?.remove();
  active = null;
  vi.restoreAllMocks();
});

describe('where the display window goes', () => {
  it('fills the other monitor in logical pixels', () => {
    expect(displayWindowPlace([LAPTOP, SCREEN], LAPTOP)).toEqual({
      x: 1440,
      y: 0,
      width: 1920,
      height: 1080,
      fullscreen: true,
      decorations: false,
    });
  });

  it.each([
    ['one monitor', [LAPTOP], LAPTOP],
    ['two monitors at the same place (mirrored)', [LAPTOP, monitor(0, 0, 1920, 1080)], LAPTOP],
  ])('is a centred 1024 x 600 window with %s', (_, monitors, current) => {
    expect(displayWindowPlace(monitors, current)).toEqual({ width: 1024, height: 600, center: true });
  });

  it('takes the first monitor when the current one is unknown', () => {
    expect(displayWindowPlace([SCREEN, LAPTOP], null)).toMatchObject({ x: 1440, fullscreen: true });
  });
});

describe('syncCustomerDisplayWindow', () => {
  it('opens the display full screen on the second monitor, without taking the focus', async () => {
    const { shell, windows } = windowShell([LAPTOP, SCREEN]);
    active = shell;
    await syncCustomerDisplayWindow(true);
    expect(windows).toEqual(['main', 'customer']);
    expect(created(shell)[0].args.options).toEqual({
      x: 1440,
      y: 0,
      width: 1920,
      height: 1080,
      fullscreen: true,
      decorations: false,
      url: 'index.html',
      title: 'Customer display',
      focus: false,
      label: 'customer',
    });
  });

  it.each([
    ['one monitor, setting on', [LAPTOP], true],
    ['two monitors, setting off', [LAPTOP, SCREEN], false],
  ])('closes an open display with %s', async (_, monitors, wanted) => {
    const { shell, windows } = windowShell(monitors, ['main', 'customer']);
    active = shell;
    await syncCustomerDisplayWindow(wanted);
    expect(windows).toEqual(['main']);
    expect(created(shell)).toHaveLength(0);
  });

  it('opens at most one window for checks started together', async () => {
    const { shell, windows } = windowShell([LAPTOP, SCREEN]);
    active = shell;
    await Promise.all([syncCustomerDisplayWindow(), syncCustomerDisplayWindow(), openCustomerDisplay()]);
    expect(created(shell)).toHaveLength(1);
    expect(windows.filter((w) => w === 'customer')).toHaveLength(1);
  });

  it('lets a close asked for after an open finish last', async () => {
    const { shell, windows } = windowShell([LAPTOP, SCREEN]);
    active = shell;
    await Promise.all([syncCustomerDisplayWindow(true), closeCustomerDisplay()]);
    expect(windows).toEqual(['main']);
  });

  it('swallows failures and tries again at the next check', async () => {
    const { shell } = windowShell([LAPTOP, SCREEN]);
    active = shell;
    let fail = true;
    shell.remove();
    active = installFakeShell({
      'plugin:window|get_all_windows': () => {
        if (fail) throw 'The shell is busy';
        return ['main'];
      },
      'plugin:window|available_monitors': () => [LAPTOP, SCREEN],
      'plugin:window|current_monitor': () => LAPTOP,
      'plugin:webview|create_webview_window': () => {
        throw 'Could not create the window';
      },
    });
    await expect(syncCustomerDisplayWindow()).resolves.toBeUndefined();
    fail = false;
    // A creation that fails ends the wait all the same.
    await expect(syncCustomerDisplayWindow()).resolves.toBeUndefined();
    expect(created(active)).toHaveLength(1);
  });
});

describe('openCustomerDisplay and closeCustomerDisplay', () => {
  it('only shows a display window that already exists', async () => {
    const { shell } = windowShell([LAPTOP, SCREEN], ['main', 'customer']);
    active = shell;
    await openCustomerDisplay();
    expect(created(shell)).toHaveLength(0);
    expect(shell.calls.filter((c) => c.cmd === 'plugin:window|show')).toEqual([{ cmd: 'plugin:window|show', args: { label: 'customer' } }]);
  });

  it('opens a 1024 x 600 browser window outside the shell and closes it again', async () => {
    const browserWindow = { closed: false, close: vi.fn(), focus: vi.fn() };
    const open = vi.spyOn(window, 'open').mockReturnValue(browserWindow as unknown as Window);
    vi.spyOn(window, 'focus').mockImplementation(() => {});
    await openCustomerDisplay();
    expect(open).toHaveBeenCalledWith(`${window.location.pathname}#/customer-display`, 'customer', 'width=1024,height=600');
    expect(window.focus).toHaveBeenCalled();
    await closeCustomerDisplay();
    expect(browserWindow.close).toHaveBeenCalled();
    // Syncing does nothing outside the shell.
    await syncCustomerDisplayWindow(false);
    expect(open).toHaveBeenCalledTimes(1);
  });
});
