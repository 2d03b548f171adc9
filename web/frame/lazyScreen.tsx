// Screens that load on first use. Each subsystem's screens sit in a chunk of
// their own, fetched from the application's own assets when a route first
// shows one of them, so the start screens appear without waiting for the rest.

import { lazy, Suspense, type ComponentType } from 'react';

/** The screen's place while its code arrives (a few milliseconds from the application's own assets). */
function ScreenPending() {
  return <div role="status" aria-busy="true" aria-label="Opening…" />;
}

/**
 * A screen whose code is fetched on first render. `load` resolves to the
 * component, typically `() => import('../reports').then((m) => m.ReportsScreen)`;
 * the one fetch serves every later render.
 */
export function lazyScreen<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const Lazy = lazy(async () => ({ default: await load() }));
  function LazyScreen(props: P) {
    return (
      <Suspense fallback={<ScreenPending />}>
        <Lazy {...props} />
      </Suspense>
    );
  }
  return LazyScreen;
}
