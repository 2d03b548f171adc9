import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import styled, { css } from 'styled-components';
import { ArrowLeft, ChevronRight } from './icons';
import { PageBackdrop } from './page';
import { selectLook } from './fields';
import { DISPLAY_FONT, EASE, START_COLORS } from './theme';
import { toneCss, type Tone } from './tones';
import { Tooltip } from './tooltip';
import { firstScreenCommitted, startSnapshotShowing } from './startSnapshot';

export { START_COLORS };

const START_DISPLAY = "'Satoshi', 'General Sans', sans-serif";

const Frame = styled(PageBackdrop)`
  height: 100%;
  overflow-y: auto;
  overflow-x: hidden;
  scrollbar-width: none;
  &::-webkit-scrollbar { display: none; }
  display: grid;
  justify-items: center;
  align-content: start;
  padding: clamp(96px, 16vh, 176px) 1.5rem 3rem;
`;

const Column = styled.div<{ $wide?: boolean }>`
  position: relative;
  width: 100%;
  max-width: ${(p) => (p.$wide ? '32rem' : '26rem')};
`;

const Head = styled.div`
  display: flex;
  align-items: center;
  gap: 0.625rem;
  margin-bottom: 2.5rem;
`;

const Word = styled.span`
  font-family: ${DISPLAY_FONT};
  font-size: 17px;
  font-weight: 500;
`;

const BackButton = styled.button<{ $lower: boolean }>`
  position: absolute;
  right: calc(100% + 2rem);
  top: ${(p) => (p.$lower ? 'calc(36px + 2.5rem + 28px + 0.75rem)' : 'calc(36px + 2.5rem + 0.35rem)')};
  width: 40px;
  height: 40px;
  border-radius: 50%;
  border: 1px solid ${START_COLORS.line};
  background: ${START_COLORS.surface};
  display: inline-flex;
  align-items: center;
  justify-content: center;
  &::after { content: ''; position: absolute; inset: -2px; border-radius: 50%; }
  &:hover { background: ${START_COLORS.fill}; }
  &:focus-visible { outline: 2px solid #000; outline-offset: 2px; }
  @media (max-width: 760px) {
    position: static;
    margin-left: auto;
  }
`;

const Content = styled.div<{ $still: boolean }>`
  animation: ${(p) => (p.$still ? 'none' : `fadeIn 200ms ${EASE}`)};
  @media (prefers-reduced-motion: reduce) { animation-duration: 120ms; }
`;

const BottomFade = styled.div<{ $wide?: boolean; $shown: boolean }>`
  position: fixed;
  bottom: 0;
  left: 50%;
  transform: translateX(-50%);
  height: 72px;
  width: min(${(p) => (p.$wide ? '36rem' : '30rem')}, 100vw);
  pointer-events: none;
  background: linear-gradient(to bottom, rgba(247, 246, 240, 0), rgba(247, 246, 240, 0.85));
  -webkit-mask-image: linear-gradient(to right, transparent, #000 2rem, #000 calc(100% - 2rem), transparent);
  mask-image: linear-gradient(to right, transparent, #000 2rem, #000 calc(100% - 2rem), transparent);
  opacity: ${(p) => (p.$shown ? 1 : 0)};
  transition: opacity 0.2s ease;
  z-index: 2;
`;

export const StartStepLabel = styled.div`
  font-size: 13px;
  font-weight: 500;
  line-height: 20px;
  color: ${START_COLORS.sub};
  margin-bottom: 8px;
`;

export interface StartScreenProps {
  view: string;
  onBack?: () => void;
  step?: ReactNode;
  wide?: boolean;
  busy?: boolean;
  children?: ReactNode;
}

// More than this much content below the visible part shows the bottom fade.
const FADE_THRESHOLD_PX = 8;

