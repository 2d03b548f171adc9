// The report view kit: figure tiles, panels with headers and tables, notes
// that compare a figure with an earlier period, info tips and lists that fold
// away behind a show-more button. End of day and the wallet draw with it too.

import type { ReactNode } from 'react';
import { Link } from 'react-router-dom';
import styled from 'styled-components';
import { Info } from '../ui/icons';
import { Tooltip } from '../ui/tooltip';
import { countWithNoun, formatNaira } from './money';
import type { Move } from './periods';

export const REPORT_LINE = '#DFDED8';
export const REPORT_SECONDARY = '#625849';
export const REPORT_UP = '#1F8A4C';
export const REPORT_DOWN = '#D12424';
export const REPORT_FIGURE_FONT = "'Satoshi', 'General Sans', sans-serif";
export const REPORT_PANEL_BG = '#faf9f6';

export const ATTENTION_SHOWN = 4;
export const LIST_SHOWN = 5;

export { countWithNoun };

export const ReportPanel = styled.section`
  display: flex;
  flex-direction: column;
  background: ${REPORT_PANEL_BG};
  border: 1px solid ${REPORT_LINE};
  border-radius: 0.625rem;
  overflow: hidden;
  min-width: 0;
`;

export const ReportTiles = styled(ReportPanel)`
  flex-direction: row;
  margin-bottom: 2.25rem;
  & > * {
    flex: 1 1 0;
    display: flex;
    flex-direction: column;
    gap: 0.5rem;
    padding: 1.25rem 1.375rem;
    /* A tile is never narrower than its figure: the others give it room. */
    min-width: min-content;
  }
  & > * + * { border-left: 1px solid ${REPORT_LINE}; }
  @media (max-width: 1100px) {
    flex-wrap: wrap;
    & > * { flex: 1 1 50%; }
    & > *:nth-child(odd) { border-left: none; }
    & > *:nth-child(n + 3) { border-top: 1px solid ${REPORT_LINE}; }
  }
`;

export const TileLabel = styled.div`
  font-size: 0.875rem;
  color: ${REPORT_SECONDARY};
`;

export const TileValue = styled.div<{ $tone?: string }>`
  font-weight: 500;
  font-size: 1.875rem;
  line-height: 1.15;
  font-family: ${REPORT_FIGURE_FONT};
  letter-spacing: -0.02em;
  font-variant-numeric: tabular-nums;
  color: ${(p) => p.$tone ?? '#000'};
  white-space: nowrap;
`;

export const TileNote = styled.div`
  font-size: 0.8125rem;
  color: ${REPORT_SECONDARY};
  line-height: 1.4;
`;

/** A label only screen readers hear, such as the heading of a column of links. */
export const HiddenLabel = styled.span`
  position: absolute;
  width: 1px;
  height: 1px;
  overflow: hidden;
  clip: rect(0 0 0 0);
`;

export const ReportColumns = styled.div<{ $ratio?: string }>`
  display: grid;
  grid-template-columns: ${(p) => p.$ratio ?? '1fr 1fr'};
  gap: 1.75rem;
  margin-bottom: 1.75rem;
  @media (max-width: 1100px) { grid-template-columns: 1fr; }
`;

const HeaderRow = styled.div`
  display: flex;
  align-items: flex-start;
  justify-content: space-between;
  gap: 1rem;
  padding: 1rem 1.125rem;
  border-bottom: 1px solid ${REPORT_LINE};
  h3 { margin: 0; font-weight: 500; font-size: 1.0625rem; font-family: ${REPORT_FIGURE_FONT}; }
`;

const HeaderSub = styled.p`
  margin: 0.25rem 0 0;
  font-size: 0.8125rem;
  color: ${REPORT_SECONDARY};
  line-height: 1.4;
`;

export function ReportPanelHeader({ id, title, sub, end }: { id?: string; title: ReactNode; sub?: ReactNode; end?: ReactNode }) {
  return (
    <HeaderRow>
      <div>
        <h3 id={id}>{title}</h3>
        {sub ? <HeaderSub>{sub}</HeaderSub> : null}
      </div>
      {end ? <div>{end}</div> : null}
    </HeaderRow>
  );
}

