// The first tab of the Reports screen: four headline figures, what needs
// attention, and the sales chart with a sentence that reads it.

import { useMemo, useState } from 'react';
import styled from 'styled-components';
import { SimpleBarChart, type Bar } from '../ui/BarChart';
import { hourLabel, shortDayLabel, type Zone } from '../ui/format';
import type { ReportData } from './data';
import type { SalesSummary } from './figures';
import { hourBuckets, overviewFigures, salesNarrative, type AttentionItem, type HourBucket } from './insights';
import {
  ATTENTION_SHOWN,
  InfoTip,
  MoveNote,
  REPORT_DOWN,
  REPORT_LINE,
  REPORT_SECONDARY,
  REPORT_UP,
  ReportColumns,
  ReportLink,
  ReportPanel,
  ReportPanelHeader,
  ReportTiles,
  ReportEmpty,
  ShowMoreButton,
  TileLabel,
  TileNote,
  TileValue,
  countWithNoun,
} from './kit';
import { formatNaira, groupCount, shortNaira, varianceShortLabel } from './money';
import { periodDayCount } from './periods';
import type { TabProps } from './tabs';

/** The props of every report tab, and a way to switch to another tab. */
export interface OverviewTabProps extends TabProps {
  onTab: (tab: string) => void;
}

const Row = styled.div`
  display: flex;
  align-items: center;
  gap: 1rem;
  padding: 0.875rem 1.125rem;
  border-top: 1px solid ${REPORT_LINE};
  &:first-of-type { border-top: none; }
`;

const RowText = styled.div`
  flex: 1;
  min-width: 0;
  strong { display: block; font-weight: 500; font-size: 0.9375rem; }
  span { font-size: 0.8125rem; color: ${REPORT_SECONDARY}; }
`;

const Amount = styled.div<{ $down: boolean }>`
  font-variant-numeric: tabular-nums;
  white-space: nowrap;
  color: ${(p) => (p.$down ? REPORT_DOWN : '#000')};
`;

const LinkLike = styled.button`
  background: none;
  padding: 0;
  font-size: 0.875rem;
  text-decoration: underline;
  text-underline-offset: 3px;
`;

const ClearBox = styled.div`
  display: flex;
  gap: 0.875rem;
  align-items: flex-start;
  padding: 1.75rem 1.125rem;
  strong { display: block; font-weight: 500; }
  p { margin: 0.25rem 0 0; font-size: 0.875rem; color: ${REPORT_SECONDARY}; }
`;

const Tick = styled.span`
  display: inline-flex;
  align-items: center;
  justify-content: center;
  flex: none;
  width: 2rem;
  height: 2rem;
  border-radius: 50%;
  background: #E3F5EA;
  color: ${REPORT_UP};
`;

const ChartBox = styled.div`
  padding: 1rem 1.125rem;
`;

function AttentionRow({ item, onTab }: { item: AttentionItem; onTab: (tab: string) => void }) {
  const negative = item.amount !== null && item.amount < 0;
  return (
    <Row>
      <RowText>
        <strong>{item.title}</strong>
        <span>{item.reason}</span>
      </RowText>
      {item.amount !== null ? <Amount $down={negative}>{negative ? `−${formatNaira(-item.amount)}` : formatNaira(item.amount)}</Amount> : null}
      {'to' in item.action ? (
        <ReportLink to={item.action.to}>{item.action.label}</ReportLink>
      ) : (
        <LinkLike type="button" onClick={() => 'tab' in item.action && onTab(item.action.tab)}>
          {item.action.label}
        </LinkLike>
      )}
    </Row>
  );
}

const lowerFirst = (text: string): string => text.charAt(0).toLowerCase() + text.slice(1);

export function AttentionPanel({ items, onTab }: { items: readonly AttentionItem[]; onTab: (tab: string) => void }) {
  const [open, setOpen] = useState(false);
  const shown = open ? items : items.slice(0, ATTENTION_SHOWN);
  const hidden = items.slice(ATTENTION_SHOWN);
  return (
    <ReportPanel aria-labelledby="attention-title">
      <ReportPanelHeader id="attention-title" title="Needs your attention" end={items.length > 0 ? countWithNoun(items.length, 'thing') : null} />
      {items.length === 0 ? (
        <ClearBox>
          <Tick aria-hidden>✓</Tick>
          <div>
            <strong>Nothing needs you in this period</strong>
            <p>Every cash count matched, every transfer is confirmed, and none of your best sellers has run out.</p>
          </div>
        </ClearBox>
      ) : (
        <>
          {shown.map((item) => (
            <AttentionRow key={item.key} item={item} onTab={onTab} />
          ))}
          <ShowMoreButton hidden={hidden.length} open={open} onToggle={() => setOpen((v) => !v)}>
            {`Show ${hidden.length} more: ${hidden.map((item) => lowerFirst(item.title)).join('; ')}`}
          </ShowMoreButton>
        </>
      )}
    </ReportPanel>
  );
}

/** The hours a one-day chart shows: 7 am to 9 pm, and any other hour with a sale. */
export function chartHours(buckets: readonly HourBucket[]): HourBucket[] {
  return buckets.filter((b) => (b.hour >= 7 && b.hour <= 21) || b.count > 0);
}

