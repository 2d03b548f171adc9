// The bar across the till and My sales: the switch between them, the held-key
// hint, and the cashier's shift with its cash in the drawer or why selling is
// blocked. The shift's own dialogs belong to the shift context.

import { useRef } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import styled from 'styled-components';
import { useShift } from '../frame/contracts/shift';
import { HeldKeysHint, KeyCap } from '../ui/heldKeys';
import { Menu, MenuItem } from '../ui/menu';
import { useToastClearance } from '../ui/toast';
import { formatNaira } from './money';

const Bar = styled.header`
  display: flex;
  align-items: center;
  justify-content: space-between;
  gap: 1rem;
  min-height: 3.5rem;
  padding: 0.5rem 1rem;
  font-variant-numeric: tabular-nums;
`;

const Side = styled.div`
  display: flex;
  align-items: center;
  gap: 0.75rem;
  min-width: 0;
`;

const Switcher = styled.div`
  position: relative;
  display: inline-flex;
  padding: 3px;
  border-radius: 999px;
  background: #edebe4;
`;

const SwitchButton = styled.button<{ $on: boolean }>`
  min-height: 44px;
  padding: 0 1rem;
  border: 0;
  border-radius: 999px;
  background: ${(p) => (p.$on ? '#fff' : 'transparent')};
  color: #000;
  font-weight: ${(p) => (p.$on ? 500 : 400)};
`;

const HeaderButton = styled.button<{ $primary?: boolean }>`
  min-height: 44px;
  padding: 0 1rem;
  border-radius: 0.75rem;
  border: 1px solid ${(p) => (p.$primary ? '#000' : '#DFDED8')};
  background: ${(p) => (p.$primary ? '#000' : '#FAF9F6')};
  color: ${(p) => (p.$primary ? '#fff' : '#000')};
`;

const Block = styled.span`
  color: #b42318;
`;

const ROUTES = [
  { path: '/pos', label: 'Till' },
  { path: '/my-sales', label: 'My sales' },
];

export const PAY_KEYS_HINT = 'Press C, T or K with Alt held to pick how they pay';

function shiftTime(iso: string): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return '';
  return date.toLocaleTimeString('en-GB', { hour: 'numeric', minute: '2-digit' });
}

function expectedCashKobo(shift: Record<string, unknown>): number {
  if (typeof shift.expectedCash === 'number') return shift.expectedCash;
  const summary = shift.summary as { expected?: unknown } | undefined;
  return typeof summary?.expected === 'number' ? summary.expected : 0;
}

function ShiftStatus() {
  const { active, shift, user, sellBlock, requestStart, requestEnd, requestCash } = useShift();
  if (!active) return null;
  let content = null;
  if (shift && user && shift.openedBy?.id === user.id) {
    content = (
      <>
        <span>
          Shift since {shiftTime(shift.openedAt)} <span aria-hidden="true">·</span>{' '}
          <b>{formatNaira(expectedCashKobo(shift))}</b> in the drawer
        </span>
        <Menu trigger={<HeaderButton type="button">Cash</HeaderButton>}>
          <MenuItem onSelect={() => requestCash('in')}>Add cash</MenuItem>
          <MenuItem onSelect={() => requestCash('out')}>Pay cash out</MenuItem>
        </Menu>
        <HeaderButton type="button" onClick={() => requestEnd()}>
          End shift
        </HeaderButton>
      </>
    );
  } else if (sellBlock) {
    content = (
      <>
        <Block>{sellBlock}</Block>
        {!shift ? (
          <HeaderButton type="button" $primary onClick={() => requestStart()}>
            Start shift
          </HeaderButton>
        ) : null}
      </>
    );
  } else if (!shift) {
    content = (
      <>
        <span>No shift open</span>
        <HeaderButton type="button" onClick={() => requestStart()}>
          Start shift
        </HeaderButton>
      </>
    );
  }
  return (
    <Side role="status" aria-label="Your shift">
      {content}
    </Side>
  );
}

export function TillHeader() {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const onTill = pathname === '/pos';
  const band = useRef<HTMLElement>(null);
  useToastClearance(band);
  return (
    <Bar ref={band}>
      <Side>
        <Switcher role="group" aria-label="Till and my sales">
          {ROUTES.map((route) => {
            const current = pathname === route.path;
            return (
              <SwitchButton
                key={route.path}
                type="button"
                $on={current}
                aria-current={current ? 'page' : undefined}
                onClick={() => {
                  if (!current) navigate(route.path);
                }}
              >
                {route.label}
              </SwitchButton>
            );
          })}
          <KeyCap>M</KeyCap>
        </Switcher>
        <HeldKeysHint alt={onTill ? PAY_KEYS_HINT : undefined} />
      </Side>
      <ShiftStatus />
    </Bar>
  );
}
