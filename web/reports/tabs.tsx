// The Money, Products and stock, and People tabs of the Reports screen.

import { useMemo, useState, type ReactNode } from 'react';
import { Link } from 'react-router-dom';
import styled from 'styled-components';
import type { ShiftRecord } from '../engine/shift-store';
import { SimpleBarChart } from '../ui/BarChart';
import { hourLabel, type Zone } from '../ui/format';
import type { ReportData } from './data';
import { NOT_RECORDED, paymentsByMethod, profitByProduct, summarizeSales, unitsSold, type ProductSalesRow } from './figures';
import { busyHoursTip, hourBuckets, reportRelativeDay } from './insights';
import {
  InfoTip,
  LIST_SHOWN,
  MoveNote,
  PointsNote,
  REPORT_DOWN,
  REPORT_FIGURE_FONT,
  REPORT_SECONDARY,
  REPORT_UP,
  ReportColumns,
  ReportEmpty,
  ReportLink,
  ReportNote,
  ReportPanel,
  ReportPanelHeader,
  ReportTable,
  ReportTiles,
  ShowMoreButton,
  TileLabel,
  TileNote,
  TileValue,
  countWithNoun,
  HiddenLabel,
} from './kit';
import { formatNaira, groupCount, percentShare, roundHalf, varianceShortLabel } from './money';
import { percentMove, periodDayCount } from './periods';
import { customerSummary, lowMarginProducts, productsTabFigures, staffRows } from './stock-people';

export interface TabProps {
  data: ReportData;
  prev: ReportData | null;
  against: string | null;
  shifts: readonly ShiftRecord[];
  zone: Zone;
  now: number;
}

const Sub = styled.div`
  font-size: 0.8125rem;
  color: ${REPORT_SECONDARY};
`;

const Methods = styled.div`
  display: flex;
  flex-wrap: wrap;
  gap: 1rem;
  padding: 1.125rem;
  & > div { flex: 1 1 12rem; display: flex; flex-direction: column; gap: 0.25rem; }
  strong { font-family: ${REPORT_FIGURE_FONT}; font-weight: 500; font-size: 1.375rem; }
`;

const Down = styled.span`
  color: ${REPORT_DOWN};
`;

/** The rows of a list that are shown, and its show-more button. */
function useFolded<T>(rows: readonly T[], shown = LIST_SHOWN): [readonly T[], ReactNode] {
  const [open, setOpen] = useState(false);
  return [open ? rows : rows.slice(0, shown), <ShowMoreButton hidden={rows.length - shown} open={open} onToggle={() => setOpen((v) => !v)} />];
}

// ---------------------------------------------------------------- money

