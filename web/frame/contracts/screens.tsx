// The screens and gate pieces that later parts of the application supply.
// The frame routes to them by name and never imports them: the composition
// root (appScreens.tsx) hands every one of them to <FrameScreensProvider>, and
// the type requires all of them, so a screen cannot be left out.

import { createContext, useContext, useMemo, type ComponentType, type ReactNode } from 'react';

export interface SetPinModalProps {
  open: boolean;
  onClose: () => void;
  intro?: ReactNode;
  onSaved?: () => void;
}

export interface FrameScreens {
  // Gate pieces
  LocalGate: ComponentType<{ children: ReactNode }>;
  LockScreen: ComponentType;
  ModeChooser: ComponentType;
  SignInScreen: ComponentType;
  OnboardingFlow: ComponentType;
  AppLockProvider: ComponentType<{ children: ReactNode }>;
  FirstDownloadScreen: ComponentType<{ onDone?: () => void }>;
  SyncStatusArea: ComponentType<{ collapsed: boolean }>;
  SetPinModal: ComponentType<SetPinModalProps>;
  /** The loading view of the start kit. */
  LoadingView: ComponentType<{ label: string }>;
  // Routed screens
  DashboardPage: ComponentType;
  TillScreen: ComponentType;
  MySalesScreen: ComponentType;
  OrdersScreen: ComponentType;
  NewOrderScreen: ComponentType;
  OrderScreen: ComponentType;
  SalesListScreen: ComponentType;
  SalePage: ComponentType;
  ReportsScreen: ComponentType;
  EndOfDayScreen: ComponentType;
  ShiftsScreen: ComponentType;
  ShiftPage: ComponentType;
  InventoryScreen: ComponentType;
  StockMovementsScreen: ComponentType;
  ProductScreen: ComponentType;
  CustomersScreen: ComponentType;
  CustomOrdersScreen: ComponentType;
  WalletScreen: ComponentType;
  LedgerScreen: ComponentType;
  SyncStatusScreen: ComponentType;
  StoreDetailsScreen: ComponentType;
  BusinessSettings: ComponentType<{ section: 'details' | 'money' | 'team' | 'roles' }>;
  TaxesScreen: ComponentType;
  SettingsSections: ComponentType<{ section: string }>;
  StaffScreen: ComponentType;
  BackupScreen: ComponentType;
  LinkToCloudScreen: ComponentType;
  ExportDataScreen: ComponentType;
  LocationsScreen: ComponentType;
  HelpScreen: ComponentType;
}

const ScreensContext = createContext<FrameScreens | null>(null);
ScreensContext.displayName = 'FrameScreens';

export function useScreens(): FrameScreens {
  const screens = useContext(ScreensContext);
  if (!screens) throw new Error('useScreens must be used within FrameScreensProvider');
  return screens;
}

/** Supplies every screen to the frame. */
export function FrameScreensProvider({ screens, children }: { screens: FrameScreens; children: ReactNode }) {
  return <ScreensContext.Provider value={screens}>{children}</ScreensContext.Provider>;
}

/** Replaces some of the screens supplied further out (tests and nested tools). */
export function OverrideFrameScreens({ screens, children }: { screens: Partial<FrameScreens>; children: ReactNode }) {
  const outer = useScreens();
  const value = useMemo(() => ({ ...outer, ...screens }), [outer, screens]);
  return <ScreensContext.Provider value={value}>{children}</ScreensContext.Provider>;
}
