import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HeldKeysHint, KeyCap, useHeldModifier } from './heldKeys';

const held = () => document.documentElement.getAttribute('data-held');
const down = (key: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(window, { key, ...init });
const up = (key: string) => fireEvent.keyUp(window, { key });
const wait = (ms: number) =>
  act(() => {
    vi.advanceTimersByTime(ms);
  });

describe('useHeldModifier', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    renderHook(() => useHeldModifier());
  });
  afterEach(() => vi.useRealTimers());

  it('marks Ctrl only after 200 ms held alone, until it is released', () => {
    down('Control', { ctrlKey: true });
    wait(199);
    expect(held()).toBeNull();
    wait(1);
    expect(held()).toBe('ctrl');
    up('Control');
    expect(held()).toBeNull();
  });

  it('never shows the hints for a quick press', () => {
    down('Control', { ctrlKey: true });
    wait(150);
    up('Control');
    wait(500);
    expect(held()).toBeNull();
  });

  it('marks Alt the same way', () => {
    down('Alt', { altKey: true });
    wait(200);
    expect(held()).toBe('alt');
  });

  it('clears the mark as soon as another key is pressed', () => {
    down('Control', { ctrlKey: true });
    wait(300);
    down('p', { ctrlKey: true });
    expect(held()).toBeNull();
  });

  it('cancels a pending mark when another key comes first', () => {
    down('Control', { ctrlKey: true });
    wait(100);
    down('p', { ctrlKey: true });
    wait(300);
    expect(held()).toBeNull();
  });

  it.each([
    ['with Shift', { ctrlKey: true, shiftKey: true }],
    ['with Alt', { ctrlKey: true, altKey: true }],
    ['with Meta', { ctrlKey: true, metaKey: true }],
    ['as a repeat', { ctrlKey: true, repeat: true }],
  ])('does not count Ctrl %s', (_name, init) => {
    down('Control', init);
    wait(300);
    expect(held()).toBeNull();
  });

  it('shows nothing while a dialog is open', () => {
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    document.body.appendChild(dialog);
    down('Control', { ctrlKey: true });
    wait(300);
    expect(held()).toBeNull();
    dialog.remove();
  });

  it.each([
    ['the window losing focus', () => fireEvent.blur(window)],
    ['a pointer press', () => fireEvent.pointerDown(window)],
  ])('clears on %s', (_name, clear) => {
    down('Control', { ctrlKey: true });
    wait(250);
    expect(held()).toBe('ctrl');
    clear();
    expect(held()).toBeNull();
  });
});

describe('HeldKeysHint', () => {
  it('holds the Ctrl line and the Alt line only when given', () => {
    const { container, rerender } = render(<HeldKeysHint />);
    expect(container.textContent).toContain('Press a key with Ctrl held');
    expect(container.textContent).toContain('lists every shortcut');
    expect(container.querySelector('[data-for="alt"]')).toBeNull();
    rerender(<HeldKeysHint alt="Press C, T or K with Alt held to pick how they pay" />);
    expect(container.querySelector('[data-for="alt"]')?.textContent).toBe('Press C, T or K with Alt held to pick how they pay');
  });
});

describe('key caps and assistive technology', () => {
  it.each<[string, 'ctrl' | 'alt', string, string]>([
    ['a Ctrl letter', 'ctrl', 'D', 'Control+D'],
    ['an Alt letter', 'alt', 'c', 'Alt+C'],
    ['the return key', 'ctrl', '↵', 'Control+Enter'],
    ['a digit', 'ctrl', '2', 'Control+2'],
  ])('names %s as a shortcut of its button, and leaves the cap out of the name', (_, mod, key, shortcut) => {
    const { unmount } = render(
      <button type="button">
        Discount
        <KeyCap mod={mod}>{key}</KeyCap>
      </button>,
    );
    const button = screen.getByRole('button', { name: 'Discount' });
    expect(button).toHaveAttribute('aria-keyshortcuts', shortcut);
    unmount();
  });

  it('gives nothing to a parent that is not a control', () => {
    render(
      <div data-testid="wrap">
        <KeyCap>M</KeyCap>
      </div>,
    );
    expect(screen.getByTestId('wrap')).not.toHaveAttribute('aria-keyshortcuts');
  });
});
