// The sell screen. Products come into the current sale by a keyboard-wedge
// scanner, the camera, a typed code or a search by name; lines are edited in
// place; the sale is paid and completed on the right. Several sales stay open
// as tabs, each with its own payment.

import { useQuery } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { inventoryApi } from '../cloud/endpoints';
import { useBusinessRecord } from '../frame/contracts/business';
import { useCan, useOperator } from '../frame/contracts/operator';
import { useShift } from '../frame/contracts/shift';
import { useStoreSession } from '../frame/contracts/store-session';
import type { ProductView } from '../store-api/types';
import { useTaxConfig } from '../store-api/tax-config';
import { KeyCap } from '../ui/heldKeys';
import { Keyboard } from '../ui/icons';
import { showToast } from '../ui/toast';
import { Tooltip } from '../ui/tooltip';
import { useDebouncedValue, useOwnTimer } from '../ui/utils';
import {
  activeVariants,
  addToCart,
  cartCountText,
  cartUnits,
  cashChange,
  changeLineVariant,
  liveLineState,
  lineKey,
  pickCartItem,
  priceFrom,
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
import { CodeDialog, useCodeEntry } from './CodeDialog';
import { CustomerPicker, DiscountDialog, HeldSalesDialog } from './dialogs';
import { useTillExtras } from './extras';
import { Keypad, OnScreenKeyboard, type ScreenKey } from './Keypad';
import { formatNaira, formatNairaAmount, toKobo, toNaira } from './money';
import {
  blockingMessage,
  depositDifferenceNote,
  heldReferences,
  isWaitingOnTransfer,
  mayComplete,
  mayPay,
  paymentMessage,
  setPaymentMethod,
  cardPaymentFields,
  type PayContext,
} from './payment';
import { PaymentPanel, type KeypadTarget } from './PaymentPanel';
import {
  Area,
  Card,
  ClearDialog,
  Columns,
  ConfirmSaleDialog,
  Footer,
  Hint,
  LineList,
  lineTotalsStyle,
  LineRow,
  Muted,
  Page,
  ReadyBadge,
  ResultRow,
  Results,
  SearchBox,
  SearchWrap,
  TabRow,
  TILL,
  ToneButton,
  VariantChooser,
} from './parts';
import type { PayMethod } from './open-sales';
import { ReceiptPanel } from './ReceiptPanel';
import { messageOf, nextFrame } from './screen-helpers';
import { useKeyboardSettings, useTillSettings } from './settings';
import { TillHeader } from './TillHeader';
import { useCustomerDisplay } from './useCustomerDisplay';
import { useOpenSales } from './useOpenSales';
import { usePaymentLookups } from './usePaymentLookups';
import { useScannerKeys, useTillShortcuts } from './useTillKeys';
import { useTillCompletion } from './useTillCompletion';

const PRODUCT_CODE_FIELDS = ['barcode', 'barcode_ref', 'SKU'] as const;
const STILL_SAVING = 'This sale is still being saved, so nothing was added. Scan the item again in a moment for the next sale.';
const FULL_TEXT = (max: number) => `${max} sales are open, the most. Finish one first.`;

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
  const matching = till.matchTransfers && session.mode !== 'offline';
  const open = useOpenSales(session.storeId, operator?.id, {
    max: till.maxOpen,
    clearHeldAtDayEnd: till.clearHeldAtDayEnd,
    matchTransfers: matching,
  });
  const { draft, pay } = open;
  const business = useBusinessRecord();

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

  const flashTimer = useOwnTimer();
  // Set once completing is wired up below; a line added to a sale being saved would go out with it unsaved.
  const savingSaleId = useRef<string | null>(null);
  const addLine = useCallback(
    (item: CartItem | TillProduct, units = 1): boolean => {
      if (savingSaleId.current !== null && savingSaleId.current === latest.current.open.currentId) {
        showToast(STILL_SAVING, 'error');
        return false;
      }
      touched.current = true;
      const result = addToCart(latest.current.draft.lines, pickCartItem(item), units);
      if (result.message) showToast(result.message, 'error');
      setLines(result.lines);
      if (result.added <= 0) return false;
      const key = lineKey(item);
      setFlashLine(key);
      flashTimer.start(() => setFlashLine(null), 1200);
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

  const removedTimer = useOwnTimer();
  const removeLine = useCallback((key: string) => {
    touched.current = true;
    const lines = latest.current.draft.lines;
    const index = lines.findIndex((l) => lineKey(l.item) === key);
    if (index < 0) return;
    const line = lines[index];
    open.setDraft((cart) => ({ ...cart, lines: cart.lines.filter((l) => lineKey(l.item) !== key) }));
    setRemoved({ line, index });
    removedTimer.start(() => setRemoved(null), 10_000);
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
    removedTimer.clear();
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
        codeEntry.setCodeText('');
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
  const blurTimer = useOwnTimer();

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

  const { anyWaiting, deposits, depositList, depositAccount, matches, normalisedRef, refUsed } = usePaymentLookups(
    open,
    matching,
    session.online,
    taxConfig,
  );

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
  const completion = useTillCompletion({
    latest,
    lineCount: draft.lines.length,
    extras,
    autoPrint: receiptSettings.autoPrint,
    business,
    servedBy: operator?.name ?? '',
    shift,
    matching,
    canComplete,
    touched,
    recheckLines,
    closeConfirm: () => setConfirmOpen(false),
    openConfirm: () => setConfirmOpen(true),
    onCurrentDone: () => {
      setReviewing(false);
      setCurrentSince(new Date().toISOString());
    },
    focusSearch,
  });

  const { lastSale, printable, done, saving, keepReceipt, printLastReceipt, saveReceipt, runCompletion, completeSale } = completion;
  savingSaleId.current = completion.savingSaleId;
  // The receipt is drawn once per sale: the screen's later redraws (the search
  // field taking the focus back, the saving state ending) leave it alone.
  const receiptOnScreen = useMemo(
    () => (lastSale ? extras.renderReceipt(lastSale.receipt, { printable: false }) : null),
    [extras, lastSale],
  );
  const receiptToPrint = useMemo(
    () => (lastSale && printable ? extras.renderReceipt(lastSale.receipt, { printable: true }) : null),
    [extras, lastSale, printable],
  );
  const onPrintReceipt = useCallback(() => void printLastReceipt(), [printLastReceipt]);
  const onSaveReceipt = useCallback(() => void saveReceipt(), [saveReceipt]);

  // ------------------------------------------------------------ scanner and shortcuts
  useScannerKeys({ tillDialogOpen, searchRef, lookUpCode, startPayment });
  useTillShortcuts({
    open,
    hasLines: draft.lines.length > 0,
    tillDialogOpen,
    hasRemovedLine: removed !== null,
    receiptShowing: lastSale !== null,
    mayDiscount: canDiscount && ready,
    goToTab,
    holdCurrentSale,
    undoRemove,
    completeSale,
    chooseMethod,
    printLastReceipt,
    openCustomer: () => setCustomerOpen(true),
    openDiscount: () => setDiscountOpen(true),
    openCode: () => setCodeOpen(true),
  });

  // ------------------------------------------------------------ code dialog and camera
  const codeEntry = useCodeEntry(codeOpen, (code) => {
    setCodeOpen(false);
    void lookUpCode(code);
  });

  // ------------------------------------------------------------ customer display
  useCustomerDisplay({
    extras,
    customerScreen: receiptSettings.customerScreen,
    business,
    open,
    matching,
    matches,
    taxConfig,
    reviewing,
    latestKey,
    operatorName: operator?.name ?? '',
    depositAccount: depositAccount.data ?? null,
    at: currentSince,
    done,
  });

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
    if (!focusLine) return;
    nextFrame(() => {
      // A cashier who already went on typing the next item keeps the search:
      // the line's quantity takes the keys only while nothing new was typed.
      const search = searchRef.current;
      if (search && document.activeElement === search && search.value !== '') {
        if (latest.current.focusLine === focusLine) setFocusLine(null);
        return;
      }
      qtyRefs.current.get(focusLine)?.focus();
    });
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
              aria-keyshortcuts="/"
              data-focus-home=""
              aria-expanded={showList}
              aria-controls="till-results"
              role="combobox"
              inputMode={keyboard.searchKeyboard ? 'none' : undefined}
              onChange={(e) => {
                blurTimer.clear();
                setSearch(e.target.value);
                setListOpen(true);
                setHighlight(-1);
              }}
              onFocus={() => {
                // Back in the field before the list's closing delay ran out: keep it open.
                blurTimer.clear();
                // An empty field shows no list, and typing opens it: the focus that
                // comes back after a sale must not redraw the screen under its receipt.
                if (search !== '') setListOpen(true);
              }}
              onBlur={() => {
                blurTimer.start(() => setListOpen(false), 150);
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
              <LineList aria-label="Items in this sale" style={lineTotalsStyle(draft.lines)}>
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
                render={receiptOnScreen}
                onActivity={keepReceipt}
                onPrint={onPrintReceipt}
                onSave={onSaveReceipt}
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
                  : cartCountText(draft)}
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

        <PaymentPanel
          open={open}
          draft={draft}
          pay={pay}
          totals={totals}
          dueNaira={dueNaira}
          cash={cash}
          matching={matching}
          online={session.online}
          requireCardRef={till.requireCardRef}
          keypad={keypad}
          setKeypad={setKeypad}
          setReviewing={setReviewing}
          chooseMethod={chooseMethod}
          completeSale={completeSale}
          openCustomer={() => setCustomerOpen(true)}
          deposits={deposits}
          depositList={depositList}
          offeredDeposits={offeredDeposits}
          depositNote={depositNote}
          normalisedRef={normalisedRef}
          refUsed={refUsed}
          autoPrint={receiptSettings.autoPrint}
          saveAutoPrint={(on) => extras.saveAutoPrint(on)}
          statusMessage={statusMessage}
          canComplete={canComplete}
          saving={saving}
          cashRef={cashRef}
          completeRef={completeRef}
        />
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
      <CodeDialog
        open={codeOpen}
        entry={codeEntry}
        onClose={() => setCodeOpen(false)}
        onSubmit={(code) => {
          setCodeOpen(false);
          void lookUpCode(code);
        }}
      />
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
      {receiptToPrint ? (
        <div id="printable-receipt" aria-hidden="true" style={{ position: 'fixed', left: -10000, top: 0, width: 360 }}>
          {receiptToPrint}
        </div>
      ) : null}
    </Page>
  );
}
