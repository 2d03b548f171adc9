// The printable receipt: a ReceiptData laid out for a narrow receipt printer,
// following this computer's receipt settings. The till, the sales screens and
// the settings preview show it; printReceipt prints a copy of its markup.

import { useState, type CSSProperties, type ReactNode, type Ref } from 'react';
import { formatMoney } from '../ui/format';
import { toKobo, toNaira } from '../till/money';
import { paymentMethodName, type ReceiptData } from './receipt-data';
import { useReceiptSettings, type ReceiptFont, type ReceiptSettings } from './settings';

export const RECEIPT_BODY_FACES: Readonly<Record<ReceiptFont, string>> = Object.freeze({
  sans: '"General Sans", "Helvetica Neue", Arial, sans-serif',
  mono: '"Courier New", Courier, monospace',
});

export const RECEIPT_DISPLAY_FACES: Readonly<Record<ReceiptFont, string>> = Object.freeze({
  sans: `Satoshi, ${RECEIPT_BODY_FACES.sans}`,
  mono: RECEIPT_BODY_FACES.mono,
});

const LABEL = '#444';
const RED = '#B42318';

/** "#" and the last six digits of a long all-digit reference; any other reference as it is. */
export function shortReceiptRef(reference: string): string {
  return /^\d{7,}$/.test(reference) ? `#${reference.slice(-6)}` : reference;
}

/** "14 Dec 2026, 10:05" in this computer's time. */
export function receiptDateText(date: ReceiptData['date']): string {
  const instant = new Date(date);
  if (Number.isNaN(instant.getTime())) return '';
  const day = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', year: 'numeric' }).format(instant);
  const time = new Intl.DateTimeFormat('en-GB', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).format(instant);
  return `${day}, ${time}`;
}

const deduction = (naira: number): string => `\u2212${formatMoney(naira)}`;

// The look is written inline so that a copy of the markup, printed in a
// frame or a document of its own, keeps it without the page's style sheets.
type Style = CSSProperties;

const centre: Style = { textAlign: 'center' };
const grey: Style = { ...centre, color: LABEL };
const dashed: Style = { border: 0, borderTop: '1px dashed #999', margin: '0.5rem 0' };
const solid: Style = { border: 0, borderTop: '1px solid #000', margin: '0.375rem 0' };
// A row's label and value share a line when they fit. When they do not, the
// value goes under its label, to the right edge: an amount never breaks, and
// a label breaks only between its words (the page's own rule of breaking long
// words anywhere would split "Total" or a price in two on 58 mm paper).
const rowBox: Style = { display: 'flex', flexWrap: 'wrap', justifyContent: 'space-between', alignItems: 'baseline', columnGap: '0.75rem' };
const wholeWords: Style = { wordBreak: 'normal', overflowWrap: 'normal' };
const rowLabel: Style = { ...wholeWords };
const rowValue: Style = { ...wholeWords, marginLeft: 'auto', whiteSpace: 'nowrap', textAlign: 'right' };

function rootStyle(font: ReceiptFont): Style {
  return {
    background: '#fff',
    color: '#000',
    padding: '0.875rem 0.75rem 1rem',
    fontFamily: RECEIPT_BODY_FACES[font],
    fontSize: font === 'mono' ? '0.71875rem' : '0.75rem',
    lineHeight: 1.4,
    fontVariantNumeric: 'tabular-nums',
    textAlign: 'left',
  };
}

function stampStyle(full: boolean): Style {
  return {
    display: 'table',
    margin: '0 auto 0.5rem',
    padding: '0.25rem',
    color: RED,
    border: `${full ? '2px' : '1.5px'} solid ${RED}`,
    borderRadius: '0.25rem',
    fontSize: full ? '0.8125rem' : '0.6875rem',
    fontWeight: 500,
    letterSpacing: '0.08em',
    textAlign: 'center',
  };
}

function displayStyle(font: ReceiptFont): Style {
  return { fontFamily: RECEIPT_DISPLAY_FACES[font], fontWeight: 500, fontSize: '1.0625rem' };
}

function Row({
  label,
  value,
  tone = 'grey',
  strong,
}: {
  label: ReactNode;
  value: ReactNode;
  tone?: 'grey' | 'plain' | 'red';
  strong?: boolean;
}) {
  const style: Style = { ...rowBox, ...(tone === 'red' ? { color: RED } : {}), ...(strong ? { fontWeight: 500 } : {}) };
  return (
    <div style={style}>
      <span style={tone === 'grey' ? { ...rowLabel, color: LABEL } : rowLabel}>{label}</span>
      <span style={rowValue}>{value}</span>
    </div>
  );
}

/** The logo, shown only once it has loaded: a broken picture never reaches the paper. */
function ReceiptLogo({ src }: { src: string }) {
  const [loaded, setLoaded] = useState<string | null>(null);
  const style: Style = {
    display: loaded === src ? 'block' : 'none',
    margin: '0 auto 0.375rem',
    maxWidth: '60%',
    maxHeight: '3.5rem',
    objectFit: 'contain',
    filter: 'grayscale(1) contrast(1.15)',
  };
  return (
    <img
      src={src}
      alt=""
      style={style}
      onLoad={() => setLoaded(src)}
      onError={() => setLoaded((was) => (was === src ? null : was))}
      data-receipt-logo=""
    />
  );
}

