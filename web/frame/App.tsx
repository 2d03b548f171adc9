import { lazy, Suspense } from 'react';
import { Route, Routes } from 'react-router-dom';
import { APP_SCREENS } from './appScreens';
import { LinkFlowContext } from './contracts/link-flow';
import { FrameScreensProvider } from './contracts/screens';
import { linkFlow } from '../sync/link-wizard';
import { RootGate } from './routing/RootGate';

const KitDemo = lazy(() => import('./kit/KitDemo'));

/** The main window's routes: the kit's own page at "#/kit", everything else to the root gate. */
export function App() {
  return (
    <Routes>
      <Route
        path="/kit"
        element={
          <Suspense fallback={null}>
            <KitDemo />
          </Suspense>
        }
      />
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
