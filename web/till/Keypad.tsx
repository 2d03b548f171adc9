// The numeric pop-up keypad and the letter keyboard for touch screens. The
// keypad also listens to the physical keyboard and hands a scanner's burst on
// as a code, so a scan that lands while it is open is never typed as a number.

import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import styled, { css } from 'styled-components';
import { Backspace } from '../ui/icons';
import { useOwnTimer } from '../ui/utils';
import { useDialogLayer, popupLayerOver } from '../ui/layers';
import { EASE } from '../ui/theme';
import { applyKeypadKey, FRESH_ENTRY, isScanBurst, keypadValue, toKeypadKey, type KeypadEntry, type KeypadKey } from './keys';

export interface KeypadCheck {
  ok: boolean;
  warn?: string;
}

export interface KeypadStatus {
  label: string;
  value: string;
  tone: 'good' | 'bad';
}

export interface KeypadProps {
  anchor: HTMLElement | null;
  title: string;
  start?: number;
  maxLength?: number;
  doubleZero?: boolean;
  placement?: 'below' | 'left';
  format?: (value: number) => string;
  aside?: (value: number) => string;
  status?: (value: number) => KeypadStatus | null;
  check?: (value: number) => KeypadCheck;
  onOk?: (value: number) => void;
  onCancel: () => void;
  onScan?: (code: string) => void;
  firstKey?: string;
  zIndex?: number;
  secret?: boolean;
  checkText?: (text: string) => KeypadCheck;
  onOkText?: (text: string) => void;
}

const Pop = styled.div<{ $place: 'below' | 'left' }>`
  position: fixed;
  width: 18rem;
  padding: 0.75rem;
  border-radius: 1rem;
  background: #faf9f6;
  border: 1px solid #dfded8;
  box-shadow: 0 18px 48px -12px rgba(75, 56, 13, 0.3);
  transform-origin: ${(p) => (p.$place === 'left' ? 'right center' : 'top center')};
  animation: kavraKeypadGrow 200ms ${EASE};
  @keyframes kavraKeypadGrow {
    from { opacity: 0; transform: scale(0.9); }
    to { opacity: 1; transform: none; }
  }
  @media (prefers-reduced-motion: reduce) { animation: fadeIn 150ms ${EASE}; }
`;

const Top = styled.div`
  display: flex;
  align-items: center;
  justify-content: space-between;
  gap: 0.5rem;
  & > span { overflow: hidden; text-overflow: ellipsis; white-space: nowrap; color: #625849; }
`;

const NumberBox = styled.div`
  display: flex;
  align-items: baseline;
  justify-content: space-between;
  margin: 0.5rem 0;
  padding: 0.5rem 0.75rem;
  border-radius: 0.75rem;
  background: #fff;
  border: 1px solid #dfded8;
  font-variant-numeric: tabular-nums;
  font-size: 1.75rem;
`;

const Shown = styled.span<{ $look: 'start' | 'hint' | 'typed' }>`
  ${(p) => p.$look === 'start' && css`background: #e9f6ee; border-radius: 0.25rem;`}
  ${(p) => p.$look === 'hint' && css`color: #8c8174;`}
`;

const Caret = styled.span`
  display: inline-block;
  width: 2px;
  height: 1.5rem;
  margin-left: 2px;
  background: #000;
  animation: kavraCaret 1s steps(1) infinite;
  @keyframes kavraCaret { 50% { opacity: 0; } }
  @media (prefers-reduced-motion: reduce) { animation: none; }
`;

const Grid = styled.div`
  display: grid;
  grid-template-columns: 1fr 1fr 1fr 0.8fr;
  grid-auto-rows: 3.5rem;
  gap: 0.375rem;
`;

const Key = styled.button<{ $pressed?: boolean; $ok?: boolean }>`
  border: 1px solid #dfded8;
  border-radius: 0.625rem;
  background: ${(p) => (p.$ok ? '#000' : p.$pressed ? '#edebe4' : '#fff')};
  color: ${(p) => (p.$ok ? '#fff' : '#000')};
  font-size: 1.25rem;
  font-variant-numeric: tabular-nums;
  &:disabled { opacity: 0.4; }
  &:hover:not(:disabled) { background: ${(p) => (p.$ok ? '#222' : '#f4f2eb')}; }
`;

const Row = styled.div<{ $tone?: 'good' | 'bad' }>`
  display: flex;
  justify-content: space-between;
  margin-bottom: 0.5rem;
  color: ${(p) => (p.$tone === 'good' ? '#1F7A45' : p.$tone === 'bad' ? '#B42318' : '#8A5A00')};