export const ReportTable = styled.table`
  width: 100%;
  border-collapse: collapse;
  font-size: 0.875rem;
  font-variant-numeric: tabular-nums;
  th { font-size: 0.8125rem; color: ${REPORT_SECONDARY}; font-weight: 400; text-align: left; padding: 0.625rem 1.125rem; }
  td { height: 3.25rem; padding: 0 1.125rem; border-top: 1px solid ${REPORT_LINE}; }
  .n { text-align: right; white-space: nowrap; }
  .sub { color: ${REPORT_SECONDARY}; }
  .act { width: 7rem; text-align: right; }
`;

export const ReportNote = styled.div`
  display: flex;
  align-items: center;
  justify-content: space-between;
  gap: 1rem;
  min-height: 3rem;
  padding: 0 1.125rem;
  border-top: 1px solid ${REPORT_LINE};
  font-size: 0.8125rem;
  color: ${REPORT_SECONDARY};
`;

export const ReportEmpty = styled.p`
  margin: 0;
  padding: 1.75rem 1.125rem;
  font-size: 0.875rem;
  color: ${REPORT_SECONDARY};
`;

export const ReportLink = styled(Link)`
  color: #000;
  font-size: 0.875rem;
  text-decoration: underline;
  text-underline-offset: 3px;
`;

export const ReportTooltipBox = styled.div`
  background: #000;
  color: #fff;
  font-size: 0.8125rem;
  max-width: 16rem;
  padding: 0.5rem 0.625rem;
  border-radius: 0.375rem;
`;

const TipButton = styled.button`
  display: inline-flex;
  align-items: center;
  justify-content: center;
  width: 2rem;
  height: 2rem;
  cursor: help;
  color: ${REPORT_SECONDARY};
  background: none;
  border-radius: 0.375rem;
`;

export function InfoTip({ text }: { text: string }) {
  return (
    <Tooltip label={text} side="bottom" align="end">
      <TipButton type="button" aria-label={`What this shows: ${text}`}>
        <Info size={16} />
      </TipButton>
    </Tooltip>
  );
}

const Strong = styled.span<{ $color: string }>`
  color: ${(p) => p.$color};
  font-weight: 500;
`;

/** "↑ 12% on last week (₦4,000)": nothing without a percentage or a label. */
export function MoveNote({ move, against, money }: { move: Move | null | undefined; against: string | null | undefined; money?: boolean }) {
  if (!move || move.pct === null || !against) return null;
  const earlier = money && move.previous !== null ? ` (${formatNaira(move.previous)})` : '';
  if (move.pct === 0) return <span>{`No change on ${against}${earlier}`}</span>;
  const up = move.pct > 0;
  return (
    <span>
      <Strong $color={up ? REPORT_UP : REPORT_DOWN}>{`${up ? '↑' : '↓'} ${Math.abs(move.pct)}%`}</Strong>
      {` on ${against}${earlier}`}
    </span>
  );
}

/** "↑ 3 pts on last week" for a change of margin or share. */
export function PointsNote({ points, against }: { points: number | null | undefined; against: string | null | undefined }) {
  if (points === null || points === undefined || !against) return null;
  if (points === 0) return <span>{`no change on ${against}`}</span>;
  const up = points > 0;
  return (
    <span>
      <Strong $color={up ? REPORT_UP : REPORT_DOWN}>{`${up ? '↑' : '↓'} ${Math.abs(points)} pts`}</Strong>
      {` on ${against}`}
    </span>
  );
}

const MoreButton = styled.button`
  width: 100%;
  min-height: 3rem;
  border-top: 1px solid ${REPORT_LINE};
  background: none;
  font-size: 0.875rem;
  &:hover { background: #F4F2EB; }
`;

export function ShowMoreButton({ hidden, open, onToggle, children }: { hidden: number; open: boolean; onToggle: () => void; children?: ReactNode }) {
  if (hidden <= 0) return null;
  return (
    <MoreButton type="button" aria-expanded={open} onClick={onToggle}>
      {open ? 'Show fewer' : (children ?? `Show ${hidden} more`)}
    </MoreButton>
  );
}
