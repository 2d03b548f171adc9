// What the shift screens take from their neighbours: the engine of the open
// store, the printer and the day's report data. Each comes through here, so
// tests can hand in fakes and the application hands in the real ones.
import { createContext, useContext, useMemo, useRef, type ReactNode } from 'react';
import { useBusinessRecord } from '../frame/contracts/business';
import type { Engine } from '../engine/engine';
import type { ReportEngine } from '../reports/data';
import type { ReportView } from '../reports/figures';
import { useStoreSession } from '../frame/contracts/store-session';
import { useOperator } from '../frame/contracts/operator';
import { guardShiftEngine } from './shift-guard';
import type { DayView, StaffRow } from './end-of-day';

/** The engine operations the shift screens call. */
export type ShiftEngine = Pick<
  Engine,
  | 'shiftSettings'
  | 'setShiftSettings'
  | 'currentShift'
  | 'getShift'
  | 'listShifts'
  | 'countShifts'
  | 'shiftOperators'
  | 'openShift'
  | 'addCashMovement'
  | 'closeShift'
  | 'setShiftLeftOpen'
  | 'shiftSummary'
  | 'listCashMovements'
  | 'shiftSales'
  | 'shiftReturns'
  | 'closeDraft'
  | 'saveCloseDraft'
  | 'cashDrawer'
>;

const SHIFT_ENGINE_METHODS = ['shiftSettings', 'currentShift', 'listShifts', 'openShift', 'closeShift'] as const;

export function isShiftEngine(value: unknown): value is ShiftEngine {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  return SHIFT_ENGINE_METHODS.every((name) => typeof record[name] === 'function');
}

/**
 * The open store's shift operations while the store is ready, else null. Its
 * writes ask the role in effect at the time of each call.
 */
export function useShiftEngine(): ShiftEngine | null {
  const session = useStoreSession();
  const { can, operator } = useOperator();
  const acting = useRef({ can, operatorId: operator?.id ?? null });
  acting.current = { can, operatorId: operator?.id ?? null };
  const engine = session.ready && isShiftEngine(session.engine) ? session.engine : null;
  return useMemo(
    () =>
      engine
        ? guardShiftEngine(engine, {
            can: (permission) => acting.current.can(permission),
            // Who the engine records as acting, else who the page says is.
            operatorId: () => (typeof engine.getOperator === 'function' ? (engine.getOperator()?.id ?? null) : acting.current.operatorId),
          })
        : null,
    [engine],
  );
}

/** The open store's report reads while the store is ready, else null. */
export function useReportEngine(): ReportEngine | null {
  const session = useStoreSession();
  return session.ready ? session.engine : null;
}

export interface DayRange {
  from: number;
  to: number;
}

export interface ShiftServices {
  /** Prints an HTML body on the system's print dialog; true once the dialog was asked for. */
  printHtml(title: string, body: string): Promise<boolean>;
  /** The report data of one day (sales made and returns made in it); shared with the reports' cache. */
  loadDay(engine: ReportEngine, range: DayRange, options: { signal?: AbortSignal }): Promise<{ view: DayView }>;
  /** Sales by staff member over the same view. */
  staffSummary(view: DayView): StaffRow[];
}

// The reports' code loads with the end of day, the first day or the first
// printout asked for, not with the shift provider that every screen sits in.
type StaffFigures = (view: ReportView) => StaffRow[];
let reportStaffSummary: StaffFigures | null = null;

/** The end of day's screen hands the reports' staff figures in as it loads. */
export function provideReportStaffSummary(figures: StaffFigures): void {
  reportStaffSummary ??= figures;
}

export const DEFAULT_SHIFT_SERVICES: ShiftServices = {
  printHtml: async (title, body) => (await import('../reports/files')).printHtml(title, body),
  loadDay: async (engine, range, options) => {
    const [{ loadReportData }, { staffSummary }] = await Promise.all([import('../reports/data'), import('../reports/figures')]);
    reportStaffSummary ??= staffSummary;
    return loadReportData(engine, range, options);
  },
  // The view handed back is the one loadDay gave, so it is the reports' own.
  staffSummary: (view) => {
    if (!reportStaffSummary) throw new Error('The day has not been loaded yet.');
    return reportStaffSummary(view as ReportView);
  },
};

const ShiftServicesContext = createContext<ShiftServices>(DEFAULT_SHIFT_SERVICES);

export function ShiftServicesProvider({ services, children }: { services: Partial<ShiftServices>; children: ReactNode }) {
  const outer = useContext(ShiftServicesContext);
  const value = useMemo(() => ({ ...outer, ...services }), [outer, services]);
  return <ShiftServicesContext.Provider value={value}>{children}</ShiftServicesContext.Provider>;
}

export function useShiftServices(): ShiftServices {
  return useContext(ShiftServicesContext);
}

export const YOUR_STORE = 'Your store';

/** The business name for printouts. */
export function useStoreName(): string {
  const business = useBusinessRecord();
  const name = typeof business?.name === 'string' ? business.name.trim() : '';
  return name || YOUR_STORE;
}