/** The full-screen frame of every flow that runs outside the application shell. */
export function StartScreen({ view, onBack, step, wide, busy, children }: StartScreenProps) {
  const frame = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const [fade, setFade] = useState(false);
  // The screen that takes over from the start's copy of itself comes in without its entrance.
  const [stillView] = useState(() => (startSnapshotShowing() ? view : null));

  const check = () => {
    const el = frame.current;
    if (!el) return;
    setFade(el.scrollHeight - el.clientHeight - el.scrollTop > FADE_THRESHOLD_PX);
  };

  useEffect(() => {
    check();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(check);
    if (frame.current) observer.observe(frame.current);
    if (column.current) observer.observe(column.current);
    return () => observer.disconnect();
  }, []);

  useLayoutEffect(() => {
    if (view !== 'loading') firstScreenCommitted(view);
  }, [view]);

  // A new view can leave the web view with stale layout: two frames later lay
  // the frame out afresh, keeping the scroll position and the focus.
  useLayoutEffect(() => {
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => {
        const el = frame.current;
        if (!el) return;
        const top = el.scrollTop;
        const focused = document.activeElement instanceof HTMLElement && el.contains(document.activeElement) ? document.activeElement : null;
        el.style.display = 'none';
        void el.offsetHeight;
        el.style.display = '';
        el.scrollTop = top;
        focused?.focus({ preventScroll: true });
        check();
      });
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [view]);

  return (
    <Frame ref={frame} onScroll={check} data-start-view={view}>
      <Column ref={column} $wide={wide} aria-busy={busy || undefined}>
        <Head>
          <img src="/images/kavra.svg" alt="" width={36} height={36} />
          <Word>kavra</Word>
          {onBack ? (
            <Tooltip label="Back">
              <BackButton type="button" aria-label="Back" $lower={Boolean(step)} onClick={onBack}>
                <ArrowLeft size={18} />
              </BackButton>
            </Tooltip>
          ) : null}
        </Head>
        {step ? <StartStepLabel>{step}</StartStepLabel> : null}
        <Content key={view} $still={stillView === view}>
          {children}
        </Content>
      </Column>
      <BottomFade $wide={wide} $shown={fade} aria-hidden="true" />
    </Frame>
  );
}

const LoadingLine = styled.div`
  display: flex;
  align-items: center;
  gap: 0.75rem;
  min-height: 44px;
  font-size: 16px;
  color: ${START_COLORS.sub};
`;

const StartSpinner = styled.span`
  width: 20px;
  height: 20px;
  border-radius: 50%;
  border: 2px solid ${START_COLORS.line};
  border-top-color: #000;
  animation: spin 0.8s linear infinite;
  @media (prefers-reduced-motion: reduce) { animation-duration: 1.6s; }
`;

/** How long a load may take before the spinner and its label show. */
export const LOADING_LABEL_DELAY_MS = 300;

/** The start-screen frame with a spinner that shows only for slow loads. */
export function LoadingView({ label }: { label: string }) {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setShown(true), LOADING_LABEL_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
  return (
    <StartScreen view="loading" busy>
      <LoadingLine role="status" aria-live="polite">
        {shown ? (
          <>
            <StartSpinner aria-hidden="true" />
            {label}
          </>
        ) : null}
      </LoadingLine>
    </StartScreen>
  );
}

export const StartTitle = styled.h1`
  font-family: ${START_DISPLAY};
  font-size: 32px;
  font-weight: 500;
  letter-spacing: -0.02em;
  line-height: 1.15;
  &:focus:not(:focus-visible) { outline: none; }
  &[tabindex='-1']:focus { outline: none; }
`;

export const StartLede = styled.p`
  margin-top: 0.5rem;
  font-size: 16px;
  line-height: 1.5;
  color: ${START_COLORS.sub};
`;

export const StartSmall = styled.p`
  font-size: 13px;
  line-height: 1.45;
  color: ${START_COLORS.sub};
`;

export const StartError = styled.p`
  font-size: 13px;
  color: #B42020;
`;

export const StartStack = styled.div<{ $gap?: number }>`
  display: flex;
  flex-direction: column;
  gap: ${(p) => p.$gap ?? 1.125}rem;
`;

export const StartForm = styled.form<{ $gap?: number }>`
  display: flex;
  flex-direction: column;
  gap: ${(p) => p.$gap ?? 1.125}rem;
`;

export const StartField = styled.div`
  display: flex;
  flex-direction: column;
  gap: 0.375rem;
  flex: 1;
  min-width: 0;
`;

export const StartLabel = styled.label`
  font-size: 14px;
  font-weight: 500;
  color: ${START_COLORS.sub};
`;

export const StartTextButton = styled.button.attrs({ type: 'button' })`
  position: relative;
  /* A link of a few words never breaks inside them; the footer wraps instead. */
  white-space: nowrap;
  flex-shrink: 0;
  font-size: 14px;
  font-weight: 500;
  color: ${START_COLORS.sub};
  &::after { content: ''; position: absolute; inset: -12px -8px; }
  &:hover { color: #000; }
  &:focus-visible { outline: 2px solid #000; outline-offset: 3px; border-radius: 4px; }
`;

