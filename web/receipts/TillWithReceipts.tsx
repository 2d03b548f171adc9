// The till screen as the application shows it: with receipts and the customer display.

import { TillScreen } from '../till';
import { ReceiptTillExtras } from './till-extras';

export function TillWithReceipts() {
  return (
    <ReceiptTillExtras>
      <TillScreen />
    </ReceiptTillExtras>
  );
}
