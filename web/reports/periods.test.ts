import { describe, expect, it } from 'vitest';
import { localOffset } from '../ui/format';
import {
  comparisonFor,
  historyNotice,
  historyStart,
  percentMove,
  periodDayCount,
  periodLabel,
  previousPeriod,
  reportRange,
  type ReportPeriodId,
} from './periods';

// Lagos: one hour east of UTC all year.
const LAGOS = 60;
const at = (text: string) => Date.parse(`${text}+01:00`);
const day = (text: string) => at(`${text}T00:00:00`);

describe('reportRange', () => {
  const cases: [string, ReportPeriodId, string, string, string][] = [
    ['today', 'today', '2025-05-31T15:00:00', '2025-05-31', '2025-06-01'],
    ['yesterday on 1 January', 'yesterday', '2025-01-01T09:00:00', '2024-12-31', '2025-01-01'],
    ['this week on a Monday is just today', 'this_week', '2025-02-03T10:00:00', '2025-02-03', '2025-02-04'],
    ['this week on a Sunday starts six days back', 'this_week', '2025-02-09T10:00:00', '2025-02-03', '2025-02-10'],
    ['this month ends at the end of today', 'this_month', '2025-02-12T10:00:00', '2025-02-01', '2025-02-13'],
    ['last month on 1 January is December', 'last_month', '2025-01-01T00:30:00', '2024-12-01', '2025-01-01'],
    ['last 3 months clamps the 31st to February', 'last_3_months', '2025-05-31T12:00:00', '2025-02-28', '2025-06-01'],
    ['last 3 months clamps to 29 February in a leap year', 'last_3_months', '2024-05-31T12:00:00', '2024-02-29', '2024-06-01'],
    ['last 3 months across a year', 'last_3_months', '2025-01-15T12:00:00', '2024-10-15', '2025-01-16'],
  ];
  it.each(cases)('%s', (_name, period, now, from, to) => {
    expect(reportRange(period, at(now), LAGOS)).toEqual({ from: day(from), to: day(to) });
  });

  it('takes custom days in either order and refuses days that do not exist', () => {
    const now = at('2025-03-20T12:00:00');
    expect(reportRange('custom', now, LAGOS, { fromDay: '2025-03-10', toDay: '2025-03-03' })).toEqual({
      from: day('2025-03-03'),
      to: day('2025-03-11'),
    });
    expect(reportRange('custom', now, LAGOS, { fromDay: '2025-02-30', toDay: '2025-03-03' })).toBeNull();
    expect(reportRange('custom', now, LAGOS, { fromDay: '2025-3-1', toDay: '2025-03-03' })).toBeNull();
    expect(reportRange('custom', now, LAGOS, null)).toBeNull();
    expect(reportRange('fortnight', now, LAGOS)).toBeNull();
  });

  it('follows the computer’s own calendar', () => {
    const now = new Date(2025, 2, 12, 15, 30).getTime();
    expect(reportRange('today', now, localOffset)).toEqual({
      from: new Date(2025, 2, 12).getTime(),
      to: new Date(2025, 2, 13).getTime(),
    });
    expect(reportRange('last_month', now, localOffset)).toEqual({
      from: new Date(2025, 1, 1).getTime(),
      to: new Date(2025, 2, 1).getTime(),
    });
  });

  it('keeps local midnights across a daylight-saving change', () => {
    // A zone two hours east from 30 March 2025 01:00 UTC, one hour before.
    const change = Date.UTC(2025, 2, 30, 1);
    const zone = (instant: number) => (instant >= change ? 120 : 60);
    const range = reportRange('custom', Date.UTC(2025, 3, 5), zone, { fromDay: '2025-03-29', toDay: '2025-03-31' });
    expect(range).toEqual({ from: Date.UTC(2025, 2, 28, 23), to: Date.UTC(2025, 2, 31, 22) });
    expect(periodDayCount(range!, zone)).toBe(3);
    expect(periodLabel(range!, zone)).toBe('29 Mar to 31 Mar 2025');
  });
});

describe('day counts and labels', () => {
  it.each([
    [day('2025-02-03'), day('2025-02-04'), 1, '3 Feb 2025'],
    [day('2025-02-03'), day('2025-02-10'), 7, '3 Feb to 9 Feb 2025'],
    [day('2024-12-28'), day('2025-01-04'), 7, '28 Dec 2024 to 3 Jan 2025'],
    [day('2024-02-01'), day('2024-03-01'), 29, '1 Feb to 29 Feb 2024'],
  ])('%s to %s', (from, to, count, label) => {
    expect(periodDayCount({ from, to }, LAGOS)).toBe(count);
    expect(periodLabel({ from, to }, LAGOS)).toBe(label);
  });
});

