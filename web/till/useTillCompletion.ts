// Completing a sale: the re-check, saving it, the receipt it leaves on the
// screen (printed when asked), and what the person sees when saving fails.

import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import { salesApi } from '../cloud/endpoints';
import type { ShiftContextValue } from '../frame/contracts/shift';
import type { TaxConfig } from '../engine/tax';
import { SAVED_UNREAD_CODE } from '../store-api/sales-group';
import type { NewSale, SaleView } from '../store-api/types';
import { showToast } from '../ui/toast';
import { afterNextPaint, useOwnTimer } from '../ui/utils';
import { totalsOfCart } from './cart';
import type { TillDoneSummary, TillExtras } from './extras';
import { toKobo } from './money';
import type { LastSale } from './ReceiptPanel';
import { CartChangedError, receiptChange, takeSaleRequest, toNewSale, type SaleRequest } from './sale-request';
import { errorCode, messageOf } from './screen-helpers';
import type { OpenSalesHook } from './useOpenSales';

const NOT_SAVED = 'This sale was not saved and nothing was charged. Your items are still here, so you can try again.';
const STILL_HERE = ' Your items are still here. Nothing was charged.';
const SAVED_NO_RECEIPT = 'The sale was saved, but its receipt could not be shown. Find the sale in your sales list to print it.';

export interface CompletionInputs {
  latest: RefObject<{ open: OpenSalesHook; taxConfig: TaxConfig | null }>;
  /** The current sale's line count: a new line puts the last receipt away. */
  lineCount: number;
  extras: TillExtras;
  autoPrint: boolean;
  business: unknown;
  servedBy: string;
  shift: ShiftContextValue;
  matching: boolean;
  canComplete: boolean;
  /** Whether the person changed anything since the sale became current. */
  touched: RefObject<boolean>;
  recheckLines: () => Promise<string[]>;
  closeConfirm: () => void;
  openConfirm: () => void;
  /** The current sale was completed: its payment stage ends and a new one starts. */
  onCurrentDone: () => void;
  focusSearch: () => void;
}

