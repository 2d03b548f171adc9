// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PRINT_FRAME_KEEP_MS, printInHiddenFrame } from './print-frame';

function fakeWindow(frame: HTMLIFrameElement, print: () => void = vi.fn()) {
  Object.defineProperty(frame, 'contentWindow', { value: { focus: vi.fn(), print } });
  return print;
}

describe('printInHiddenFrame', () => {
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  it('waits for the frame to be ready before printing', async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const promise = printInHiddenFrame('<p>x</p>', { ready: () => gate });
    const frame = document.querySelector('iframe')!;
    const print = fakeWindow(frame);
    frame.dispatchEvent(new Event('load'));
    await Promise.resolve();
    expect(print).not.toHaveBeenCalled();
    release();
    await expect(promise).resolves.toBe(true);
    expect(print).toHaveBeenCalledOnce();
  });

  it('still prints when getting ready fails, and removes the frame a while after printing', async () => {
    vi.useFakeTimers();
    const promise = printInHiddenFrame('<p>x</p>', { ready: () => Promise.reject(new Error('no faces')) });
    const frame = document.querySelector('iframe')!;
    const print = fakeWindow(frame);
    frame.dispatchEvent(new Event('load'));
    await expect(promise).resolves.toBe(true);
    expect(print).toHaveBeenCalledOnce();
    vi.advanceTimersByTime(PRINT_FRAME_KEEP_MS - 1);
    expect(frame.isConnected).toBe(true);
    vi.advanceTimersByTime(1);
    expect(frame.isConnected).toBe(false);
  });
});
