// The screens of the application's subsystems, handed to the frame by name.
// This is the one place where the frame meets them; the type asks for every
// screen and gate piece the frame routes to, so none can be left out.
//
// The gate pieces of an offline shop come with the main window's tree, since
// the window starts on one of them. Every routed screen, and the cloud's own
// pieces (the sign-in, the sync status), load on first use (lazyScreen): one
// chunk per subsystem, so an offline shop never fetches the online-only code
// and the start screen does not wait for the till or the reports.

import { AppLockProvider } from '../access/lock/AppLockProvider';
import { LockScreen } from '../access/lock/LockScreen';
import { SetPinModal } from '../access/lock/SetPinModal';
import { LocalGate } from '../access/screens/LocalGate';
import { ModeChooser } from '../access/screens/ModeChooser';
import { LoadingView } from '../ui/start';
import type { FrameScreens } from './contracts/screens';
import { lazyScreen } from './lazyScreen';

const staff = () => import('../access/screens/StaffScreen');
const storeDetails = () => import('../access/screens/StoreDetailsScreen');
const onboarding = () => import('../cloud/screens/OnboardingFlow');
const store = () => import('../store/screens');
const online = () => import('../online');
const products = () => import('../products');
const reports = () => import('../reports');
const sales = () => import('../sales');
const settings = () => import('../settings');
const shifts = () => import('../shifts');
const till = () => import('../receipts/TillWithReceipts');
const firstDownload = () => import('../sync/FirstDownloadScreen');
const syncStatus = () => import('../sync/SyncStatusScreen');
const linkToCloud = () => import('../sync/LinkToCloudScreen');
const signIn = () => import('../cloud/screens/SignInScreen');
const syncArea = () => import('../sync/SyncStatusArea');

export const APP_SCREENS: FrameScreens = {
  AppLockProvider,
  BackupScreen: lazyScreen(() => store().then((m) => m.BackupScreen)),
  BusinessSettings: lazyScreen(() => online().then((m) => m.BusinessSettings)),
  CustomOrdersScreen: lazyScreen(() => online().then((m) => m.CustomOrdersScreen)),
  CustomersScreen: lazyScreen(() => products().then((m) => m.CustomersScreen)),
  DashboardPage: lazyScreen(() => reports().then((m) => m.DashboardPage)),
  EndOfDayScreen: lazyScreen(() => shifts().then((m) => m.EndOfDayScreen)),
  ExportDataScreen: lazyScreen(() => store().then((m) => m.ExportDataScreen)),
  FirstDownloadScreen: lazyScreen(() => firstDownload().then((m) => m.FirstDownloadScreen)),
  HelpScreen: lazyScreen(() => settings().then((m) => m.HelpScreen)),
  InventoryScreen: lazyScreen(() => products().then((m) => m.InventoryScreen)),
  LedgerScreen: lazyScreen(() => online().then((m) => m.LedgerScreen)),
  LinkToCloudScreen: lazyScreen(() => linkToCloud().then((m) => m.LinkToCloudScreen)),
  LoadingView,
  LocalGate,
  LocationsScreen: lazyScreen(() => online().then((m) => m.LocationsScreen)),
  LockScreen,
  ModeChooser,
  MySalesScreen: lazyScreen(() => sales().then((m) => m.MySalesScreen)),
  NewOrderScreen: lazyScreen(() => online().then((m) => m.NewOrderScreen)),
  OnboardingFlow: lazyScreen(() => onboarding().then((m) => m.OnboardingFlow)),
  OrderScreen: lazyScreen(() => online().then((m) => m.OrderScreen)),
  OrdersScreen: lazyScreen(() => online().then((m) => m.OrdersScreen)),
  ProductScreen: lazyScreen(() => products().then((m) => m.ProductScreen)),
  ReportsScreen: lazyScreen(() => reports().then((m) => m.ReportsScreen)),
  SalePage: lazyScreen(() => sales().then((m) => m.SalePage)),
  SalesListScreen: lazyScreen(() => sales().then((m) => m.SalesListScreen)),
  SetPinModal,
  SettingsSections: lazyScreen(() => settings().then((m) => m.SettingsSections)),
  ShiftPage: lazyScreen(() => shifts().then((m) => m.ShiftPage)),
  ShiftsScreen: lazyScreen(() => shifts().then((m) => m.ShiftsScreen)),
  SignInScreen: lazyScreen(() => signIn().then((m) => m.SignInScreen)),
  StaffScreen: lazyScreen(() => staff().then((m) => m.StaffScreen)),
  StockMovementsScreen: lazyScreen(() => products().then((m) => m.StockMovementsScreen)),
  StoreDetailsScreen: lazyScreen(() => storeDetails().then((m) => m.StoreDetailsScreen)),
  SyncStatusArea: lazyScreen(() => syncArea().then((m) => m.SyncStatusArea)),
  SyncStatusScreen: lazyScreen(() => syncStatus().then((m) => m.SyncStatusScreen)),
  TaxesScreen: lazyScreen(() => settings().then((m) => m.TaxesScreen)),
  TillScreen: lazyScreen(() => till().then((m) => m.TillWithReceipts)),
  WalletScreen: lazyScreen(() => online().then((m) => m.WalletScreen)),
};