export function MoneyTab({ data, prev, against, zone }: TabProps) {
  const figures = useMemo(() => {
    const summary = summarizeSales(data.view, zone, data.loadedAt);
    return { summary, profit: profitByProduct(data.view, data.catalog), payments: paymentsByMethod(data.view) };
  }, [data, zone]);
  const prevProfit = useMemo(() => (prev ? profitByProduct(prev.view, prev.catalog) : null), [prev]);
  const { summary, profit, payments } = figures;
  const low = useMemo(() => lowMarginProducts(profit), [profit]);
  const [lowShown, lowMore] = useFolded(low);
  const known = profit.lines > 0;
  const marginPoints = profit.margin !== null && prevProfit && prevProfit.margin !== null ? roundHalf(profit.margin - prevProfit.margin) : null;
  const offShare = summary.discounts > 0 ? roundHalf(percentShare(summary.discounts, summary.totalSales + summary.discounts) ?? 0) : null;
  const excludedCount = profit.excluded.products.length;

  return (
    <>
      <ReportTiles aria-label="Money at a glance">
        <div>
          <TileLabel>Net sales</TileLabel>
          <TileValue>{formatNaira(summary.netSales)}</TileValue>
          <TileNote>{summary.returns > 0 ? `${formatNaira(summary.returns)} given back on returns` : 'Nothing given back'}</TileNote>
        </div>
        <div>
          <TileLabel>Profit</TileLabel>
          <TileValue>{known ? formatNaira(profit.profit) : '—'}</TileValue>
          <TileNote>
            {known ? (
              <>
                {`${roundHalf(profit.margin ?? 0)}% margin`}
                {marginPoints !== null && against ? ' · ' : null}
                <PointsNote points={marginPoints} against={prev ? against : null} />
              </>
            ) : (
              'Add cost prices to see it'
            )}
          </TileNote>
        </div>
        <div>
          <TileLabel>Discounts given</TileLabel>
          <TileValue>{formatNaira(summary.discounts)}</TileValue>
          <TileNote>{offShare === null ? 'No discounts' : `${offShare === 0 ? 'Under 1' : offShare}% off the full price`}</TileNote>
        </div>
        <div>
          <TileLabel>Not confirmed yet</TileLabel>
          <TileValue>{payments.unconfirmed.count === 0 ? 'None' : formatNaira(payments.unconfirmed.total)}</TileValue>
          <TileNote>
            {payments.unconfirmed.count === 0 ? (
              'Every card and transfer payment is confirmed'
            ) : (
              <>
                {`${countWithNoun(payments.unconfirmed.count, 'payment')} · `}
                <ReportLink to="/sales?view=unconfirmed">Check them</ReportLink>
              </>
            )}
          </TileNote>
        </div>
      </ReportTiles>

      <ReportPanel aria-labelledby="paid-title" style={{ marginBottom: '1.75rem' }}>
        <ReportPanelHeader id="paid-title" title="How customers paid" end={<Sub>After money given back</Sub>} />
        {payments.rows.length === 0 ? (
          <ReportEmpty>No money was taken in this period.</ReportEmpty>
        ) : (
          <Methods>
            {payments.rows.map((row) => (
              <div key={row.method}>
                <Sub>{row.label}</Sub>
                <strong>{formatNaira(row.total)}</strong>
                <Sub>{[row.share === null ? null : `${roundHalf(row.share)}%`, countWithNoun(row.count, 'sale')].filter(Boolean).join(' · ')}</Sub>
              </div>
            ))}
          </Methods>
        )}
      </ReportPanel>

      <ReportPanel aria-labelledby="low-title">
        <ReportPanelHeader
          id="low-title"
          title="Selling for little profit"
          sub="Under 10% margin, or sold at a loss. Check the price against what you pay for them."
          end={low.length > 0 ? <Sub>{countWithNoun(low.length, 'product')}</Sub> : null}
        />
        {!known ? (
          <ReportEmpty>No sale in this period has a cost price, so profit can’t be worked out.</ReportEmpty>
        ) : low.length === 0 ? (
          <ReportEmpty>Every product kept at least 10% of what it sold for.</ReportEmpty>
        ) : (
          <>
            <ReportTable>
              <thead>
                <tr>
                  <th>Product</th>
                  <th className="n">Sold</th>
                  <th className="n">Money in</th>
                  <th className="n">Profit</th>
                  <th className="n">Margin</th>
                  <th className="act">
                    <HiddenLabel>Action</HiddenLabel>
                  </th>
                </tr>
              </thead>
              <tbody>
                {lowShown.map((row) => (
                  <tr key={row.key}>
                    <td>{row.name}</td>
                    <td className="n">{groupCount(row.quantity)}</td>
                    <td className="n">{formatNaira(row.revenue)}</td>
                    <td className="n">{row.profit < 0 ? <Down>{`−${formatNaira(-row.profit)}`}</Down> : formatNaira(row.profit)}</td>
                    <td className="n">{row.profit < 0 ? <Down>{`${roundHalf(row.margin ?? 0)}%`}</Down> : `${roundHalf(row.margin ?? 0)}%`}</td>
                    <td className="act">{row.key.startsWith('name:') ? null : <ReportLink to={`/inventory/${row.key}`}>Edit price</ReportLink>}</td>
                  </tr>
                ))}
              </tbody>
            </ReportTable>
            {lowMore}
          </>
        )}
        {known && excludedCount > 0 ? (
          <ReportNote>
            <span>
              {excludedCount === 1
                ? `${excludedCount} product has no cost price, so its profit can’t be worked out (${formatNaira(profit.excluded.revenue)} of sales left out).`
                : `${groupCount(excludedCount)} products have no cost price, so their profit can’t be worked out (${formatNaira(profit.excluded.revenue)} of sales left out).`}
            </span>
            <ReportLink to="/inventory">Add costs</ReportLink>
          </ReportNote>
        ) : null}
      </ReportPanel>
    </>
  );
}

