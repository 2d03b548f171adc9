// The customer display: the whole page of the customer-facing window. It
// keeps the last record the till sent and draws it full screen for someone
// standing at the counter: big type, nothing to click. Everything is sized
// in em from one base size, so the layout keeps its proportions on any screen.

import NumberFlow from '@number-flow/react';
import { Component, useEffect, useRef, useState, type ReactNode } from 'react';
import styled, { createGlobalStyle, css, keyframes } from 'styled-components';
import { formatMoney } from '../ui/format';
import { subscribeCustomerDisplay } from './display-channel';
import type { CustomerDisplayBank, CustomerDisplayLine, CustomerDisplayState } from './display-state';
import { CUSTOMER_DISPLAY_TITLE } from './display-window';
import { tornEdgeBackground } from './torn-edge';

export const DISPLAY_COLORS = {
  background: '#EDEBE4',
  idle: '#F7F6F0',
  note: '#FAF9F6',
  noteBorder: '#DFDED8',
  text: '#000',
  muted: '#625849',
  rule: '#CFCBC0',
  greenDot: '#51C17E',
  greenInk: '#2F7A4D',
  greenWash: '#E6F4EA',
} as const;

export const BUILT_IN_PICTURE = '/kavra.jpg';
const C = DISPLAY_COLORS;
const DISPLAY_FACE = "'Satoshi', 'General Sans', system-ui, sans-serif";
const MONO_FACE = '"Courier New", Courier, monospace';
const PORTRAIT = '@media (orientation: portrait)';
const CALM = '@media (prefers-reduced-motion: reduce)';

// ------------------------------------------------------------------ texts

/** A 10-digit account number in groups of 3, 3 and 4; any other as it stands. */
export function groupAccountNumber(number: string): string {
  return /^\d{10}$/.test(number) ? `${number.slice(0, 3)} ${number.slice(3, 6)} ${number.slice(6)}` : number;
}

export function itemCountText(count: number): string {
  return `${count} ${count === 1 ? 'item' : 'items'}`;
}

/** "14 Dec, 10:05" in this computer's time. */
export function paperTimeText(at: string): string {
  const instant = new Date(at);
  if (Number.isNaN(instant.getTime())) return '';
  const day = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short' }).format(instant);
  const time = new Intl.DateTimeFormat('en-GB', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).format(instant);
  return `${day}, ${time}`;
}

/** The paper's grand total shrinks so that a long amount still fits the strip. */
export function paperTotalSize(formatted: string): string {
  return `min(1.5em, calc((100cqw - 2.8em) / ${round3(0.62 * (formatted.length + 6))}))`;
}

/** The headline total: as big as 4.4em, smaller when the amount is long for the panel. */
export function headlineTotalSize(formatted: string): string {
  return `min(4.4em, calc(100cqw / ${round3(0.62 * Math.max(1, formatted.length))}))`;
}

const round3 = (n: number): number => Math.round(n * 1000) / 1000;

// ------------------------------------------------------------------ amounts

const hasKobo = (naira: number): boolean => Math.round(Math.abs(naira) * 100) % 100 !== 0;

/** A big amount that rolls from its old value to its new one. */
function Rolling({ value }: { value: number }) {
  const decimals = hasKobo(value) ? 2 : 0;
  return (
    <NumberFlow
      value={value}
      locales="en-NG"
      format={{ style: 'currency', currency: 'NGN', minimumFractionDigits: decimals, maximumFractionDigits: decimals }}
      transformTiming={{ duration: 900, easing: 'cubic-bezier(.65,0,.35,1)' }}
      spinTiming={{ duration: 900, easing: 'cubic-bezier(.65,0,.35,1)' }}
      opacityTiming={{ duration: 450, easing: 'ease-out' }}
      respectMotionPreference
    />
  );
}

// ------------------------------------------------------------------ frame

const Frame = createGlobalStyle`
  html, body, #root { height: 100%; }
  body { margin: 0; background: ${C.background}; }
`;

const fadeIn = keyframes`from { opacity: 0; } to { opacity: 1; }`;

