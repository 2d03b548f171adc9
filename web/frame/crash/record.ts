// The run of crashes kept across reloads, so the crash view can tell a one-off
// from a screen that keeps failing.

import { pageStorage } from '../../ui/pageStorage';

export const CRASH_KEY = 'kavra.crashes';
/** Crashes closer together than this count as one run. */
export const CRASH_RUN_MS = 300_000;
/** A screen that stays up this long ends the run. */
export const CALM_MS = 60_000;

export interface CrashRecord {
  count: number;
  at: number;
}

export function readCrashRecord(store: Storage | null = pageStorage()): CrashRecord | null {
  try {
    const raw = store?.getItem(CRASH_KEY);
    if (!raw) return null;
    const value = JSON.parse(raw) as Partial<CrashRecord> | null;
    if (!value || typeof value.count !== 'number' || typeof value.at !== 'number') return null;
    if (!Number.isFinite(value.count) || !Number.isFinite(value.at)) return null;
    return { count: value.count, at: value.at };
  } catch {
    return null;
  }
}

/** Records a crash at `now` and gives how many crashes in a row this makes. */
export function recordCrash(now: number, store: Storage | null = pageStorage()): number {
  const last = readCrashRecord(store);
  // A record from the future (the clock moved back) cannot prove a run.
  const inRun = last !== null && now - last.at <= CRASH_RUN_MS && now >= last.at;
  const count = inRun ? last.count + 1 : 1;
  try {
    store?.setItem(CRASH_KEY, JSON.stringify({ count, at: now }));
  } catch {
    // Without storage every crash counts as the first.
  }
  return count;
}

export function clearCrashRecord(store: Storage | null = pageStorage()): void {
  try {
    store?.removeItem(CRASH_KEY);
  } catch {
    // Nothing to clear without storage.
  }
}
