// Receipts and the customer display.

export { CustomerDisplay } from './CustomerDisplay';
export {
  CUSTOMER_DISPLAY_CHANNEL,
  CUSTOMER_DISPLAY_EVENT,
  CUSTOMER_DISPLAY_HELLO_EVENT,
  onCustomerDisplayHello,
  publishCustomerDisplay,
  subscribeCustomerDisplay,
} from './display-channel';
export {
  CUSTOMER_DISPLAY_WELCOME,
  customerDisplayStore,
  doneDisplayState,
  idleDisplayState,
  toCustomerDisplayState,
  type CustomerDisplayBank,
  type CustomerDisplayLine,
  type CustomerDisplayStage,
  type CustomerDisplayState,
  type CustomerDisplayStore,
  type DoneDisplaySummary,
  type TillDisplayInput,
} from './display-state';
export { closeCustomerDisplay, openCustomerDisplay, syncCustomerDisplayWindow } from './display-window';
export { PRINT_FAILED_TEXT, printReceipt } from './print';
export { Receipt, shortReceiptRef, type ReceiptProps } from './Receipt';
export {
  formatAddress,
  PAYMENT_METHOD_NAMES,
  paymentMethodName,
  toReceiptData,
  type ReceiptBusiness,
  type ReceiptData,
  type ReceiptLine,
  type ReceiptSale,
} from './receipt-data';
export { receiptText } from './receipt-text';
export { ReceiptSettingsSection } from './ReceiptSettingsSection';
export { noticePrintResult, receiptFileName, SAVE_FAILED_TEXT, saveReceiptFile, saveReceiptWithNotice, type SavedReceipt } from './save';
export {
  readReceiptSettings,
  RECEIPT_DEFAULTS,
  RECEIPT_TEXT_MAX,
  saveReceiptSettings,
  subscribeReceiptSettings,
  useReceiptSettings,
  type ReceiptSettings,
} from './settings';
export {
  createTillDisplayLink,
  tillDisplayBank,
  tillDisplayInput,
  tillDisplayStore,
  type TillDisplayLink,
} from './till-display';
export { createReceiptTillExtras, ReceiptTillExtras, tillReceiptData } from './till-extras';
