// A provider stack for rendering frame pieces in tests: every context the
// frame reads, with the defaults overridden per test, inside a memory router;
// screens a test does not supply are neutral stand-ins.

import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { useState, type ReactNode } from 'react';
import { MemoryRouter, useLocation, useNavigate, type NavigateFunction } from 'react-router-dom';
import { AppLockContext, DEFAULT_APP_LOCK, type AppLockValue } from './app-lock';
import { AuthContext, DEFAULT_AUTH, type AuthContextValue } from './auth';
import { BusinessSourceContext, NO_BUSINESS_SOURCE, type BusinessSource } from './business';
import { DEFAULT_DESKTOP, DesktopContext, type DesktopContextValue } from './desktop';
import { IDLE_LINK_FLOW, LinkFlowContext, type LinkFlowStore } from './link-flow';
import { DEFAULT_OPERATOR, OperatorContext, type OperatorContextValue } from './operator';
import { FrameScreensProvider, type FrameScreens } from './screens';
import { STAND_IN_SCREENS } from './standInScreens';
import { DEFAULT_SHIFT, ShiftContext, type ShiftContextValue } from './shift';
import { DEFAULT_STORE_SESSION, StoreSessionContext, type StoreSessionValue } from './store-session';

export interface HarnessValues {
  desktop?: Partial<DesktopContextValue>;
  auth?: Partial<AuthContextValue>;
  /** The session; its engine may be a fake with only the members a test's screen calls. */
  session?: Partial<Omit<StoreSessionValue, 'engine'>> & { engine?: object | null };
  operator?: Partial<OperatorContextValue>;
  shift?: Partial<ShiftContextValue>;
  appLock?: Partial<AppLockValue>;
  linkFlow?: LinkFlowStore;
  business?: BusinessSource;
  screens?: Partial<FrameScreens>;
  entries?: string[];
}

/** Where the memory router stands, and a way to move it, for assertions. */
export const routerProbe: { path: string; navigate: NavigateFunction } = {
  path: '',
  navigate: () => undefined,
};

function Probe() {
  const location = useLocation();
  routerProbe.navigate = useNavigate();
  routerProbe.path = location.pathname + location.search;
  return null;
}

/** The session a test gives, its fake engine standing in for the real one. */
function sessionOf(given: HarnessValues['session']): StoreSessionValue {
  return { ...DEFAULT_STORE_SESSION, ...given, engine: (given?.engine ?? null) as StoreSessionValue['engine'] };
}

export function FrameHarness({ values = {}, children }: { values?: HarnessValues; children: ReactNode }) {
  const [client] = useState(() => new QueryClient({ defaultOptions: { queries: { retry: false } } }));
  const entries = values.entries ?? ['/'];
  return (
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={entries} initialIndex={entries.length - 1}>
        <DesktopContext.Provider value={{ ...DEFAULT_DESKTOP, ...values.desktop }}>
          <AuthContext.Provider value={{ ...DEFAULT_AUTH, ...values.auth }}>
            <StoreSessionContext.Provider value={sessionOf(values.session)}>
              <OperatorContext.Provider value={{ ...DEFAULT_OPERATOR, ...values.operator }}>
                <ShiftContext.Provider value={{ ...DEFAULT_SHIFT, ...values.shift }}>
                  <AppLockContext.Provider value={{ ...DEFAULT_APP_LOCK, ...values.appLock }}>
                    <LinkFlowContext.Provider value={values.linkFlow ?? IDLE_LINK_FLOW}>
                      <BusinessSourceContext.Provider value={values.business ?? NO_BUSINESS_SOURCE}>
                        <FrameScreensProvider screens={{ ...STAND_IN_SCREENS, ...values.screens }}>
                          {children}
                          <Probe />
                        </FrameScreensProvider>
                      </BusinessSourceContext.Provider>
                    </LinkFlowContext.Provider>
                  </AppLockContext.Provider>
                </ShiftContext.Provider>
              </OperatorContext.Provider>
            </StoreSessionContext.Provider>
          </AuthContext.Provider>
        </DesktopContext.Provider>
      </MemoryRouter>
    </QueryClientProvider>
  );
}