function chartBars(oneDay: boolean, summary: SalesSummary, hours: readonly HourBucket[]): { title: string; bars: Bar[] } {
  if (oneDay) {
    return {
      title: 'Sales each hour',
      bars: chartHours(hours).map((b) => ({
        key: String(b.hour),
        tick: b.hour % 3 === 0 ? hourLabel(b.hour).replace(' ', '') : '',
        name: hourLabel(b.hour),
        value: b.net,
        detail: countWithNoun(b.count, 'sale'),
      })),
    };
  }
  const points = summary.trend;
  if (summary.grain === 'week') {
    return {
      title: 'Sales each week',
      bars: points.map((p, i) => {
        const label = shortDayLabel(p.key);
        const dayMonth = label.split(' ').slice(1).join(' ');
        return { key: p.key, tick: points.length > 16 && i % 2 === 1 ? '' : dayMonth, name: `Week of ${label}`, value: p.net, detail: countWithNoun(p.count, 'sale') };
      }),
    };
  }
  const every = Math.ceil(points.length / 10);
  return {
    title: 'Sales each day',
    bars: points.map((p, i) => {
      const label = shortDayLabel(p.key);
      const tick = points.length <= 7 ? label.slice(0, 3) : i % every === 0 ? String(Number(p.key.slice(8))) : '';
      return { key: p.key, tick, name: label, value: p.net, detail: countWithNoun(p.count, 'sale') };
    }),
  };
}

export function SalesChartPanel({ data, summary, zone }: { data: ReportData; summary: SalesSummary; zone: Zone }) {
  const oneDay = periodDayCount(data.range, zone) === 1;
  const hours = useMemo(() => hourBuckets(data.view, zone), [data, zone]);
  const { title, bars } = chartBars(oneDay, summary, hours);
  const top = bars.reduce<Bar | null>((best, bar) => (!best || bar.value > best.value ? bar : best), null);
  const narrative = salesNarrative({ grain: oneDay ? 'hour' : summary.grain, points: summary.trend, hours, days: periodDayCount(data.range, zone) });
  return (
    <ReportPanel aria-labelledby="chart-title">
      <ReportPanelHeader id="chart-title" title={title} end={narrative ? <InfoTip text={narrative} /> : null} />
      {bars.some((bar) => bar.value > 0) ? (
        <ChartBox>
          <SimpleBarChart
            bars={bars}
            highlight={top?.key}
            topLabel={top ? shortNaira(top.value) : undefined}
            format={formatNaira}
            label={title}
            maxBarSize={bars.length > 20 ? 14 : 32}
            minHeight="12rem"
          />
        </ChartBox>
      ) : (
        <ReportEmpty>No sales to show yet.</ReportEmpty>
      )}
    </ReportPanel>
  );
}

export function OverviewTab({ data, prev, against, shifts, zone, now, onTab }: OverviewTabProps) {
  const figures = useMemo(() => overviewFigures({ data, shifts }, prev, zone, now), [data, prev, shifts, zone, now]);
  const { headline, summary, attention } = figures;
  const label = prev ? against : null;
  const marginNote = () => {
    if (!headline.profit.known) return 'Add cost prices to see it';
    const margin = `${headline.profit.margin ?? 0}% margin`;
    const move = headline.profit.marginMove;
    if (move === null || !label) return margin;
    if (move === 0) return `${margin}, no change on ${label}`;
    return (
      <>
        {`${margin} · `}
        <span style={{ color: move > 0 ? REPORT_UP : REPORT_DOWN, fontWeight: 500 }}>{`${move > 0 ? '↑' : '↓'} ${Math.abs(move)} pts`}</span>
        {` on ${label}`}
      </>
    );
  };
  const { closed, variance } = headline.cash;
  const salesMove = headline.sales.move.pct !== null && label;
  return (
    <>
      <ReportTiles aria-label="This period at a glance">
        <div>
          <TileLabel>Net sales</TileLabel>
          <TileValue>{formatNaira(headline.net.value)}</TileValue>
          <TileNote>
            <MoveNote move={headline.net.move} against={label} money />
          </TileNote>
        </div>
        <div>
          <TileLabel>Profit</TileLabel>
          <TileValue>{headline.profit.known ? formatNaira(headline.profit.value) : '—'}</TileValue>
          <TileNote>{marginNote()}</TileNote>
        </div>
        <div>
          <TileLabel>Sales</TileLabel>
          <TileValue>{groupCount(headline.sales.count)}</TileValue>
          <TileNote>
            {headline.sales.count > 0 ? `${formatNaira(headline.sales.average)} each on average${salesMove ? ' · ' : ''}` : null}
            <MoveNote move={headline.sales.move} against={label} />
          </TileNote>
        </div>
        <div>
          <TileLabel>Cash count</TileLabel>
          <TileValue $tone={closed > 0 && variance < 0 ? REPORT_DOWN : undefined}>{closed === 0 ? '—' : varianceShortLabel(variance)}</TileValue>
          <TileNote>
            {closed === 0
              ? 'No shift was ended in this period'
              : variance === 0
                ? closed === 1
                  ? 'The ended shift matched'
                  : `All ${countWithNoun(closed, 'ended shift')} matched`
                : `Across ${countWithNoun(closed, 'ended shift')}`}
          </TileNote>
        </div>
      </ReportTiles>
      <ReportColumns $ratio="1.45fr 1fr">
        <AttentionPanel items={attention} onTab={onTab} />
        <SalesChartPanel data={data} summary={summary} zone={zone} />
      </ReportColumns>
    </>
  );
}

