// Covers the window while a business is downloaded to this computer for the
// first time: progress by groups, time left, and a way out; when it stops, why
// and a way to try again.

import { useEffect, useMemo, useRef, useState } from 'react';
import styled, { css, keyframes } from 'styled-components';
import { useAuth } from '../frame/contracts/auth';
import { useStoreSession } from '../frame/contracts/store-session';
import { Check } from '../ui/icons';
import { Modal } from '../ui/Modal';
import { LoadingView, StartActions, StartButton, StartLede, StartNotice, StartScreen, StartTitle } from '../ui/start';
import { Spinner } from '../ui/status';
import { barTarget, firstDownloadFailure, groupViews, overallProgress, timeLeftText, type GroupView } from './first-download';
import { friendlyError } from './wording';

const PERCENT_STEP_MS = 800;

function prefersReducedMotion(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}

/** The shown percentage changes at most every 800 ms, always to the latest value. */
function useThrottledPercent(value: number): number {
  const [shown, setShown] = useState(value);
  const lastShownAt = useRef(0);
  useEffect(() => {
    if (value === shown) return undefined;
    const wait = Math.max(0, lastShownAt.current + PERCENT_STEP_MS - Date.now());
    const timer = setTimeout(() => {
      lastShownAt.current = Date.now();
      setShown(value);
    }, wait);
    return () => clearTimeout(timer);
  }, [value, shown]);
  return shown;
}

/**
 * A critically damped spring towards the target (period 0.6 s, four sub-steps
 * per frame, frames capped at 0.05 s) that never moves backwards.
 */