`;

function placeAt(anchor: HTMLElement | null, placement: 'below' | 'left', box: HTMLElement | null): CSSProperties {
  if (!anchor) return { top: 12, left: 12 };
  const a = anchor.getBoundingClientRect();
  const width = box?.offsetWidth || 288;
  const height = box?.offsetHeight || 360;
  const clampX = (x: number) => Math.max(12, Math.min(x, window.innerWidth - width - 12));
  const clampY = (y: number) => Math.max(12, Math.min(y, window.innerHeight - height - 12));
  if (placement === 'left') return { left: clampX(a.left - width - 10), top: clampY(a.top + a.height / 2 - height / 2) };
  return { left: clampX(a.left + a.width / 2 - width / 2), top: clampY(a.bottom + 10) };
}

/** Keeps a pointer press inside from taking the focus away from the field. */
const keepFocus = (e: { preventDefault(): void }) => e.preventDefault();

export function Keypad(props: KeypadProps) {
  const {
    anchor,
    title,
    start = 0,
    maxLength = 5,
    doubleZero,
    placement = 'below',
    format = (v: number) => String(v),
    aside,
    status,
    check,
    firstKey,
    zIndex,
    secret = false,
    checkText,
  } = props;
  // Inside a dialog the keypad is one of its pop-ups, so it sits above it.
  const dialogLayer = useDialogLayer();
  const layer = zIndex ?? (dialogLayer === null ? 60 : popupLayerOver(dialogLayer));
  const firstPad = firstKey ? toKeypadKey(firstKey) : null;
  const [entry, setEntry] = useState<KeypadEntry>(() =>
    firstPad ? applyKeypadKey(FRESH_ENTRY, firstPad, maxLength, secret) : FRESH_ENTRY,
  );
  const [pressed, setPressed] = useState<KeypadKey | null>(null);
  const pressedFlash = useOwnTimer();
  const [style, setStyle] = useState<CSSProperties>({});
  const box = useRef<HTMLDivElement>(null);
  const buffer = useRef(firstKey && firstKey.length === 1 ? firstKey : '');
  const value = keypadValue(entry, start);
  const verdict: KeypadCheck = secret && checkText ? checkText(entry.text) : check ? check(value) : { ok: true };

  const latest = useRef({ entry, verdict, value, props });
  latest.current = { entry, verdict, value, props };

  useLayoutEffect(() => setStyle(placeAt(anchor, placement, box.current)), [anchor, placement]);

  const press = (key: KeypadKey) => {
    const now = latest.current;
    if (key === 'cancel') return now.props.onCancel();
    if (key === 'ok') {
      if (!now.verdict.ok) return;
      if (secret) now.props.onOkText?.(now.entry.text);
      else now.props.onOk?.(now.value);
      return;
    }
    setEntry((e) => applyKeypadKey(e, key, maxLength, secret));
  };
  const pressRef = useRef(press);
  pressRef.current = press;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      const isChar = event.key.length === 1;
      if (isChar) buffer.current += event.key;
      const key = toKeypadKey(event.key);
      if (!key && !isChar) return;
      event.preventDefault();
      event.stopPropagation();
      if (!key) return;
      if (key === 'ok') {
        const burst = buffer.current;
        buffer.current = '';
        if (isScanBurst(burst, maxLength) && latest.current.props.onScan) {
          latest.current.props.onScan(burst.trim());
          return;
        }
      }
      setPressed(key);
      pressedFlash.start(() => setPressed((p) => (p === key ? null : p)), 120);
      pressRef.current(key);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [maxLength, pressedFlash]);

  useEffect(() => {
    const onDown = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (!target || box.current?.contains(target) || anchor?.contains(target)) return;
      latest.current.props.onCancel();
    };
    document.addEventListener('pointerdown', onDown, true);
    return () => document.removeEventListener('pointerdown', onDown, true);
  }, [anchor]);

  const st = status?.(value) ?? null;
  const look = entry.fresh ? 'start' : entry.text === '' ? 'hint' : 'typed';
  const shown = secret
    ? '•'.repeat(entry.text.length)
    : entry.fresh
      ? format(start)
      : format(entry.text === '' ? 0 : Number(entry.text));
  const digit = (d: KeypadKey, extra?: CSSProperties) => (
    <Key type="button" tabIndex={-1} $pressed={pressed === d} style={extra} onClick={() => press(d)}>
      {d}
    </Key>
  );

  return createPortal(
    <Pop
      ref={box}
      role="dialog"
      aria-label={title}
      data-keypad=""
      $place={placement}
      style={{ ...style, zIndex: layer }}
      onPointerDown={keepFocus}
      onMouseDown={keepFocus}
    >
      <Top>
        <span title={title}>{title}</span>
        <Key type="button" tabIndex={-1} style={{ fontSize: 14, padding: '0 0.75rem', height: 40, whiteSpace: 'nowrap', flexShrink: 0 }} onClick={() => press('cancel')}>
          Cancel
        </Key>
      </Top>
      <NumberBox>
        <span>
          <Shown $look={secret ? 'typed' : look} aria-live="polite">
            {shown}
          </Shown>
          {secret ? <span className="sr-only" style={{ position: 'absolute', left: -9999 }}>{`${entry.text.length} digits typed`}</span> : null}
          {secret || !entry.fresh ? <Caret aria-hidden="true" /> : null}
        </span>
        {aside ? <small style={{ fontSize: 14, color: '#625849' }}>{aside(value)}</small> : null}
      </NumberBox>
      {st ? (
        <Row $tone={st.tone} role="status">
          <span>{st.label}</span>
          <span>{st.value}</span>
        </Row>
      ) : null}
      {verdict.warn ? <Row role="alert">{verdict.warn}</Row> : null}
      <Grid>
        {digit('1')}
        {digit('2')}
        {digit('3')}
        <Key type="button" tabIndex={-1} aria-label="Delete the last digit" $pressed={pressed === 'back'} onClick={() => press('back')}>
          <Backspace size={20} />
        </Key>
        {digit('4')}
        {digit('5')}
        {digit('6')}
        <Key type="button" tabIndex={-1} $pressed={pressed === 'clear'} style={{ fontSize: 14 }} onClick={() => press('clear')}>
          Clear
        </Key>
        {digit('7')}
        {digit('8')}
        {digit('9')}
        <Key
          type="button"
          tabIndex={-1}
          $ok
          $pressed={pressed === 'ok'}
          disabled={!verdict.ok}
          style={{ gridColumn: 4, gridRow: '3 / span 2' }}
          onClick={() => press('ok')}
        >
          OK
        </Key>
        {doubleZero ? (
          <>
            {digit('00', { gridColumn: 1, gridRow: 4 })}
            {digit('0', { gridColumn: '2 / span 2', gridRow: 4 })}
          </>
        ) : (
          digit('0', { gridColumn: '1 / span 3', gridRow: 4 })
        )}
      </Grid>
    </Pop>,
    document.body,
  );
}

// ---------------------------------------------------------------- on-screen keyboard

export type ScreenKey = string | { do: 'back' | 'clear' | 'hide' };

const Board = styled.div<{ $open: boolean }>`
  display: flex;
  flex-direction: column;
  gap: 0.375rem;
  padding: 0.5rem;
  background: #edebe4;
  border-top: 1px solid #dfded8;
  transition: transform 260ms ${EASE}, opacity 260ms ${EASE};
  transform: translateY(${(p) => (p.$open ? '0' : '100%')});
  @media (prefers-reduced-motion: reduce) { transition: opacity 150ms ${EASE}; transform: none; }
