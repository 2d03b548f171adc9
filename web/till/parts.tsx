// The till's look and its presentational pieces: the tab row, the line rows,
// the variant chooser and the small confirmation dialogs. The behaviour lives
// in TillScreen; these only draw what they are given.

import { useEffect, useRef, type CSSProperties, type KeyboardEvent, type ReactNode } from 'react';
import styled, { css } from 'styled-components';
import type { TaxConfig } from '../engine/tax';
import { taxLineLabel } from '../engine/tax';
import { Button } from '../ui/buttons';
import { KeyCap } from '../ui/heldKeys';
import { Check, ChevronDown, X } from '../ui/icons';
import { Modal } from '../ui/Modal';
import { EASE } from '../ui/theme';
import { Tooltip } from '../ui/tooltip';
import {
  activeVariants,
  cartUnits,
  lineKey,
  splitVariantName,
  stockLimit,
  totalsOfCart,
  variantOption,
  type Cart,
  type CartLine,
  type TillProduct,
} from './cart';
import { discountLabel, formatNaira, formatNairaAmount, toKobo } from './money';
import { heldAge, linesPreview, tabStatus, tabStatusWords, type OpenSale } from './open-sales';

export const TILL = {
  page: '#F7F6F0',
  card: '#FAF9F6',
  fill: '#EDEBE4',
  hover: '#F4F2EB',
  line: '#DFDED8',
  text: '#000',
  sub: '#625849',
  hint: '#8C8174',
  green: '#51C17E',
  greenText: '#1F7A45',
  red: '#B42318',
  amber: '#8A5A00',
  flash: '#E9F6EE',
};

export const Page = styled.div`
  display: flex;
  flex-direction: column;
  min-height: 100%;
  background: ${TILL.page};
  color: ${TILL.text};
  font-variant-numeric: tabular-nums;
  & button { min-height: 44px; }
`;

export const Columns = styled.div`
  flex: 1;
  display: grid;
  grid-template-columns: minmax(0, 1fr) 400px;
  gap: 1rem;
  padding: 0 1rem 1rem;
  @media (max-width: 1180px) { grid-template-columns: minmax(0, 1fr) 340px; }
  @media (max-width: 899px) { grid-template-columns: 1fr; }
`;

export const Area = styled.section`
  display: flex;
  flex-direction: column;
  gap: 0.75rem;
  min-width: 0;
  position: relative;
`;

export const Card = styled.div<{ $squareCorner?: boolean }>`
  flex: 1;
  display: flex;
  flex-direction: column;
  border: 1px solid ${TILL.line};
  border-radius: 1rem;
  ${(p) => p.$squareCorner && css`border-top-left-radius: 0;`}
  background: ${TILL.card};
  overflow: hidden;
`;

export const Panel = styled.aside`
  display: flex;
  flex-direction: column;
  gap: 0.75rem;
  padding: 1rem;
  border: 1px solid ${TILL.line};
  border-radius: 1rem;
  background: ${TILL.card};
`;

export const SearchWrap = styled.div`
  position: relative;
`;

export const SearchBox = styled.input`
  width: 100%;
  height: 3.25rem;
  padding: 0 7rem 0 1rem;
  border-radius: 0.875rem;
  border: 1px solid ${TILL.line};
  background: #fff;
  font-size: 1rem;
  &:focus { border-color: #000; }
  &:focus-visible { outline: 2px solid #1A56DB; outline-offset: 2px; }
`;

export const ReadyBadge = styled.span`
  position: absolute;
  right: 0.75rem;
  top: 50%;
  transform: translateY(-50%);
  display: inline-flex;
  align-items: center;
  gap: 0.375rem;
  color: ${TILL.sub};
  font-size: 0.8125rem;
  pointer-events: none;
  &::before { content: ''; width: 8px; height: 8px; border-radius: 50%; background: ${TILL.green}; }
  @media (max-width: 720px) { display: none; }
`;

export const Results = styled.ul`
  position: absolute;
  z-index: 20;
  top: calc(100% + 4px);
  left: 0;
  right: 0;
  list-style: none;
  padding: 0.25rem;
  border-radius: 0.875rem;
  border: 1px solid ${TILL.line};
  background: #fff;
  box-shadow: 0 12px 32px -12px rgba(75, 56, 13, 0.25);
`;

