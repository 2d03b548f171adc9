// Device-local settings of the till and of its on-screen keyboard. Each record
// is read once per page, held in memory, saved as a merged patch and announced
// to every subscriber, so all screens showing it change together.

import { useSyncExternalStore } from 'react';

export const MIN_OPEN_SALES = 2;
export const TILL_MAX_OPEN_SALES = 10;

export interface TillSettings {
  maxOpen: number;
  clearHeldAtDayEnd: boolean;
  matchTransfers: boolean;
  requireCardRef: boolean;
}

export interface KeyboardSettings {
  searchKeyboard: boolean;
}

export const TILL_DEFAULTS: TillSettings = Object.freeze({
  maxOpen: 10,
  clearHeldAtDayEnd: false,
  matchTransfers: false,
  requireCardRef: false,
});

export const KEYBOARD_DEFAULTS: KeyboardSettings = Object.freeze({ searchKeyboard: false });

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const flag = (value: unknown, fallback: boolean): boolean => (typeof value === 'boolean' ? value : fallback);

export function normaliseTillSettings(value: unknown): TillSettings {
  const v = isObject(value) ? value : {};
  const max = v.maxOpen;
  return {
    maxOpen:
      typeof max === 'number' && Number.isInteger(max)
        ? Math.min(TILL_MAX_OPEN_SALES, Math.max(MIN_OPEN_SALES, max))
        : TILL_DEFAULTS.maxOpen,
    clearHeldAtDayEnd: flag(v.clearHeldAtDayEnd, TILL_DEFAULTS.clearHeldAtDayEnd),
    matchTransfers: flag(v.matchTransfers, TILL_DEFAULTS.matchTransfers),
    requireCardRef: flag(v.requireCardRef, TILL_DEFAULTS.requireCardRef),
  };
}

export function normaliseKeyboardSettings(value: unknown): KeyboardSettings {
  const v = isObject(value) ? value : {};
  return { searchKeyboard: flag(v.searchKeyboard, KEYBOARD_DEFAULTS.searchKeyboard) };
}

interface Record_<T> {
  read(): T;
  save(patch: Partial<T>): T;
  subscribe(listener: () => void): () => void;
  /** Forgets the copy in memory (tests). */
  reset(): void;
}

function deviceRecord<T>(key: string, normalise: (value: unknown) => T): Record_<T> {
  let held: T | null = null;
  const listeners = new Set<() => void>();
  const read = (): T => {
    if (held === null) {
      let stored: unknown;
      try {
        const text = window.localStorage.getItem(key);
        stored = text === null ? undefined : (JSON.parse(text) as unknown);
      } catch {
        stored = undefined;
      }
      held = normalise(stored);
    }
    return held;
  };
  return {
    read,
    save(patch) {
      held = normalise({ ...read(), ...patch });
      try {
        window.localStorage.setItem(key, JSON.stringify(held));
      } catch {
        // The change still holds for this page.
      }
      for (const listener of [...listeners]) listener();
      return held;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    reset() {
      held = null;
    },
  };
}

export const tillSettingsRecord = deviceRecord('kavra.till', normaliseTillSettings);
export const keyboardSettingsRecord = deviceRecord('kavra.keyboard', normaliseKeyboardSettings);

export const readTillSettings = (): TillSettings => tillSettingsRecord.read();
export const saveTillSettings = (patch: Partial<TillSettings>): TillSettings => tillSettingsRecord.save(patch);
export const readKeyboardSettings = (): KeyboardSettings => keyboardSettingsRecord.read();
export const saveKeyboardSettings = (patch: Partial<KeyboardSettings>): KeyboardSettings =>
  keyboardSettingsRecord.save(patch);

export function useTillSettings(): TillSettings {
  return useSyncExternalStore(tillSettingsRecord.subscribe, tillSettingsRecord.read, () => TILL_DEFAULTS);
}

export function useKeyboardSettings(): KeyboardSettings {
  return useSyncExternalStore(keyboardSettingsRecord.subscribe, keyboardSettingsRecord.read, () => KEYBOARD_DEFAULTS);
}
