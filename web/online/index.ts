// The online business features: delivery and custom orders, the wallet, the
// ledger, locations and the cloud business's settings, and the pure rules
// other screens share (barcode pictures, the wallet's deposit account).

export { OrdersScreen } from './OrdersScreen';
export { OrderScreen } from './OrderScreen';
export { NewOrderScreen } from './NewOrderScreen';
export { CustomOrdersScreen } from './CustomOrdersScreen';
export { WalletScreen } from './WalletScreen';
export { LedgerScreen } from './LedgerScreen';
export { LocationsScreen } from './LocationsScreen';
export { BusinessSettings, BUSINESS_SECTIONS, BUSINESS_CURRENCIES, PRICING_CURRENCY_CHOICES } from './BusinessSettings';
export { OnlineRolesEditor } from './OnlineRolesEditor';
export { ORDER_TRACKING_BASE, BARCODE_IMAGE_BASE } from './config';
export * from './orders-model';
export * from './new-order-model';
export * from './wallet-model';
export * from './ledger-model';
export * from './custom-orders-model';
export * from './team-model';
