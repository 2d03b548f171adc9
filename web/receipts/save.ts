// Saving a receipt as a plain-text file: the native save dialog inside the
// desktop shell, a download in a plain browser. Also the words the screens
// show around printing and saving, so every screen says the same.

import { invokeNative, nativeCommands } from '../frame/native';
import { hasShell } from '../frame/shell/transport';
import { downloadCsv } from '../ui/files';
import type { ToastApi } from '../ui/toast';
import { PRINT_FAILED_TEXT } from './print';
import type { ReceiptData } from './receipt-data';
import { receiptText } from './receipt-text';

export const SAVE_FAILED_TEXT = 'The receipt could not be saved.';

export interface SavedReceipt {
  saved: boolean;
  where?: string;
}

/** "Receipt_" and the reference with every run of other characters than letters, digits, "_", "." and "-" as one "_". */
export function receiptFileName(reference: string): string {
  return `Receipt_${reference.replace(/[^A-Za-z0-9_.-]+/g, '_')}.txt`;
}

export interface SaveReceiptDeps {
  inShell: boolean;
  saveFileText: (name: string, text: string, extension: string) => Promise<string | null>;
  download: (text: string, name: string) => void;
}

const defaultDeps = (): SaveReceiptDeps => ({
  inShell: hasShell(),
  saveFileText: (name, text, extension) => nativeCommands(invokeNative).saveFileText(name, text, extension),
  download: (text, name) => downloadCsv(text, name, 'text/plain;charset=utf-8;'),
});

/**
 * Saves the 40-column text receipt. A cancelled dialog gives saved false; a
 * failure of the native command reaches the caller as it came.
 */
export async function saveReceiptFile(data: ReceiptData, deps: SaveReceiptDeps = defaultDeps()): Promise<SavedReceipt> {
  const text = receiptText(data);
  const name = receiptFileName(data.reference);
  if (deps.inShell) {
    const path = await deps.saveFileText(name, text, 'txt');
    return path ? { saved: true, where: path } : { saved: false };
  }
  deps.download(text, name);
  return { saved: true };
}

function failureText(error: unknown): string {
  if (typeof error === 'string' && error.trim()) return error;
  if (error instanceof Error && error.message.trim()) return error.message;
  return SAVE_FAILED_TEXT;
}

/** Saves the receipt and says how it went; a cancelled dialog says nothing. */
export async function saveReceiptWithNotice(
  data: ReceiptData,
  toast: Pick<ToastApi, 'success' | 'error'>,
  deps?: SaveReceiptDeps,
): Promise<SavedReceipt> {
  try {
    const result = await saveReceiptFile(data, deps);
    if (result.saved) toast.success(result.where ? `Receipt saved: ${result.where}` : 'Receipt saved.');
    return result;
  } catch (error) {
    toast.error(failureText(error));
    return { saved: false };
  }
}

/** Tells the cashier to save instead when the printer could not be opened. */
export function noticePrintResult(printed: boolean, toast: Pick<ToastApi, 'error'>): void {
  if (!printed) toast.error(PRINT_FAILED_TEXT);
}
