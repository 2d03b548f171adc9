import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { HashRouter } from 'react-router-dom';
import { ThemeProvider } from 'styled-components';
import { GlobalStyle } from '../ui/GlobalStyle';
import { theme } from '../ui/theme';
import { ToastProvider } from '../ui/toast';
import { TooltipProvider } from '../ui/tooltip';
import { BusinessSourceContext } from './contracts/business';
import { AuthProvider, businessSource, DesktopProvider, OperatorProvider, ShiftProvider, StoreSessionProvider } from './providerSlots';

/**
 * The fixed stack every screen of the main window lives in, outermost first.
 * The order matters: each provider reads the ones outside it.
 */
export function AppProviders({ client, children }: { client: QueryClient; children: ReactNode }) {
  return (
    <ThemeProvider theme={theme}>
      <GlobalStyle />
      <QueryClientProvider client={client}>
        <BusinessSourceContext.Provider value={businessSource}>
          <DesktopProvider>
            <AuthProvider>
              <StoreSessionProvider>
                <OperatorProvider>
                  <ToastProvider>
                    <TooltipProvider delayDuration={300} skipDelayDuration={400}>
                      <ShiftProvider>
                        <HashRouter useTransitions={false}>{children}</HashRouter>
                      </ShiftProvider>
                    </TooltipProvider>
                  </ToastProvider>
                </OperatorProvider>
              </StoreSessionProvider>
            </AuthProvider>
          </DesktopProvider>
        </BusinessSourceContext.Provider>
      </QueryClientProvider>
    </ThemeProvider>
  );
}