export const ResultRow = styled.li<{ $on: boolean; $disabled: boolean }>`
  display: flex;
  justify-content: space-between;
  gap: 1rem;
  min-height: 44px;
  align-items: center;
  padding: 0 0.75rem;
  border-radius: 0.625rem;
  cursor: ${(p) => (p.$disabled ? 'default' : 'pointer')};
  color: ${(p) => (p.$disabled ? TILL.hint : TILL.text)};
  background: ${(p) => (p.$on ? TILL.fill : 'transparent')};
  &:hover { background: ${(p) => (p.$disabled ? 'transparent' : TILL.hover)}; }
`;

export const Muted = styled.p`
  padding: 0.75rem;
  color: ${TILL.sub};
`;

const Tone = {
  hold: { text: '#7A4E00', fill: '#FBEFD2', line: '#E8D3A0', hover: '#F7E6BD' },
  discount: { text: '#3550C8', fill: '#EEF1FD', line: '#C9D2F7', hover: '#E1E7FB' },
  clear: { text: '#B42318', fill: '#FDECEC', line: '#F5C2C2', hover: '#FADADA' },
  plain: { text: '#000', fill: '#FAF9F6', line: '#DFDED8', hover: '#F4F2EB' },
};

export const ToneButton = styled.button<{ $tone: keyof typeof Tone }>`
  position: relative;
  min-height: 44px;
  padding: 0 1rem;
  border-radius: 0.75rem;
  border: 1px solid ${(p) => Tone[p.$tone].line};
  background: ${(p) => Tone[p.$tone].fill};
  color: ${(p) => Tone[p.$tone].text};
  &:hover:not(:disabled) { background: ${(p) => Tone[p.$tone].hover}; }
  &:disabled { opacity: 0.5; }
`;

export const Footer = styled.div`
  display: flex;
  flex-wrap: wrap;
  align-items: center;
  gap: 0.5rem;
  padding: 0.75rem 1rem;
  border-top: 1px solid ${TILL.line};
  & > span:first-child { margin-right: auto; color: ${TILL.sub}; }
`;

export const Big = styled.button<{ $ready?: boolean }>`
  position: relative;
  width: 100%;
  min-height: 3.5rem;
  border-radius: 0.875rem;
  border: 0;
  font-size: 1.125rem;
  background: ${(p) => (p.$ready ? '#000' : TILL.fill)};
  color: ${(p) => (p.$ready ? '#fff' : TILL.sub)};
`;

export const SumRow = styled.div<{ $strong?: boolean }>`
  display: flex;
  justify-content: space-between;
  gap: 1rem;
  ${(p) => p.$strong && css`font-size: 1.375rem; font-weight: 500;`}
`;

export const Box = styled.div<{ $tone: 'good' | 'bad' | 'warn' }>`
  display: flex;
  justify-content: space-between;
  padding: 0.625rem 0.875rem;
  border-radius: 0.75rem;
  background: ${(p) => (p.$tone === 'good' ? TILL.flash : p.$tone === 'bad' ? '#FDECEC' : '#FBEFD2')};
  color: ${(p) => (p.$tone === 'good' ? TILL.greenText : p.$tone === 'bad' ? TILL.red : TILL.amber)};
`;

export const Hint = styled.p<{ $warn?: boolean }>`
  font-size: 0.8125rem;
  color: ${(p) => (p.$warn ? TILL.amber : TILL.sub)};
`;

// ---------------------------------------------------------------- tabs

const TabStrip = styled.div`
  display: flex;
  gap: 0.25rem;
  margin-right: 1rem;
  margin-bottom: -0.75rem;
  overflow-x: auto;
  scrollbar-width: none;
  mask-image: linear-gradient(to right, transparent, #000 0.75rem, #000 calc(100% - 0.75rem), transparent);
`;

const Tab = styled.div<{ $current: boolean; $ready: boolean; $amber: boolean }>`
  position: relative;
  flex: none;
  display: flex;
  align-items: stretch;
  min-width: 10rem;
  max-width: 13.5rem;
  height: 3.75rem;
  border: 1px solid ${(p) => (p.$current ? TILL.line : 'transparent')};
  border-bottom: 0;
  border-radius: 0.75rem 0.75rem 0 0;
  background: ${(p) => (p.$current ? TILL.card : p.$ready ? TILL.flash : TILL.fill)};
  color: ${(p) => (p.$ready && !p.$current ? TILL.greenText : TILL.text)};
  & .status { color: ${(p) => (p.$amber ? TILL.amber : p.$ready ? TILL.greenText : TILL.sub)}; }
`;

