// Small display pieces the shift dialogs and screens share.
import type { ReactNode } from 'react';
import styled from 'styled-components';
import { Field, FieldHint, Input, Label } from '../ui/fields';
import { parseNaira } from './money';
import type { VarianceTone } from './rules';

export const VARIANCE_COLORS: Record<VarianceTone, string> = {
  balanced: '#1E6E3C',
  over: '#7A520A',
  short: '#B42020',
};
export const SECONDARY_TEXT = '#625849';
export const DIVIDER = '#DFDED8';

export const AMOUNT_HINT_BAD = 'Type an amount like 1500 or 1500.50.';

const Amount = styled(Input)`
  font-variant-numeric: tabular-nums;
`;

const Hint = styled(FieldHint)<{ $color?: string }>`
  color: ${(p) => p.$color ?? SECONDARY_TEXT};
  min-height: 1.2em;
`;

export interface AmountFieldProps {
  id: string;
  label: ReactNode;
  value: string;
  onChange: (text: string) => void;
  autoFocus?: boolean;
  hint?: ReactNode;
  hintColor?: string;
  /** A hint that announces its changes (the live drawer difference). */
  liveHint?: boolean;
}

export function AmountField({ id, label, value, onChange, autoFocus, hint, hintColor, liveHint }: AmountFieldProps) {
  const invalid = value.trim() !== '' && parseNaira(value) === null;
  const hintId = `${id}-hint`;
  return (
    <Field>
      <Label htmlFor={id}>{label}</Label>
      <Amount
        id={id}
        inputMode="decimal"
        placeholder="0"
        autoComplete="off"
        value={value}
        autoFocus={autoFocus}
        aria-invalid={invalid || undefined}
        aria-describedby={hintId}
        $error={invalid}
        onChange={(event) => onChange(event.target.value)}
      />
      <Hint
        id={hintId}
        $color={invalid ? VARIANCE_COLORS.short : hintColor}
        {...(liveHint ? { role: 'status', 'aria-live': 'polite' as const } : {})}
      >
        {invalid ? AMOUNT_HINT_BAD : hint}
      </Hint>
    </Field>
  );
}

const List = styled.dl`
  margin: 0;
  display: grid;
  gap: 0.35rem;
`;

const Row = styled.div<{ $total?: boolean }>`
  display: flex;
  justify-content: space-between;
  gap: 1rem;
  ${(p) => (p.$total ? `border-top: 1px solid ${DIVIDER}; padding-top: 0.4rem; font-weight: 500;` : '')}
  dt { color: ${(p) => (p.$total ? 'inherit' : SECONDARY_TEXT)}; }
  dd { margin: 0; text-align: right; font-variant-numeric: tabular-nums; }
`;

export interface SummaryRow {
  label: ReactNode;
  value: ReactNode;
  total?: boolean;
}

export function SummaryList({ rows }: { rows: SummaryRow[] }) {
  return (
    <List>
      {rows.map((row, index) => (
        <Row key={index} $total={row.total}>
          <dt>{row.label}</dt>
          <dd>{row.value}</dd>
        </Row>
      ))}
    </List>
  );
}

export const Stack = styled.div`
  display: grid;
  gap: 1rem;
`;

export const Alert = styled.p.attrs({ role: 'alert' })`
  margin: 0;
  color: ${VARIANCE_COLORS.short};
  font-size: 0.875rem;
`;

export const Muted = styled.p`
  margin: 0;
  color: ${SECONDARY_TEXT};
  font-size: 0.875rem;
`;

export const Figure = styled.div<{ $color?: string }>`
  font-size: 1.75rem;
  font-weight: 600;
  font-variant-numeric: tabular-nums;
  color: ${(p) => p.$color ?? 'inherit'};
`;

export const FigureLabel = styled.div`
  color: ${SECONDARY_TEXT};
  font-size: 0.8125rem;
`;

export const SectionHeading = styled.h3`
  margin: 0.5rem 0 0;
  font-size: 0.9375rem;
`;
