// Screens that load on first use. Each subsystem's screens sit in a chunk of
// their own, fetched from the application's own assets when a route first
// shows one of them, so the start screens appear without waiting for the rest.
//
// A screen that waits for its code suspends, and React holds back what a
// suspended boundary reveals until 300 ms after its placeholder showed, so
// that screens do not flicker. Every first open of a screen would pay that
// wait, though its code arrives in a few milliseconds. So a screen whose code
// is already here renders at once, without suspending, and the shell fetches
// the code of its screens ahead (preloadScreens) once it is on the glass.

import { lazy, Suspense, useState, type ComponentType } from 'react';

/** The screen's place while its code arrives (a few milliseconds from the application's own assets). */
function ScreenPending() {
  return <div role="status" aria-busy="true" aria-label="Opening…" />;
}

/** How to fetch the code of each screen made by lazyScreen. */
const loaders = new WeakMap<object, () => Promise<unknown>>();

/**
 * A screen whose code is fetched on first render. `load` resolves to the
 * component, typically `() => import('../reports').then((m) => m.ReportsScreen)`;
 * the one fetch serves every later render.
 */
export function lazyScreen<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  let loaded: ComponentType<P> | null = null;
  let fetching: Promise<ComponentType<P>> | null = null;
  const fetchCode = () =>
    (fetching ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        // A failed fetch may be tried again by the next render.
        fetching = null;
        throw error;
      },
    ));
  const Lazy = lazy(async () => ({ default: await fetchCode() }));
  function LazyScreen(props: P) {
    // Fixed for the life of this mount: switching from the suspending path to
    // the direct one would mount the screen anew and lose what it holds.
    const [ready] = useState(() => loaded);
    if (ready) {
      const Ready = ready;
      return <Ready {...props} />;
    }
    return (
      <Suspense fallback={<ScreenPending />}>
        <Lazy {...props} />
      </Suspense>
    );
  }
  loaders.set(LazyScreen, fetchCode);
  return LazyScreen;
}

/**
 * Fetches the code of the given screens one after another, so that their
 * first open renders at once. Screens not made by lazyScreen are skipped; a
 * fetch that fails is left to the screen's own first render.
 */
export async function preloadScreens(screens: readonly object[]): Promise<void> {
  for (const screen of screens) {
    const fetchCode = loaders.get(screen);
    if (!fetchCode) continue;
    try {
      await fetchCode();
    } catch {
      // The screen shows its own failure when it is opened.
    }
  }
}