const TabPress = styled.button`
  flex: 1;
  min-width: 0;
  display: flex;
  flex-direction: column;
  justify-content: center;
  gap: 2px;
  padding: 0 0.75rem;
  border: 0;
  background: transparent;
  text-align: left;
  color: inherit;
  & > span { overflow: hidden; text-overflow: ellipsis; white-space: nowrap; font-size: 0.8125rem; }
  & > b { font-weight: 500; }
`;

export interface TabRowProps {
  sales: OpenSale[];
  currentId: string;
  taxConfig: TaxConfig | null;
  matches: ReadonlyMap<string, unknown>;
  matching: boolean;
  now: Date;
  onSwitch: (id: string) => void;
  onClose: (id: string) => void;
}

export function TabRow({ sales, currentId, taxConfig, matches, matching, now, onSwitch, onClose }: TabRowProps) {
  const strip = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const tab = strip.current?.querySelector<HTMLElement>('[data-current="true"]');
    tab?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }, [currentId, sales.length]);
  return (
    <TabStrip ref={strip} role="list" aria-label="Open sales">
      {sales.map((sale, i) => {
        const current = sale.id === currentId;
        const status = tabStatus(sale, current, matches.has(sale.id), matching);
        const words = tabStatusWords(status, now, sale.pay.since);
        const hasLines = sale.draft.lines.length > 0;
        const amount = hasLines ? formatNaira(totalsOfCart(taxConfig, sale.draft).payableKobo) : 'New sale';
        const age = hasLines ? heldAge(sale.heldAt, now) : '';
        const statusText = current ? '' : status === 'waiting' || status === 'ready' ? words.short : age;
        const preview = linesPreview(sale.draft);
        const customer = sale.draft.customer?.name ?? '';
        const previewText = preview.text + (preview.more > 0 ? ` +${preview.more}` : '');
        const second = !hasLines
          ? ''
          : current
            ? customer ? `${customer} · Serving` : 'Serving'
            : customer ? `${customer} · ${previewText}` : previewText;
        // The name starts with what the tab shows, in its order, then the
        // longer words of a waiting or ready sale.
        const shown = [statusText ? `${amount} ${statusText}` : amount, second];
        const label = [...shown, words.long && words.long !== statusText ? words.long : ''].filter(Boolean).join(', ');
        const shortcut = i < 10 ? `Ctrl + ${(i + 1) % 10}` : undefined;
        return (
          <Tab key={sale.id} role="listitem" data-current={current} $current={current} $ready={status === 'ready' && !current} $amber={status === 'waiting' || status === 'aside'}>
            <Tooltip label={current ? undefined : 'Switch to this sale'} shortcut={current ? undefined : shortcut}>
              <TabPress type="button" aria-current={current ? 'true' : undefined} aria-label={label} onClick={() => onSwitch(sale.id)}>
                <KeyCap>{String((i + 1) % 10)}</KeyCap>
                <b>
                  {amount} {statusText ? <span className="status">{statusText}</span> : null}
                </b>{' '}
                {second ? <span>{second}</span> : null}
              </TabPress>
            </Tooltip>
            {!hasLines ? (
              <Tooltip label="Close">
                <button
                  type="button"
                  aria-label={`Close ${amount}, tab ${i + 1}`}
                  onClick={() => onClose(sale.id)}
                  style={{ border: 0, background: 'transparent', padding: '0 0.5rem' }}
                >
                  <X size={16} />
                </button>
              </Tooltip>
            ) : null}
          </Tab>
        );
      })}
    </TabStrip>
  );
}

// ---------------------------------------------------------------- lines

export const LineList = styled.ol`
  list-style: none;
  flex: 1;
  overflow-y: auto;
`;

/** A line's amount as the cart shows it. */
const lineTotalText = (line: CartLine): string => formatNaira(toKobo(line.item.price) * line.quantity);

/**
 * The cart's amount column, as wide as its longest amount (at least 7rem), the
 * same on every line so the amounts stay in one column and none is broken.
 */
