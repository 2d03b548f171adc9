// @vitest-environment jsdom
import { renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CLOSE_REQUESTED_EVENT, CloseGuardController, closeGuardWanted, useCloseGuard, type CloseGuardDeps } from './close-guard';
import { QuitGuard } from './close-quit-guard';
import type { InstallRecord } from './settings';

const NOW = Date.parse('2026-03-09T10:00:00.000Z');
const MINUTE = 60_000;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => vi.useRealTimers());

/** The shell as the guard sees it: the native guard flag, listeners, exits. */
function fakeShell(options: { lastSuccessAt?: string | null; backup?: () => Promise<unknown> } = {}) {
  const log: string[] = [];
  const handlers = new Set<() => void>();
  let releaseListen: (() => void) | null = null;
  let holdListen = false;
  const quit = new QuitGuard();
  const deps: CloseGuardDeps = {
    closeGuardSet: vi.fn(async (enabled: boolean) => void log.push(`guard ${enabled}`)),
    appExit: vi.fn(async () => void log.push(`exit at ${Date.now() - NOW}`)),
    listen: vi.fn(async (event: string, handler: () => void) => {
      expect(event).toBe(CLOSE_REQUESTED_EVENT);
      if (holdListen) await new Promise<void>((resolve) => (releaseListen = resolve));
      handlers.add(handler);
      return () => {
        log.push('unlisten');
        handlers.delete(handler);
      };
    }),
    mayQuit: () => quit.mayQuit(),
    setExternalCloseHandler: (flag) => quit.setExternalCloseHandler(flag),
    lastSuccessAt: () => options.lastSuccessAt ?? null,
    runCloseBackup: vi.fn(async () => {
      log.push('backup');
      return options.backup ? options.backup() : { ok: true };
    }),
  };
  return {
    log,
    deps,
    quit,
    handlers,
    close: () => handlers.forEach((h) => h()),
    holdListen: () => (holdListen = true),
    releaseListen: () => releaseListen?.(),
  };
}

describe('arming', () => {
  it('arms the native guard, takes the close event over from the shift provider, and undoes both', async () => {
    const shell = fakeShell();
    const guard = new CloseGuardController(shell.deps);
    guard.arm();
    guard.arm();
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.log).toEqual(['guard true']);
    expect(shell.quit.hasExternalCloseHandler()).toBe(true);
    expect(shell.handlers.size).toBe(1);

    guard.disarm();
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.log).toEqual(['guard true', 'unlisten', 'guard false']);
    expect(shell.quit.hasExternalCloseHandler()).toBe(false);
    expect(shell.handlers.size).toBe(0);
  });

  it('drops a listener that arrives after the guard was disarmed', async () => {
    const shell = fakeShell();
    shell.holdListen();
    const guard = new CloseGuardController(shell.deps);
    guard.arm();
    await vi.advanceTimersByTimeAsync(0);
    guard.disarm();
    shell.releaseListen();
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.handlers.size).toBe(0);
    expect(shell.log).toContain('unlisten');
  });

  it('ignores native failures while arming and disarming', async () => {
    const shell = fakeShell();
    shell.deps.closeGuardSet = () => Promise.reject('Command close_guard_set not allowed by ACL');
    const guard = new CloseGuardController(shell.deps);
    guard.arm();
    guard.disarm();
    await vi.advanceTimersByTimeAsync(0);
    expect(guard.armed).toBe(false);
  });

  it.each([
    ['everything on', true, true, { auto: true, onClose: true, folder: '/media/usb', rememberPassphrase: true }, true],
    ['defaults with a folder and a remembered password', true, true, { folder: '/m', rememberPassphrase: true }, true],
    ['no remembered password', true, true, { folder: '/m' }, false],
    ['no folder', true, true, { rememberPassphrase: true }, false],
    ['close backup off', true, true, { onClose: false, folder: '/m', rememberPassphrase: true }, false],
    ['daily backup off', true, true, { auto: false, folder: '/m', rememberPassphrase: true }, false],
    ['store closed', false, true, { folder: '/m', rememberPassphrase: true }, false],
    ['outside the shell', true, false, { folder: '/m', rememberPassphrase: true }, false],
  ])('closeGuardWanted: %s', (_, storeOpen, inShell, backup, wanted) => {
    const install: InstallRecord = { mode: 'offline', backup };
    expect(closeGuardWanted({ storeOpen, inShell, install })).toBe(wanted);
  });
});

