import type { ButtonHTMLAttributes, HTMLAttributes } from 'react';
import styled, { css } from 'styled-components';
import { Button } from './buttons';
import { useSaveCsv } from './saveCsv';
import { toneCss, type Tone } from './tones';

export const SPACING = { related: '1.75rem', apart: '2.25rem' } as const;

const pulse = css`
  animation: kitPulse 1.6s cubic-bezier(.65,0,.35,1) infinite;
  @media (prefers-reduced-motion: reduce) { animation: none; }
`;

/** A pulsing block that stands in for content while it loads. */
export const Skeleton = styled.div<{ $width?: string; $height?: string; $radius?: string }>`
  width: ${(p) => p.$width ?? '100%'};
  height: ${(p) => p.$height ?? '1.25rem'};
  border-radius: ${(p) => p.$radius ?? '0.5rem'};
  background: #EDEBE4;
  ${pulse}
`;

const Tiles = styled.div`
  display: grid;
  grid-template-columns: repeat(auto-fill, minmax(12rem, 1fr));
  gap: 1rem;
  margin-bottom: 1rem;
`;

const Tile = styled.div`
  display: flex;
  flex-direction: column;
  gap: 0.75rem;
  padding: 1.125rem;
  border: 1px solid #DFDED8;
  border-radius: 0.625rem;
  background: #FAF9F6;
`;

const SkeletonCard = styled.div`
  border: 1px solid #DFDED8;
  border-radius: 0.625rem;
  background: #FAF9F6;
`;

const SkeletonRow = styled.div`
  display: flex;
  align-items: center;
  justify-content: space-between;
  height: 2.75rem;
  padding: 0 1.125rem;
  border-top: 1px solid #DFDED8;
`;

/** Placeholder for a page of figures while they are worked out. */
export function FiguresSkeleton({ tiles = 4, rows = 5 }: { tiles?: number; rows?: number }) {
  return (
    <div role="status" aria-busy="true" aria-label="Working out your figures">
      <Tiles>
        {Array.from({ length: tiles }, (_, i) => (
          <Tile key={i}>
            <Skeleton $width="40%" $height="0.875rem" />
            <Skeleton $width="70%" $height="1.875rem" />
          </Tile>
        ))}
      </Tiles>
      <SkeletonCard>
        <div style={{ padding: '0.75rem 1.125rem' }}>
          <Skeleton $width="30%" $height="1rem" />
        </div>
        {Array.from({ length: rows }, (_, row) => (
          <SkeletonRow key={row}>
            <Skeleton $width={`${40 + ((17 * row) % 30)}%`} $height="0.875rem" />
            <Skeleton $width="5rem" $height="0.875rem" />
          </SkeletonRow>
        ))}
      </SkeletonCard>
    </div>
  );
}

export const PageNotice = styled.div<{ $tone?: Tone }>`
  ${(p) => toneCss(p.$tone)}
  font-size: 0.875rem;
  padding: 0.75rem 1rem;
  border-radius: 0.625rem;
  margin-bottom: 1rem;
`;

export const PageActions = styled.div`
  display: flex;
  justify-content: flex-end;
  align-items: center;
  gap: 0.75rem;
  margin-bottom: 1rem;
  & .days { font-size: 0.875rem; color: #625849; }
`;

const NoticeBox = styled.div<{ $tone?: Tone }>`
  ${(p) => toneCss(p.$tone)}
  font-size: 13px;
  line-height: 1.5;
  padding: 0.75rem 0.875rem;
  border-radius: 0.5rem;
  & b, & strong { font-weight: 500; }
`;

/** The application's inline alert; an error notice counts as a form's error message. */
export function Notice({ $tone, ...rest }: HTMLAttributes<HTMLDivElement> & { $tone?: Tone }) {
  return <NoticeBox $tone={$tone} data-form-error={$tone === 'error' ? '' : undefined} {...rest} />;
}

export const MutedText = styled.p`
  font-size: 0.875rem;
  line-height: 1.5;
  color: #6E6E6E;
`;

export const ButtonRow = styled.div`
  display: flex;
  flex-wrap: wrap;
  gap: 0.5rem;
  align-items: center;
`;

const BarTrack = styled.div`
  position: relative;
  height: 0.625rem;
  border-radius: 999px;
  background: rgba(223, 222, 216, 0.7);
  overflow: hidden;
`;

const BarFill = styled.div<{ $pct: number | null }>`
  height: 100%;
  border-radius: 999px;
  background: #000;
  width: ${(p) => (p.$pct === null ? 35 : Math.max(0, Math.min(100, p.$pct)))}%;
  transition: width 0.2s ease;
  ${(p) =>
    p.$pct === null &&
    css`
      animation: kitBarPulse 1s ease-in-out infinite;
      @keyframes kitBarPulse { 0%, 100% { opacity: 1; } 50% { opacity: 0.4; } }
    `}
`;

/** A progress bar; null shows a pulsing bar of unknown progress. */
export function ProgressBar({ $pct, label }: { $pct: number | null; label?: string }) {
  return (
    <BarTrack
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={$pct === null ? undefined : Math.round($pct)}
    >
      <BarFill $pct={$pct} />
    </BarTrack>
  );
}

export const ChoiceButton = styled.button.attrs((p: ButtonHTMLAttributes<HTMLButtonElement>) => ({ type: p.type ?? 'button' }))`
  width: 100%;
  text-align: left;
  display: flex;
  flex-direction: column;
  gap: 0.25rem;
  padding: 1rem 1.125rem;
  border-radius: 0.875rem;
  border: 1px solid #DFDED8;
  background: #fff;
  transition: border-color 120ms ease;
  & b, & strong { font-size: 0.9375rem; font-weight: 500; }
  & span { font-size: 0.8125rem; color: #6E6E6E; }
  &:hover:not(:disabled) { border-color: rgba(0, 0, 0, 0.6); }
  &:disabled { opacity: 0.5; cursor: not-allowed; }
`;

export const PanelCard = styled.div`
  background: #fff;
  border-radius: 1rem;
  border: 1px solid rgba(223, 222, 216, 0.6);
  padding: 1.5rem;
  display: flex;
  flex-direction: column;
  gap: 0.875rem;
  margin-bottom: 1.25rem;
  max-width: 760px;
`;

/** The background of start screens, with two decorative shapes behind the content. */
export const PageBackdrop = styled.div`
  position: relative;
  background: #F7F6F0;
  &::before,
  &::after {
    content: '';
    position: fixed;
    pointer-events: none;
    background-repeat: no-repeat;
    background-size: contain;
    z-index: 0;
  }
  &::before {
    width: 60vw;
    height: 60vw;
    top: -35vh;
    right: -18vw;
    background-image: url('/images/top-glob.svg');
  }
  &::after {
    width: 50vw;
    height: 50vw;
    bottom: -25vh;
    left: -10vw;
    background-image: url('/images/bottom-glob.svg');
  }
  @media (max-width: 600px) {
    &::before { top: -10vh; right: -15vw; }
    &::after { bottom: -10vh; left: -10vw; }
  }
  & > * { position: relative; z-index: 1; }
`;

/** "Download CSV": saves what `build` gives under `name`. */
export function DownloadCsvButton({ build, name }: { build: () => string | Promise<string>; name: string }) {
  const save = useSaveCsv();
  return (
    <Button type="button" $variant="secondary" $size="s" onClick={() => void save(name, build)}>
      Download CSV
    </Button>
  );
}