export function lineTotalsStyle(lines: readonly CartLine[]): CSSProperties {
  const longest = lines.reduce((most, line) => Math.max(most, lineTotalText(line).length), 0);
  return { ['--line-total' as string]: `max(7rem, calc(${longest}ch + 0.5rem))` };
}

const LineRowLook = styled.li<{ $flash: boolean }>`
  display: grid;
  grid-template-columns: 2rem minmax(0, 1fr) 7rem 6rem var(--line-total, 7rem) 3rem;
  align-items: center;
  gap: 0.5rem;
  min-height: 44px;
  padding: 0.375rem 1rem;
  border-bottom: 1px solid ${TILL.line};
  background: ${(p) => (p.$flash ? TILL.flash : 'transparent')};
  transition: background-color 600ms ${EASE};
  @media (max-width: 1440px) {
    grid-template-columns: 2rem minmax(0, 1fr) 7rem var(--line-total, 7rem) 3rem;
    & > .price { display: none; }
  }
  /* A narrow cart keeps room for the name beside the whole amount. */
  @media (max-width: 1180px) {
    grid-template-columns: 1.25rem minmax(0, 1fr) 5.5rem var(--line-total, 7rem) 2.5rem;
    padding-inline: 0.75rem;
  }
`;

const Qty = styled.button`
  display: inline-flex;
  align-items: center;
  justify-content: space-between;
  gap: 0.25rem;
  width: 100%;
  padding: 0 0.625rem;
  border-radius: 0.625rem;
  border: 1px solid ${TILL.line};
  background: #fff;
  font-variant-numeric: tabular-nums;
`;

export interface LineRowProps {
  line: CartLine;
  index: number;
  flash: boolean;
  qtyRef: (el: HTMLButtonElement | null) => void;
  onQtyPress: () => void;
  onQtyKey: (event: KeyboardEvent<HTMLButtonElement>) => void;
  onQtyBlur: () => void;
  onVariant: () => void;
  onRemove: () => void;
}

