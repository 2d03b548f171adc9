// A desktop runtime for page tests of the backup, restore and export screens:
// the real backup manager over a settings record in memory, with the native
// bridge and the runtime's restore replaced by the test's own functions.

import { render } from '@testing-library/react';
import { useState, type ReactNode } from 'react';
import { FrameHarness } from '../../frame/contracts/FrameHarness';
import type { DesktopContextValue } from '../../frame/contracts/desktop';
import { ToastProvider } from '../../ui/toast';
import { BackupManager, type BackupNative } from '../backup-manager';
import { NO_BACKUP_WARNING } from '../../frame/contracts/desktop';
import { DEFAULT_RUNTIME, type DesktopRuntime } from '../desktop-context';
import { MemorySettings } from '../memory-settings';
import type { InstallRecord } from '../settings';

export const STORE_KEY = 'ab'.repeat(32);

export const baseInstall = (extra: Partial<InstallRecord> = {}): InstallRecord => ({
  mode: 'offline',
  storeId: '0123456789abcdef',
  dbName: 'offline-0123456789abcdef.db',
  secretName: 'db-offline-0123456789abcdef',
  setupComplete: true,
  store: { name: 'Mama Put', currency: 'NGN' },
  ...extra,
});

export type FakeNative = BackupNative & {
  pickFolder: (title?: string) => Promise<string | null>;
  pickFile: (title?: string, extensions?: string[]) => Promise<string | null>;
  backupInspect: (path: string) => Promise<{ createdAt: string; appVersion: string; storeName: string }>;
  saveFileText: (name: string, contents: string, extension?: string) => Promise<string | null>;
};

export interface RuntimeSetup {
  install?: InstallRecord | null;
  native?: Partial<FakeNative>;
  /** Kept in the keychain stand-in: the store key and a remembered backup password. */
  secrets?: Record<string, string>;
  runtime?: Partial<DesktopRuntime>;
}

/** A keychain of plain values and native commands that answer like an empty folder. */
export function fakeNative(secrets: Record<string, string>, overrides: Partial<FakeNative> = {}): FakeNative {
  return {
    secretGet: async (name) => secrets[name] ?? null,
    secretSet: async (name, value) => {
      secrets[name] = value;
      return null;
    },
    secretDelete: async (name) => {
      delete secrets[name];
      return null;
    },
    backupCreate: async ({ dir }) => ({ path: `${dir}/kavra-backup-20260309T100000Z.kvb`, bytes: 4096 }),
    backupList: async () => [],
    backupDelete: async () => null,
    pickFolder: async () => null,
    pickFile: async () => null,
    backupInspect: async () => ({ createdAt: '2026-03-01T09:00:00.000Z', appVersion: '0.1.0', storeName: 'Mama Put' }),
    saveFileText: async () => null,
    ...overrides,
  };
}

/** Renders a screen inside the frame's providers and a toast provider, with a runtime that reloads its install record. */
export function renderWithRuntime(screen: ReactNode, setup: RuntimeSetup = {}) {
  const install = setup.install === undefined ? baseInstall() : setup.install;
  const settings = new MemorySettings(install ? { install } : {});
  const secrets: Record<string, string> = { [install?.secretName ?? 'none']: STORE_KEY, ...setup.secrets };
  const native = fakeNative(secrets, setup.native);
  const manager = new BackupManager({ native, settings, now: () => new Date('2026-03-09T10:00:00.000Z') });

  function Runtime({ children }: { children: ReactNode }) {
    const [current, setCurrent] = useState(settings.get().install ?? null);
    const value = {
      ...DEFAULT_RUNTIME,
      mode: 'offline',
      backupWarn: NO_BACKUP_WARNING,
      native,
      settings,
      backup: manager,
      ...setup.runtime,
      install: current,
      reloadInstall: () => setCurrent(settings.get().install ?? null),
    } as unknown as Partial<DesktopContextValue>;
    return (
      <FrameHarness values={{ desktop: value, entries: ['/screen'] }}>
        <ToastProvider>{children}</ToastProvider>
      </FrameHarness>
    );
  }

  const view = render(<Runtime>{screen}</Runtime>);
  return { ...view, settings, secrets, native, manager };
}
