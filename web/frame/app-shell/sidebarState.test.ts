// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { initialCollapsed, SIDEBAR_KEY, useStoredSidebar, useTillSidebar } from './sidebarState';

function setWidth(width: number) {
  Object.defineProperty(window, 'innerWidth', { configurable: true, value: width });
}

describe('sidebar collapse', () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => {
    setWidth(1280);
    vi.restoreAllMocks();
  });

  it.each([
    [null, 1000, true],
    [null, 1100, false],
    ['1', 1400, true],
    ['0', 800, false],
    ['yes', 800, false],
  ])('stored %j at %i px starts collapsed: %s', (stored, width, expected) => {
    expect(initialCollapsed(stored, width)).toBe(expected);
  });

  it('stores every change and picks it up again, as after a restart', () => {
    setWidth(1280);
    const first = renderHook(() => useStoredSidebar());
    expect(first.result.current.collapsed).toBe(false);
    act(() => first.result.current.toggle());
    expect(first.result.current.collapsed).toBe(true);
    expect(localStorage.getItem(SIDEBAR_KEY)).toBe('1');
    first.unmount();
    const again = renderHook(() => useStoredSidebar());
    expect(again.result.current.collapsed).toBe(true);
    act(() => again.result.current.toggle());
    expect(localStorage.getItem(SIDEBAR_KEY)).toBe('0');
  });

  it('collapses when the window is resized below 900 px', () => {
    setWidth(1280);
    const { result } = renderHook(() => useStoredSidebar());
    expect(result.current.collapsed).toBe(false);
    act(() => {
      setWidth(950);
      window.dispatchEvent(new Event('resize'));
    });
    expect(result.current.collapsed).toBe(false);
    act(() => {
      setWidth(850);
      window.dispatchEvent(new Event('resize'));
    });
    expect(result.current.collapsed).toBe(true);
  });

  it('keeps working when local storage refuses', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('denied');
    });
    setWidth(1000);
    const { result } = renderHook(() => useStoredSidebar());
    expect(result.current.collapsed).toBe(true);
    act(() => result.current.toggle());
    expect(result.current.collapsed).toBe(false);
  });

  it('till-only: starts collapsed, is never stored, and collapses again for another operator', () => {
    const { result, rerender } = renderHook(({ id }) => useTillSidebar(id), { initialProps: { id: 'a' } });
    expect(result.current.collapsed).toBe(true);
    act(() => result.current.toggle());
    expect(result.current.collapsed).toBe(false);
    rerender({ id: 'a' });
    expect(result.current.collapsed).toBe(false);
    rerender({ id: 'b' });
    expect(result.current.collapsed).toBe(true);
    expect(localStorage.getItem(SIDEBAR_KEY)).toBeNull();
  });
});