const Screen = styled.div`
  position: fixed;
  inset: 0;
  overflow: hidden;
  background: ${C.background};
  color: ${C.text};
  font-size: min(2.9167vw, 2.9167vh);
  line-height: 1.3;
  font-family: 'General Sans', system-ui, sans-serif;
  font-variant-numeric: tabular-nums;
  cursor: none;
  user-select: none;
  -webkit-user-select: none;
  & * { cursor: none; }
`;

const Fade = styled.div`
  position: absolute;
  inset: 0;
  animation: ${fadeIn} 280ms cubic-bezier(.25,.8,.25,1);
  ${CALM} { animation: none; }
`;

/** At most this many lines, the last cut with an ellipsis: no name pushes the rest out of view. */
const clampLines = (lines: number) => css`
  display: -webkit-box;
  -webkit-box-orient: vertical;
  -webkit-line-clamp: ${lines};
  overflow: hidden;
  overflow-wrap: anywhere;
`;

const display = css`
  font-family: ${DISPLAY_FACE};
  font-weight: 500;
  letter-spacing: -0.02em;
`;

const Strong = styled.span`
  color: ${C.text};
`;

function WaysToPay() {
  return (
    <span>
      Pay by <Strong>cash</Strong>, <Strong>transfer</Strong> or <Strong>card</Strong>
    </span>
  );
}

// ------------------------------------------------------------------ idle

const Idle = styled.div`
  position: absolute;
  inset: 0;
  background: ${C.idle};
  display: flex;
  flex-direction: column;
  align-items: center;
  justify-content: center;
  padding: 2em;
  text-align: center;
`;

const IdleLogo = styled.img<{ $own: boolean }>`
  width: 5.2em;
  height: 5.2em;
  border-radius: 22%;
  background: #fff;
  object-fit: ${(p) => (p.$own ? 'contain' : 'cover')};
`;

const IdleName = styled.h1`
  ${display};
  font-size: 2.6em;
  margin: 1.1rem 0 0;
  max-width: 100%;
  ${clampLines(2)}
`;

const IdleWelcome = styled.p`
  font-size: 1.25em;
  color: ${C.muted};
  margin: 0.3em 0 0;
`;

const IdleFoot = styled.div`
  position: absolute;
  left: 0;
  right: 0;
  bottom: 1.6em;
  display: flex;
  justify-content: center;
  gap: 1.6em;
  color: ${C.muted};
  font-size: 0.85em;
  ${PORTRAIT} { flex-direction: column; align-items: center; gap: 0.4em; }
`;

function StoreLogo({ src }: { src: string | null }) {
  const [failed, setFailed] = useState<string | null>(null);
  const own = !src || src === failed;
  return (
    <IdleLogo
      src={own ? BUILT_IN_PICTURE : src}
      $own={own}
      alt=""
      data-display-logo=""
      onError={own ? undefined : () => setFailed(src)}
    />
  );
}

function IdleView({ state }: { state: CustomerDisplayState }) {
  const { store } = state;
  return (
    <Idle data-view="idle">
      <StoreLogo src={store.logo} />
      <IdleName>{store.name}</IdleName>
      {store.welcome ? <IdleWelcome>{store.welcome}</IdleWelcome> : null}
      <IdleFoot>
        <WaysToPay />
        {store.address ? <span>{store.address}</span> : null}
        {store.phone ? <span>{store.phone}</span> : null}
      </IdleFoot>
    </Idle>
  );
}

// ------------------------------------------------------------------ paper

const Columns = styled.div`
  position: absolute;
  inset: 0;
  display: grid;
  grid-template-columns: 48fr 52fr;
  ${PORTRAIT} { grid-template-columns: 1fr; grid-template-rows: 1fr auto; }
`;

const PaperColumn = styled.div`
  position: relative;
  min-height: 0;
  overflow: hidden;
`;

const tearOff = keyframes`from { transform: translateY(0); } to { transform: translateY(-0.675em); }`;

