// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import {
  keyboardSettingsRecord,
  readTillSettings,
  saveKeyboardSettings,
  saveTillSettings,
  TILL_DEFAULTS,
  tillSettingsRecord,
  useTillSettings,
} from './settings';

beforeEach(() => {
  localStorage.clear();
  tillSettingsRecord.reset();
  keyboardSettingsRecord.reset();
});

describe('till settings', () => {
  it.each([
    [{ maxOpen: 1 }, 2],
    [{ maxOpen: 25 }, 10],
    [{ maxOpen: 4.5 }, 10],
    [{ maxOpen: '6' }, 10],
    [{ maxOpen: 6 }, 6],
  ])('a stored %j reads maxOpen %s', (stored, maxOpen) => {
    localStorage.setItem('kavra.till', JSON.stringify(stored));
    expect(readTillSettings().maxOpen).toBe(maxOpen);
  });

  it('reads defaults from a value that is not JSON, then writes a whole record', () => {
    localStorage.setItem('kavra.till', '{not json');
    expect(readTillSettings()).toEqual(TILL_DEFAULTS);
    saveTillSettings({ matchTransfers: true });
    expect(JSON.parse(localStorage.getItem('kavra.till')!)).toEqual({ ...TILL_DEFAULTS, matchTransfers: true });
  });

  it('merges a patch and drops unknown or mistyped fields', () => {
    localStorage.setItem('kavra.till', JSON.stringify({ maxOpen: 4, clearHeldAtDayEnd: true, matchTransfers: 'yes', extra: 1 }));
    expect(saveTillSettings({ requireCardRef: true })).toEqual({
      maxOpen: 4,
      clearHeldAtDayEnd: true,
      matchTransfers: false,
      requireCardRef: true,
    });
  });

  it('tells every reader of the record at once', () => {
    const first = renderHook(() => useTillSettings());
    const second = renderHook(() => useTillSettings());
    act(() => void saveTillSettings({ maxOpen: 3 }));
    expect(first.result.current.maxOpen).toBe(3);
    expect(second.result.current.maxOpen).toBe(3);
  });

  it('keeps a change for the page when storage refuses it', () => {
    const original = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new Error('quota');
    };
    try {
      expect(saveKeyboardSettings({ searchKeyboard: true })).toEqual({ searchKeyboard: true });
      expect(keyboardSettingsRecord.read()).toEqual({ searchKeyboard: true });
    } finally {
      Storage.prototype.setItem = original;
    }
  });
});
