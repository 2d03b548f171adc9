// The screens of the application's subsystems, handed to the frame by name.
// This is the one place where the frame meets them: a screen that lands is
// added here, and the frame routes to it without changing.

import { LockScreen } from '../access/lock/LockScreen';
import { LocalGate, ModeChooser, StaffScreen, StoreDetailsScreen } from '../access/screens';
import { OnboardingFlow, SignInScreen } from '../cloud/screens';
import { BackupScreen, ExportDataScreen } from '../store/screens';
import {
  BusinessSettings,
  CustomOrdersScreen,
  LedgerScreen,
  LocationsScreen,
  NewOrderScreen,
  OrderScreen,
  OrdersScreen,
  WalletScreen,
} from '../online';
import { CustomersScreen, InventoryScreen, ProductScreen, StockMovementsScreen } from '../products';
import { DashboardPage, ReportsScreen } from '../reports';
import { MySalesScreen, SalePage, SalesListScreen } from '../sales';
import { HelpScreen, SettingsSections, TaxesScreen } from '../settings';
import { EndOfDayScreen, ShiftPage, ShiftsScreen } from '../shifts';
import { TillWithReceipts } from '../receipts/TillWithReceipts';
import { FirstDownloadScreen, LinkToCloudScreen, SyncStatusArea, SyncStatusScreen } from '../sync';
import type { FrameScreens } from './contracts/screens';

export const APP_SCREENS: Partial<FrameScreens> = {
  BackupScreen,
  BusinessSettings,
  CustomOrdersScreen,
  CustomersScreen,
  DashboardPage,
  EndOfDayScreen,
  ExportDataScreen,
  FirstDownloadScreen,
  HelpScreen,
  InventoryScreen,
  LedgerScreen,
  LinkToCloudScreen,
  LocalGate,
  LocationsScreen,
  LockScreen,
  ModeChooser,
  MySalesScreen,
  NewOrderScreen,
  OnboardingFlow,
  OrderScreen,
  OrdersScreen,
  SalePage,
  SalesListScreen,
  SettingsSections,
  ShiftPage,
  ShiftsScreen,
  SignInScreen,
  StaffScreen,
  StockMovementsScreen,
  StoreDetailsScreen,
  SyncStatusArea,
  SyncStatusScreen,
  TaxesScreen,
  TillScreen: TillWithReceipts,
  WalletScreen,
};