const Paper = styled.div<{ $mono: boolean; $done: boolean }>`
  position: absolute;
  left: 2.4em;
  right: 1.6em;
  bottom: ${(p) => (p.$done ? '2.9em' : '2.4em')};
  max-height: ${(p) => (p.$done ? 'none' : 'calc(100% - 2.4em)')};
  display: flex;
  flex-direction: column;
  justify-content: flex-end;
  overflow: hidden;
  container-type: inline-size;
  background: #fff;
  color: #000;
  font-size: 0.9em;
  line-height: 1.35;
  font-family: ${(p) => (p.$mono ? MONO_FACE : 'inherit')};
  ${(p) =>
    p.$done &&
    css`
      animation: ${tearOff} 520ms cubic-bezier(.25,.8,.25,1) forwards;
      ${CALM} { animation: none; }
    `}
  ${PORTRAIT} { left: 3em; right: 3em; }
`;

const PaperInner = styled.div`
  padding: 1.4em 1.4em 0.6em;
`;

export const TornEdge = styled.div<{ $height?: string; $tooth?: string }>`
  height: ${(p) => p.$height ?? '0.5em'};
  background: ${(p) => tornEdgeBackground(p.$tooth ?? '0.75em', p.$height ?? '0.5em')};
`;

const PaperName = styled.div`
  ${display};
  font-size: 1.15em;
  text-align: center;
  ${clampLines(2)}
`;

const PaperMuted = styled.div`
  color: ${C.muted};
  font-size: 0.85em;
  text-align: center;
  ${clampLines(2)}
`;

/** An item's name on the paper: two lines at most. */
const LineName = styled.div`
  ${clampLines(2)}
`;

/** "Served by" beside the time: one line, cut when the name is long. */
const MetaText = styled.span`
  min-width: 0;
  overflow: hidden;
  text-overflow: ellipsis;
  white-space: nowrap;
`;

const DashedRule = styled.div`
  border-top: 1px dashed ${C.rule};
  margin: 0.5em 0;
`;

const MetaRow = styled.div`
  display: flex;
  justify-content: space-between;
  gap: 1em;
  color: ${C.muted};
  font-size: 0.85em;
`;

const appear = keyframes`
  from { opacity: 0; max-height: 0; }
  to { opacity: 1; max-height: 6em; }
`;
const appearCalm = keyframes`from { opacity: 0; } to { opacity: 1; }`;

const PaperLine = styled.div<{ $latest: boolean; $fresh: boolean }>`
  padding: 0.25em 0.4em;
  margin: 0 -0.4em;
  background: ${(p) => (p.$latest ? C.greenWash : 'transparent')};
  transition: background-color 600ms cubic-bezier(.25,.8,.25,1);
  overflow: hidden;
  ${(p) =>
    p.$fresh &&
    css`
      animation: ${appear} 260ms cubic-bezier(.25,.8,.25,1);
      ${CALM} { animation: ${appearCalm} 200ms linear; }
    `}
  ${CALM} { transition: none; }
`;

const Row = styled.div`
  display: flex;
  justify-content: space-between;
  align-items: baseline;
  gap: 1em;
  & > :last-child { white-space: nowrap; }
`;

const MutedRow = styled(Row)`
  color: ${C.muted};
`;

const TotalRow = styled(Row)`
  ${display};
  border-top: 1.5px solid #000;
  border-bottom: 1.5px solid #000;
  padding: 0.3em 0;
  margin: 0.3em 0;
`;

function PaperTotals({ state }: { state: CustomerDisplayState }) {
  const done = state.stage === 'done';
  const total = formatMoney(state.total);
  const cash = state.paidWith === 'cash';
  return (
    <>
      <DashedRule />
      {state.discount > 0 || state.taxes.length > 0 ? (
        <>
          <MutedRow>
            <span>Subtotal</span>
            <span>{formatMoney(state.subtotal)}</span>
          </MutedRow>
          {state.discount > 0 ? (
            <MutedRow>
              <span>{state.discountLabel ? `Discount (${state.discountLabel})` : 'Discount'}</span>
              <span>{`\u2212${formatMoney(state.discount)}`}</span>
            </MutedRow>
          ) : null}
          {state.taxes.map((tax, i) => (
            <MutedRow key={i}>
              <span>{tax.label}</span>
              <span>{formatMoney(tax.amount)}</span>
            </MutedRow>
          ))}
        </>
      ) : null}
      <TotalRow style={{ fontSize: paperTotalSize(total) }} data-paper-total="">
        <span>Total</span>
        <span>{total}</span>
      </TotalRow>
      {done && cash && state.cashGiven !== null ? (
        <>
          <Row>
            <span>Paid in cash</span>
            <span>{formatMoney(state.cashGiven)}</span>
          </Row>
          {state.change !== null ? (
            <Row>
              <span>Change</span>
              <span>{formatMoney(state.change)}</span>
            </Row>
          ) : null}
        </>
      ) : null}
      {done && !cash ? (
        <Row>
          <span>{state.paidWith === 'card' ? 'Paid by card' : 'Paid by transfer'}</span>
          <span>{total}</span>
        </Row>
      ) : null}
    </>
  );
}