describe('comparison periods', () => {
  const cases: [string, ReportPeriodId, string, string, string, string][] = [
    ['today at 10:30 against yesterday up to 10:30', 'today', '2025-02-05T10:30:00', '2025-02-04T00:00:00', '2025-02-04T10:30:00', 'yesterday'],
    ['yesterday against the whole day before', 'yesterday', '2025-02-05T10:30:00', '2025-02-03T00:00:00', '2025-02-04T00:00:00', 'the day before'],
    ['this week on Wednesday 15:00', 'this_week', '2025-02-05T15:00:00', '2025-01-27T00:00:00', '2025-01-29T15:00:00', 'last week'],
    ['this month against last month so far', 'this_month', '2025-03-10T12:00:00', '2025-02-01T00:00:00', '2025-02-10T12:00:00', 'last month'],
    ['this month on 31 March is cut at 1 March', 'this_month', '2025-03-31T12:00:00', '2025-02-01T00:00:00', '2025-03-01T00:00:00', 'last month'],
    ['last month against the whole month before', 'last_month', '2025-03-10T12:00:00', '2025-01-01T00:00:00', '2025-02-01T00:00:00', 'the month before'],
  ];
  it.each(cases)('%s', (_name, period, now, from, to, label) => {
    const range = reportRange(period, at(now), LAGOS)!;
    expect(comparisonFor(period, range, at(now), LAGOS)).toEqual({ range: { from: at(from), to: at(to) }, label });
  });

  it('compares a finished custom range with the same number of days before it', () => {
    const range = reportRange('custom', at('2025-03-20T12:00:00'), LAGOS, { fromDay: '2025-03-03', toDay: '2025-03-09' })!;
    expect(previousPeriod('custom', range, at('2025-03-20T12:00:00'), LAGOS)).toEqual({
      range: { from: day('2025-02-24'), to: day('2025-03-03') },
      label: 'the previous 7 days',
    });
    const one = reportRange('custom', at('2025-03-20T12:00:00'), LAGOS, { fromDay: '2025-03-03', toDay: '2025-03-03' })!;
    expect(previousPeriod('custom', one, at('2025-03-20T12:00:00'), LAGOS).label).toBe('the day before');
  });

  it('gives an empty comparison when now lies before the range', () => {
    const range = reportRange('today', at('2025-02-05T10:00:00'), LAGOS)!;
    const cmp = previousPeriod('today', range, range.from - 1000, LAGOS);
    expect(cmp.range.to).toBe(cmp.range.from);
  });
});

describe('percentMove', () => {
  it.each([
    [150, 0, null],
    [150, null, null],
    [90, 100, -10],
    [0, 100, -100],
    [105, 200, -47],
    [1025, 1000, 3],
    [975, 1000, -2],
  ])('%s against %s', (now, before, pct) => {
    expect(percentMove(now, before).pct).toBe(pct);
  });
  it('keeps the earlier value for the money hint', () => {
    expect(percentMove(90, 100)).toEqual({ pct: -10, previous: 100 });
  });
});

describe('history kept on this computer', () => {
  const loadedAt = at('2025-06-01T12:00:00');
  it.each([
    ['offline never has a start', { mode: 'offline', days: 90, since: null }, null],
    ['all history', { mode: 'linked', days: 0, since: null }, null],
    ['since all', { mode: 'linked', days: 90, since: 'all' as const }, null],
    ['a stored since', { mode: 'linked', days: 90, since: at('2025-03-01T00:00:00') }, at('2025-03-01T00:00:00')],
    ['90 days by default', { mode: 'linked', days: null, since: null }, loadedAt - 90 * 86_400_000],
    ['a year', { mode: 'linked', days: 365, since: null }, loadedAt - 365 * 86_400_000],
  ])('%s', (_name, history, start) => {
    expect(historyStart(history, loadedAt)).toBe(start);
  });

  it('tells when a period starts before the kept history, or lies wholly before it', () => {
    const history = { mode: 'linked', days: 90, since: at('2025-03-03T08:00:00') };
    const partly = { from: day('2025-03-01'), to: day('2025-03-10') };
    const before = { from: day('2025-02-01'), to: day('2025-03-01') };
    const after = { from: day('2025-03-04'), to: day('2025-03-10') };
    expect(historyNotice(partly, history, loadedAt, LAGOS)).toBe(
      'This computer only keeps 90 days of sales (from 3 Mar 2025). Sales before that are not on this computer, so the figures for this period only cover the days from then on.',
    );
    expect(historyNotice(before, history, loadedAt, LAGOS)).toBe(
      'This computer only keeps 90 days of sales (from 3 Mar 2025), so there are no sales on it for this period.',
    );
    expect(historyNotice(after, history, loadedAt, LAGOS)).toBeNull();
    expect(historyNotice(before, { ...history, mode: 'offline' }, loadedAt, LAGOS)).toBeNull();
    expect(historyNotice(before, { mode: 'linked', days: 365, since: at('2025-03-03T08:00:00') }, loadedAt, LAGOS)).toContain('keeps 1 year of sales');
  });
});
