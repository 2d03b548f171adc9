// The state behind both restore screens (the full-screen one and the dialog):
// the chosen backup file and what it says about itself, the password, the
// confirmation word, the safety backup choice, and the restore itself.

import { useCallback, useEffect, useRef, useState } from 'react';
import type { BackupManager } from '../backup-manager';
import { backupSettings, messageOf } from '../backup-policy';
import { useDesktop, type DesktopRuntime } from '../desktop-context';
import { safetyBackup } from '../restore';

export interface BackupFileInfo {
  createdAt: string;
  appVersion: string;
  storeName?: string;
}

export interface BackupRestoreOptions {
  /** No store on this computer yet: nothing is replaced, so no confirmation word. */
  fresh: boolean;
  /** A backup already chosen (from the Backup screen's list), inspected at once. */
  initialPath?: string | null;
  /** The screen is shown; every time it becomes so, the form starts empty. */
  active: boolean;
  onDone?: () => void;
}

export interface BackupRestoreState {
  path: string | null;
  info: BackupFileInfo | null;
  passphrase: string;
  setPassphrase(value: string): void;
  typed: string;
  setTyped(value: string): void;
  safety: boolean;
  setSafety(value: boolean): void;
  busy: boolean;
  error: string | null;
  canSafety: boolean;
  ready: boolean;
  pick(): Promise<void>;
  go(): Promise<void>;
}

export const CONFIRM_WORD = 'RESTORE';
const DAMAGED = 'This file is damaged or is not a Kavra backup.';

/** The runtime publishes the manager under a narrow type; the screens need all of it. */
export function backupManagerOf(runtime: Pick<DesktopRuntime, 'backup'>): BackupManager | null {
  return (runtime.backup as BackupManager | null) ?? null;
}

export function confirmWordMatches(typed: string): boolean {
  return typed.trim().toUpperCase() === CONFIRM_WORD;
}

export function useBackupRestore({ fresh, initialPath, active, onDone }: BackupRestoreOptions): BackupRestoreState {
  const runtime = useDesktop();
  const { native, install, restore, restoreFailure, clearRestoreFailure } = runtime;
  const manager = backupManagerOf(runtime);
  const [path, setPath] = useState<string | null>(null);
  const [info, setInfo] = useState<BackupFileInfo | null>(null);
  const [passphrase, setPassphrase] = useState('');
  const [typed, setTyped] = useState('');
  const [safety, setSafety] = useState(true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // An inspection that answers after the form was reset or another file was
  // chosen must not fill the form in.
  const generation = useRef(0);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const inspect = useCallback(
    async (chosen: string) => {
      const mine = ++generation.current;
      try {
        const found = await native.backupInspect(chosen);
        if (mine !== generation.current) return;
        setInfo(found);
        setPath(chosen);
        setError(null);
      } catch (failure) {
        if (mine !== generation.current) return;
        const text = messageOf(failure);
        setInfo(null);
        setPath(null);
        setError(text.toLowerCase().includes('corrupt') ? DAMAGED : text);
      }
    },
    [native],
  );

  // Only showing the screen (or another chosen backup) starts the form anew,
  // never a new runtime value while the user types.
  const inspectNow = useRef(inspect);
  inspectNow.current = inspect;
  // A restore of this kind that failed while its screen was taken down by the
  // closed store: this form shows its message.
  const failureNow = useRef(restoreFailure);
  failureNow.current = restoreFailure;
  useEffect(() => {
    if (!active) return;
    generation.current += 1;
    setPath(null);
    setInfo(null);
    setPassphrase('');
    setTyped('');
    setSafety(true);
    setBusy(false);
    const pending = failureNow.current;
    const failure = pending && pending.fresh === fresh ? pending.message : null;
    setError(failure);
    if (failure !== null) clearRestoreFailure();
    if (initialPath) {
      void inspectNow.current(initialPath).then(() => {
        if (failure !== null) setError(failure);
      });
    }
  }, [active, initialPath, fresh, clearRestoreFailure]);

  const pick = useCallback(async () => {
    try {
      const chosen = await native.pickFile('Choose a Kavra backup', ['kvb']);
      if (chosen) await inspect(chosen);
    } catch (failure) {
      setError(messageOf(failure));
    }
  }, [native, inspect]);

  const canSafety = !fresh && !!backupSettings(install).folder && manager !== null;
  const ready = path !== null && passphrase !== '' && (fresh || confirmWordMatches(typed)) && !busy;

  const go = useCallback(async () => {
    if (!ready || path === null) return;
    setBusy(true);
    setError(null);
    try {
      await restore({
        path,
        passphrase,
        fresh,
        beforeReplace: canSafety && safety && manager ? safetyBackup(manager, passphrase) : undefined,
      });
      if (mounted.current) setBusy(false);
      onDone?.();
    } catch (failure) {
      if (!mounted.current) return;
      setBusy(false);
      setError(messageOf(failure));
      // Shown here already; the screen stayed up.
      clearRestoreFailure();
    }
  }, [ready, path, passphrase, fresh, canSafety, safety, manager, restore, onDone, clearRestoreFailure]);

  return { path, info, passphrase, setPassphrase, typed, setTyped, safety, setSafety, busy, error, canSafety, ready, pick, go };
}