// ---------------------------------------------------------------- products

const BuyRow = styled.div`
  display: flex;
  align-items: center;
  gap: 1rem;
  padding: 0.875rem 1.125rem;
  border-top: 1px solid #DFDED8;
  &:first-of-type { border-top: none; }
  & > div:first-child { flex: 1; min-width: 0; }
  .why { font-size: 0.8125rem; color: ${REPORT_SECONDARY}; }
  .urgent { color: ${REPORT_DOWN}; }
  .buy { text-align: right; white-space: nowrap; }
`;

const Ranked = styled.ol`
  list-style: none;
  margin: 0;
  padding: 0;
  li { display: flex; gap: 0.75rem; align-items: center; padding: 0.75rem 1.125rem; border-top: 1px solid #DFDED8; }
  li:first-child { border-top: none; }
  .name { flex: 1; min-width: 0; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
  .rank { width: 1.5rem; color: ${REPORT_SECONDARY}; }
`;

const ToggleButton = styled.button`
  background: none;
  font-size: 0.8125rem;
  text-decoration: underline;
  text-underline-offset: 3px;
`;

export function ProductsTab({ data, prev, against, zone }: TabProps) {
  const days = periodDayCount(data.range, zone);
  const figures = useMemo(() => productsTabFigures(data.view, data.catalog, days), [data, days]);
  const prevItems = useMemo(() => (prev ? unitsSold(prev.view) : null), [prev]);
  const [by, setBy] = useState<'revenue' | 'quantity'>('revenue');
  const best: ProductSalesRow[] = figures.best(by);
  const [buyShown, buyMore] = useFolded(figures.buy, 4);
  const [idleShown, idleMore] = useFolded(figures.notSelling);
  const suggested = figures.buy.filter((row) => row.suggested !== null);
  const runOutText = figures.runOut > 0 ? `${groupCount(figures.runOut)} ${figures.runOut === 1 ? 'has' : 'have'} run out` : null;
  const move = prevItems === null ? null : percentMove(figures.itemsSold, prevItems);

  return (
    <>
      <ReportTiles aria-label="Products and stock at a glance">
        <div>
          <TileLabel>Items sold</TileLabel>
          <TileValue>{groupCount(figures.itemsSold)}</TileValue>
          <TileNote>
            {figures.productsSold > 0 ? `Of ${countWithNoun(figures.productsSold, 'product')}` : null}
            {figures.productsSold > 0 && move?.pct !== null && move && against ? ' · ' : null}
            <MoveNote move={move} against={prev ? against : null} />
          </TileNote>
        </div>
        <div>
          <TileLabel>Stock on the shelf</TileLabel>
          <TileValue>{formatNaira(figures.inventory.valueAtCost)}</TileValue>
          <TileNote>{`What you paid · sells for ${formatNaira(figures.inventory.valueAtPrice)}`}</TileNote>
        </div>
        <div>
          <TileLabel>To buy</TileLabel>
          <TileValue>{suggested.length === 0 ? 'Nothing' : countWithNoun(suggested.length, 'product')}</TileValue>
          <TileNote>
            {suggested.length === 0 && !runOutText
              ? 'Nothing is running low'
              : [figures.buyCost !== null ? `About ${formatNaira(figures.buyCost)}` : null, runOutText].filter(Boolean).join(' · ')}
          </TileNote>
        </div>
        <div>
          <TileLabel>Not selling</TileLabel>
          <TileValue>{figures.notSelling.length === 0 ? 'None' : formatNaira(figures.tiedUp)}</TileValue>
          <TileNote>{figures.notSelling.length === 0 ? 'Everything in stock sold' : `Tied up in ${countWithNoun(figures.notSelling.length, 'product')} nobody bought`}</TileNote>
        </div>
      </ReportTiles>

      <ReportColumns $ratio="1.45fr 1fr">
        <ReportPanel aria-labelledby="buy-title">
          <ReportPanelHeader id="buy-title" title="Buy next" sub="Enough for two weeks at the pace you sold in this period. Most needed first." />
          {figures.buy.length === 0 ? (
            <ReportEmpty>Nothing needs buying right now.</ReportEmpty>
          ) : (
            <>
              {buyShown.map((row) => (
                <BuyRow key={row.item.id}>
                  <div>
                    <div>{row.item.name}</div>
                    <div className={row.urgent ? 'why urgent' : 'why'}>{row.reason}</div>
                  </div>
                  {row.suggested !== null ? (
                    <div className="buy">
                      <div>{`Buy ${groupCount(row.suggested)}`}</div>
                      <Sub>{row.cost !== null ? `about ${formatNaira(row.cost)}` : 'no cost price'}</Sub>
                    </div>
                  ) : null}
                  <ReportLink to={`/inventory/${row.item.id}?restock=1`}>Restock</ReportLink>
                </BuyRow>
              ))}
              {buyMore}
            </>
          )}
        </ReportPanel>
        <ReportPanel aria-labelledby="best-title">
          <ReportPanelHeader
            id="best-title"
            title="Best sellers"
            end={
              best.length > 0 ? (
                <ToggleButton
                  type="button"
                  aria-label={by === 'revenue' ? 'By money. Switch to by number sold' : 'By number sold. Switch to by money'}
                  onClick={() => setBy(by === 'revenue' ? 'quantity' : 'revenue')}
                >
                  {by === 'revenue' ? 'By money' : 'By number sold'}
                </ToggleButton>
              ) : null
            }
          />
          {best.length === 0 ? (
            <ReportEmpty>Nothing was sold in this period.</ReportEmpty>
          ) : (
            <Ranked>
              {best.map((row, i) => (
                <li key={row.key}>
                  <span className="rank">{i + 1}</span>
                  <span className="name">{row.name}</span>
                  <Sub>{`${groupCount(row.quantity)} sold`}</Sub>
                  <span>{formatNaira(row.revenue)}</span>
                </li>
              ))}
            </Ranked>
          )}
          {figures.categories ? <ReportNote>{figures.categories}</ReportNote> : null}
        </ReportPanel>
      </ReportColumns>

      <ReportPanel aria-labelledby="idle-title">
        <ReportPanelHeader
          id="idle-title"
          title="Not selling"
          sub="In stock, and nobody bought them in this period. The most money tied up first: think about a discount, or stop buying them."
        />
        {figures.notSelling.length === 0 ? (
          <ReportEmpty>Everything in stock sold at least once.</ReportEmpty>
        ) : (
          <>
            <ReportTable>
              <thead>
                <tr>
                  <th>Product</th>
                  <th className="n">In stock</th>
                  <th className="n">Tied up (at cost)</th>
                  <th className="n">Sells for</th>
                  <th className="act">
                    <HiddenLabel>Action</HiddenLabel>
                  </th>
                </tr>
              </thead>
              <tbody>
                {idleShown.map((row) => (
                  <tr key={row.item.id}>
                    <td>{row.item.name}</td>
                    <td className="n">{groupCount(row.quantity)}</td>
                    <td className="n">{row.valueAtCost === null ? 'No cost price' : formatNaira(row.valueAtCost)}</td>
                    <td className="n">{formatNaira(row.valueAtPrice)}</td>
                    <td className="act">
                      <ReportLink to={`/inventory/${row.item.id}`}>Open</ReportLink>
                    </td>
                  </tr>
                ))}
              </tbody>
            </ReportTable>
            {idleMore}
          </>
        )}
      </ReportPanel>
    </>
  );
}