`;

const BoardRow = styled.div`
  display: flex;
  gap: 0.375rem;
  justify-content: center;
`;

const BoardKey = styled.button<{ $grow?: number; $dark?: boolean }>`
  flex: ${(p) => (p.$grow ? `${p.$grow} 1 0` : '1 1 0')};
  max-width: ${(p) => (p.$grow ? 'none' : '4.5rem')};
  height: 3.5rem;
  border: 1px solid #dfded8;
  border-radius: 0.5rem;
  background: ${(p) => (p.$dark ? '#000' : '#fff')};
  color: ${(p) => (p.$dark ? '#fff' : '#000')};
  font-size: 1.125rem;
`;

const LETTER_ROWS = ['1234567890', 'QWERTYUIOP', 'ASDFGHJKL', 'ZXCVBNM'];

export function OnScreenKeyboard({ open, onKey }: { open: boolean; onKey: (key: ScreenKey) => void }) {
  const key = (label: ReactNode, sends: ScreenKey, extra: { grow?: number; dark?: boolean; name?: string } = {}) => (
    <BoardKey
      key={typeof sends === 'string' ? sends : sends.do}
      type="button"
      tabIndex={-1}
      $grow={extra.grow}
      $dark={extra.dark}
      aria-label={extra.name}
      onClick={() => onKey(sends)}
    >
      {label}
    </BoardKey>
  );
  return (
    <Board
      $open={open}
      role="group"
      aria-label="On-screen keyboard"
      aria-hidden={!open}
      hidden={!open}
      data-screen-keys=""
      onPointerDown={keepFocus}
      onMouseDown={keepFocus}
    >
      {LETTER_ROWS.map((row, i) => (
        <BoardRow key={row}>
          {[...row].map((c) => key(c, c.toLowerCase()))}
          {i === 0 ? key(<Backspace size={20} />, { do: 'back' }, { grow: 1.5, name: 'Delete the last letter' }) : null}
          {i === 3 ? key('-', '-') : null}
        </BoardRow>
      ))}
      <BoardRow>
        {key('Clear', { do: 'clear' }, { grow: 1.5 })}
        {key('Space', ' ', { grow: 5 })}
        {key('Hide', { do: 'hide' }, { grow: 1.5, dark: true })}
      </BoardRow>
    </Board>
  );
}