const startFieldLook = css<{ $invalid?: boolean }>`
  width: 100%;
  min-height: 48px;
  padding: 0 0.875rem;
  border-radius: 0.75rem;
  border: 1px solid ${START_COLORS.line};
  background: ${START_COLORS.surface};
  font-size: 16px;
  color: #000;
  &::placeholder { color: ${START_COLORS.hint}; }
  &:hover:not(:read-only):not(:disabled) { border-color: #CFCDC5; }
  &:focus { border-color: #000; background: #fff; outline: none; }
  &:focus-visible { box-shadow: 0 0 0 3px rgba(0, 0, 0, 0.08); }
  ${(p) => p.$invalid && `&, &:hover:not(:read-only):not(:disabled), &:focus { border-color: ${START_COLORS.danger}; }`}
`;

export const StartInput = styled.input<{ $invalid?: boolean }>`
  ${startFieldLook}
`;

export const StartSelect = styled.select<{ $invalid?: boolean }>`
  ${startFieldLook}
  ${selectLook}
`;

export const StartCheckbox = styled.label`
  display: flex;
  align-items: flex-start;
  gap: 0.625rem;
  min-height: 44px;
  padding-top: 0.6875rem;
  font-size: 15px;
  line-height: 1.45;
  cursor: pointer;
  & input { width: 18px; height: 18px; accent-color: #000; flex: none; margin-top: 2px; }
`;

const KINDS = {
  primary: css`
    background: #000;
    color: #fff;
    &:active:not(:disabled) { background: #262626; }
    &:disabled { background: ${START_COLORS.fill}; color: ${START_COLORS.hint}; }
  `,
  fill: css`
    background: ${START_COLORS.fill};
    color: #000;
    &:active:not(:disabled) { background: #E3E0D7; }
    &:disabled { color: ${START_COLORS.hint}; }
  `,
  plain: css`
    background: transparent;
    color: ${START_COLORS.sub};
    &:hover:not(:disabled) { background: ${START_COLORS.fill}; }
    &:active:not(:disabled) { background: #E3E0D7; }
    &:disabled { color: ${START_COLORS.hint}; }
  `,
};

export const StartButton = styled.button<{ $kind?: 'primary' | 'fill' | 'plain'; $size?: 'l' }>`
  display: inline-flex;
  align-items: center;
  justify-content: center;
  gap: 0.5rem;
  min-height: ${(p) => (p.$size === 'l' ? '52px' : '44px')};
  padding: 0 1.125rem;
  border-radius: 0.75rem;
  font-size: ${(p) => (p.$size === 'l' ? '16px' : '15px')};
  font-weight: 500;
  &:disabled { cursor: not-allowed; }
  &:focus-visible { outline: 2px solid #000; outline-offset: 2px; }
  ${(p) => KINDS[p.$kind ?? 'plain']}
`;

/** A row of buttons laid out from the right: the first child takes the free width. */
export const StartActions = styled.div`
  display: flex;
  flex-direction: row-reverse;
  gap: 0.5rem;
  & > :first-child { flex: 1; }
  & button { min-height: 44px; font-size: 15px; }
`;

export const StartNotice = styled.div<{ $tone?: Tone }>`
  ${(p) => toneCss(p.$tone)}
  font-size: 14px;
  line-height: 1.5;
  border-radius: 0.75rem;
  padding: 0.75rem 0.875rem;
  & b, & strong { font-weight: 500; }
`;

export const StartFooter = styled.div`
  display: flex;
  flex-wrap: wrap;
  justify-content: space-between;
  gap: 1rem;
  margin-top: 1.75rem;
  padding-top: 1rem;
  border-top: 1px solid ${START_COLORS.line};
  font-size: 15px;
  color: ${START_COLORS.sub};
`;

const Card = styled.button`
  width: 100%;
  display: flex;
  align-items: center;
  gap: 1rem;
  text-align: left;
  padding: 1.125rem 1.25rem;
  border-radius: 1rem;
  border: 1px solid ${START_COLORS.line};
  background: ${START_COLORS.surface};
  &:hover:not(:disabled) { border-color: #BFBCB2; }
  &:disabled { color: ${START_COLORS.hint}; cursor: not-allowed; }
  &:focus-visible { outline: 2px solid #000; outline-offset: 2px; }
`;

/** A full-width choice of the start screens. */
export function ChoiceCard({ title, body, onClick, disabled }: { title: ReactNode; body?: ReactNode; onClick?: () => void; disabled?: boolean }) {
  return (
    <Card type="button" onClick={onClick} disabled={disabled}>
      <span style={{ flex: 1, minWidth: 0 }}>
        <span style={{ display: 'block', fontSize: 16, fontWeight: 500 }}>{title}</span>
        {body ? <span style={{ display: 'block', fontSize: 14, color: disabled ? START_COLORS.hint : START_COLORS.sub }}>{body}</span> : null}
      </span>
      <ChevronRight size={18} style={{ color: START_COLORS.sub, flex: 'none' }} />
    </Card>
  );
}
