// Printing and saving a sale's receipt. The sales screens reach them through
// this context so tests (and a page without a printer) can stand in for them.
import { createContext, useContext } from 'react';
import { noticePrintResult, printReceipt, saveReceiptWithNotice, type ReceiptData } from '../receipts';
import type { ToastApi } from '../ui/toast';

export interface ReceiptTools {
  /** Answers false when printing could not start. */
  print(element: HTMLElement | null, title: string): Promise<boolean>;
  /** Saves the receipt as a file and says how it went. */
  save(data: ReceiptData, toast: Pick<ToastApi, 'success' | 'error'>): Promise<unknown>;
}

export const DEFAULT_RECEIPT_TOOLS: ReceiptTools = {
  print: (element, title) => printReceipt(element, title),
  save: (data, toast) => saveReceiptWithNotice(data, toast),
};

export const ReceiptToolsContext = createContext<ReceiptTools>(DEFAULT_RECEIPT_TOOLS);

export function useReceiptTools(): ReceiptTools {
  return useContext(ReceiptToolsContext);
}

/** Prints and, when the printer could not be opened, says to save instead. */
export async function printWithNotice(
  tools: ReceiptTools,
  element: HTMLElement | null,
  reference: string,
  toast: Pick<ToastApi, 'error'>,
): Promise<void> {
  const printed = await tools.print(element, `Receipt ${reference}`);
  noticePrintResult(printed, toast);
}