export function LineRow({ line, index, flash, qtyRef, onQtyPress, onQtyKey, onQtyBlur, onVariant, onRemove }: LineRowProps) {
  const { name, variant } = splitVariantName(line.item);
  const isVariant = typeof line.item.variant_sku === 'string' && line.item.variant_sku !== '';
  const limit = stockLimit(line.item);
  return (
    <LineRowLook data-line={lineKey(line.item)} $flash={flash}>
      <span>{index + 1}</span>
      <div style={{ minWidth: 0 }}>
        <Tooltip label={name} whenCut>
          <div style={{ overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{name}</div>
        </Tooltip>
        {isVariant ? (
          <button
            type="button"
            onClick={onVariant}
            aria-label={`${variant ?? 'Variant'}. Change the variant of ${name}`}
            style={{ border: 0, background: 'transparent', padding: 0, color: TILL.sub, minHeight: 28 }}
          >
            {variant ?? 'Change variant'}
          </button>
        ) : null}
        {limit !== null && line.quantity >= limit ? (
          <div style={{ fontSize: '0.8125rem', color: TILL.amber }}>{`All ${limit} in stock`}</div>
        ) : null}
      </div>
      <Qty
        ref={qtyRef}
        type="button"
        aria-label={`Quantity of ${line.item.name}: ${line.quantity}. Change it`}
        onClick={onQtyPress}
        onKeyDown={onQtyKey}
        onBlur={onQtyBlur}
      >
        {line.quantity}
        <ChevronDown size={16} />
      </Qty>
      <span className="price">{formatNairaAmount(line.item.price)}</span>
      <span style={{ whiteSpace: 'nowrap', fontVariantNumeric: 'tabular-nums' }}>{lineTotalText(line)}</span>
      <Tooltip label="Remove">
        <button type="button" aria-label={`Remove ${line.item.name}`} onClick={onRemove} style={{ border: 0, background: 'transparent' }}>
          <X size={18} />
        </button>
      </Tooltip>
    </LineRowLook>
  );
}

// ---------------------------------------------------------------- variant chooser

export interface VariantChooserProps {
  product: TillProduct | null;
  changing: CartLine | null;
  lines: CartLine[];
  onChoose: (variantSku: string) => void;
  onClose: () => void;
}

export function VariantChooser({ product, changing, lines, onChoose, onClose }: VariantChooserProps) {
  if (!product) return null;
  const title = `${changing ? 'Change variant' : 'Choose a variant'}: ${product.name}`;
  return (
    <Modal open onClose={onClose} title={title} width={520}>
      <div style={{ display: 'grid', gap: '0.5rem' }}>
        {activeVariants(product).map((variant) => {
          const key = `${product.id}|${variant.sku}`;
          const isCurrent = changing !== null && changing.item.variant_sku === variant.sku;
          const inSale = isCurrent ? 0 : (lines.find((l) => lineKey(l.item) === key)?.quantity ?? 0);
          const option = variantOption(product, variant, inSale);
          const diff = option.diffKobo !== 0 ? ` (${option.diffKobo > 0 ? '+' : '-'}${formatNaira(Math.abs(option.diffKobo))})` : '';
          return (
            <Button
              key={variant.sku}
              type="button"
              $variant="secondary"
              disabled={option.disabled || isCurrent}
              onClick={() => onChoose(variant.sku)}
              style={{ justifyContent: 'space-between', minHeight: 56 }}
            >
              <span>{option.label}</span>
              <span>
                {formatNairaAmount(option.price)}
                {diff}
              </span>
              <span>
                {isCurrent ? (
                  <>
                    <Check size={14} /> On the sale now
                  </>
                ) : (
                  option.stockText
                )}
              </span>
            </Button>
          );
        })}
      </div>
    </Modal>
  );
}

// ---------------------------------------------------------------- confirmations

export function ClearDialog({ open, lines, onKeep, onClear }: { open: boolean; lines: number; onKeep: () => void; onClear: () => void }) {
  return (
    <Modal
      open={open}
      onClose={onKeep}
      title="Clear this sale?"
      width={380}
      footer={
        <>
          <Button type="button" $variant="secondary" onClick={onKeep}>
            Keep it
          </Button>
          <Button type="button" $tone="destructive" onClick={onClear}>
            Clear the sale
          </Button>
        </>
      }
    >
      <p>{`${lines === 1 ? 'The 1 item comes' : `All ${lines} items come`} off the sale. Use "Hold" instead if you want to come back to it.`}</p>
    </Modal>
  );
}

export interface ConfirmSaleProps {
  open: boolean;
  cart: Cart;
  taxConfig: TaxConfig | null;
  method: 'cash' | 'transfer' | 'card';
  card: { reference?: string; last4?: string };
  deposit: ReactNode | null;
  saving: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}

const METHOD_NAMES = { cash: 'Cash', transfer: 'Transfer', card: 'Card' };

export function ConfirmSaleDialog({ open, cart, taxConfig, method, card, deposit, saving, onCancel, onConfirm }: ConfirmSaleProps) {
  const confirmRef = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (open) requestAnimationFrame(() => confirmRef.current?.focus());
  }, [open]);
  if (!open) return null;
  const totals = totalsOfCart(taxConfig, cart);
  const rows: [string, ReactNode][] = [
    ['Customer', cart.customer?.name ?? 'No customer'],
    ['Items', `${cartUnits(cart)} items`],
  ];
  if (totals.discountKobo > 0) rows.push(['Discount', `-${formatNaira(totals.discountKobo)} (${discountLabel(cart.discount)})`]);
  if (!totals.tax.inclusive) for (const tax of totals.tax.summary) rows.push([taxLineLabel(tax), formatNaira(tax.amount_kobo)]);
  rows.push(['Paid by', METHOD_NAMES[method]]);
  if (method === 'card' && card.reference) rows.push(['Reference', card.reference]);
  if (method === 'card' && card.last4) rows.push(['Card', `•••• ${card.last4}`]);
  if (deposit !== null) rows.push(['Bank deposit', deposit]);
  rows.push(['Total', formatNaira(totals.payableKobo)]);
  return (
    <Modal
      open
      onClose={onCancel}
      title="Confirm sale"
      width={420}
      footer={
        <>
          <Button type="button" $variant="secondary" onClick={onCancel}>
            Cancel
          </Button>
          <Button ref={confirmRef} type="button" disabled={saving} onClick={onConfirm}>
            {saving ? 'Saving...' : 'Confirm and finish'}
          </Button>
        </>
      }
    >
      <dl style={{ display: 'grid', gap: '0.5rem' }}>
        {rows.map(([label, value]) => (
          <SumRow key={label} $strong={label === 'Total'}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </SumRow>
        ))}
      </dl>
    </Modal>
  );
}