function useSpring(target: number, reduced: boolean): number {
  const [value, setValue] = useState(target);
  const state = useRef({ x: target, v: 0 });
  useEffect(() => {
    if (reduced) {
      state.current = { x: Math.max(state.current.x, target), v: 0 };
      setValue(state.current.x);
      return undefined;
    }
    const omega = (2 * Math.PI) / 0.6;
    let frame = 0;
    let last = performance.now();
    const tick = (now: number) => {
      const dt = Math.min(0.05, (now - last) / 1000) / 4;
      last = now;
      const s = state.current;
      for (let i = 0; i < 4; i += 1) {
        const accel = omega * omega * (target - s.x) - 2 * omega * s.v;
        s.v += accel * dt;
        s.x = Math.max(s.x, s.x + s.v * dt);
      }
      setValue(s.x);
      if (Math.abs(target - s.x) < 0.0001 && Math.abs(s.v) < 0.001) return;
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [target, reduced]);
  return value;
}

export function FirstDownloadScreen({ onDone }: { onDone?: () => void }) {
  const session = useStoreSession();
  const { logout } = useAuth();
  const reduced = useMemo(prefersReducedMotion, []);
  const ready = session.phase === 'ready';
  const { failed, text: failureText } = firstDownloadFailure(
    {
      phase: session.phase,
      statusState: session.status.state,
      sessionError: session.error,
      lastError: session.status.lastError,
      online: session.online,
    },
    friendlyError,
  );

  const views = useMemo(() => groupViews(session.snapshotProgress, ready), [session.snapshotProgress, ready]);
  const overall = overallProgress(views);
  const anyIndeterminate = views.some((view) => view.indeterminate);
  const allDone = views.every((view) => view.state === 'done');
  const percent = useThrottledPercent(Math.round(overall * 100));

  // The time-left clock starts at the first progress report.
  const startedAt = useRef<number | null>(null);
  if (startedAt.current === null && Object.keys(session.snapshotProgress).length > 0) startedAt.current = Date.now();
  const elapsed = startedAt.current === null ? 0 : Date.now() - startedAt.current;
  const timeLeft = timeLeftText(overall, elapsed, anyIndeterminate);

  const [asking, setAsking] = useState(false);
  const [fading, setFading] = useState(false);
  useEffect(() => {
    if (!ready || !onDone) return undefined;
    const [hold, fade] = reduced ? [400, 160] : [700, 240];
    let done: ReturnType<typeof setTimeout> | undefined;
    const start = setTimeout(() => {
      setFading(true);
      done = setTimeout(onDone, fade);
    }, hold);
    return () => {
      clearTimeout(start);
      clearTimeout(done);
    };
  }, [ready, onDone, reduced]);

  if (session.phase === 'opening' || (session.phase === 'off' && !failed)) return <LoadingView label="Opening your store…" />;

  if (failed) {
    return (
      <StartScreen view="first-download">
        <StartTitle>Setting up needs attention</StartTitle>
        <StartLede>Kavra could not finish downloading your store. Nothing is lost. Check the internet connection and try again.</StartLede>
        {failureText ? (
          <StartNotice $tone="error" role="alert">
            {failureText}
          </StartNotice>
        ) : null}
        <StartActions>
          <StartButton $kind="primary" type="button" onClick={() => session.retry()}>
            Try again
          </StartButton>
          <StartButton $kind="plain" type="button" onClick={() => void logout()}>
            Sign out
          </StartButton>
        </StartActions>
      </StartScreen>
    );
  }

  const finishing = allDone && !ready;
  const statusText = ready ? 'Ready' : finishing ? 'Finishing up…' : (timeLeft ?? (overall === 0 ? 'Contacting Kavra…' : ''));
  return (
    <StartScreen view="first-download">
      <Fade $fading={fading}>
        <StartTitle>Setting up this computer</StartTitle>
        <StartLede>
          Kavra is saving your products, customers and sales on this computer, so you can keep selling when the internet is down. This happens
          only once.
        </StartLede>
        <Figure>
          <Percent aria-live="polite">
            {percent}
            <small>%</small>
          </Percent>
          <span>{statusText}</span>
        </Figure>
        <DownloadBar
          target={barTarget(overall, anyIndeterminate)}
          reduced={reduced}
          sheen={!ready && (allDone || anyIndeterminate)}
        />
        <GroupList views={views} reduced={reduced} />
        <Footer>
          <span>{ready ? 'All set.' : finishing ? 'Almost done. Please keep Kavra open.' : 'Please keep Kavra open.'}</span>
          {ready ? null : (
            <StartButton $kind="plain" type="button" onClick={() => setAsking(true)}>
              Cancel
            </StartButton>
          )}
        </Footer>
      </Fade>
      <Modal
        open={asking}
        onClose={() => setAsking(false)}
        title="Stop setting up?"
        description="You will be signed out. Next time you sign in, setup starts again from the beginning."
        width={416}
        dismissOnBackdrop
        footer={
          <>
            <StartButton $kind="plain" type="button" autoFocus onClick={() => setAsking(false)}>
              Keep going
            </StartButton>
            <StartButton $kind="primary" type="button" onClick={() => void logout()}>
              Stop and sign out
            </StartButton>
          </>
        }
      />
    </StartScreen>
  );
}

/** The bar, with a sheen while the last part of the download cannot be measured or stands still. */
function DownloadBar({ target, reduced, sheen }: { target: number; reduced: boolean; sheen: boolean }) {
  const value = useSpring(target, reduced);
  const [still, setStill] = useState(false);
  useEffect(() => {
    setStill(false);
    const timer = setTimeout(() => setStill(true), 1200);
    return () => clearTimeout(timer);
  }, [target]);
  const pct = Math.round(Math.min(1, Math.max(0, value)) * 100);
  return (
    <Track role="progressbar" aria-label="Download progress" aria-valuemin={0} aria-valuemax={100} aria-valuenow={pct}>
      <Fill style={{ width: `${Math.min(1, Math.max(0, value)) * 100}%` }} $sheen={sheen || (still && target < 1)} />
    </Track>
  );
}

function GroupList({ views, reduced }: { views: GroupView[]; reduced: boolean }) {
  const box = useRef<HTMLUListElement>(null);
  const running = views.find((view) => view.state === 'running')?.key;
  const stopped = useRef(false);
  useEffect(() => {
    const list = box.current;
    const row = running ? list?.querySelector<HTMLElement>(`[data-group="${running}"]`) : null;
    if (!list || !row || stopped.current || typeof list.scrollTo !== 'function') return;
    const top = row.offsetTop - (list.clientHeight - row.offsetHeight) / 2;
    list.scrollTo({ top, behavior: reduced ? 'auto' : 'smooth' });
  }, [running, reduced]);
  return (
    <Groups ref={box} onWheel={() => (stopped.current = true)} onTouchStart={() => (stopped.current = true)}>
      {views.map((view) => (
        <GroupRow key={view.key} data-group={view.key}>
          <div>
            <strong>{view.label}</strong>
            <span>{view.sub}</span>
          </div>
          {view.state === 'done' ? <Check aria-label="Done" size={18} /> : view.state === 'running' ? <Spinner size={18} /> : null}
        </GroupRow>
      ))}
    </Groups>
  );
}

const sweep = keyframes`
  from { background-position: -200% 0; }
  to { background-position: 200% 0; }
`;

const Fade = styled.div<{ $fading: boolean }>`
  display: flex;
  flex-direction: column;
  gap: 1rem;
  transition: opacity 240ms ease, transform 240ms ease;
  ${(p) => p.$fading && css`opacity: 0; transform: translateY(-12px);`}
`;

const Figure = styled.div`
  display: flex;
  align-items: baseline;
  gap: 0.75rem;
`;

const Percent = styled.div`
  font-size: 32px;
  font-weight: 600;
  font-variant-numeric: tabular-nums;
  small {
    font-size: 0.6em;
  }
`;

const Track = styled.div`
  height: 8px;
  border-radius: 4px;
  background: rgba(0, 0, 0, 0.08);
  overflow: hidden;
`;

const Fill = styled.div<{ $sheen: boolean }>`
  height: 100%;
  border-radius: 4px;
  background: #2f6b4f;
  ${(p) =>
    p.$sheen &&
    css`
      background-image: linear-gradient(90deg, transparent, rgba(255, 255, 255, 0.45), transparent);
      background-size: 200% 100%;
      animation: ${sweep} 2.2s linear infinite;
      @media (prefers-reduced-motion: reduce) {
        animation: none;
      }
    `}
`;

const Groups = styled.ul`
  list-style: none;
  margin: 0;
  padding: 0;
  height: 276px;
  overflow-y: auto;
`;

const GroupRow = styled.li`
  display: flex;
  align-items: center;
  justify-content: space-between;
  min-height: 56px;
  div {
    display: flex;
    flex-direction: column;
  }
  span {
    color: #625849;
    font-size: 0.875rem;
  }
`;

const Footer = styled.div`
  display: flex;
  align-items: center;
  justify-content: space-between;
`;
