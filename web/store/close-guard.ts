// The offline store's side of closing the main window. While the guard is
// armed the native shell holds a close and sends "kavra://close-requested";
// the page then asks whether the operator may quit (an open shift), takes one
// last backup when the last good one is an hour old, and exits. The native
// side exits by itself 30 s after a held close, which bounds all of this.

import { useEffect, useRef } from 'react';
import type { UnlistenFn } from '../frame/shell/event';
import { backupOnCloseDue, backupSettings, CLOSE_BACKUP_WAIT_MS } from './backup-policy';
import { quitGuard } from './close-quit-guard';
import type { InstallRecord } from './settings';

export const CLOSE_REQUESTED_EVENT = 'kavra://close-requested';

export interface CloseGuardDeps {
  closeGuardSet: (enabled: boolean) => Promise<unknown>;
  appExit: () => Promise<unknown>;
  /** The shell's event service (`listen` of web/frame/shell/event). */
  listen: (event: string, handler: () => void) => Promise<UnlistenFn>;
  mayQuit?: () => Promise<boolean>;
  setExternalCloseHandler?: (flag: boolean) => void;
  /** The install record's lastSuccessfulBackupAt at the moment of the close. */
  lastSuccessAt: () => string | null | undefined;
  /** One backup run of kind "close" on the backup manager's queue. */
  runCloseBackup: () => Promise<unknown>;
  now?: () => Date;
  waitMs?: number;
}

/** Whether the runtime should hold closes: an open offline store that backs up on close without a prompt. */
export function closeGuardWanted(input: {
  storeOpen: boolean;
  inShell: boolean;
  install: InstallRecord | null | undefined;
}): boolean {
  if (!input.storeOpen || !input.inShell) return false;
  const settings = backupSettings(input.install);
  return settings.auto && settings.onClose && !!settings.folder && settings.rememberPassphrase;
}

function ignoreFailure(call: () => Promise<unknown>): Promise<void> {
  try {
    return call().then(
      () => undefined,
      () => undefined,
    );
  } catch {
    return Promise.resolve();
  }
}

/** Resolves when work settles or after ms, whichever is first; never rejects. */
function settleWithin(work: Promise<unknown>, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    work.then(done, done);
  });
}

export class CloseGuardController {
  private armedNow = false;
  private generation = 0;
  private unlisten: UnlistenFn | null = null;
  private answering: Promise<void> | null = null;

  constructor(private readonly deps: CloseGuardDeps) {}

  get armed(): boolean {
    return this.armedNow;
  }

  arm(): void {
    if (this.armedNow) return;
    this.armedNow = true;
    const generation = ++this.generation;
    void ignoreFailure(() => this.deps.closeGuardSet(true));
    (this.deps.setExternalCloseHandler ?? quitGuard.setExternalCloseHandler.bind(quitGuard))(true);
    let listening: Promise<UnlistenFn>;
    try {
      listening = this.deps.listen(CLOSE_REQUESTED_EVENT, () => void this.onCloseRequested());
    } catch (error) {
      listening = Promise.reject(error);
    }
    listening.then(
      (unlisten) => {
        // Disarmed (or re-armed) before the listener existed: drop it at once.
        if (this.armedNow && generation === this.generation) this.unlisten = unlisten;
        else unlisten();
      },
      () => undefined,
    );
  }

  disarm(): void {
    if (!this.armedNow) return;
    this.armedNow = false;
    this.generation += 1;
    (this.deps.setExternalCloseHandler ?? quitGuard.setExternalCloseHandler.bind(quitGuard))(false);
    const unlisten = this.unlisten;
    this.unlisten = null;
    unlisten?.();
    void ignoreFailure(() => this.deps.closeGuardSet(false));
  }

  /**
   * Answers one held close. A close that arrives while one is being answered
   * shares that answer, so the operator sees one question and the
   * application exits once.
   */
  onCloseRequested(): Promise<void> {
    if (!this.answering) this.answering = this.answer();
    return this.answering;
  }

  private async answer(): Promise<void> {
    let mayQuit: boolean;
    try {
      mayQuit = await (this.deps.mayQuit ?? (() => quitGuard.mayQuit()))();
    } catch {
      mayQuit = true;
    }
    if (!mayQuit) {
      this.answering = null;
      // Hold the next close again; a guard disarmed meanwhile stays off, or
      // the shell would hold a close that nobody answers.
      if (this.armedNow) await ignoreFailure(() => this.deps.closeGuardSet(true));
      return;
    }
    try {
      const now = (this.deps.now ?? (() => new Date()))();
      if (backupOnCloseDue(this.deps.lastSuccessAt(), now)) {
        // A slower backup goes on in the background while the process exits.
        await settleWithin(
          ignoreFailure(() => this.deps.runCloseBackup()),
          this.deps.waitMs ?? CLOSE_BACKUP_WAIT_MS,
        );
      }
    } catch {
      // Nothing here may keep the application open.
    } finally {
      await ignoreFailure(() => this.deps.appExit());
    }
  }
}

/**
 * Keeps a close guard armed while `active` holds and disarms it when it stops
 * holding or the component ends. Dependencies are read at the time of use.
 */
export function useCloseGuard(active: boolean, deps: CloseGuardDeps): void {
  const latest = useRef(deps);
  latest.current = deps;
  useEffect(() => {
    if (!active) return undefined;
    const current = (): CloseGuardDeps => latest.current;
    const controller = new CloseGuardController({
      closeGuardSet: (enabled) => current().closeGuardSet(enabled),
      appExit: () => current().appExit(),
      listen: (event, handler) => current().listen(event, handler),
      mayQuit: () => (current().mayQuit ?? (() => quitGuard.mayQuit()))(),
      setExternalCloseHandler: (flag) =>
        (current().setExternalCloseHandler ?? quitGuard.setExternalCloseHandler.bind(quitGuard))(flag),
      lastSuccessAt: () => current().lastSuccessAt(),
      runCloseBackup: () => current().runCloseBackup(),
      now: () => (current().now ?? (() => new Date()))(),
      waitMs: deps.waitMs,
    });
    controller.arm();
    return () => controller.disarm();
    // Only the on/off switch re-arms; everything else is read through the ref.
  }, [active]);
}