export interface ReceiptProps {
  data: ReceiptData;
  id?: string;
  /** The settings to follow; the stored ones (followed live) when absent. */
  settings?: ReceiptSettings;
  ref?: Ref<HTMLDivElement>;
}

export function Receipt({ data, id, settings, ref }: ReceiptProps) {
  const stored = useReceiptSettings();
  const s = settings ?? stored;
  const font = s.font;
  const returned = data.returnState !== 'none';
  const taxes = data.taxes ?? [];
  const taxOnTop = data.taxOnTop === true && taxes.length > 0;
  const isCash = data.method === 'cash';
  const tenderedKnown = isCash && data.tendered !== undefined;
  const items = data.lines.reduce((sum, line) => sum + line.quantity, 0);

  return (
    <div id={id} ref={ref} style={rootStyle(font)} data-receipt="">
      {data.returnState === 'full' ? <div style={stampStyle(true)}>RETURNED</div> : null}
      {data.returnState === 'partial' ? <div style={stampStyle(false)}>PARTLY RETURNED</div> : null}
      {s.showLogo && data.businessLogo ? <ReceiptLogo src={data.businessLogo} /> : null}
      <div
        style={{
          ...centre,
          ...displayStyle(font),
          letterSpacing: font === 'mono' ? 'normal' : '-0.01em',
          textTransform: font === 'mono' ? 'uppercase' : 'none',
        }}
      >
        {data.businessName}
      </div>
      {data.businessAddress ? <div style={grey}>{data.businessAddress}</div> : null}
      {data.businessPhone ? <div style={grey}>{data.businessPhone}</div> : null}
      {s.showTaxId && data.businessTaxId ? <div style={grey}>{`TIN ${data.businessTaxId}`}</div> : null}
      <hr style={dashed} />
      <Row label="Receipt" value={shortReceiptRef(data.reference)} />
      {data.tillRef ? <Row label="Till number" value={data.tillRef} /> : null}
      <Row label="Date" value={receiptDateText(data.date)} />
      {data.servedBy ? <Row label="Cashier" value={data.servedBy} /> : null}
      {s.showCustomer && data.customer ? <Row label="Customer" value={data.customer.name} /> : null}
      <hr style={dashed} />
      {data.lines.map((line, index) => (
        <div key={index} style={{ padding: '0.3125rem 0' }}>
          <div style={{ overflowWrap: 'anywhere' }}>{line.name}</div>
          <Row
            label={`${line.quantity}\u00a0\u00d7\u00a0${formatMoney(line.unitPrice)}`}
            value={formatMoney(toNaira(toKobo(line.unitPrice) * line.quantity))}
          />
          {line.discount > 0 ? <Row label="Discount" value={deduction(line.discount)} /> : null}
          {line.returned > 0 ? (
            <Row label={`Returned ${line.returned} of ${line.quantity}`} value={deduction(line.returnedAmount)} tone="red" />
          ) : null}
        </div>
      ))}
      <hr style={dashed} />
      {s.showItemCount ? <Row label="Items" value={String(items)} /> : null}
      {data.discount > 0 || taxOnTop ? <Row label="Subtotal" value={formatMoney(data.subtotal)} /> : null}
      {data.discount > 0 ? <Row label="Discount" value={deduction(data.discount)} tone="plain" /> : null}
      {taxOnTop ? taxes.map((tax, i) => <Row key={i} label={tax.label} value={formatMoney(tax.amount)} tone="plain" />) : null}
      <hr style={solid} />
      <div style={{ ...rowBox, ...displayStyle(font) }}>
        <span style={rowLabel}>{returned ? 'Sale total' : 'Total'}</span>
        <span style={rowValue}>{formatMoney(data.total)}</span>
      </div>
      <hr style={solid} />
      {taxes.length > 0 && !taxOnTop ? (
        <div style={{ marginBottom: '0.375rem' }}>
          <div style={{ color: LABEL, fontSize: '0.8125rem' }}>Included in the total</div>
          {taxes.map((tax, i) => (
            <Row key={i} label={tax.label} value={formatMoney(tax.amount)} />
          ))}
        </div>
      ) : null}
      {returned ? (
        <>
          <Row label="Returned" value={deduction(data.returnedTotal)} tone="red" />
          <Row label="Net paid" value={formatMoney(data.netPaid)} tone="plain" strong />
        </>
      ) : null}
      <Row label={paymentMethodName(data.method)} value={formatMoney(tenderedKnown ? data.tendered : data.total)} tone="plain" />
      {data.cardLast4 ? <Row label="Card" value={`\u2022\u2022\u2022\u2022 ${data.cardLast4}`} /> : null}
      {data.cardRef ? <Row label="Ref" value={data.cardRef} /> : null}
      {tenderedKnown ? <Row label="Change" value={formatMoney(data.change ?? 0)} tone="plain" /> : null}
      {s.message.trim() ? <div style={{ ...centre, marginTop: '0.75rem' }}>{s.message}</div> : null}
      {s.returns.trim() ? <div style={{ ...grey, marginTop: '0.25rem', fontSize: '0.6875rem' }}>{s.returns}</div> : null}
    </div>
  );
}
