// The sell screen. Products come into the current sale by a keyboard-wedge
// scanner, the camera, a typed code or a search by name; lines are edited in
// place; the sale is paid and completed on the right. Several sales stay open
// as tabs, each with its own payment.

import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from 'react';
import { businessApi, inventoryApi, salesApi, walletApi } from '../cloud/endpoints';
import { useCan, useOperator } from '../frame/contracts/operator';
import { useShift } from '../frame/contracts/shift';
import { useStoreSession } from '../frame/contracts/store-session';
import { taxLineLabel } from '../engine/tax';
import type { NewSale, ProductView, SaleView } from '../store-api/types';
import { useTaxConfig } from '../store-api/tax-config';
import { KeyCap } from '../ui/heldKeys';
import { Keyboard, RefreshCw } from '../ui/icons';
import { Input, Label, Field, Select } from '../ui/fields';
import { Modal } from '../ui/Modal';
import { Switch } from '../ui/Switch';
import { showToast } from '../ui/toast';
import { Tooltip } from '../ui/tooltip';
import { useDebouncedValue } from '../ui/utils';
import { Button } from '../ui/buttons';
import { cameraErrorText, startCameraScan, type CameraScan } from './camera';
import {
  activeVariants,
  addToCart,
  cartUnits,
  cashChange,
  changeLineVariant,
  liveLineState,
  lineKey,
  pickCartItem,
  priceFrom,
  quickCashAmounts,
  recheckCart,
  setLineQuantity,
  splitVariantName,
  stockLimit,
  totalsOfCart,
  variantLabel,
  variantLineItem,
  type CartItem,
  type CartLine,
  type TillProduct,
} from './cart';
import { CustomerPicker, DiscountDialog, HeldSalesDialog } from './dialogs';
import { useTillExtras, type TillDoneSummary, type TillReceipt } from './extras';
import { Keypad, OnScreenKeyboard, type ScreenKey } from './Keypad';
import { tillShortcut, WedgeScanner } from './keys';
import { discountLabel, formatNaira, formatNairaAmount, groupNaira, toKobo, toNaira } from './money';
import { isWaitingOnTransfer, type PayContext } from './payment';
import {
  blockingMessage,
  cardLast4Digits,
  depositDifferenceNote,
  findMatchingDeposit,
  heldReferences,
  isValidCardRef,
  mayComplete,
  mayPay,
  normaliseCardRef,
  paymentMessage,
  setPaymentMethod,
  cardPaymentFields,
} from './payment';
import {
  Area,
  Big,
  Box,
  Card,
  ClearDialog,
  Columns,
  ConfirmSaleDialog,
  Footer,
  Hint,
  LineList,
  LineRow,
  Muted,
  Page,
  Panel,
  ReadyBadge,
  ResultRow,
  Results,
  SearchBox,
  SearchWrap,
  SumRow,
  TabRow,
  TILL,
  ToneButton,
  VariantChooser,
} from './parts';
import { parseDeposit, type BankDeposit, type PayMethod } from './open-sales';
import { CartChangedError, receiptChange, takeSaleRequest, toNewSale, type SaleRequest } from './sale-request';
import { useKeyboardSettings, useTillSettings } from './settings';
import { TillHeader } from './TillHeader';
import { useOpenSales } from './useOpenSales';

const PRODUCT_CODE_FIELDS = ['barcode', 'barcode_ref', 'SKU'] as const;
const FULL_TEXT = (max: number) => `${max} sales are open, the most. Finish one first.`;
const NOT_SAVED = 'This sale was not saved and nothing was charged. Your items are still here, so you can try again.';
const STILL_HERE = ' Your items are still here. Nothing was charged.';

type KeypadTarget = { for: string; anchor: HTMLElement; first?: string } | null;

interface LastSale {
  receipt: TillReceipt;
  sale: SaleView;
  method: PayMethod;
  changeKobo: number;
  totalKobo: number;
}

const nextFrame = (fn: () => void) => requestAnimationFrame(() => fn());

function isTextField(el: Element | null): boolean {
  if (!el) return false;
  if (el instanceof HTMLTextAreaElement) return true;
  if ((el as HTMLElement).isContentEditable) return true;
  if (el instanceof HTMLInputElement) {
    return !['button', 'checkbox', 'radio', 'submit', 'reset', 'range', 'color', 'file', 'image'].includes(el.type);
  }
  return false;
}

function errorCode(error: unknown): string | undefined {
  const code = (error as { code?: unknown } | null)?.code;
  return typeof code === 'string' ? code : undefined;
}

const messageOf = (error: unknown): string => (error instanceof Error ? error.message : typeof error === 'string' ? error : '');

function depositTime(iso: string | undefined): string {
  const date = iso ? new Date(iso) : null;
  if (!date || Number.isNaN(date.getTime())) return '';
  return date.toLocaleString('en-GB', { day: 'numeric', month: 'short', hour: 'numeric', minute: '2-digit' });
}

function depositOption(deposit: BankDeposit): string {
  const parts = [formatNairaAmount(deposit.amount)];
  if (deposit.sender_name) parts.push(deposit.sender_name);
  parts.push(depositTime(deposit.created_at));
  return parts.filter(Boolean).join(', ');
}

