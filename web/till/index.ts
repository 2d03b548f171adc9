// The till: the sell screen, its records and the money helpers the whole page shares.

export * from './money';
export * from './cart';
export * from './open-sales';
export * from './payment';
export * from './sale-request';
export * from './settings';
export * from './keys';
export { useOpenSales, type OpenSalesHook, type OpenSalesOptions } from './useOpenSales';
export { Keypad, OnScreenKeyboard, type KeypadProps, type ScreenKey } from './Keypad';
export { CustomerPicker, DiscountDialog, HeldSalesDialog, heldSaleTotal, toCartCustomer } from './dialogs';
export { TillHeader } from './TillHeader';
export * from './extras';
export { TillScreen } from './TillScreen';
