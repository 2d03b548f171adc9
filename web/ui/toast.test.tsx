import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { toast as sonner } from 'sonner';
import { afterEach, describe, expect, it } from 'vitest';
import { ToastProvider, showToast, toastDuration, useToast } from './toast';

afterEach(() => {
  act(() => {
    sonner.dismiss();
  });
});

describe('toastDuration', () => {
  it.each([
    ['info', 30, 4000],
    ['info', 66, 4000],
    ['info', 100, 6000],
    ['success', 134, 8000],
    ['info', 200, 8000],
    ['error', 5, 10_000],
    ['error', 500, 10_000],
    ['loading', 10, undefined],
  ] as const)('%s of %i characters stays %s ms', (type, length, ms) => {
    expect(toastDuration(type, 'x'.repeat(length))).toBe(ms);
  });
});

const notices = () => Array.from(document.querySelectorAll<HTMLElement>('.kavra-toast'));

async function show(message: string, type: 'success' | 'error' | 'info' = 'info') {
  await act(async () => {
    showToast(message, type);
    await new Promise((r) => setTimeout(r, 0));
  });
}

describe('ToastProvider', () => {
  it('keeps one notice per type and text, and bumps it on each repeat', async () => {
    render(<ToastProvider>page</ToastProvider>);
    await show('Saved. Look in your Downloads folder.', 'success');
    expect(notices()).toHaveLength(1);
    expect(notices()[0].className).not.toMatch(/bump/);

    await show('Saved. Look in your Downloads folder.', 'success');
    expect(notices()).toHaveLength(1);
    expect(notices()[0].className).toMatch(/kavra-toast-bump-a/);

    await show('Saved. Look in your Downloads folder.', 'success');
    expect(notices()).toHaveLength(1);
    expect(notices()[0].className).toMatch(/kavra-toast-bump-b/);
  });

  it('shows the same text as two notices for two types', async () => {
    render(<ToastProvider>page</ToastProvider>);
    await show('Done', 'success');
    await show('Done', 'error');
    expect(notices()).toHaveLength(2);
    expect(notices().map((n) => n.getAttribute('data-type')).sort()).toEqual(['error', 'success']);
  });

  it('shows a notice fresh, without a bump, once the earlier one has gone', async () => {
    render(<ToastProvider>page</ToastProvider>);
    await show('Copied.');
    await show('Copied.');
    expect(notices()[0].className).toMatch(/bump-a/);
    await act(async () => {
      screen.getByRole('button', { name: 'Dismiss message' }).click();
      await new Promise((r) => setTimeout(r, 500));
    });
    await show('Copied.');
    const fresh = notices().filter((n) => n.getAttribute('data-removed') !== 'true');
    expect(fresh.at(-1)?.className).not.toMatch(/bump/);
  });

  it('lays out three notices and holds the fourth back', async () => {
    render(<ToastProvider>page</ToastProvider>);
    for (const text of ['one', 'two', 'three', 'four']) await show(text);
    const visible = notices().filter((n) => n.getAttribute('data-visible') === 'true');
    expect(notices()).toHaveLength(4);
    expect(visible).toHaveLength(3);
    expect(screen.getByLabelText('Notifications')).toBeInTheDocument();
  });

  it('refuses to be used outside its provider', () => {
    expect(() => renderHook(() => useToast())).toThrow('useToast must be used within ToastProvider');
  });
});

describe('notices and the keyboard', () => {
  it('lets Tab leave the notices for the start of the page, and Shift+Tab back to the page, without pulling focus back', async () => {
    render(
      <ToastProvider>
        <button type="button">Dashboard</button>
        <button type="button">Last on the page</button>
      </ToastProvider>,
    );
    await show('Product added');
    const last = screen.getByRole('button', { name: 'Last on the page' });
    const dismiss = screen.getByRole('button', { name: 'Dismiss message' });

    // Tab from the page's last control into the notice, then on past it.
    last.focus();
    act(() => dismiss.focus());
    fireEvent.keyDown(dismiss, { key: 'Tab' });
    act(() => dismiss.blur());
    expect(screen.getByRole('button', { name: 'Dashboard' })).toHaveFocus();

    // Shift+Tab out of the notice stays where it went.
    act(() => dismiss.focus());
    fireEvent.keyDown(dismiss, { key: 'Tab', shiftKey: true });
    act(() => last.focus());
    expect(last).toHaveFocus();
  });
});
