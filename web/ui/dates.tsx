import * as Popover from '@radix-ui/react-popover';
import { format } from 'date-fns';
import { lazy, Suspense, useState, type ReactNode } from 'react';
import type { DateRange } from 'react-day-picker';
import styled, { css } from 'styled-components';
import { TOUCH_TARGET, Button } from './buttons';
import { dayParts, formatDate, localOffset } from './format';
import { Calendar as CalendarIcon, Check, ChevronDown, ChevronRight } from './icons';
import { usePopupLayer } from './layers';
import { popupLook } from './menu';
import { EASE } from './theme';

const CalendarView = lazy(() => import('./calendar'));

const pad2 = (n: number) => String(n).padStart(2, '0');

/** A day text read as that calendar day at local midnight; null when unreadable. */
export function dayToDate(day: string | null | undefined): Date | null {
  if (typeof day !== 'string') return null;
  const parts = day.split('-');
  if (parts.length !== 3) return null;
  const [y, m, d] = parts.map((p) => (/^\d+$/.test(p) ? Number(p) : Number.NaN));
  if (!y || !m || !d) return null;
  return new Date(y, m - 1, d);
}

/** The local calendar day of a date as "yyyy-MM-dd". */
export function dateToDay(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export function todayText(now = Date.now()): string {
  return dayParts(now, localOffset).day;
}

/** "Feb 03, 2025 - Feb 09, 2025", or "Custom range" when a day is missing. */
export function customRangeLabel(from: string | null | undefined, to: string | null | undefined): string {
  const a = dayToDate(from);
  const b = dayToDate(to);
  if (!a || !b) return 'Custom range';
  return `${format(a, 'MMM dd, yyyy')} - ${format(b, 'MMM dd, yyyy')}`;
}

// ---------------------------------------------------------------- DateField

const DateWrap = styled.div`
  position: relative;
  width: 100%;
`;

const DateInput = styled.input<{ $error?: boolean }>`
  width: 100%;
  font-size: 0.875rem;
  font-variant-numeric: tabular-nums;
  padding: 0.625rem 2.5rem 0.625rem 0.875rem;
  border-radius: 0.5rem;
  border: 1px solid ${(p) => (p.$error ? '#EE2C2C' : '#DFDED8')};
  background: #fff;
  color: #000;
  accent-color: #000;
  position: relative;
  /* One date text at a time: the label below shows the day while the field
     rests, the input's own day, month and year parts while it is typed in. */
  &:not(:focus) { color: transparent; }
  &:hover { border-color: ${(p) => (p.$error ? '#EE2C2C' : '#C9C4B8')}; }
  &:focus { outline: none; border-color: ${(p) => (p.$error ? '#EE2C2C' : 'rgba(0, 0, 0, 0.6)')}; box-shadow: 0 0 0 3px rgba(0, 0, 0, 0.06); }
  &::-webkit-datetime-edit-day-field:focus,
  &::-webkit-datetime-edit-month-field:focus,
  &::-webkit-datetime-edit-year-field:focus {
    background: #EDEBE4;
    color: #000;
    border-radius: 0.25rem;
  }
  &::-webkit-calendar-picker-indicator {
    position: absolute;
    inset: 0;
    width: auto;
    height: auto;
    opacity: 0;
    cursor: pointer;
  }
`;

const DateLabel = styled.span`
  position: absolute;
  right: 0.75rem;
  top: 50%;
  transform: translateY(-50%);
  display: inline-flex;
  align-items: center;
  gap: 0.375rem;
  font-size: 0.875rem;
  color: #625849;
  pointer-events: none;
  ${DateWrap}:focus-within & { color: #000; }
  ${DateWrap}:focus-within & > span { visibility: hidden; }
`;

export interface DateFieldProps {
  value: string;
  onChange: (day: string) => void;
  min?: string;
  max?: string;
  required?: boolean;
  error?: boolean;
  id?: string;
  'aria-label'?: string;
}

/** A form field for one date, shown as "Feb 3, 2025" whatever the zone. */
export function DateField({ value, onChange, min, max, required, error, id, ...rest }: DateFieldProps) {
  const date = dayToDate(value);
  return (
    <DateWrap>
      <DateInput
        id={id}
        type="date"
        value={value}
        min={min}
        max={max}
        required={required}
        $error={error}
        aria-invalid={error || undefined}
        aria-label={rest['aria-label']}
        onChange={(e) => onChange(e.target.value)}
      />
      <DateLabel aria-hidden="true">
        <span>{date ? formatDate(date) : 'Select date...'}</span>
        <CalendarIcon size={16} />
      </DateLabel>
    </DateWrap>
  );
}

// ---------------------------------------------------------------- pickers

const PickerButton = styled.button<{ $compact?: boolean }>`
  ${TOUCH_TARGET}
  display: inline-flex;
  align-items: center;
  gap: 0.375rem;
  height: ${(p) => (p.$compact ? '38px' : '2.5rem')};
  padding: 0 0.625rem 0 0.75rem;
  border-radius: 0.5rem;
  border: 1px solid #DFDED8;
  background: #fff;
  font-size: 0.875rem;
  font-weight: 500;
  color: #000;
  white-space: nowrap;
  transition: background-color 120ms ${EASE};
  & > svg:last-child { color: #625849; }
  &:hover,
  &[data-state='open'] { background: #F4F2EB; }
  &:focus-visible { outline: 2px solid #1A56DB; outline-offset: 2px; }
`;

const Popup = styled(Popover.Content)`
  ${popupLook}
  max-width: none;
  flex-direction: row;
`;

const Column = styled.div<{ $min: string }>`
  display: flex;
  flex-direction: column;
  min-width: ${(p) => p.$min};
  padding: 0.25rem;
`;

const rowLook = css`
  display: flex;
  align-items: center;
  gap: 0.5rem;
  width: 100%;
  min-height: max(44px, 2.25rem);
  padding: 0 0.5rem 0 0.625rem;
  border-radius: 0.375rem;
  text-align: left;
  white-space: nowrap;
  &:hover,
  &:focus-visible,
  &[aria-pressed='true'] { background: #F4F2EB; outline: none; }
`;

const Row = styled.button.attrs({ type: 'button' })`
  ${rowLook}
`;

const Tick = styled.span`
  width: 1rem;
  margin-left: auto;
  display: inline-flex;
  justify-content: center;
`;

const Line = styled.div`
  height: 1px;
  background: #DFDED8;
  margin: 0.25rem -0.25rem;
`;

const CalendarSide = styled.div`
  border-left: 1px solid #DFDED8;
  min-height: 300px;
  min-width: 280px;
`;

const CalendarLoading = styled.div`
  width: 280px;
  height: 300px;
`;

/** The toolbar button that opens a picker: calendar icon, the current choice, chevron. */
function PickerTrigger({ label, ariaLabel, compact }: { label: string; ariaLabel: string; compact?: boolean }) {
  return (
    <Popover.Trigger asChild>
      <PickerButton type="button" $compact={compact} aria-label={ariaLabel}>
        <CalendarIcon size={16} />
        {label}
        <ChevronDown size={16} />
      </PickerButton>
    </Popover.Trigger>
  );
}

function PickerPopup({ align, children }: { align: 'start' | 'center' | 'end'; children: ReactNode }) {
  const layer = usePopupLayer();
  return (
    <Popover.Portal>
      <Popup data-own-keys="" side="bottom" align={align} sideOffset={6} collisionPadding={12} style={{ zIndex: layer }}>
        {children}
      </Popup>
    </Popover.Portal>
  );
}

function ChoiceRow({ chosen, onClick, children }: { chosen: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <Row aria-pressed={chosen} onClick={onClick}>
      {children}
      <Tick>{chosen ? <Check size={16} /> : null}</Tick>
    </Row>
  );
}

export interface DayPickerProps {
  value: string;
  onChange: (day: string) => void;
  today: string;
  yesterday: string;
  compact?: boolean;
  align?: 'start' | 'center' | 'end';
}

export function dayPickerLabel(value: string, today: string, yesterday: string): string {
  if (value === today) return 'Today';
  if (value === yesterday) return 'Yesterday';
  const date = dayToDate(value);
  return date ? format(date, 'EEE, d MMM yyyy') : 'Pick a day';
}

/** A toolbar button that picks one day up to today. */
export function DayPicker({ value, onChange, today, yesterday, compact, align = 'end' }: DayPickerProps) {
  const [open, setOpen] = useState(false);
  const label = dayPickerLabel(value, today, yesterday);
  const choose = (day: string) => {
    onChange(day);
    setOpen(false);
  };
  const max = dayToDate(today) ?? new Date();
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <PickerTrigger label={label} ariaLabel={`Day: ${label}. Change the day`} compact={compact} />
      <PickerPopup align={align}>
        <Column $min="9rem">
          <ChoiceRow chosen={value === today} onClick={() => choose(today)}>
            Today
          </ChoiceRow>
          <ChoiceRow chosen={value === yesterday} onClick={() => choose(yesterday)}>
            Yesterday
          </ChoiceRow>
        </Column>
        <CalendarSide>
          <Suspense fallback={<CalendarLoading />}>
            <CalendarView mode="single" selected={dayToDate(value) ?? undefined} max={max} onSelect={(d) => choose(dateToDay(d))} />
          </Suspense>
        </CalendarSide>
      </PickerPopup>
    </Popover.Root>
  );
}

