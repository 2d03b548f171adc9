// Neutral stand-ins for every screen of the frame, for tests of the frame's
// own pieces (routing, gates, shell) that render without the real screens.
// The application never uses them: it supplies every screen itself.

import { useEffect, type ComponentType, type ReactNode } from 'react';
import { LoadingView as KitLoadingView, StartLede, StartScreen, StartTitle } from '../../ui/start';
import { DashedStatus, StatusExplain, StatusLine } from '../crash/NeedsInternet';
import { PageLayout } from '../page-frame/PageLayout';
import { useDesktop } from './desktop';
import { useScreens, type FrameScreens, type SetPinModalProps } from './screens';

/** A page that is routed but not built yet. */
function comingSoon(title: string): ComponentType {
  function ComingSoon() {
    return (
      <PageLayout title={title}>
        <DashedStatus role="status">
          <StatusLine>{`${title} is not ready yet`}</StatusLine>
          <StatusExplain>This part of Kavra is still being built. Everything else keeps working.</StatusExplain>
        </DashedStatus>
      </PageLayout>
    );
  }
  ComingSoon.displayName = `ComingSoon(${title})`;
  return ComingSoon;
}

/** Shows its children once a local user is signed in. */
function WaitForLocalUser({ children }: { children: ReactNode }) {
  const { user } = useDesktop();
  const { LoadingView } = useScreens();
  return user ? <>{children}</> : <LoadingView label="Opening your store…" />;
}

function Nothing() {
  return null;
}

function PassThrough({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

function FinishAtOnce({ onDone }: { onDone?: () => void }) {
  useEffect(() => onDone?.(), [onDone]);
  return null;
}

/** Without a PIN dialog there is nothing to wait for: the request is closed at once. */
function NoPinDialog({ open, onClose }: SetPinModalProps) {
  useEffect(() => {
    if (open) onClose();
  }, [open, onClose]);
  return null;
}

/** A start-screen flow (start screen, sign-in, onboarding) that is not built yet. */
function PendingStart() {
  return (
    <StartScreen view="pending">
      <StartTitle>Kavra Desktop</StartTitle>
      <StartLede>This part of Kavra is still being built.</StartLede>
    </StartScreen>
  );
}

const BUSINESS_PAGES = {
  details: comingSoon('Business details'),
  money: comingSoon('Money and tax'),
  team: comingSoon('Online team'),
  roles: comingSoon('Roles'),
};

const SECTION_TITLES: Record<string, string> = {
  account: 'Account',
  security: 'Password and sign-in',
  lock: 'Lock',
  shifts: 'Shifts and cash drawer',
  history: 'Sales history',
  till: 'Till',
  receipt: 'Receipt',
};
const sectionPages = new Map<string, ComponentType>();
function sectionPage(section: string): ComponentType {
  let page = sectionPages.get(section);
  if (!page) {
    page = comingSoon(SECTION_TITLES[section] ?? 'Settings');
    sectionPages.set(section, page);
  }
  return page;
}

export const STAND_IN_SCREENS: FrameScreens = {
  LocalGate: WaitForLocalUser,
  LockScreen: Nothing,
  ModeChooser: PendingStart,
  SignInScreen: PendingStart,
  OnboardingFlow: PendingStart,
  AppLockProvider: PassThrough,
  FirstDownloadScreen: FinishAtOnce,
  SyncStatusArea: Nothing,
  SetPinModal: NoPinDialog,
  LoadingView: KitLoadingView,
  DashboardPage: comingSoon('Dashboard'),
  TillScreen: comingSoon('New sale'),
  MySalesScreen: comingSoon('My sales'),
  OrdersScreen: comingSoon('Orders'),
  NewOrderScreen: comingSoon('New order'),
  OrderScreen: comingSoon('Order'),
  SalesListScreen: comingSoon('Sales'),
  SalePage: comingSoon('Sale'),
  ReportsScreen: comingSoon('Reports'),
  EndOfDayScreen: comingSoon('End of day'),
  ShiftsScreen: comingSoon('Shifts'),
  ShiftPage: comingSoon('Shift'),
  InventoryScreen: comingSoon('Inventory'),
  StockMovementsScreen: comingSoon('Stock movements'),
  ProductScreen: comingSoon('Product'),
  CustomersScreen: comingSoon('Customers'),
  CustomOrdersScreen: comingSoon('Custom orders'),
  WalletScreen: comingSoon('Wallet'),
  LedgerScreen: comingSoon('Ledger'),
  SyncStatusScreen: comingSoon('Sending to Kavra'),
  StoreDetailsScreen: comingSoon('Business details'),
  BusinessSettings: ({ section }) => {
    const Page = BUSINESS_PAGES[section];
    return <Page />;
  },
  TaxesScreen: comingSoon('Taxes'),
  SettingsSections: ({ section }) => {
    const Page = sectionPage(section);
    return <Page />;
  },
  StaffScreen: comingSoon('Staff'),
  BackupScreen: comingSoon('Backup'),
  LinkToCloudScreen: comingSoon('Link to cloud'),
  ExportDataScreen: comingSoon('Export data'),
  LocationsScreen: comingSoon('Locations'),
  HelpScreen: comingSoon('Help and support'),
};

