// The shifts and cash drawer: the provider the frame mounts, its screens and
// settings section, and the rules, figures and files other parts read.
export { ShiftProvider, useShiftState, sellBlockText, shiftKeys, type ShiftState, type ShiftCloseDeps } from './ShiftProvider';
export { ShiftsScreen, ShiftPage } from './ShiftsScreen';
export { ShiftDetail } from './ShiftDetail';
export { EndOfDayScreen } from './EndOfDayScreen';
export { EndOfDayView } from './EndOfDayView';
export { ShiftSettingsSection } from './ShiftSettingsSection';
export { ShiftServicesProvider, DEFAULT_SHIFT_SERVICES, type ShiftServices } from './services';
export * from './rules';
export { endOfDaySummary, shiftTotals, type EndOfDaySummary, type ShiftTotals, type DayView } from './end-of-day';
export {
  shiftCsv,
  shiftsCsv,
  shiftReportHtml,
  shiftDrawerLines,
  endOfDayCsv,
  endOfDayHtml,
  shiftFileName,
  endOfDayFileName,
  SHIFTS_FILE_NAME,
} from './exports';
export { shiftTimeText, shiftDateTimeText, shiftSpanText } from './time-text';