function PaperLines({ lines, latestKey }: { lines: CustomerDisplayLine[]; latestKey: string | null }) {
  // Lines that were not on the previous record open out; the first record opens none.
  const seen = useRef<Set<string> | null>(null);
  const previous = seen.current;
  useEffect(() => {
    seen.current = new Set(lines.map((line) => line.key));
  }, [lines]);
  return (
    <>
      {lines.map((line) => (
        <PaperLine key={line.key} $latest={line.key === latestKey} $fresh={previous !== null && !previous.has(line.key)}>
          <LineName data-line-name="">{line.name}</LineName>
          <Row>
            <span>
              <b>{line.qty}</b>
              {` \u00d7 ${formatMoney(line.price)}`}
            </span>
            <span>{formatMoney(line.amount)}</span>
          </Row>
        </PaperLine>
      ))}
    </>
  );
}

function PaperStrip({ state }: { state: CustomerDisplayState }) {
  const done = state.stage === 'done';
  return (
    <Paper $mono={state.store.mono} $done={done} data-paper="">
      <PaperInner>
        <PaperName data-store-name="">{state.store.name}</PaperName>
        {state.store.address ? <PaperMuted>{state.store.address}</PaperMuted> : null}
        <DashedRule />
        <MetaRow>
          <span>{paperTimeText(state.at)}</span>
          {state.servedBy ? <MetaText>{`Served by ${state.servedBy}`}</MetaText> : null}
        </MetaRow>
        <DashedRule />
        <PaperLines lines={state.lines} latestKey={state.stage === 'items' ? state.latestKey : null} />
        {state.stage !== 'items' ? <PaperTotals state={state} /> : null}
        {done ? (
          state.store.foot.trim() ? (
            <PaperMuted style={{ marginTop: '0.6em' }}>{state.store.foot}</PaperMuted>
          ) : (
            <div style={{ height: '1.1em' }} />
          )
        ) : null}
      </PaperInner>
      {done ? <TornEdge aria-hidden="true" /> : null}
    </Paper>
  );
}

// ------------------------------------------------------------------ panel

const Panel = styled.div`
  container-type: inline-size;
  display: flex;
  flex-direction: column;
  justify-content: center;
  gap: 1.6em;
  padding: 2.1em 2.4em 2.4em 1.6em;
  min-width: 0;
  ${PORTRAIT} { padding: 1.4em 3em 2em; }
`;

const Label = styled.div`
  color: ${C.muted};
`;

const BigTotal = styled.div`
  ${display};
  line-height: 1;
  letter-spacing: -0.035em;
  white-space: nowrap;
`;

const Heading = styled.h2<{ $size?: string }>`
  ${display};
  font-size: ${(p) => p.$size ?? '1.45em'};
  margin: 0;
`;

/** The thank-you with the customer's first name: two lines at most. */
const ThanksHeading = styled(Heading)`
  ${clampLines(2)}
`;

const Text = styled.p`
  margin: 0.3em 0 0;
  color: ${C.muted};
`;

const Green = styled.div`
  background: ${C.greenWash};
  color: ${C.greenInk};
  border-radius: 0.6em;
  padding: 0.8em 1em;
`;

const Dot = styled.span<{ $colour: string }>`
  display: inline-block;
  width: 0.6em;
  height: 0.6em;
  border-radius: 50%;
  background: ${(p) => p.$colour};
  margin-right: 0.5em;
  flex: none;
`;

const Card = styled.div`
  background: #fff;
  border-radius: 0.75em;
  padding: 1em 1.2em;
  display: flex;
  flex-direction: column;
  gap: 0.6em;
`;

