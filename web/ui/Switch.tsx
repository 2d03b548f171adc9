import { useId } from 'react';
import styled from 'styled-components';

// Doubled class: a screen's own rule for its buttons (a 44 px minimum height,
// say) must not turn the track into a square.
const Track = styled.button`
  && {
    min-height: 0;
    min-width: 0;
    padding: 0;
  }
  position: relative;
  flex: none;
  width: 44px;
  height: 26px;
  margin: 9px 0;
  border-radius: 13px;
  background: #D3D0C6;
  transition: background-color 160ms cubic-bezier(.25,.8,.25,1);
  &::after { content: ''; position: absolute; inset: -9px -2px; }
  &[aria-checked='true'] { background: #000; }
  &:disabled { opacity: 0.5; cursor: not-allowed; }
  &:focus-visible { outline: 2px solid #000; outline-offset: 3px; }
  @media (prefers-reduced-motion: reduce) { transition: none; }
`;

const Knob = styled.span`
  position: absolute;
  top: 3px;
  left: 3px;
  width: 20px;
  height: 20px;
  border-radius: 50%;
  background: #fff;
  box-shadow: 0 1px 2px rgba(0, 0, 0, 0.2);
  transition: transform 200ms cubic-bezier(.25,.8,.25,1);
  [aria-checked='true'] > & { transform: translateX(18px); }
  @media (prefers-reduced-motion: reduce) { transition: none; }
`;

export interface SwitchProps {
  checked: boolean;
  onChange: (next: boolean) => void;
  disabled?: boolean;
  label?: string;
  labelledBy?: string;
  id?: string;
}

/** An on/off switch that holds no state: a click asks for the opposite of `checked`. */
export function Switch({ checked, onChange, disabled, label, labelledBy, id }: SwitchProps) {
  return (
    <Track
      id={id}
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      aria-labelledby={label ? undefined : labelledBy}
      disabled={disabled}
      onClick={() => {
        if (!disabled) onChange(!checked);
      }}
    >
      <Knob />
    </Track>
  );
}

const Line = styled.label`
  display: flex;
  align-items: center;
  justify-content: space-between;
  gap: 0.75rem;
  min-height: 44px;
  cursor: pointer;
`;

/** A switch with its label beside it; the label is its accessible name and a click on it flips the switch too. */
export function LabelledSwitch({ label, className, ...props }: Omit<SwitchProps, 'labelledBy'> & { label: string; className?: string }) {
  const own = useId();
  const id = props.id ?? own;
  const labelId = `${id}-label`;
  return (
    <Line htmlFor={id} className={className}>
      <span id={labelId}>{label}</span>
      <Switch {...props} id={id} labelledBy={labelId} />
    </Line>
  );
}
