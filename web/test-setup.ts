import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { toast } from 'sonner';
import { afterAll, afterEach } from 'vitest';

// findBy… and waitFor give up after 1 s by default, which a loaded machine
// can need for one render of a large screen.
configure({ asyncUtilTimeout: 5000 });

// Tests import their helpers explicitly (no globals), so Testing Library's
// automatic clean-up has to be wired here.
afterEach(() => {
  cleanup();
  document.documentElement.removeAttribute('data-held');
});

// A toast that leaves (dismissed, timed out or unmounted) starts a short exit
// timer of its own that nothing clears. A file that showed one ends only once
// such a timer has run: it would otherwise fire after the file's window is
// gone, as an uncaught error in whatever file the worker runs next.
const TOAST_EXIT_MS = 200;
afterAll(async () => {
  if (toast.getHistory().length > 0) await new Promise((resolve) => setTimeout(resolve, TOAST_EXIT_MS + 50));
});

// jsdom lacks a few browser pieces the popup kit touches.
if (typeof window !== 'undefined') {
  const proto = window.HTMLElement.prototype as unknown as Record<string, unknown>;
  proto.scrollIntoView ??= () => {};
  proto.hasPointerCapture ??= () => false;
  proto.releasePointerCapture ??= () => {};
  proto.setPointerCapture ??= () => {};
  window.matchMedia ??= ((query: string) => ({
    matches: false,
    media: query,
    onchange: null,
    addListener: () => {},
    removeListener: () => {},
    addEventListener: () => {},
    removeEventListener: () => {},
    dispatchEvent: () => false,
  })) as unknown as typeof window.matchMedia;
  if (!('ResizeObserver' in window)) {
    (window as unknown as Record<string, unknown>).ResizeObserver = class {
      observe() {}
      unobserve() {}
      disconnect() {}
    };
  }
}