describe('a held close', () => {
  async function armed(options: Parameters<typeof fakeShell>[0]) {
    const shell = fakeShell(options);
    const guard = new CloseGuardController(shell.deps);
    guard.arm();
    await vi.advanceTimersByTimeAsync(0);
    shell.log.length = 0;
    return { shell, guard };
  }

  it('exits at once without a backup when the last good one is 20 minutes old', async () => {
    const { shell } = await armed({ lastSuccessAt: new Date(NOW - 20 * MINUTE).toISOString() });
    shell.close();
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.log).toEqual(['exit at 0']);
  });

  it('waits for a close backup that finishes in time, then exits', async () => {
    const { shell } = await armed({
      lastSuccessAt: new Date(NOW - 2 * 60 * MINUTE).toISOString(),
      backup: () => new Promise((resolve) => setTimeout(resolve, 3_000)),
    });
    shell.close();
    await vi.advanceTimersByTimeAsync(2_999);
    expect(shell.log).toEqual(['backup']);
    await vi.advanceTimersByTimeAsync(1);
    expect(shell.log).toEqual(['backup', 'exit at 3000']);
  });

  it('exits 25 s after the close when there was never a backup and it is still running', async () => {
    const { shell } = await armed({ lastSuccessAt: null, backup: () => new Promise(() => undefined) });
    shell.close();
    await vi.advanceTimersByTimeAsync(24_999);
    expect(shell.log).toEqual(['backup']);
    await vi.advanceTimersByTimeAsync(1);
    expect(shell.log).toEqual(['backup', 'exit at 25000']);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(shell.deps.appExit).toHaveBeenCalledTimes(1);
  });

  it('exits when the backup fails or the exit call itself fails', async () => {
    const { shell } = await armed({ backup: () => Promise.reject(new Error('gone')) });
    shell.deps.appExit = vi.fn(() => Promise.reject('no'));
    shell.close();
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.log).toEqual(['backup']);
    expect(shell.deps.appExit).toHaveBeenCalledTimes(1);
  });

  it('stays open and holds the next close again when the operator keeps the shift open', async () => {
    const { shell } = await armed({ lastSuccessAt: new Date(NOW - 5 * MINUTE).toISOString() });
    const answers = [false, true];
    const asker = vi.fn(async () => answers.shift() ?? true);
    shell.quit.setQuitAsker(asker);

    shell.close();
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.log).toEqual(['guard true']);
    expect(shell.deps.appExit).not.toHaveBeenCalled();

    shell.close();
    await vi.advanceTimersByTimeAsync(0);
    expect(asker).toHaveBeenCalledTimes(2);
    expect(shell.log).toEqual(['guard true', 'exit at 0']);
  });

  it('asks once and exits once when a second close comes while the question is open', async () => {
    const { shell } = await armed({ lastSuccessAt: null });
    let answer!: (quit: boolean) => void;
    const asker = vi.fn(() => new Promise<boolean>((resolve) => (answer = resolve)));
    shell.quit.setQuitAsker(asker);
    shell.close();
    shell.close();
    await vi.advanceTimersByTimeAsync(0);
    answer(true);
    await vi.advanceTimersByTimeAsync(0);
    shell.close();
    await vi.advanceTimersByTimeAsync(0);
    expect(asker).toHaveBeenCalledTimes(1);
    expect(shell.deps.runCloseBackup).toHaveBeenCalledTimes(1);
    expect(shell.deps.appExit).toHaveBeenCalledTimes(1);
  });

  it('does not re-arm a guard that was disarmed while the operator was asked', async () => {
    const { shell, guard } = await armed({});
    let answer!: (quit: boolean) => void;
    shell.quit.setQuitAsker(() => new Promise<boolean>((resolve) => (answer = resolve)));
    shell.close();
    await vi.advanceTimersByTimeAsync(0);
    guard.disarm();
    answer(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.log).toEqual(['unlisten', 'guard false']);
  });
});

describe('QuitGuard', () => {
  it('lets the application quit without an asker, and when the question fails', async () => {
    const quit = new QuitGuard();
    expect(await quit.mayQuit()).toBe(true);
    quit.setQuitAsker(() => Promise.reject(new Error('dialog broke')));
    expect(await quit.mayQuit()).toBe(true);
    quit.setQuitAsker(() => {
      throw new Error('sync');
    });
    expect(await quit.mayQuit()).toBe(true);
  });

  it('shares one question between callers and asks afresh once it is answered', async () => {
    const quit = new QuitGuard();
    let answer!: (value: boolean) => void;
    const asker = vi.fn(() => new Promise<boolean>((resolve) => (answer = resolve)));
    quit.setQuitAsker(asker);
    const first = quit.mayQuit();
    const second = quit.mayQuit();
    answer(false);
    expect(await Promise.all([first, second])).toEqual([false, false]);
    const third = quit.mayQuit();
    answer(true);
    expect(await third).toBe(true);
    expect(asker).toHaveBeenCalledTimes(2);
  });
});

describe('useCloseGuard', () => {
  it('arms while active, disarms when it stops being active or unmounts', async () => {
    const shell = fakeShell();
    const { rerender, unmount } = renderHook(({ active }) => useCloseGuard(active, shell.deps), {
      initialProps: { active: false },
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.log).toEqual([]);
    rerender({ active: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.log).toEqual(['guard true']);
    expect(shell.handlers.size).toBe(1);
    rerender({ active: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.log).toEqual(['guard true', 'unlisten', 'guard false']);
    rerender({ active: true });
    unmount();
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.handlers.size).toBe(0);
    expect(shell.quit.hasExternalCloseHandler()).toBe(false);
  });
});
