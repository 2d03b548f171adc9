// The page's one road to native code: every native command goes through
// `invokeNative`, directly or through a bridge object from `nativeCommands`.
// A failed command rejects with the native error text as a plain string.

import { call, hasShell } from './shell/transport';

export { isOfflineUnavailable, isStoreNotReady, StoreNotReadyError } from './errors';

/** True inside the desktop shell; fixed when the script loads. */
export const inDesktopShell: boolean = typeof window !== 'undefined' && hasShell();

export type NativeArgs = Record<string, unknown>;
export type Invoke = <T = unknown>(cmd: string, args?: NativeArgs) => Promise<T>;

/**
 * Calls a native command with named arguments and gives the shell's promise.
 * Outside the shell it rejects (it never throws synchronously) and nothing is
 * sent anywhere.
 */
export const invokeNative: Invoke = async <T>(cmd: string, args: NativeArgs = {}) => call<T>(cmd, args);

// A positional argument the caller leaves out travels as a missing member,
// so the native side sees an optional argument as not given.
function present(args: NativeArgs): NativeArgs {
  const out: NativeArgs = {};
  for (const [key, value] of Object.entries(args)) if (value !== undefined) out[key] = value;
  return out;
}

export interface BackupCreateOptions {
  dir: string;
  passphrase: string;
  name: string;
  key: string;
  storeName?: string;
}

/** One statement of a "db_batch" call; `rows` asks for its rows rather than its change count. */
export interface BatchStatement {
  sql: string;
  params?: ReadonlyArray<string | number | null>;
  rows?: boolean;
}

export interface BatchReply {
  /** One per statement that ran: {changes} for a write, the rows for a statement marked `rows`. */
  results: unknown[];
  /** The statement that failed (the statement count for the commit) and its own error text. */
  failed?: { index: number; error: string };
}

export interface AppInfo {
  version: string;
  buildDate: string;
  platform: string;
  dataDir: string;
}

/** The bridge object: one method per native command the page uses by name. */
export function nativeCommands(invoke: Invoke) {
  return {
    hasher: {
      hash: (password: string) => invoke<string>('hash_password', present({ password })),
      verify: (password: string, hash: string) => invoke<boolean>('verify_password', present({ password, hash })),
    },
    secretGetOrCreate: (name: string) => invoke<string>('secret_get_or_create', present({ name })),
    secretGet: (name: string) => invoke<string | null>('secret_get', present({ name })),
    secretSet: (name: string, value: string) => invoke<null>('secret_set', present({ name, value })),
    secretDelete: (name: string) => invoke<null>('secret_delete', present({ name })),
    /** With `create` false only an existing file opens: a missing one is an error, never a new empty database. */
    dbOpen: (path: string, key: string, options: { create?: boolean } = {}) =>
      invoke<null>('db_open', present({ path, key, create: options.create })),
    dbClose: () => invoke<null>('db_close', {}),
    dbBatch: (statements: BatchStatement[], options: { begin?: boolean; commit?: boolean } = {}) =>
      invoke<BatchReply>('db_batch', present({ statements, begin: options.begin, commit: options.commit })),
    dbRenameFile: (from: string, to: string) => invoke<null>('db_rename_file', present({ from, to })),
    dbDeleteReplaced: (name: string) => invoke<null>('db_delete_replaced', present({ name })),
    dbFileExists: (name: string) => invoke<boolean>('db_file_exists', present({ name })),
    recoveryWrap: (key: string) => invoke<{ code: string; blob: string }>('recovery_wrap', present({ key })),
    recoveryUnwrap: (code: string, blob: string) => invoke<string>('recovery_unwrap', present({ code, blob })),
    backupCreate: (options: BackupCreateOptions) =>
      invoke<{ path: string; bytes: number }>('backup_create', options as unknown as NativeArgs),
    backupInspect: (path: string) =>
      invoke<{ createdAt: string; appVersion: string; storeName: string }>('backup_inspect', present({ path })),
    backupRestore: (path: string, passphrase: string, name: string) =>
      invoke<{ key: string }>('backup_restore', present({ path, passphrase, name })),
    backupList: (dir: string) =>
      invoke<Array<{ path: string; createdAt: string; bytes: number }>>('backup_list', present({ dir })),
    backupDelete: (path: string) => invoke<null>('backup_delete', present({ path })),
    appInfo: () => invoke<AppInfo>('app_info', {}),
    pickFolder: (title?: string) => invoke<string | null>('pick_folder', present({ title })),
    pickFile: (title?: string, extensions?: string[]) =>
      invoke<string | null>('pick_file', present({ title, extensions })),
    saveFileText: (suggestedName: string, contents: string, extension = 'csv') =>
      invoke<string | null>('save_file_text', present({ suggestedName, contents, extension })),
    /** A file written a piece at a time (a long export), offered under the save dialog once complete. */
    exportFileBegin: () => invoke<{ id: string }>('export_file_begin', {}),
    exportFileAppend: (id: string, text: string) => invoke<null>('export_file_append', present({ id, text })),
    /** Shows the save dialog and puts the file there; the chosen path, or null when cancelled. Either way the piece file is gone. */
    exportFileSave: (id: string, suggestedName: string, extension = 'csv') =>
      invoke<string | null>('export_file_save', present({ id, suggestedName, extension })),
    exportFileDiscard: (id: string) => invoke<null>('export_file_discard', present({ id })),
    closeGuardSet: (enabled: boolean) => invoke<null>('close_guard_set', present({ enabled })),
    appExit: () => invoke<null>('app_exit', {}),
  };
}

export type NativeCommands = ReturnType<typeof nativeCommands>;

let storeOpening = false;

/** Raised while a store is being opened; see the local-or-cloud router. */
export function setStoreOpening(opening: boolean): void {
  storeOpening = opening;
}

export function isStoreOpening(): boolean {
  return storeOpening;
}