// ---------------------------------------------------------------- people

const capitalFirst = (text: string): string => text.charAt(0).toUpperCase() + text.slice(1);

export function PeopleTab({ data, prev, against, shifts, zone, now }: TabProps) {
  const customers = useMemo(() => customerSummary(data.view), [data]);
  const prevShare = useMemo(() => (prev ? customerSummary(prev.view).namedShare : null), [prev]);
  const staff = useMemo(() => staffRows(data.view, shifts), [data, shifts]);
  const hours = useMemo(() => hourBuckets(data.view, zone), [data, zone]);
  const [topShown, topMore] = useFolded(customers.top);
  const label = prev ? against : null;
  const visits = customers.named.count;
  const shareMove = customers.namedShare !== null && prevShare !== null ? roundHalf(customers.namedShare - prevShare) : null;
  const newNow = data.newCustomers.total;
  const newBefore = prev ? prev.newCustomers.total : null;
  const hourBars = hours.filter((b) => (b.hour >= 7 && b.hour <= 21) || b.count > 0);
  const topHour = hourBars.reduce((best, b) => (b.count > best.count ? b : best), hourBars[0]);
  const tip = busyHoursTip(hours);

  return (
    <>
      <ReportTiles aria-label="People at a glance">
        <div>
          <TileLabel>Customers you know</TileLabel>
          <TileValue>{groupCount(customers.top.length)}</TileValue>
          <TileNote>{visits === 0 ? 'No sale had a customer on it' : `Bought ${groupCount(visits)} times in this period`}</TileNote>
        </div>
        <div>
          <TileLabel>Their share of sales</TileLabel>
          <TileValue>{customers.namedShare === null ? '—' : `${roundHalf(customers.namedShare)}%`}</TileValue>
          <TileNote>
            {visits > 0 ? formatNaira(customers.named.net) : null}
            {visits > 0 && shareMove !== null && label ? ' · ' : null}
            <PointsNote points={shareMove} against={label} />
          </TileNote>
        </div>
        <div>
          <TileLabel>New customers</TileLabel>
          <TileValue>{groupCount(newNow)}</TileValue>
          <TileNote>
            {newBefore === null || !label ? (
              'Added in this period'
            ) : newNow === newBefore ? (
              `Same as ${label}`
            ) : (
              <>
                <span style={{ color: newNow > newBefore ? REPORT_UP : REPORT_DOWN, fontWeight: 500 }}>{`${newNow > newBefore ? '↑' : '↓'} ${groupCount(Math.abs(newNow - newBefore))}`}</span>
                {` on ${label}`}
              </>
            )}
          </TileNote>
        </div>
        <div>
          <TileLabel>Sales with no customer</TileLabel>
          <TileValue>{groupCount(customers.walkIn.count)}</TileValue>
          <TileNote>{customers.walkIn.count === 0 ? 'Every sale had a customer' : 'Add a name at the till to know who comes back'}</TileNote>
        </div>
      </ReportTiles>

      <ReportColumns $ratio="1.45fr 1fr">
        <ReportPanel aria-labelledby="staff-title">
          <ReportPanelHeader id="staff-title" title="Your staff" sub="What each person sold, and how their drawer counted at the end of their shifts." />
          {staff.length === 0 ? (
            <ReportEmpty>No sales or shifts in this period.</ReportEmpty>
          ) : (
            <ReportTable>
              <thead>
                <tr>
                  <th>Person</th>
                  <th className="n">Net sales</th>
                  <th className="n">Drawer</th>
                  <th className="act">
                    <HiddenLabel>Action</HiddenLabel>
                  </th>
                </tr>
              </thead>
              <tbody>
                {staff.map((row) => {
                  const s = row.sales;
                  const salesLine = s
                    ? [countWithNoun(s.count, 'sale'), s.count > 0 ? `${formatNaira(s.averageSale)} each` : null, s.discounts > 0 ? `${formatNaira(s.discounts)} in discounts` : 'no discounts']
                        .filter(Boolean)
                        .join(' · ')
                    : 'No sales';
                  const d = row.drawer;
                  const drawerSub = [
                    d ? (d.off === 0 ? countWithNoun(d.shifts, 'shift') : `${groupCount(d.off)} of ${countWithNoun(d.shifts, 'shift')}`) : null,
                    row.open > 0 ? `${groupCount(row.open)} still open` : null,
                  ]
                    .filter(Boolean)
                    .join(' · ');
                  return (
                    <tr key={row.name}>
                      <td>
                        <div>{row.name === NOT_RECORDED ? 'Not recorded (older sales)' : row.name}</div>
                        <Sub>{salesLine}</Sub>
                      </td>
                      <td className="n">{s ? formatNaira(s.net) : ''}</td>
                      <td className="n">
                        <div>{d ? d.variance < 0 ? <Down>{varianceShortLabel(d.variance)}</Down> : varianceShortLabel(d.variance) : row.open > 0 ? 'Still open' : 'No shift ended'}</div>
                        {drawerSub ? <Sub>{drawerSub}</Sub> : null}
                      </td>
                      <td className="act">{d || row.open > 0 ? <ReportLink to="/shifts">Shifts</ReportLink> : null}</td>
                    </tr>
                  );
                })}
              </tbody>
            </ReportTable>
          )}
        </ReportPanel>
        <ReportPanel aria-labelledby="hours-title">
          <ReportPanelHeader id="hours-title" title="When customers come" end={tip ? <InfoTip text={tip} /> : null} />
          {hourBars.some((b) => b.count > 0) ? (
            <div style={{ padding: '1rem 1.125rem' }}>
              <SimpleBarChart
                bars={hourBars.map((b) => ({ key: String(b.hour), tick: b.hour % 3 === 0 ? hourLabel(b.hour).replace(' ', '') : '', name: hourLabel(b.hour), value: b.count, detail: formatNaira(b.net) }))}
                highlight={String(topHour.hour)}
                format={(n) => groupCount(n)}
                label="Sales in each hour"
                maxBarSize={18}
                minHeight="10rem"
              />
            </div>
          ) : (
            <ReportEmpty>No sales to show yet.</ReportEmpty>
          )}
        </ReportPanel>
      </ReportColumns>

      <ReportPanel aria-labelledby="top-title">
        <ReportPanelHeader id="top-title" title="Top customers" sub="Who spent the most. Worth a thank-you, or the first word on new stock." />
        {customers.top.length === 0 ? (
          <ReportEmpty>No sale in this period had a customer on it. Add a name or phone number at the till to see who comes back.</ReportEmpty>
        ) : (
          <>
            <ReportTable>
              <thead>
                <tr>
                  <th>Customer</th>
                  <th className="n">Visits</th>
                  <th className="n">Spent</th>
                  <th>Last came</th>
                  <th className="act">
                    <HiddenLabel>Action</HiddenLabel>
                  </th>
                </tr>
              </thead>
              <tbody>
                {topShown.map((row) => (
                  <tr key={row.key}>
                    <td>
                      {row.name}
                      {row.phone && row.phone !== row.name ? <span className="sub">{` · ${row.phone}`}</span> : null}
                    </td>
                    <td className="n">{groupCount(row.count)}</td>
                    <td className="n">{formatNaira(row.net)}</td>
                    <td>{row.lastAtMs === null ? '' : capitalFirst(reportRelativeDay(row.lastAtMs, now, zone))}</td>
                    <td className="act">
                      {row.key.startsWith('id:') ? <Link to={`/customers?customer=${encodeURIComponent(row.key.slice(3))}`}>Open</Link> : null}
                    </td>
                  </tr>
                ))}
              </tbody>
            </ReportTable>
            {topMore}
          </>
        )}
      </ReportPanel>
    </>
  );
}
