import { lazy, Suspense } from 'react';
import { Route, Routes } from 'react-router-dom';
import { APP_SCREENS } from './appScreens';
import { LinkFlowContext } from './contracts/link-flow';
import { FrameScreensProvider } from './contracts/screens';
import { linkFlow } from '../sync/link-flow';
import { RootGate } from './routing/RootGate';

// The kit's own page is a development tool: a production build leaves it out
// altogether (the condition is fixed at build time, so its code is not even
// bundled), and "#/kit" then goes to the root gate like any unknown path.
const KitDemo = import.meta.env.DEV ? lazy(() => import('./kit/KitDemo')) : null;

/** The main window's routes: in development the kit's page at "#/kit", everything else to the root gate. */
export function App() {
  return (
    <Routes>
      {KitDemo ? (
        <Route
          path="/kit"
          element={
            <Suspense fallback={null}>
              <KitDemo />
            </Suspense>
          }
        />
      ) : null}
      <Route
        path="*"
        element={
          <LinkFlowContext.Provider value={linkFlow}>
            <FrameScreensProvider screens={APP_SCREENS}>
              <RootGate />
            </FrameScreensProvider>
          </LinkFlowContext.Provider>
        }
      />
    </Routes>
  );
}
