// The frame around every screen once a user is in: the first download of a
// linked store, the wait for the operator, then the full layout with the
// sidebar or the cashier's till-only layout.

import { useCallback, useEffect, useLayoutEffect, useState, type ReactNode } from 'react';
import { useLocation } from 'react-router-dom';
import styled from 'styled-components';
import { useHeldModifier } from '../../ui/heldKeys';
import { Notice } from '../../ui/page';
import { firstScreenCommitted } from '../../ui/startSnapshot';
import { useAuth } from '../contracts/auth';
import { useDesktop } from '../contracts/desktop';
import { useOperator } from '../contracts/operator';
import { useScreens, type FrameScreens } from '../contracts/screens';
import { preloadScreens } from '../lazyScreen';
import { useShift } from '../contracts/shift';
import { useStoreSession } from '../contracts/store-session';
import { layoutFor } from '../routing/decide';
import { RouteDecision } from '../routing/RouteDecision';
import { KeyboardShortcutsDialog } from '../shortcuts/ShortcutsDialog';
import { useShellShortcuts } from '../shortcuts/useShellShortcuts';
import { useStoredSidebar, useTillSidebar, type SidebarState } from './sidebarState';
import { Sidebar } from './Sidebar';
import { useSignOut } from './SignOutDialogs';
import { useViewer } from './viewer';

export const LINK_WARNING = 'Linking to the cloud is running. Please keep Kavra open and wait until it finishes.';

const Row = styled.div`
  display: flex;
  height: 100%;
  width: 100%;
  border-top: 1px solid #dfded8;
`;

const Content = styled.main<{ $scrolls: boolean }>`
  flex: 1;
  min-width: 0;
  height: 100%;
  display: flex;
  flex-direction: column;
  overflow-y: ${(p) => (p.$scrolls ? 'auto' : 'hidden')};
`;

const Fill = styled.div`
  flex: 1;
  min-height: 0;
`;

function useBusinessLook(): { name: string | null; logo: string | null } {
  const { business } = useAuth();
  const desktop = useDesktop();
  const name = business?.name || desktop.authBusiness?.name || (desktop.mode === 'offline' ? desktop.install?.store?.name : null);
  return { name: name || null, logo: business?.profile_photo_url ?? desktop.authBusiness?.profile_photo_url ?? null };
}

function Layout({ sidebar, tillOnly }: { sidebar: SidebarState; tillOnly: boolean }) {
  useHeldModifier();
  const { linkBusy } = useDesktop();
  const signOut = useSignOut();
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const openShortcuts = useCallback(() => setShortcutsOpen(true), []);
  useShellShortcuts({ toggleSidebar: sidebar.toggle, openShortcuts });
  const look = useBusinessLook();

  return (
    <Row>
      <Sidebar
        businessName={look.name}
        businessLogo={look.logo}
        onLogout={signOut.start}
        collapsed={sidebar.collapsed}
        onToggle={sidebar.toggle}
        tillOnly={tillOnly}
      />
      <Content $scrolls={!tillOnly}>
        {linkBusy && (
          <Notice $tone="warning" role="alert" style={{ margin: '0.75rem 1.5rem 0' }}>
            {LINK_WARNING}
          </Notice>
        )}
        <Fill>
          <RouteDecision />
        </Fill>
      </Content>
      {signOut.dialogs}
      <KeyboardShortcutsDialog open={shortcutsOpen} onClose={() => setShortcutsOpen(false)} />
    </Row>
  );
}

function FullLayout() {
  return <Layout sidebar={useStoredSidebar()} tillOnly={false} />;
}

function TillLayout() {
  const { operator } = useOperator();
  const { user, mode } = useDesktop();
  const id = mode === 'offline' ? user?.id : operator?.id;
  return <Layout sidebar={useTillSidebar(id)} tillOnly />;
}

type FirstDownload = 'none' | 'ran';

/**
 * Whether the first-download screen shows, and whether it shows its finished
 * state. A store that opens with its data in place goes straight through.
 */
function useFirstDownload(): { show: boolean; finished: boolean; done: () => void } {
  const { mode } = useDesktop();
  const { business } = useAuth();
  const session = useStoreSession();
  const [state, setState] = useState<FirstDownload>('none');
  const gateOn = mode !== 'offline' && session.supported && !session.onlineOnly && !!business && !session.ready;
  const forget = !business || session.onlineOnly;

  useEffect(() => {
    if (forget) setState('none');
    else if (gateOn && session.phase === 'first-sync') setState('ran');
  }, [forget, gateOn, session.phase]);

  const finished = !gateOn && !forget && state === 'ran' && session.ready;
  const done = useCallback(() => setState('none'), []);
  return { show: gateOn || finished, finished, done };
}

/** The screens each layout reaches from its sidebar, fetched ahead once the shell is on the glass. */
const LAYOUT_SCREENS = {
  till: ['TillScreen', 'MySalesScreen', 'SalePage', 'EndOfDayScreen'],
  full: [
    'DashboardPage', 'TillScreen', 'SalesListScreen', 'SalePage', 'InventoryScreen', 'ProductScreen', 'CustomersScreen',
    'StockMovementsScreen', 'ReportsScreen', 'ShiftsScreen', 'ShiftPage', 'EndOfDayScreen', 'SettingsSections', 'BackupScreen', 'ExportDataScreen',
  ],
  online: ['OrdersScreen', 'OrderScreen', 'NewOrderScreen', 'CustomOrdersScreen', 'WalletScreen', 'LedgerScreen', 'LocationsScreen', 'BusinessSettings'],
} satisfies Record<string, readonly (keyof FrameScreens)[]>;

/** How long the shell waits after it shows before it fetches its screens' code, so the first screen paints first. */
const PRELOAD_AFTER_MS = 250;

/** Fetches the code of the screens this layout reaches, once, shortly after it shows. */
function usePreloadedScreens(layout: 'till' | 'full' | null): void {
  const screens = useScreens();
  const { mode } = useDesktop();
  useEffect(() => {
    if (layout === null) return;
    const names = layout === 'full' && mode !== 'offline' ? [...LAYOUT_SCREENS.full, ...LAYOUT_SCREENS.online] : LAYOUT_SCREENS[layout];
    const timer = setTimeout(() => void preloadScreens(names.map((name) => screens[name])), PRELOAD_AFTER_MS);
    return () => clearTimeout(timer);
  }, [layout, mode, screens]);
}

export function AppShell(): ReactNode {
  const { FirstDownloadScreen, LoadingView } = useScreens();
  const { setAtTill } = useShift();
  const { pathname } = useLocation();
  const viewer = useViewer();
  const firstDownload = useFirstDownload();

  const atTill = !firstDownload.show && (pathname === '/pos' || pathname === '/my-sales');
  useEffect(() => setAtTill(atTill), [atTill, setAtTill]);

  // The application itself is not a start screen: a window that opened on it keeps no copy.
  const inLayout = !firstDownload.show && !viewer.pending;
  useLayoutEffect(() => {
    if (inLayout) firstScreenCommitted(null);
  }, [inLayout]);
  usePreloadedScreens(inLayout ? layoutFor(viewer.role) : null);

  if (firstDownload.show) {
    return <FirstDownloadScreen onDone={firstDownload.finished ? firstDownload.done : undefined} />;
  }
  if (viewer.pending) return <LoadingView label="Opening your store…" />;
  return layoutFor(viewer.role) === 'till' ? <TillLayout /> : <FullLayout />;
}
