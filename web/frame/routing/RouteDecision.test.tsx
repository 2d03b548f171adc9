import { act, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, useLocation, useNavigate, type NavigateFunction } from 'react-router-dom';
import { describe, expect, it } from 'vitest';
import { DEFAULT_DESKTOP, DesktopContext, type DesktopMode } from '../contracts/desktop';
import { LinkFlowContext, type LinkFlowStore } from '../contracts/link-flow';
import { DEFAULT_OPERATOR, OperatorContext } from '../contracts/operator';
import { FrameScreensProvider, type FrameScreens } from '../contracts/screens';
import { STAND_IN_SCREENS } from '../contracts/standInScreens';
import { DEFAULT_STORE_SESSION, StoreSessionContext } from '../contracts/store-session';
import type { Role } from '../permissions';
import { ROUTE_ROWS } from './AppRoutes';
import { KNOWN_PATHS } from './decide';
import { RouteDecision } from './RouteDecision';

const stub = (name: string) => () => <p>screen:{name}</p>;
const STUBS: FrameScreens = {
  ...STAND_IN_SCREENS,
  DashboardPage: stub('dashboard'),
  TillScreen: stub('till'),
  MySalesScreen: stub('my-sales'),
  SalesListScreen: stub('sales'),
  StaffScreen: stub('staff'),
  WalletScreen: stub('wallet'),
  NewOrderScreen: stub('new-order'),
  LinkToCloudScreen: stub('link'),
  StoreDetailsScreen: stub('store-details'),
  BusinessSettings: ({ section }) => <p>screen:business-{section}</p>,
  SettingsSections: ({ section }) => <p>screen:settings-{section}</p>,
};

interface Setup {
  mode: DesktopMode;
  role: Role | null;
  entries: string[];
  online?: boolean;
  link?: { step: string; resuming: boolean };
}

let where = '';
let go: NavigateFunction = () => undefined;
function Probe() {
  const location = useLocation();
  go = useNavigate();
  where = location.pathname + location.search;
  return null;
}

function renderAt({ mode, role, entries, online = false, link = { step: 'intro', resuming: false } }: Setup) {
  const person = role ? { id: 'p1', name: 'Ada Obi', role } : null;
  const linkStore: LinkFlowStore = { get: () => link, subscribe: () => () => undefined };
  const wrap = (children: ReactNode) => (
    <MemoryRouter initialEntries={entries} initialIndex={entries.length - 1}>
      <DesktopContext.Provider value={{ ...DEFAULT_DESKTOP, mode, user: mode === 'offline' ? person : null }}>
        <OperatorContext.Provider value={{ ...DEFAULT_OPERATOR, mode, operator: person, holder: person }}>
          <StoreSessionContext.Provider value={{ ...DEFAULT_STORE_SESSION, online }}>
            <LinkFlowContext.Provider value={linkStore}>
              <FrameScreensProvider screens={STUBS}>{children}</FrameScreensProvider>
            </LinkFlowContext.Provider>
          </StoreSessionContext.Provider>
        </OperatorContext.Provider>
      </DesktopContext.Provider>
    </MemoryRouter>
  );
  return render(
    wrap(
      <>
        <RouteDecision />
        <Probe />
      </>,
    ),
  );
}

describe('the route decision in the shell', () => {
  // mode, role, path, where it ends, what shows
  const cases: Array<[DesktopMode, Role | null, string, string, string]> = [
    ['offline', 'manager', '/settings/users', '/', 'screen:dashboard'],
    ['offline', 'cashier', '/reports', '/pos', 'screen:till'],
    ['offline', 'cashier', '/my-sales', '/my-sales', 'screen:my-sales'],
    ['offline', 'owner', '/wallet', '/wallet', 'Wallet is not available without a Kavra account'],
    ['offline', 'owner', '/orders/o1', '/orders/o1', 'Orders is not available without a Kavra account'],
    ['offline', 'owner', '/settings/business', '/settings/business', 'screen:store-details'],
    ['offline', 'owner', '/settings', '/settings/account', 'screen:settings-account'],
    ['offline', 'owner', '/somewhere', '/', 'screen:dashboard'],
    ['offline', 'manager', '/Settings/Users', '/', 'screen:dashboard'],
    ['offline', 'manager', '/settings/users/', '/', 'screen:dashboard'],
    ['linked', 'manager', '/wallet', '/', 'screen:dashboard'],
    ['linked', 'owner', '/wallet', '/wallet', 'screen:wallet'],
    ['linked', 'owner', '/settings/backup', '/', 'screen:dashboard'],
    ['linked', 'owner', '/settings/link', '/settings/account', 'screen:settings-account'],
    ['linked', 'owner', '/orders/new', '/orders/new', 'New order needs an internet connection'],
    ['linked', 'cashier', '/settings/account', '/pos', 'screen:till'],
    ['linked', null, '/pos', '/settings/account', 'screen:settings-account'],
    ['linked', null, '/wallet', '/settings/account', 'screen:settings-account'],
  ];

  it.each(cases)('%s %j on %s ends on %s', async (mode, role, path, landing, shows) => {
    renderAt({ mode, role, entries: [path] });
    expect(await screen.findByText(shows)).toBeInTheDocument();
    expect(where).toBe(landing);
  });

  it('replaces the refused entry, so going back skips it', async () => {
    renderAt({ mode: 'offline', role: 'manager', entries: ['/sales', '/settings/users'] });
    await screen.findByText('screen:dashboard');
    act(() => go(-1));
    expect(where).toBe('/sales');
    expect(await screen.findByText('screen:sales')).toBeInTheDocument();
  });

  it('never renders a refused screen, not even for a moment', () => {
    renderAt({ mode: 'offline', role: 'manager', entries: ['/settings/users'] });
    expect(screen.queryByText('screen:staff')).toBeNull();
  });

  it('keeps a link under way on its page', async () => {
    renderAt({ mode: 'linked', role: 'owner', entries: ['/settings/link'], link: { step: 'pick', resuming: false } });
    expect(await screen.findByText('screen:link')).toBeInTheDocument();
  });

  it('keeps the search of a path it tidies', async () => {
    renderAt({ mode: 'linked', role: 'manager', entries: ['/settings//receipt/?find=paper'] });
    expect(await screen.findByText('screen:settings-receipt')).toBeInTheDocument();
    expect(where).toBe('/settings/receipt?find=paper');
  });

  it('shows the online page once the cloud is reachable', async () => {
    renderAt({ mode: 'linked', role: 'owner', entries: ['/settings/money'], online: true });
    expect(await screen.findByText('screen:business-money')).toBeInTheDocument();
  });

  it('routes exactly the paths the decision knows', () => {
    expect(ROUTE_ROWS.map(([path]) => path)).toEqual(KNOWN_PATHS);
  });
});