export function TillScreen() {
  const session = useStoreSession();
  const { operator } = useOperator();
  const can = useCan();
  const shift = useShift();
  const till = useTillSettings();
  const keyboard = useKeyboardSettings();
  const extras = useTillExtras();
  const receiptSettings = extras.useReceiptSettings();
  const { config: taxConfig } = useTaxConfig();
  const queryClient = useQueryClient();
  const matching = till.matchTransfers && session.mode !== 'offline';
  const open = useOpenSales(session.storeId, operator?.id, {
    max: till.maxOpen,
    clearHeldAtDayEnd: till.clearHeldAtDayEnd,
    matchTransfers: matching,
  });
  const { draft, pay } = open;
  const business = useQuery({ queryKey: ['business'], queryFn: () => businessApi.get(), retry: false });

  // ------------------------------------------------------------ screen state
  const [search, setSearch] = useState('');
  const [listOpen, setListOpen] = useState(false);
  const [highlight, setHighlight] = useState(-1);
  const debounced = useDebouncedValue(search, 250);
  const [keypad, setKeypad] = useState<KeypadTarget>(null);
  const [screenKeys, setScreenKeys] = useState(false);
  const [focusLine, setFocusLine] = useState<string | null>(null);
  const [flashLine, setFlashLine] = useState<string | null>(null);
  const [latestKey, setLatestKey] = useState<string | null>(null);
  const [removed, setRemoved] = useState<{ line: CartLine; index: number } | null>(null);
  const [chooser, setChooser] = useState<{ product: TillProduct; changeKey: string | null } | null>(null);
  const [codeOpen, setCodeOpen] = useState(false);
  const [customerOpen, setCustomerOpen] = useState(false);
  const [discountOpen, setDiscountOpen] = useState(false);
  const [heldOpen, setHeldOpen] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [clearOpen, setClearOpen] = useState(false);
  const [reviewing, setReviewing] = useState(false);
  const [lastSale, setLastSale] = useState<LastSale | null>(null);
  const [done, setDone] = useState<TillDoneSummary | null>(null);
  const [now, setNow] = useState(() => new Date());
  const [currentSince, setCurrentSince] = useState(() => new Date().toISOString());
  const touched = useRef(false);
  const searchRef = useRef<HTMLInputElement>(null);
  const cashRef = useRef<HTMLButtonElement>(null);
  const completeRef = useRef<HTMLButtonElement>(null);
  const qtyRefs = useRef(new Map<string, HTMLButtonElement>());
  const tillDialogOpen = codeOpen || customerOpen || discountOpen || heldOpen || confirmOpen || clearOpen || chooser !== null;

  const latest = useRef({ open, draft, pay, taxConfig, focusLine, tillDialogOpen });
  latest.current = { open, draft, pay, taxConfig, focusLine, tillDialogOpen };

  // ------------------------------------------------------------ totals and judgement
  const totals = useMemo(() => totalsOfCart(taxConfig, draft), [taxConfig, draft]);
  const dueNaira = toNaira(totals.payableKobo);
  const ready = session.ready;
  const canDiscount = can('discounts:manage');
  const payCtx: PayContext = {
    lines: draft.lines,
    payableKobo: totals.payableKobo,
    discountKobo: totals.discountKobo,
    payment: pay,
    sellBlock: shift.sellBlock,
    storeReady: ready,
    canDiscount,
    matching,
    online: session.online,
    requireCardRef: till.requireCardRef,
  };
  const blocking = blockingMessage(payCtx);
  const payProblem = paymentMessage(payCtx);
  const canPay = mayPay(payCtx);
  const canComplete = mayComplete(payCtx);

  // ------------------------------------------------------------ focus
  const focusSearch = useCallback(() => {
    nextFrame(() => {
      if (latest.current.focusLine) return;
      searchRef.current?.focus();
    });
  }, []);

  useEffect(() => {
    searchRef.current?.focus();
  }, []);

  const wasDialogOpen = useRef(false);
  useEffect(() => {
    if (tillDialogOpen) {
      setScreenKeys(false);
      setKeypad(null);
    } else if (wasDialogOpen.current) {
      focusSearch();
    }
    wasDialogOpen.current = tillDialogOpen;
  }, [tillDialogOpen, focusSearch]);

  useEffect(() => {
    if (!keyboard.searchKeyboard) setScreenKeys(false);
  }, [keyboard.searchKeyboard]);

  // ------------------------------------------------------------ cart changes
  const setLines = useCallback(
    (lines: CartLine[]) => open.setDraft((cart) => ({ ...cart, lines: lines.map((l) => ({ ...l, item: pickCartItem(l.item) })) })),
    [open],
  );

  useEffect(() => {
    // The payment stage ends whenever the lines change or another sale becomes current.
    setReviewing(false);
  }, [draft.lines, open.currentId]);

  const flashTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const addLine = useCallback(
    (item: CartItem | TillProduct, units = 1): boolean => {
      touched.current = true;
      const result = addToCart(latest.current.draft.lines, pickCartItem(item), units);
      if (result.message) showToast(result.message, 'error');
      setLines(result.lines);
      if (result.added <= 0) return false;
      const key = lineKey(item);
      setFlashLine(key);
      clearTimeout(flashTimer.current);
      flashTimer.current = setTimeout(() => setFlashLine(null), 1200);
      setLatestKey(key);
      setFocusLine(key);
      nextFrame(() =>
        Array.from(document.querySelectorAll<HTMLElement>('[data-line]'))
          .find((row) => row.getAttribute('data-line') === key)
          ?.scrollIntoView?.({ block: 'nearest' }),
      );
      return true;
    },
    [setLines],
  );

  const addProduct = useCallback(
    (product: TillProduct): boolean => {
      if (activeVariants(product).length > 0) {
        setChooser({ product, changeKey: null });
        return false;
      }
      return addLine(product);
    },
    [addLine],
  );

  const removedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const removeLine = useCallback((key: string) => {
    touched.current = true;
    const lines = latest.current.draft.lines;
    const index = lines.findIndex((l) => lineKey(l.item) === key);
    if (index < 0) return;
    const line = lines[index];
    open.setDraft((cart) => ({ ...cart, lines: cart.lines.filter((l) => lineKey(l.item) !== key) }));
    setRemoved({ line, index });
    clearTimeout(removedTimer.current);
    removedTimer.current = setTimeout(() => setRemoved(null), 10_000);
    showToast(`Removed ${line.item.name}. Ctrl + Z puts it back.`, 'info');
  }, [open]);

  const undoRemove = useCallback(() => {
    if (!removed) return;
    const key = lineKey(removed.line.item);
    const others = latest.current.draft.lines.filter((l) => lineKey(l.item) !== key);
    const result = addToCart(others, removed.line.item, removed.line.quantity);
    if (result.message) showToast(result.message, 'error');
    if (result.added > 0) {
      const back = result.lines[result.lines.length - 1];
      const rest = result.lines.slice(0, -1);
      rest.splice(Math.min(removed.index, rest.length), 0, back);
      setLines(rest);
    }
    setRemoved(null);
    clearTimeout(removedTimer.current);
  }, [removed, setLines]);

  const setQuantity = useCallback(
    (key: string, units: number): number => {
      touched.current = true;
      const line = latest.current.draft.lines.find((l) => lineKey(l.item) === key);
      if (!line) return 0;
      if (units <= 0) {
        removeLine(key);
        return 0;
      }
      const result = setLineQuantity(latest.current.draft.lines, key, units);
      if (result.message) showToast(result.message, 'error');
      setLines(result.lines);
      return result.quantity;
    },
    [removeLine, setLines],
  );

  // ------------------------------------------------------------ re-check
  const recheckLines = useCallback(async (): Promise<string[]> => {
    const saleId = latest.current.open.currentId;
    const ids = [...new Set(latest.current.draft.lines.map((l) => l.item.id))];
    if (ids.length === 0) return [];
    const settled = await Promise.allSettled(ids.map((id) => inventoryApi.get(id)));
    const fresh = new Map<string, ProductView | null | undefined>();
    settled.forEach((result, i) => {
      if (result.status === 'fulfilled') fresh.set(ids[i], result.value ?? null);
      else fresh.set(ids[i], /not found|404/i.test(messageOf(result.reason)) ? null : undefined);
    });
    const sale = latest.current.open.sales.find((s) => s.id === saleId);
    if (!sale) return [];
    const result = recheckCart(sale.draft.lines, (item) => {
      if (!fresh.has(item.id)) return undefined;
      const record = fresh.get(item.id);
      if (record === undefined) return undefined;
      if (record === null) return null;
      return liveLineState(item, record as unknown as TillProduct);
    });
    if (result.notes.length > 0) {
      open.setDraft((cart) => ({ ...cart, lines: result.lines }), saleId);
      showToast(result.notes.join(' '), 'info');
    }
    return result.notes;
  }, [open]);

  const recheckedFor = useRef(new Set<string>());
  useEffect(() => {
    const who = `${session.storeId ?? ''}:${operator?.id ?? ''}`;
    if (draft.lines.length === 0 || recheckedFor.current.has(who)) return;
    recheckedFor.current.add(who);
    void recheckLines();
  }, [draft.lines.length, session.storeId, operator?.id, recheckLines]);

  // ------------------------------------------------------------ tabs
  const goToTab = useCallback(
    (id: string) => {
      if (id === latest.current.open.currentId) return;
      open.switchTo(id);
      setRemoved(null);
      setSearch('');
      setFocusLine(null);
      touched.current = true;
      setKeypad(null);
      setCurrentSince(new Date().toISOString());
      nextFrame(() => void recheckLines());
      focusSearch();
    },
    [open, recheckLines, focusSearch],
  );

  const salesWithLines = open.sales.filter((s) => s.draft.lines.length > 0).length;
  const full = salesWithLines + (draft.lines.length > 0 ? 0 : 1) >= till.maxOpen;

  const holdCurrentSale = useCallback(() => {
    if (latest.current.draft.lines.length === 0) return;
    const result = open.start();
    if (!result.ok) {
      if (result.reason === 'full') showToast(FULL_TEXT(till.maxOpen), 'error');
      return;
    }
    setCurrentSince(new Date().toISOString());
    setFocusLine(null);
    focusSearch();
  }, [open, till.maxOpen, focusSearch]);

  // ------------------------------------------------------------ lookup by code
  const lookUpCode = useCallback(
    async (raw: string, fromSearchBox = false) => {
      const code = raw.trim();
      if (!code) return;
      const wanted = code.toLowerCase();
      try {
        const answer = await inventoryApi.list({ page_size: 50, search_term: code });
        const products = (answer?.inventory ?? []) as unknown as TillProduct[];
        for (const product of products) {
          const variant = activeVariants(product).find(
            (v) => (typeof v.barcode_ref === 'string' && v.barcode_ref.toLowerCase() === wanted) || v.sku.toLowerCase() === wanted,
          );
          if (variant) {
            if (addLine(variantLineItem(product, variant))) {
              showToast(`${product.name} (${variantLabel(variant)}) added to sale`, 'success');
            }
            setSearch('');
            return;
          }
        }
        const found =
          products.find((p) =>
            PRODUCT_CODE_FIELDS.some((field) => typeof p[field] === 'string' && (p[field] as string).toLowerCase() === wanted),
          ) ?? (products.length === 1 ? products[0] : undefined);
        if (!found) {
          if (fromSearchBox && products.length > 1) {
            showToast(`${products.length} products match "${code}". Tap the one you want.`, 'info');
          } else {
            showToast(`No product has the code ${code}. Check it, or add it to a product in Inventory.`, 'error');
          }
          return;
        }
        const already = latest.current.draft.lines.some((l) => l.item.id === found.id);
        if (addProduct(found)) showToast(`${found.name} ${already ? 'quantity increased' : 'added to sale'}`, 'success');
        setSearch('');
      } catch (error) {
        showToast(messageOf(error) || 'The code could not be looked up.', 'error');
      } finally {
        setCodeText('');
        focusSearch();
      }
    },
    [addLine, addProduct, focusSearch],
  );

  /** A code scanned while a keypad is open: the keypad closes and the code is looked up. */
  const scanFromKeypad = (code: string) => {
    setKeypad(null);
    setFocusLine(null);
    void lookUpCode(code);
  };

  // ------------------------------------------------------------ search
  const searching = debounced.trim() !== '';
  const results = useQuery({
    queryKey: ['inventory', 'pos-search', debounced],
    queryFn: () => inventoryApi.list({ page_size: 8, search_term: debounced }),
    enabled: searching,
    placeholderData: (previous) => previous,
  });
  const rows = (searching && !results.isError ? (results.data?.inventory ?? []) : []) as unknown as TillProduct[];
  const showList = listOpen && search.trim() !== '' && searching;
  const blurTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  const pickRow = (product: TillProduct) => {
    if (addProduct(product)) setSearch('');
    setScreenKeys(false);
    setHighlight(-1);
    searchRef.current?.focus();
  };

  // ------------------------------------------------------------ payment
  const startPayment = useCallback(() => {
    if (!canPay) return;
    setReviewing(true);
    setFocusLine(null);
    nextFrame(() => (latest.current.pay.method === 'cash' ? cashRef.current : completeRef.current)?.focus());
  }, [canPay]);

  const chooseMethod = useCallback(
    (method: PayMethod) => {
      open.setPay((p) => setPaymentMethod(p, method, new Date()));
      if (latest.current.draft.lines.length > 0) setReviewing(true);
    },
    [open],
  );

  const anyTransfer = open.sales.some((s) => s.pay.method === 'transfer');
  const anyWaiting = open.sales.some((s) => isWaitingOnTransfer(s, matching));
  const deposits = useQuery({
    queryKey: ['wallet', 'deposits'],
    queryFn: () => walletApi.deposits({ per_page: 100 }),
    enabled: session.online && matching && anyTransfer,
    refetchInterval: anyWaiting ? 15_000 : false,
  });
  const depositList = useMemo(() => {
    const data = (deposits.data as { data?: unknown } | undefined)?.data;
    const list = Array.isArray(data) ? data.map(parseDeposit).filter((d): d is BankDeposit => d !== null) : [];
    return list.sort((a, b) => new Date(b.created_at ?? 0).getTime() - new Date(a.created_at ?? 0).getTime());
  }, [deposits.data]);
  const otherWaiting = open.sales.some((s) => s.id !== open.currentId && isWaitingOnTransfer(s, matching));
  const depositAccount = useQuery({
    queryKey: ['wallet', 'deposit-account'],
    queryFn: () => businessApi.paystackVirtualAccount(),
    enabled: session.online && (pay.method === 'transfer' || otherWaiting),
    retry: false,
    staleTime: 10 * 60_000,
  });

  const matches = useMemo(() => {
    const found = new Map<string, BankDeposit>();
    if (!matching) return found;
    for (const sale of open.sales) {
      const deposit = findMatchingDeposit(sale, depositList, heldReferences(open.sales, sale.id), taxConfig);
      if (deposit) found.set(sale.id, deposit);
    }
    return found;
  }, [matching, open.sales, depositList, taxConfig]);

  useEffect(() => {
    const match = matches.get(open.currentId);
    if (!match) return;
    open.setPay((p) => (p.deposit || p.method !== 'transfer' ? p : { ...p, deposit: match }));
  }, [matches, open]);

  const normalisedRef = normaliseCardRef(pay.cardRef);
  const refValid = pay.method === 'card' && isValidCardRef(normalisedRef);
  const cardRefUses = useQuery({
    queryKey: ['sales', 'card-ref', normalisedRef],
    queryFn: () => salesApi.byCardReference(normalisedRef),
    enabled: refValid,
    staleTime: 0,
    gcTime: 0,
  });
  const refUsedHere = open.sales.some(
    (s) => s.id !== open.currentId && s.pay.method === 'card' && normaliseCardRef(s.pay.cardRef) === normalisedRef,
  );
  const refUsed = refValid && (refUsedHere || (cardRefUses.data?.length ?? 0) > 0);

  // ------------------------------------------------------------ clock
  const anyAside = open.sales.some((s) => s.heldAt !== undefined);
  useEffect(() => {
    const every = anyWaiting ? 1000 : anyAside ? 15_000 : 0;
    if (!every) return undefined;
    const timer = setInterval(() => setNow(new Date()), every);
    return () => clearInterval(timer);
  }, [anyWaiting, anyAside]);

  // ------------------------------------------------------------ discount problem notice
  const lastProblem = useRef<string | null>(null);
  useEffect(() => {
    if (totals.problem && totals.problem !== lastProblem.current) {
      const text = totals.problem.charAt(0).toLowerCase() + totals.problem.slice(1);
      showToast(`The discount is not applied: ${text}`, 'info');
    }
    lastProblem.current = totals.problem;
  }, [totals.problem]);

  // ------------------------------------------------------------ completing
  const receiptTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const keepReceipt = useCallback(() => {
    clearTimeout(receiptTimer.current);
    receiptTimer.current = setTimeout(() => setLastSale(null), 30_000);
  }, []);
  const autoPrint = useRef(receiptSettings.autoPrint);
  autoPrint.current = receiptSettings.autoPrint;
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

  const doneTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const completion = useMutation({
    mutationFn: async (request: SaleRequest): Promise<SaleView> => {
      const notes = await recheckLines();
      if (notes.length > 0) throw new CartChangedError();
      return salesApi.create(toNewSale(request) as NewSale);
    },
    onSuccess: async (sale, request) => {
      for (const queryKey of [['sales'], ['inventory'], ['wallet', 'deposits']]) {
        await queryClient.invalidateQueries({ queryKey });
      }
      const cash = request.method === 'cash';
      const receipt = extras.makeReceipt({
        sale,
        business: (business.data as never) ?? null,
        servedBy: operator?.name ?? '',
        ...(cash ? { tendered: request.tendered, change: receiptChange(request) } : {}),
      });
      const wasCurrent = latest.current.open.currentId === request.saleId;
      latest.current.open.finish(request.saleId);
      setConfirmOpen(false);
      const print = autoPrint.current;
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
        clearTimeout(doneTimer.current);
        doneTimer.current = setTimeout(() => setDone(null), 8000);
        setReviewing(false);
        setCurrentSince(new Date().toISOString());
      }
      focusSearch();
      if (print) nextFrame(() => void printLastReceipt());
    },
    onError: (error) => {
      setConfirmOpen(false);
      if (error instanceof CartChangedError) {
        showToast(error.message, 'error');
        return;
      }
      const code = errorCode(error);
      if (code === 'shift_required' || code === 'shift_not_yours') {
        if (code === 'shift_required') shift.requestStart();
        showToast((messageOf(error) || 'Start your shift to sell.') + STILL_HERE, 'error');
        return;
      }
      const text = messageOf(error);
      showToast(text ? `${NOT_SAVED} (${text})` : NOT_SAVED, 'error');
    },
  });
  const saving = completion.isPending;

  const runCompletion = useCallback(() => {
    if (completion.isPending) return;
    const { open: o, taxConfig: tc } = latest.current;
    completion.mutate(takeSaleRequest(o.current, totalsOfCart(tc, o.current.draft), matching));
  }, [completion, matching]);

  const completeSale = useCallback(
    (fromShortcut = false) => {
      if (completion.isPending || !canComplete) return;
      if (fromShortcut && !touched.current) {
        setConfirmOpen(true);
        return;
      }
      runCompletion();
    },
    [completion.isPending, canComplete, runCompletion],
  );

  // The last sale's receipt and the done summary give way to a new line.
  useEffect(() => {
    if (draft.lines.length > 0) {
      setLastSale(null);
      setDone(null);
    }
  }, [draft.lines.length]);

  // ------------------------------------------------------------ scanner and shortcuts
  const scanner = useRef(new WedgeScanner());
  const handlers = useRef({ lookUpCode, startPayment });
  handlers.current = { lookUpCode, startPayment };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const active = document.activeElement;
      const action = scanner.current.press(event, performance.now(), {
        tillDialogOpen: latest.current.tillDialogOpen,
        inTextField: isTextField(active),
        anyDialog: document.querySelector('[role="dialog"]') !== null,
        bareFocus: !active || active === document.body || active instanceof HTMLSelectElement,
      });
      if (action.kind === 'none') return;
      event.preventDefault();
      if (action.kind === 'focus-search') searchRef.current?.focus();
      else if (action.kind === 'lookup') void handlers.current.lookUpCode(action.code);
      else handlers.current.startPayment();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const shortcutState = useRef({ removed, lastSale, canDiscountNow: canDiscount && ready, goToTab, holdCurrentSale, undoRemove, completeSale, chooseMethod, printLastReceipt, startPayment });
  shortcutState.current = { removed, lastSale, canDiscountNow: canDiscount && ready, goToTab, holdCurrentSale, undoRemove, completeSale, chooseMethod, printLastReceipt, startPayment };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const s = shortcutState.current;
      const { open: o, draft: d, tillDialogOpen: dialogOpen } = latest.current;
      const decision = tillShortcut(event, {
        tillDialogOpen: dialogOpen,
        openSales: o.sales.length,
        hasLines: d.lines.length > 0,
        hasRemovedLine: s.removed !== null,
        receiptShowing: s.lastSale !== null,
        mayDiscount: s.canDiscountNow,
      });
      if (!decision) return;
      if (decision.prevent) event.preventDefault();
      const action = decision.action;
      if (!action) return;
      const index = o.sales.findIndex((sale) => sale.id === o.currentId);
      switch (action.kind) {
        case 'method':
          s.chooseMethod(action.method);
          break;
        case 'next-tab':
          s.goToTab(o.sales[(index + 1) % o.sales.length].id);
          break;
        case 'previous-tab':
          s.goToTab(o.sales[(index - 1 + o.sales.length) % o.sales.length].id);
          break;
        case 'hold':
          s.holdCurrentSale();
          break;
        case 'undo-remove':
          s.undoRemove();
          break;
        case 'complete':
          s.completeSale(true);
          break;
        case 'close-sale':
          o.close(o.currentId);
          break;
        case 'print':
          void s.printLastReceipt();
          break;
        case 'customer':
          setCustomerOpen(true);
          break;
        case 'discount':
          setDiscountOpen(true);
          break;
        case 'code':
          setCodeOpen(true);
          break;
        case 'tab':
          s.goToTab(o.sales[action.index].id);
          break;
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // ------------------------------------------------------------ code dialog and camera
  const [codeText, setCodeText] = useState('');
  const [cameraError, setCameraError] = useState<string | null>(null);
  const videoRef = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    if (!codeOpen) return undefined;
    setCameraError(null);
    let stopped = false;
    let scan: CameraScan | null = null;
    let taken = false;
    const video = videoRef.current;
    if (!video) return undefined;
    startCameraScan(video, (text) => {
      const code = text.trim();
      if (!code || taken) return;
      taken = true;
      scan?.stop();
      setCodeText(code);
      setCodeOpen(false);
      void handlers.current.lookUpCode(code);
    })
      .then((started) => {
        scan = started;
        if (stopped || taken) started.stop();
      })
      .catch((error: unknown) => {
        if (!stopped) setCameraError(cameraErrorText(error));
      });
    return () => {
      stopped = true;
      scan?.stop();
    };
  }, [codeOpen]);

  // ------------------------------------------------------------ customer display
  const store = useMemo(() => {
    const b = (business.data ?? {}) as { name?: string; profile_photo_url?: string; address?: unknown; phone_no?: string };
    return { name: b.name ?? '', logo: b.profile_photo_url, address: b.address ?? null, phone: b.phone_no };
  }, [business.data]);
  const waitingSale = useMemo(() => {
    const others = open.sales.filter((s) => s.id !== open.currentId && isWaitingOnTransfer(s, matching));
    others.sort((a, b) => (b.pay.since ?? '').localeCompare(a.pay.since ?? ''));
    return others[0] ? { cart: others[0].draft, matched: matches.has(others[0].id) } : null;
  }, [open.sales, open.currentId, matching, matches]);
  const feedText = useRef('');
  const feed = useMemo(
    () => ({
      taxConfig,
      cart: draft,
      method: pay.method,
      tendered: pay.tendered,
      reviewing,
      hasDeposit: pay.deposit !== null,
      latestKey,
      operatorName: operator?.name ?? '',
      depositAccount: depositAccount.data ?? null,
      store,
      at: currentSince,
      done,
      waiting: waitingSale,
    }),
    [taxConfig, draft, pay, reviewing, latestKey, operator?.name, depositAccount.data, store, currentSince, done, waitingSale],
  );
  const latestFeed = useRef(feed);
  latestFeed.current = feed;
  useEffect(() => {
    const text = JSON.stringify(feed);
    if (text === feedText.current) return;
    feedText.current = text;
    extras.publishDisplay(feed);
  }, [feed, extras]);
  useEffect(() => extras.onDisplayHello(() => extras.publishDisplay(latestFeed.current)), [extras]);
  useEffect(() => () => extras.publishIdle(latestFeed.current.store), [extras]);
  useEffect(() => {
    extras.syncDisplayWindow(receiptSettings.customerScreen);
    const timer = setInterval(() => extras.syncDisplayWindow(receiptSettings.customerScreen), 10_000);
    return () => clearInterval(timer);
  }, [extras, receiptSettings.customerScreen]);

  // ------------------------------------------------------------ on-screen keyboard
  useEffect(() => {
    if (!screenKeys) return undefined;
    const onDown = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (target?.closest?.('[data-screen-keys]')) return;
      setScreenKeys(false);
    };
    document.addEventListener('pointerdown', onDown, true);
    return () => document.removeEventListener('pointerdown', onDown, true);
  }, [screenKeys]);

  const onScreenKey = (key: ScreenKey) => {
    if (typeof key === 'string') setSearch((s) => (s + key).slice(0, 80));
    else if (key.do === 'back') setSearch((s) => s.slice(0, -1));
    else if (key.do === 'clear') setSearch('');
    else {
      setScreenKeys(false);
      return;
    }
    setListOpen(true);
    setHighlight(-1);
  };

  // ------------------------------------------------------------ quantity cell keys
  const onQtyKey = (key: string) => (event: ReactKeyboardEvent<HTMLButtonElement>) => {
    if (keypad || event.ctrlKey || event.metaKey || event.altKey) return;
    const line = latest.current.draft.lines.find((l) => lineKey(l.item) === key);
    if (!line) return;
    if (/^[0-9]$/.test(event.key)) {
      event.preventDefault();
      event.stopPropagation();
      setFocusLine(key);
      setKeypad({ for: key, anchor: event.currentTarget, first: event.key });
    } else if (event.key === '+' || event.key === 'ArrowUp') {
      event.preventDefault();
      setQuantity(key, line.quantity + 1);
    } else if (event.key === '-' || event.key === 'ArrowDown') {
      event.preventDefault();
      setQuantity(key, line.quantity - 1);
    } else if (event.key === 'Enter' && latest.current.focusLine === key) {
      event.preventDefault();
      event.stopPropagation();
      setFocusLine(null);
      nextFrame(() => searchRef.current?.focus());
    }
  };

  useEffect(() => {
    if (focusLine) nextFrame(() => qtyRefs.current.get(focusLine)?.focus());
  }, [focusLine, draft.lines]);

  const openVariantChange = async (line: CartLine) => {
    try {
      const product = (await inventoryApi.get(line.item.id)) as unknown as TillProduct;
      setChooser({ product, changeKey: lineKey(line.item) });
    } catch {
      showToast('The variants could not be loaded. Try again.', 'error');
    }
  };

  const chooseVariant = (variantSku: string) => {
    if (!chooser) return;
    const variant = activeVariants(chooser.product).find((v) => v.sku === variantSku);
    if (!variant) return;
    const item = variantLineItem(chooser.product, variant);
    if (chooser.changeKey) {
      touched.current = true;
      const result = changeLineVariant(latest.current.draft.lines, chooser.changeKey, item);
      if (result.message) showToast(result.message, 'error');
      setLines(result.lines);
    } else {
      addLine(item);
    }
    setChooser(null);
  };

  // ------------------------------------------------------------ render helpers
  const keypadLine = keypad && keypad.for !== 'cash' ? draft.lines.find((l) => lineKey(l.item) === keypad.for) : undefined;
  const cash = cashChange(dueNaira, pay.tendered);
  const units = cartUnits(draft);
  const discountTip = !ready
    ? 'Discounts need the store to be open on this computer'
    : !canDiscount
      ? 'Only a manager or the owner can give a discount'
      : undefined;
  const statusMessage =
    blocking && blocking !== shift.sellBlock
      ? blocking
      : !blocking && (payProblem === 'Matching a transfer needs internet. Take cash or card.' || pay.method === 'card')
        ? payProblem
        : '';
  const depositNote = pay.deposit ? depositDifferenceNote(pay.deposit, totals.payableKobo) : null;
  const offeredDeposits = depositList.filter(
    (d) => !heldReferences(open.sales, open.currentId).has(d.reference) || d.reference === pay.deposit?.reference,
  );

  return (
    <Page>
      <TillHeader />
      <Columns>
        <Area aria-label="This sale" data-screen-keys-area="">
          <SearchWrap data-screen-keys="">
            <SearchBox
              ref={searchRef}
              type="text"
              value={search}
              placeholder="Scan, or search by name or code"
              aria-label="Scan a barcode, or search products by name or code"
              aria-expanded={showList}
              aria-controls="till-results"
              role="combobox"
              inputMode={keyboard.searchKeyboard ? 'none' : undefined}
              onChange={(e) => {
                clearTimeout(blurTimer.current);
                setSearch(e.target.value);
                setListOpen(true);
                setHighlight(-1);
              }}
              onFocus={() => {
                // Back in the field before the list's closing delay ran out: keep it open.
                clearTimeout(blurTimer.current);
                setListOpen(true);
              }}
              onBlur={() => {
                clearTimeout(blurTimer.current);
                blurTimer.current = setTimeout(() => setListOpen(false), 150);
              }}
              onPointerDown={() => {
                if (keyboard.searchKeyboard) setScreenKeys(true);
              }}
              onKeyDown={(e) => {
                if (e.key === 'Escape') {
                  setSearch('');
                  setHighlight(-1);
                } else if (e.key === 'ArrowDown' && rows.length > 0) {
                  e.preventDefault();
                  setListOpen(true);
                  setHighlight((h) => Math.min(rows.length - 1, h + 1));
                } else if (e.key === 'ArrowUp' && rows.length > 0) {
                  e.preventDefault();
                  setListOpen(true);
                  setHighlight((h) => Math.max(-1, h - 1));
                } else if (e.key === 'Enter' && !e.repeat) {
                  e.preventDefault();
                  if (highlight >= 0 && rows[highlight]) {
                    if (addProduct(rows[highlight])) setSearch('');
                    setHighlight(-1);
                  } else if (search.trim()) {
                    void lookUpCode(search, true);
                  } else {
                    startPayment();
                  }
                }
              }}
            />
            <KeyCap>/</KeyCap>
            {search === '' ? <ReadyBadge>Scanner ready</ReadyBadge> : null}
            {showList ? (
              <Results id="till-results" role="listbox" aria-label="Products found">
                {rows.length === 0 ? (
                  <Muted>
                    {results.isFetching || debounced !== search
                      ? 'Searching...'
                      : `No product matches "${search.trim()}". Press Enter to look it up as a code.`}
                  </Muted>
                ) : (
                  rows.map((product, i) => {
                    const stock = product.quantity_in_stock;
                    const out = stock !== undefined && stock !== null && Number(stock) <= 0;
                    const from = priceFrom(product);
                    return (
                      <ResultRow
                        key={product.id}
                        role="option"
                        aria-selected={i === highlight}
                        aria-disabled={out}
                        $on={i === highlight}
                        $disabled={out}
                        onMouseDown={(e) => e.preventDefault()}
                        onClick={() => !out && pickRow(product)}
                      >
                        <span>{product.name}</span>
                        <span>
                          {formatNairaAmount(from.price)} · {out ? 'Out of stock' : `${stock} left`}
                        </span>
                      </ResultRow>
                    );
                  })
                )}
              </Results>
            ) : null}
          </SearchWrap>
          <div style={{ display: 'flex', gap: '0.5rem' }}>
            <Tooltip label="Type a code" shortcut="Ctrl + B">
              <ToneButton type="button" $tone="plain" onClick={() => setCodeOpen(true)}>
                Type a code
                <KeyCap>B</KeyCap>
              </ToneButton>
            </Tooltip>
            {keyboard.searchKeyboard ? (
              <ToneButton type="button" $tone="plain" aria-label="On-screen keyboard" onClick={() => setScreenKeys((o) => !o)} data-screen-keys="">
                <Keyboard size={18} />
              </ToneButton>
            ) : null}
          </div>
          {open.sales.length >= 2 ? (
            <TabRow
              sales={open.sales}
              currentId={open.currentId}
              taxConfig={taxConfig}
              matches={matches}
              matching={matching}
              now={now}
              onSwitch={goToTab}
              onClose={(id) => open.close(id)}
            />
          ) : null}
          <Card $squareCorner={open.sales.length >= 2 && open.sales[0].id === open.currentId}>
            {draft.lines.length > 0 ? (
              <LineList aria-label="Items in this sale">
                {draft.lines.map((line, i) => {
                  const key = lineKey(line.item);
                  return (
                    <LineRow
                      key={key}
                      line={line}
                      index={i}
                      flash={flashLine === key}
                      qtyRef={(el) => {
                        if (el) qtyRefs.current.set(key, el);
                        else qtyRefs.current.delete(key);
                      }}
                      onQtyPress={() => {
                        const anchor = qtyRefs.current.get(key);
                        if (!anchor) return;
                        setFocusLine(key);
                        setKeypad((k) => (k?.for === key ? null : { for: key, anchor }));
                      }}
                      onQtyKey={onQtyKey(key)}
                      onQtyBlur={() => {
                        if (!keypad && latest.current.focusLine === key) setFocusLine(null);
                      }}
                      onVariant={() => void openVariantChange(line)}
                      onRemove={() => removeLine(key)}
                    />
                  );
                })}
              </LineList>
            ) : lastSale ? (
              <ReceiptPanel
                last={lastSale}
                autoPrint={receiptSettings.autoPrint}
                render={extras.renderReceipt(lastSale.receipt, { printable: false })}
                onActivity={keepReceipt}
                onPrint={() => void printLastReceipt()}
                onSave={() => void saveReceipt()}
              />
            ) : (
              <div style={{ flex: 1, display: 'grid', placeContent: 'center', textAlign: 'center', padding: '2rem' }}>
                <p style={{ fontSize: '1.25rem' }}>Scan the first item</p>
                <Hint>No barcode, or the scanner isn't reading it? Search for it by name above.</Hint>
              </div>
            )}
            <Footer>
              <span style={full ? { color: TILL.amber } : undefined}>
                {full
                  ? `${till.maxOpen} sales open, the most`
                  : `${units} ${units === 1 ? 'item' : 'items'}${draft.lines.length !== units ? ` · ${draft.lines.length} lines` : ''}`}
              </span>
              <Tooltip
                label={full ? FULL_TEXT(till.maxOpen) : 'Keep this sale in its tab and serve the next customer'}
                shortcut={full ? undefined : 'Ctrl + H'}
              >
                <ToneButton type="button" $tone="hold" disabled={draft.lines.length === 0 || full} onClick={holdCurrentSale}>
                  Hold sale
                  <KeyCap>H</KeyCap>
                </ToneButton>
              </Tooltip>
              {open.held.length > 0 ? (
                <Tooltip label="Sales put on hold before there were open sales">
                  <ToneButton type="button" $tone="plain" onClick={() => setHeldOpen(true)}>
                    On hold <b>{open.held.length}</b>
                  </ToneButton>
                </Tooltip>
              ) : null}
              <Tooltip label={discountTip}>
                <ToneButton
                  type="button"
                  $tone="discount"
                  disabled={draft.lines.length === 0 || !ready || !canDiscount}
                  onClick={() => setDiscountOpen(true)}
                >
                  {totals.discountKobo > 0 ? 'Change discount' : 'Discount'}
                  <KeyCap>D</KeyCap>
                </ToneButton>
              </Tooltip>
              <ToneButton type="button" $tone="clear" disabled={draft.lines.length === 0} onClick={() => setClearOpen(true)}>
                Clear
              </ToneButton>
            </Footer>
          </Card>
          {keyboard.searchKeyboard ? <OnScreenKeyboard open={screenKeys} onKey={onScreenKey} /> : null}
        </Area>

        <Panel aria-label="Payment">
          <SumRow>
            <span>
              <Hint>Customer</Hint>
              {draft.customer?.name ?? 'Walk-in customer'}
            </span>
            <ToneButton type="button" $tone="plain" onClick={() => setCustomerOpen(true)}>
              {draft.customer ? 'Change' : 'Add'}
              <KeyCap>U</KeyCap>
            </ToneButton>
          </SumRow>
          <div role="group" aria-label="Payment method" style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: '0.5rem' }}>
            {(['cash', 'transfer', 'card'] as const).map((method) => (
              <Tooltip key={method} label={method === 'transfer' && matching && !session.online ? 'Matching a transfer needs internet' : undefined}>
                <ToneButton
                  type="button"
                  $tone={pay.method === method ? 'discount' : 'plain'}
                  aria-pressed={pay.method === method}
                  onClick={() => chooseMethod(method)}
                >
                  {method === 'cash' ? 'Cash' : method === 'transfer' ? 'Transfer' : 'Card'}
                  <KeyCap mod="alt">{method === 'cash' ? 'C' : method === 'transfer' ? 'T' : 'K'}</KeyCap>
                </ToneButton>
              </Tooltip>
            ))}
          </div>
          {matching && !session.online ? <Hint $warn>No internet: cash and card still work. Matching a transfer needs internet.</Hint> : null}

          {pay.method === 'cash' ? (
            <>
              <Field>
                <Label htmlFor="tendered">Cash received</Label>
                <button
                  ref={cashRef}
                  id="tendered"
                  type="button"
                  style={{ height: 52, fontSize: '1.375rem', textAlign: 'left', padding: '0 1rem', borderRadius: 12, border: `1px solid ${TILL.line}`, background: '#fff' }}
                  onClick={() => {
                    if (draft.lines.length > 0) setReviewing(true);
                    setKeypad((k) => (k?.for === 'cash' ? null : cashRef.current ? { for: 'cash', anchor: cashRef.current } : null));
                  }}
                  onFocus={() => {
                    if (draft.lines.length > 0) setReviewing(true);
                  }}
                  onKeyDown={(e) => {
                    if (keypad || e.ctrlKey || e.metaKey || e.altKey) return;
                    if (/^[0-9]$/.test(e.key)) {
                      e.preventDefault();
                      e.stopPropagation();
                      setKeypad({ for: 'cash', anchor: e.currentTarget, first: e.key });
                    } else if (e.key === 'Enter' && !e.repeat) {
                      e.preventDefault();
                      e.stopPropagation();
                      completeSale(false);
                    }
                  }}
                >
                  {formatNairaAmount(cash.tendered)}
                </button>
              </Field>
              <div style={{ display: 'flex', flexWrap: 'wrap', gap: '0.375rem' }}>
                <ToneButton
                  type="button"
                  $tone="plain"
                  onClick={() => {
                    open.setPay((p) => ({ ...p, tendered: null }));
                    if (draft.lines.length > 0) setReviewing(true);
                  }}
                >
                  Exact
                </ToneButton>
                {quickCashAmounts(dueNaira).map((amount) => (
                  <ToneButton key={amount} type="button" $tone="plain" onClick={() => open.setPay((p) => ({ ...p, tendered: String(amount) }))}>
                    {groupNaira(amount)}
                  </ToneButton>
                ))}
              </div>
              {draft.lines.length > 0 && cash.shortBy > 0 ? (
                <Box $tone="bad">
                  <span>Short by</span>
                  <b>{formatNairaAmount(cash.shortBy)}</b>
                </Box>
              ) : draft.lines.length > 0 && cash.change > 0 ? (
                <Box $tone="good">
                  <span>Change to give</span>
                  <b>{formatNairaAmount(cash.change)}</b>
                </Box>
              ) : null}
            </>
          ) : null}

          {pay.method === 'transfer' && matching && session.online ? (
            <Field>
              <Label htmlFor="deposit">Transfer received</Label>
              <div style={{ display: 'flex', gap: '0.5rem' }}>
                <Select
                  id="deposit"
                  disabled={deposits.isLoading}
                  value={pay.deposit?._id ?? ''}
                  onChange={(e) => {
                    const chosen = depositList.find((d) => d._id === e.target.value) ?? null;
                    open.setPay((p) => ({ ...p, deposit: chosen }));
                  }}
                >
                  <option value="">
                    {deposits.isLoading
                      ? 'Getting the payments...'
                      : deposits.isError
                        ? 'Could not get the payments'
                        : offeredDeposits.length === 0
                          ? 'None yet'
                          : 'Choose the payment'}
                  </option>
                  {offeredDeposits.map((d) => (
                    <option key={d._id} value={d._id}>
                      {depositOption(d)}
                    </option>
                  ))}
                </Select>
                <Tooltip label="Look again">
                  <ToneButton
                    type="button"
                    $tone="plain"
                    aria-label="Look again for new payments"
                    disabled={deposits.isFetching}
                    onClick={() => void deposits.refetch()}
                  >
                    <RefreshCw size={16} />
                  </ToneButton>
                </Tooltip>
              </div>
              {depositNote ? (
                <Hint $warn>{depositNote}</Hint>
              ) : !pay.deposit ? (
                <Hint>The transfer that matches this sale. Not in the list yet? Transfers can take a few minutes.</Hint>
              ) : null}
            </Field>
          ) : null}

          {pay.method === 'card' ? (
            <>
              <Field>
                <Label htmlFor="card-ref">Reference number (RRN)</Label>
                <Input
                  id="card-ref"
                  placeholder="e.g. 123456789012"
                  $error={normalisedRef !== '' && !isValidCardRef(normalisedRef)}
                  value={pay.cardRef}
                  onChange={(e) => {
                    const value = e.target.value;
                    open.setPay((p) => ({ ...p, cardRef: value }));
                  }}
                />
                {refUsed ? (
                  <Hint $warn>This reference was already used on another sale. Check the slip before you go on.</Hint>
                ) : (
                  <Hint>
                    {till.requireCardRef
                      ? "From the card terminal's slip."
                      : "Optional. From the card terminal's slip, so the payment can be matched to your bank statement."}
                  </Hint>
                )}
              </Field>
              <Field>
                <Label htmlFor="card-last4">Last 4 digits of the card</Label>
                <Input
                  id="card-last4"
                  inputMode="numeric"
                  maxLength={4}
                  placeholder="e.g. 4081"
                  value={pay.cardLast4}
                  onChange={(e) => {
                    const value = cardLast4Digits(e.target.value);
                    open.setPay((p) => ({ ...p, cardLast4: value }));
                  }}
                />
              </Field>
            </>
          ) : null}

          <div style={{ display: 'grid', gap: '0.375rem', marginTop: 'auto' }}>
            <SumRow>
              <span>Subtotal</span>
              <span>{formatNaira(totals.subtotalKobo)}</span>
            </SumRow>
            {draft.discount && totals.discountKobo > 0 ? (
              <SumRow>
                <span>Discount ({discountLabel(draft.discount)})</span>
                <span>−{formatNaira(totals.discountKobo)}</span>
              </SumRow>
            ) : null}
            {!totals.tax.inclusive && totals.tax.summary.length > 0 ? (
              <div data-testid="pos-taxes-added" role="group" aria-label="Tax added to the total">
                {totals.tax.summary.map((tax) => (
                  <SumRow key={tax.tax_id}>
                    <span>{taxLineLabel(tax)}</span>
                    <span>{formatNaira(tax.amount_kobo)}</span>
                  </SumRow>
                ))}
              </div>
            ) : null}
            <SumRow $strong>
              <span>Total</span>
              <span>{formatNaira(totals.payableKobo)}</span>
            </SumRow>
            {totals.tax.inclusive && totals.tax.summary.length > 0 ? (
              <div data-testid="pos-taxes" role="group" aria-label="Tax included in the total">
                {totals.tax.summary.map((tax) => (
                  <SumRow key={tax.tax_id}>
                    <Hint>Includes {taxLineLabel(tax)}</Hint>
                    <Hint>{formatNaira(tax.amount_kobo)}</Hint>
                  </SumRow>
                ))}
              </div>
            ) : null}
          </div>
          <Switch id="pos-autoprint" label="Print the receipt" checked={receiptSettings.autoPrint} onChange={(on) => extras.saveAutoPrint(on)} />
          <div role="status" style={{ color: TILL.red, minHeight: '1.25rem' }}>
            {statusMessage}
          </div>
          <Big
            ref={completeRef}
            type="button"
            $ready={canComplete && !saving}
            disabled={!canComplete || saving}
            onClick={() => completeSale(false)}
          >
            {saving ? 'Saving...' : 'Complete sale'}
            {canComplete && !saving ? <KeyCap>↵</KeyCap> : null}
          </Big>
        </Panel>
      </Columns>

      {keypad && keypad.for === 'cash' ? (
        <Keypad
          key="cash"
          anchor={keypad.anchor}
          title="Cash received"
          placement="left"
          start={cash.tendered}
          maxLength={9}
          doubleZero
          firstKey={keypad.first}
          format={(v) => formatNairaAmount(v)}
          status={(v) => {
            const diff = toKobo(v) - totals.payableKobo;
            if (diff > 0) return { label: 'Change to give', value: formatNaira(diff), tone: 'good' };
            if (diff < 0) return { label: 'Short by', value: formatNaira(-diff), tone: 'bad' };
            return null;
          }}
          check={(v) => ({ ok: v > 0 })}
          onOk={(v) => {
            setKeypad(null);
            open.setPay((p) => ({ ...p, tendered: toKobo(v) === totals.payableKobo ? null : String(v) }));
            if (draft.lines.length > 0) setReviewing(true);
          }}
          onCancel={() => setKeypad(null)}
          onScan={scanFromKeypad}
        />
      ) : null}
      {keypad && keypadLine ? (
        <Keypad
          key={keypad.for}
          anchor={keypad.anchor}
          title={(() => {
            const parts = splitVariantName(keypadLine.item);
            return parts.variant ? `${parts.name}, ${parts.variant}` : parts.name;
          })()}
          start={keypadLine.quantity}
          maxLength={5}
          firstKey={keypad.first}
          aside={(v) => (v > 0 ? formatNaira(toKobo(keypadLine.item.price) * v) : '')}
          check={(v) => {
            const limit = stockLimit(keypadLine.item);
            const over = limit !== null && v > limit;
            return { ok: v >= 1 && !over, warn: over ? `Only ${limit} in stock` : undefined };
          }}
          onOk={(v) => {
            setKeypad(null);
            setQuantity(keypad.for, v);
            setFocusLine(null);
            nextFrame(() => searchRef.current?.focus());
          }}
          onCancel={() => setKeypad(null)}
          onScan={scanFromKeypad}
        />
      ) : null}

      <VariantChooser
        product={chooser?.product ?? null}
        changing={chooser?.changeKey ? (draft.lines.find((l) => lineKey(l.item) === chooser.changeKey) ?? null) : null}
        lines={draft.lines}
        onChoose={chooseVariant}
        onClose={() => setChooser(null)}
      />
      <Modal open={codeOpen} onClose={() => setCodeOpen(false)} title="Type or scan a code" footer={<Button type="button" $variant="secondary" onClick={() => setCodeOpen(false)}>Close</Button>}>
        <video ref={videoRef} muted playsInline style={{ width: '100%', borderRadius: 12, background: '#000', aspectRatio: '4 / 3' }} />
        {cameraError ? (
          <div role="alert">
            <p>{cameraError}</p>
            <Hint>Use your barcode scanner, or type the code below.</Hint>
          </div>
        ) : (
          <Hint>Point a product barcode at the camera.</Hint>
        )}
        <form
          onSubmit={(e) => {
            e.preventDefault();
            const code = codeText.trim();
            if (!code) return;
            setCodeOpen(false);
            void lookUpCode(code);
          }}
          style={{ display: 'flex', gap: '0.5rem', alignItems: 'flex-end' }}
        >
          <Field>
            <Label htmlFor="till-code">Barcode or product code</Label>
            <Input id="till-code" autoFocus placeholder="Scan or type the code..." value={codeText} onChange={(e) => setCodeText(e.target.value)} />
          </Field>
          <Button type="submit">Add</Button>
        </form>
      </Modal>
      <CustomerPicker
        open={customerOpen}
        onClose={() => setCustomerOpen(false)}
        canSave={can('customer:create')}
        onSelect={(customer) => {
          touched.current = true;
          open.setDraft((cart) => ({ ...cart, customer }));
        }}
      />
      <DiscountDialog
        open={discountOpen}
        onClose={() => setDiscountOpen(false)}
        subtotal={toNaira(totals.subtotalKobo)}
        current={draft.discount}
        onApply={(discount) => {
          touched.current = true;
          open.setDraft((cart) => ({ ...cart, discount }));
          nextFrame(() => setReviewing(true));
        }}
      />
      <HeldSalesDialog
        open={heldOpen}
        onClose={() => setHeldOpen(false)}
        held={open.held}
        cartHasItems={draft.lines.length > 0}
        taxConfig={taxConfig}
        onRecall={(id) => {
          if (open.recall(id)) {
            touched.current = true;
            setHeldOpen(false);
          } else showToast(FULL_TEXT(till.maxOpen), 'error');
        }}
        onDelete={(id) => open.discardHeld(id)}
      />
      <ConfirmSaleDialog
        open={confirmOpen}
        cart={draft}
        taxConfig={taxConfig}
        method={pay.method}
        card={cardPaymentFields(pay)}
        deposit={
          pay.method === 'transfer' && matching
            ? pay.deposit
              ? `${pay.deposit.reference} · ${formatNairaAmount(pay.deposit.amount)}`
              : 'None'
            : null
        }
        saving={saving}
        onCancel={() => setConfirmOpen(false)}
        onConfirm={runCompletion}
      />
      <ClearDialog
        open={clearOpen}
        lines={draft.lines.length}
        onKeep={() => setClearOpen(false)}
        onClear={() => {
          setClearOpen(false);
          open.finish();
          focusSearch();
        }}
      />
      {lastSale ? (
        <div id="printable-receipt" aria-hidden="true" style={{ position: 'fixed', left: -10000, top: 0, width: 360 }}>
          {extras.renderReceipt(lastSale.receipt, { printable: true })}
        </div>
      ) : null}
    </Page>
  );
}

