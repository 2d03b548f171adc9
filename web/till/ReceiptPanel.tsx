// The last sale's panel: the change to give, the receipt, and print or save.

import { memo, useRef, type ReactNode } from 'react';
import styled from 'styled-components';
import { KeyCap } from '../ui/heldKeys';
import type { SaleView } from '../store-api/types';
import type { TillReceipt } from './extras';
import { formatNaira } from './money';
import type { PayMethod } from './open-sales';
import { Hint, TILL, ToneButton } from './parts';

// The receipt scrolls inside its own paper: a long sale must not push the
// change, the print buttons and the next-sale hint out of the window. The
// room left is the window less the till's header, the change, the buttons and
// the sale's footer.
const Paper = styled.div`
  flex: 0 1 auto;
  min-height: 8rem;
  max-height: max(8rem, calc(100vh - 24rem));
  overflow-y: auto;
  overscroll-behavior: contain;
  background: #fff;
  padding: 1rem;
  border-radius: 8px;
  font-size: 1.0625em;
  &:focus-visible { outline: 2px solid #000; outline-offset: 2px; }
`;

export interface LastSale {
  receipt: TillReceipt;
  sale: SaleView;
  method: PayMethod;
  changeKobo: number;
  totalKobo: number;
}

// Drawn again only when its sale or props change: the till redraws several times
// right after a sale, and the receipt is the costliest part of that frame.
export const ReceiptPanel = memo(function ReceiptPanel({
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
      {render ? <Paper role="region" tabIndex={0} aria-label="Receipt">{render}</Paper> : null}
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
});