const CardLabel = styled.div`
  font-size: 0.75em;
  color: ${C.muted};
`;

const Note = styled.div`
  display: flex;
  align-items: center;
  gap: 0.6em;
  padding: 0.6em 0.9em;
  border-radius: 0.6em;
  background: ${C.note};
  border: 1px solid ${C.noteBorder};
  color: ${C.muted};
  font-size: 0.8em;
`;

const draw = keyframes`from { stroke-dashoffset: 24; } to { stroke-dashoffset: 0; }`;

const Tick = styled.svg`
  width: 3.2em;
  height: 3.2em;
  & circle { fill: ${C.greenDot}; }
  & path {
    fill: none;
    stroke: #fff;
    stroke-width: 2.4;
    stroke-linecap: round;
    stroke-linejoin: round;
    stroke-dasharray: 24;
    stroke-dashoffset: 24;
    animation: ${draw} 500ms cubic-bezier(.25,.8,.25,1) 120ms forwards;
  }
  ${CALM} { & path { animation: none; stroke-dashoffset: 0; } }
`;

function Headline({ label, state }: { label: string; state: CustomerDisplayState }) {
  const total = formatMoney(state.total);
  return (
    <div>
      <Label>{label}</Label>
      <BigTotal style={{ fontSize: headlineTotalSize(total) }} data-headline-total="">
        <Rolling value={state.total} />
      </BigTotal>
      <Label style={{ marginTop: '0.4em' }}>
        {itemCountText(state.count)}
        {state.discount > 0 ? `, ${formatMoney(state.discount)} off` : ''}
      </Label>
    </div>
  );
}

function AccountCard({ bank }: { bank: CustomerDisplayBank }) {
  return (
    <Card data-account-card="">
      <div>
        <CardLabel>Account number</CardLabel>
        <div style={{ fontSize: '2em', fontFamily: DISPLAY_FACE, fontWeight: 500 }}>{groupAccountNumber(bank.number)}</div>
      </div>
      {bank.name ? (
        <div>
          <CardLabel>Account name</CardLabel>
          <div>{bank.name}</div>
        </div>
      ) : null}
      {bank.bank ? (
        <div>
          <CardLabel>Bank</CardLabel>
          <div>{bank.bank}</div>
        </div>
      ) : null}
    </Card>
  );
}

function ChangePanel({ amount, size }: { amount: number; size: string }) {
  return (
    <Green data-change-panel="">
      <div>Your change</div>
      <div style={{ fontSize: size, fontFamily: DISPLAY_FACE, fontWeight: 500 }}>
        <Rolling value={amount} />
      </div>
    </Green>
  );
}

function StageBody({ state }: { state: CustomerDisplayState }) {
  switch (state.stage) {
    case 'items':
      return (
        <Label>
          <WaysToPay />
        </Label>
      );
    case 'review':
      return (
        <div>
          <Heading>That&apos;s everything</Heading>
          <Text>Check your items on the receipt before you pay.</Text>
        </div>
      );
    case 'cash':
      return (
        <>
          <Row>
            <Label>Cash given</Label>
            <span style={{ fontFamily: DISPLAY_FACE, fontWeight: 500 }}>
              <Rolling value={state.cashGiven ?? 0} />
            </span>
          </Row>
          {state.change !== null ? <ChangePanel amount={state.change} size="1.6em" /> : null}
        </>
      );
    case 'transfer':
      if (state.transferIn) {
        return (
          <div>
            <Heading style={{ display: 'flex', alignItems: 'center' }}>
              <Dot $colour={C.greenDot} />
              Your transfer is in
            </Heading>
            <Text>Thank you. The cashier is finishing your sale.</Text>
          </div>
        );
      }
      if (state.bank?.number) {
        return (
          <div>
            <Text style={{ margin: '0 0 0.6em' }}>Send exactly this amount to:</Text>
            <AccountCard bank={state.bank} />
          </div>
        );
      }
      return (
        <div>
          <Heading>Pay by transfer</Heading>
          <Text>The cashier will give you the account to send it to.</Text>
        </div>
      );
    case 'card':
      return (
        <div>
          <Heading>Pay on the card machine (POS)</Heading>
          <Text>Tap or insert your card, then enter your PIN on the machine. Never tell anyone your PIN.</Text>
        </div>
      );
    default:
      return null;
  }
}