export function useTillCompletion(inputs: CompletionInputs) {
  const { extras, latest } = inputs;
  const queryClient = useQueryClient();
  const [lastSale, setLastSale] = useState<LastSale | null>(null);
  const [done, setDone] = useState<TillDoneSummary | null>(null);
  const now = useRef(inputs);
  now.current = inputs;

  const receiptTimer = useOwnTimer();
  const keepReceipt = useCallback(() => {
    receiptTimer.start(() => setLastSale(null), 30_000);
  }, []);
  const lastSaleRef = useRef(lastSale);
  lastSaleRef.current = lastSale;

  const printLastReceipt = useCallback(async () => {
    const last = lastSaleRef.current;
    if (!last) return;
    keepReceipt();
    const printed = await extras.printReceipt(last.receipt, `Receipt ${last.sale.reference}`);
    if (!printed) showToast('This computer could not open the printer. Use Save as a file instead.', 'error');
  }, [extras, keepReceipt]);

  const saveReceipt = useCallback(async () => {
    const last = lastSaleRef.current;
    if (!last) return;
    keepReceipt();
    try {
      const saved = await extras.saveReceipt(last.receipt);
      if (saved) showToast(saved.where ? `Receipt saved: ${saved.where}` : 'Receipt saved.', 'success');
    } catch (error) {
      showToast(messageOf(error) || 'The receipt could not be saved.', 'error');
    }
  }, [extras, keepReceipt]);

  const refreshAfterSale = async () => {
    for (const queryKey of [['sales'], ['inventory'], ['wallet', 'deposits']]) {
      await queryClient.invalidateQueries({ queryKey });
    }
  };

  // Lists that show sales, stock and transfers catch up once the receipt has
  // been painted: their reads and renders would otherwise hold up its frame.
  // A refresh still waiting when the screen goes (or another sale comes) runs
  // at once, so none is lost.
  const [refreshDue, setRefreshDue] = useState(0);
  useEffect(() => {
    if (refreshDue === 0) return undefined;
    let ran = false;
    const run = () => {
      if (ran) return;
      ran = true;
      void refreshAfterSale();
    };
    const cancel = afterNextPaint(run);
    return () => {
      cancel();
      run();
    };
  }, [refreshDue]);

  // The off-screen copy that gets printed is drawn once the receipt on screen
  // has been painted, so completing a sale paints one receipt, not two at once.
  const [printable, setPrintable] = useState(false);
  const printWhenReady = useRef(false);
  useEffect(() => {
    setPrintable(false);
    if (!lastSale) return undefined;
    return afterNextPaint(() => setPrintable(true));
  }, [lastSale]);
  useEffect(() => {
    if (!printable || !printWhenReady.current) return;
    printWhenReady.current = false;
    void printLastReceipt();
  }, [printable, printLastReceipt]);

  const doneTimer = useOwnTimer();
  const completion = useMutation({
    mutationFn: async (request: SaleRequest): Promise<SaleView> => {
      const notes = await now.current.recheckLines();
      if (notes.length > 0) throw new CartChangedError();
      return salesApi.create(toNewSale(request) as NewSale);
    },
    onSuccess: (sale, request) => {
      const cash = request.method === 'cash';
      const receipt = extras.makeReceipt({
        sale,
        business: (now.current.business as never) ?? null,
        servedBy: now.current.servedBy,
        ...(cash ? { tendered: request.tendered, change: receiptChange(request) } : {}),
      });
      const wasCurrent = latest.current.open.currentId === request.saleId;
      latest.current.open.finish(request.saleId);
      now.current.closeConfirm();
      const print = now.current.autoPrint;
      setLastSale({
        receipt,
        sale,
        method: request.method,
        changeKobo: cash ? toKobo(receiptChange(request)) : 0,
        totalKobo: request.totals.payableKobo,
      });
      keepReceipt();
      if (wasCurrent) {
        setDone({
          cart: { lines: request.cart, customer: request.customer, discount: request.discount },
          customer: request.customer,
          discount: request.discount,
          method: request.method,
          tendered: cash ? request.tendered : null,
          taxConfig: latest.current.taxConfig,
        });
        doneTimer.start(() => setDone(null), 8000);
        now.current.onCurrentDone();
      }
      now.current.focusSearch();
      if (print) printWhenReady.current = true;
      // The receipt goes up first; lists that show sales, stock and transfers catch up behind it.
      setRefreshDue((n) => n + 1);
    },
    onError: async (error, request) => {
      now.current.closeConfirm();
      if (errorCode(error) === SAVED_UNREAD_CODE) {
        // Stored already: finishing it here is what keeps Complete from storing it a second time.
        await refreshAfterSale();
        const wasCurrent = latest.current.open.currentId === request.saleId;
        latest.current.open.finish(request.saleId);
        if (wasCurrent) now.current.onCurrentDone();
        showToast(SAVED_NO_RECEIPT, 'success');
        now.current.focusSearch();
        return;
      }
      if (error instanceof CartChangedError) {
        showToast(error.message, 'error');
        return;
      }
      const code = errorCode(error);
      if (code === 'shift_required' || code === 'shift_not_yours') {
        if (code === 'shift_required') now.current.shift.requestStart();
        showToast((messageOf(error) || 'Start your shift to sell.') + STILL_HERE, 'error');
        return;
      }
      const text = messageOf(error);
      showToast(text ? `${NOT_SAVED} (${text})` : NOT_SAVED, 'error');
    },
  });
  const saving = completion.isPending;
  /** The open sale being saved right now, if any: nothing may be added to it, or it would leave with it. */
  const savingSaleId = saving ? (completion.variables?.saleId ?? null) : null;

  const { matching, canComplete } = inputs;
  const runCompletion = useCallback(() => {
    if (completion.isPending) return;
    const { open: o, taxConfig: tc } = latest.current;
    completion.mutate(takeSaleRequest(o.current, totalsOfCart(tc, o.current.draft), matching));
  }, [completion, matching, latest]);

  const completeSale = useCallback(
    (fromShortcut = false) => {
      if (completion.isPending || !canComplete) return;
      if (fromShortcut && !now.current.touched.current) {
        now.current.openConfirm();
        return;
      }
      runCompletion();
    },
    [completion.isPending, canComplete, runCompletion],
  );

  // The last sale's receipt and the done summary give way to a new line.
  useEffect(() => {
    if (inputs.lineCount > 0) {
      setLastSale(null);
      setDone(null);
    }
  }, [inputs.lineCount]);

  const printCopy = printable && lastSale !== null;
  return { lastSale, printable: printCopy, done, saving, savingSaleId, keepReceipt, printLastReceipt, saveReceipt, runCompletion, completeSale };
}