function ReceiptPanel({
  last,
  autoPrint,
  render,
  onActivity,
  onPrint,
  onSave,
}: {
  last: LastSale;
  autoPrint: boolean;
  render: ReactNode;
  onActivity: () => void;
  onPrint: () => void;
  onSave: () => void;
}) {
  const lastActivity = useRef(0);
  const activity = () => {
    const t = Date.now();
    if (t - lastActivity.current < 1000) return;
    lastActivity.current = t;
    onActivity();
  };
  const showChange = last.method === 'cash' && last.changeKobo > 0;
  const paidBy = last.method === 'cash' ? 'Paid in cash' : `Paid by ${last.method}`;
  return (
    <div
      style={{ flex: 1, display: 'flex', flexDirection: 'column', alignItems: 'center', gap: '0.75rem', padding: '1rem', overflow: 'auto' }}
      onPointerMove={activity}
      onPointerDown={activity}
      onWheel={activity}
    >
      <div role="status" style={{ textAlign: 'center' }}>
        <Hint>{showChange ? 'Change' : paidBy}</Hint>
        <div style={{ fontSize: 'clamp(1.5rem, 5vw, 3rem)', whiteSpace: 'nowrap', color: showChange ? TILL.greenText : TILL.text }}>
          {formatNaira(showChange ? last.changeKobo : last.totalKobo)}
        </div>
      </div>
      {render ? <div style={{ background: '#fff', padding: '1rem', borderRadius: 8, fontSize: '1.0625em' }}>{render}</div> : null}
      <div style={{ display: 'flex', gap: '0.5rem' }}>
        <ToneButton type="button" $tone="plain" onClick={onPrint}>
          {autoPrint ? 'Print again' : 'Print receipt'}
          <KeyCap>P</KeyCap>
        </ToneButton>
        <ToneButton type="button" $tone="plain" onClick={onSave}>
          Save as a file
        </ToneButton>
      </div>
      <Hint>Scan the next item to start a new sale</Hint>
    </div>
  );
}