function DoneBody({ state }: { state: CustomerDisplayState }) {
  return (
    <>
      <Tick viewBox="0 0 24 24" aria-hidden="true">
        <circle cx="12" cy="12" r="12" />
        <path d="M7 12.5l3.2 3.2L17 9" />
      </Tick>
      <ThanksHeading $size="2.3em">{state.customer ? `Thank you, ${state.customer}` : 'Thank you'}</ThanksHeading>
      <Text style={{ margin: 0 }}>Your receipt is printing. Please take it.</Text>
      {state.paidWith === 'cash' && state.change !== null && state.change > 0 ? (
        <ChangePanel amount={state.change} size="1.15em" />
      ) : null}
    </>
  );
}

function WaitingNote({ waiting }: { waiting: NonNullable<CustomerDisplayState['waiting']> }) {
  const bank = waiting.bank;
  return (
    <Note data-waiting="">
      <Dot $colour={C.rule} style={{ marginRight: 0 }} />
      <span>
        Waiting for a transfer of <b>{formatMoney(waiting.total)}</b>
        {bank?.number ? (
          <>
            {' to '}
            <b>{groupAccountNumber(bank.number)}</b>
            {bank.bank ? `, ${bank.bank}` : ''}
          </>
        ) : null}
      </span>
    </Note>
  );
}

const HEADLINE_LABEL: Record<string, string> = { items: 'Total' };

function SaleScreen({ state }: { state: CustomerDisplayState }) {
  const done = state.stage === 'done';
  return (
    <Columns data-view={done ? 'done' : 'sale'} data-stage={state.stage}>
      <PaperColumn>
        <PaperStrip state={state} />
      </PaperColumn>
      <Panel>
        {done ? (
          <DoneBody state={state} />
        ) : (
          <>
            <Headline label={HEADLINE_LABEL[state.stage] ?? 'To pay'} state={state} />
            <StageBody state={state} />
          </>
        )}
        {state.waiting ? <WaitingNote waiting={state.waiting} /> : null}
      </Panel>
    </Columns>
  );
}

// ------------------------------------------------------------------ root

/** A record that cannot be drawn leaves the empty background; the next record is drawn afresh. */
class DrawGuard extends Component<{ serial: number; children: ReactNode }, { failed: boolean; serial: number }> {
  override state = { failed: false, serial: this.props.serial };

  static getDerivedStateFromProps(props: { serial: number }, state: { failed: boolean; serial: number }) {
    return props.serial !== state.serial ? { failed: false, serial: props.serial } : null;
  }

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  override componentDidCatch(error: unknown): void {
    console.error('The customer display could not draw a record', error);
  }

  override render(): ReactNode {
    return this.state.failed ? null : this.props.children;
  }
}

const viewKind = (state: CustomerDisplayState): 'idle' | 'sale' | 'done' =>
  state.stage === 'idle' ? 'idle' : state.stage === 'done' ? 'done' : 'sale';

export function CustomerDisplayView({ state }: { state: CustomerDisplayState }) {
  return viewKind(state) === 'idle' ? <IdleView state={state} /> : <SaleScreen state={state} />;
}

export function CustomerDisplay() {
  const [received, setReceived] = useState<{ state: CustomerDisplayState; serial: number } | null>(null);

  useEffect(() => {
    document.title = CUSTOMER_DISPLAY_TITLE;
    let serial = 0;
    return subscribeCustomerDisplay((state) => {
      serial += 1;
      setReceived({ state, serial });
    });
  }, []);

  return (
    <Screen data-customer-display="">
      <Frame />
      {received ? (
        <DrawGuard serial={received.serial}>
          <Fade key={safeKind(received.state)}>
            <CustomerDisplayView state={received.state} />
          </Fade>
        </DrawGuard>
      ) : null}
    </Screen>
  );
}

function safeKind(state: CustomerDisplayState): string {
  try {
    return viewKind(state);
  } catch {
    return 'none';
  }
}
