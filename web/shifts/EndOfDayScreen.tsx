// The end of day: one calendar day's drawers, takings and returns, with its
// CSV and printout. Every role may open it; the shifts shown are limited to
// the person's own unless they may see everyone's.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useCan } from '../frame/contracts/operator';
import { PageLayout } from '../frame/page-frame/PageLayout';
import { reportDataKey, REPORT_FRESH_MS } from '../reports/data';
import { staffSummary } from '../reports/figures';
import { dayRange, reportRange } from '../reports/periods';
import { ActionButton } from '../ui/buttons';
import { DayPicker, todayText } from '../ui/dates';
import { dayParts, formatDateTime, localOffset, longDayLabel } from '../ui/format';
import { Download, Printer } from '../ui/icons';
import { FiguresSkeleton } from '../ui/page';
import { useSaveCsv } from '../ui/saveCsv';
import { LoadError } from '../ui/status';
import { useToast } from '../ui/toast';
import { endOfDaySummary, shiftTotals } from './end-of-day';
import { EndOfDayView } from './EndOfDayView';
import { endOfDayCsv, endOfDayFileName, endOfDayHtml } from './exports';
import { listAllShifts, NOBODY } from './queries';
import { useShiftState } from './ShiftProvider';
import { provideReportStaffSummary, useReportEngine, useShiftEngine, useShiftServices, useStoreName } from './services';

// This screen's chunk carries the reports' figures; the default services use them from here.
provideReportStaffSummary(staffSummary);

export const EOD_PRINT_FAILED = 'Printing didn’t start. Try again, or use Export.';

const rangeKey = (range: { from: number; to: number } | null) => (range ? `${range.from}-${range.to}` : 'none');

export function EndOfDayScreen() {
  const engine = useShiftEngine();
  const reports = useReportEngine();
  const context = useShiftState();
  const can = useCan();
  const services = useShiftServices();
  const storeName = useStoreName();
  const save = useSaveCsv();
  const toast = useToast();
  const now = Date.now();
  const today = todayText(now);
  const yesterdayRange = reportRange('yesterday', now, localOffset);
  const yesterday = yesterdayRange ? dayParts(yesterdayRange.from, localOffset).day : today;
  const [day, setDay] = useState(today);
  const range = dayRange(day, localOffset);
  const maySeeAll = can('shifts:view_all');
  const userId = context.user?.id ?? null;
  const enabled = engine !== null && range !== null;

  const data = useQuery({
    queryKey: reportDataKey(range),
    queryFn: ({ signal }) => services.loadDay(reports!, range!, { signal }),
    enabled: enabled && reports !== null,
    staleTime: REPORT_FRESH_MS,
  });
  const shifts = useQuery({
    queryKey: ['shifts', 'report', rangeKey(range), maySeeAll, userId],
    queryFn: () =>
      listAllShifts(engine!, {
        from: range!.from,
        to: range!.to,
        ...(maySeeAll ? {} : { operatorId: userId ?? NOBODY }),
      }),
    enabled,
  });
  const legacy = useQuery({
    queryKey: ['reports', 'cash-drawer', day],
    queryFn: () => engine!.cashDrawer(day),
    enabled,
  });

  const summary = data.data ? endOfDaySummary(data.data.view, services.staffSummary(data.data.view)) : null;
  // A failed shifts read shows the day as if no shift was started.
  const totals = shiftTotals(shifts.isError ? [] : (shifts.data ?? []));
  const dayText = longDayLabel(day);

  const showStaff = can('reports:view');
  // Export and Print wait for the whole day: its figures and its shifts.
  const loaded = summary !== null && !shifts.isPending;
  const exportDay = () => summary && save(endOfDayFileName(day), () => endOfDayCsv(day, summary, totals, showStaff));
  const printDay = async () => {
    if (!summary) return;
    const body = endOfDayHtml(summary, {
      storeName,
      dayText,
      printedAtText: formatDateTime(new Date()),
      zone: localOffset,
      shifts: totals,
      legacy: legacy.data ?? null,
      showStaff,
    });
    if (!(await services.printHtml(`End of day ${dayText}`, body))) toast.error(EOD_PRINT_FAILED);
  };

  let body;
  if (data.isError) body = <LoadError what="the day" retry={() => data.refetch()} />;
  else if (!summary || (shifts.isPending && enabled)) body = <FiguresSkeleton tiles={4} />;
  else body = <EndOfDayView summary={summary} totals={totals} showStaff={showStaff} legacy={legacy.data ?? null} />;

  return (
    <PageLayout
      title="End of day"
      showBack={can('reports:view')}
      actions={
        <>
          {(day === today || day === yesterday) && <span>{dayText}</span>}
          <DayPicker value={day} onChange={setDay} today={today} yesterday={yesterday} />
          <ActionButton outline disabled={!loaded} onClick={() => void exportDay()}>
            <Download size={16} />
            Export
          </ActionButton>
          <ActionButton disabled={!loaded} onClick={() => void printDay()}>
            <Printer size={16} />
            Print
          </ActionButton>
        </>
      }
    >
      {body}
    </PageLayout>
  );
}