export interface PeriodPreset {
  key: string;
  label: string;
}

export interface PeriodMenuProps {
  label: string;
  presets: PeriodPreset[];
  value: string;
  from?: string;
  to?: string;
  onPreset: (key: string) => void;
  onCustom: (from: string, to: string) => void;
  align?: 'start' | 'center' | 'end';
  compact?: boolean;
}

/** Where a custom range starts when its view opens. */
export function initialRange(value: string, from: string | undefined, to: string | undefined, today: string): { from: string; to: string } {
  const start = value === 'custom' && from ? from : today;
  const end = value === 'custom' ? to || from || today : today;
  return { from: start, to: end };
}

/** A toolbar button that picks a reporting period: a preset or a custom range. */
export function PeriodMenu({ label, presets, value, from, to, onPreset, onCustom, align = 'end', compact }: PeriodMenuProps) {
  const [open, setOpen] = useState(false);
  const [view, setView] = useState<'presets' | 'custom'>('presets');
  const [range, setRange] = useState<DateRange>({ from: undefined });
  const today = todayText();

  const onOpenChange = (next: boolean) => {
    setOpen(next);
    if (!next) setView('presets');
  };
  const startCustom = () => {
    const r = initialRange(value, from, to, today);
    setRange({ from: dayToDate(r.from) ?? undefined, to: dayToDate(r.to) ?? undefined });
    setView('custom');
  };
  const apply = () => {
    if (!range.from) return;
    onCustom(dateToDay(range.from), dateToDay(range.to ?? range.from));
    onOpenChange(false);
  };

  return (
    <Popover.Root open={open} onOpenChange={onOpenChange}>
      <PickerTrigger label={label} ariaLabel={`Period: ${label}. Change the period`} compact={compact} />
      <PickerPopup align={align}>
        <Column $min="12rem">
          {view === 'presets' ? (
            presets.map((p) => (
              <ChoiceRow
                key={p.key}
                chosen={p.key === value}
                onClick={() => {
                  onPreset(p.key);
                  onOpenChange(false);
                }}
              >
                {p.label}
              </ChoiceRow>
            ))
          ) : null}
          {view === 'presets' ? <Line /> : null}
          <Row aria-pressed={view === 'custom'} onClick={startCustom}>
            <CalendarIcon size={16} />
            Enter custom range
            <Tick>
              <ChevronRight size={16} />
            </Tick>
          </Row>
          {view === 'custom' ? (
            <div style={{ display: 'flex', gap: '0.5rem', marginTop: 'auto', padding: '0.5rem 0.25rem 0.25rem' }}>
              <Button type="button" $variant="secondary" $size="s" onClick={() => setView('presets')}>
                Cancel
              </Button>
              <Button type="button" $size="s" disabled={!range.from} onClick={apply}>
                Apply
              </Button>
            </div>
          ) : null}
        </Column>
        {view === 'custom' ? (
          <CalendarSide>
            <Suspense fallback={<CalendarLoading />}>
              <CalendarView mode="range" selected={range} max={dayToDate(today) ?? new Date()} onSelect={setRange} />
            </Suspense>
          </CalendarSide>
        ) : null}
      </PickerPopup>
    </Popover.Root>
  );
}
