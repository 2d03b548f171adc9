import {
  forwardRef,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type ComponentType,
  type InputHTMLAttributes,
  type KeyboardEvent,
  type LabelHTMLAttributes,
  type Ref,
} from 'react';
import styled, { css } from 'styled-components';
import { FORM_ERROR_ATTRIBUTE } from './formErrors';
import { Eye, EyeOff } from './icons';
import { KIT_COLORS } from './theme';
import { Tooltip } from './tooltip';

export interface FieldLookProps {
  $error?: boolean;
  $size?: 'compact';
}

const fieldLook = css<FieldLookProps>`
  width: 100%;
  height: 44px;
  padding: 0 0.875rem;
  border-radius: 0.75rem;
  border: 1px solid ${KIT_COLORS.line};
  background: ${KIT_COLORS.surface};
  color: ${KIT_COLORS.text};
  font-size: 16px;
  transition: border-color 120ms ease, background-color 120ms ease;
  &::placeholder { color: ${KIT_COLORS.hint}; }
  &:hover:not(:disabled) { border-color: ${KIT_COLORS.lineHover}; }
  &:focus { border-color: #000; background: #fff; outline: none; }
  &:focus-visible { outline: none; box-shadow: 0 0 0 3px rgba(0, 0, 0, 0.08); }
  &:disabled {
    background: ${KIT_COLORS.fill};
    border-color: transparent;
    color: ${KIT_COLORS.sub};
    cursor: not-allowed;
  }
  ${(p) =>
    p.$size === 'compact' &&
    css`
      height: 2.5rem;
      border-radius: 8px;
    `}
  ${(p) =>
    p.$error &&
    css`
      &,
      &:hover:not(:disabled),
      &:focus,
      &:disabled {
        border-color: ${KIT_COLORS.danger};
      }
    `}
`;

/** The text input of the kit: 44 px high, a height rather than a minimum. */
export const Input = styled.input<FieldLookProps>`
  ${fieldLook}
`;

export const Textarea = styled.textarea<FieldLookProps>`
  ${fieldLook}
  height: auto;
  min-height: 6rem;
  padding: 0.6875rem 0.875rem;
  line-height: 1.5;
  resize: vertical;
`;

const CHEVRON =
  "url(\"data:image/svg+xml;charset=utf-8,%3Csvg xmlns='http://www.w3.org/2000/svg' width='12' height='12' viewBox='0 0 24 24' fill='none' stroke='%23625849' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'%3E%3Cpath d='m6 9 6 6 6-6'/%3E%3C/svg%3E\")";

export const selectLook = css`
  appearance: none;
  -webkit-appearance: none;
  background-image: ${CHEVRON};
  background-repeat: no-repeat;
  background-position: right 0.875rem center;
  background-size: 12px 12px;
  padding-right: 2.25rem;
`;

export const Select = styled.select<FieldLookProps>`
  ${fieldLook}
  ${selectLook}
  &:focus { background-color: #fff; }
`;

const MAGNIFIER =
  "url(\"data:image/svg+xml;charset=utf-8,%3Csvg xmlns='http://www.w3.org/2000/svg' width='18' height='18' viewBox='0 0 24 24' fill='none' stroke='%238C8174' stroke-width='1.5' stroke-linecap='round' stroke-linejoin='round'%3E%3Ccircle cx='11' cy='11' r='8'/%3E%3Cpath d='m21 21-4.3-4.3'/%3E%3C/svg%3E\")";

/** A search field: the magnifier at the left, text from 2.5rem. */
export const SearchInput = styled(Input).attrs((p) => ({ type: p.type ?? 'search' }))`
  padding-left: 2.5rem;
  background-image: ${MAGNIFIER};
  background-repeat: no-repeat;
  background-position: 0.875rem center;
  background-size: 18px 18px;
  &::-webkit-search-cancel-button { -webkit-appearance: none; }
`;

const PasswordWrap = styled.div`
  position: relative;
  display: block;
  width: 100%;
  & input::-webkit-caps-lock-indicator,
  & input::-webkit-credentials-auto-fill-button {
    display: none !important;
    visibility: hidden;
  }
`;

const EyeToggle = styled.button`
  position: absolute;
  right: 2px;
  top: 50%;
  transform: translateY(-50%);
  width: 44px;
  height: 44px;
  display: inline-flex;
  align-items: center;
  justify-content: center;
  color: ${KIT_COLORS.sub};
  border-radius: 0.625rem;
  &:hover:not(:disabled) { color: #000; }
  &:disabled { opacity: 0.5; cursor: not-allowed; }
  &:focus-visible { outline: 2px solid #1A56DB; outline-offset: -2px; }
`;

const CapsTag = styled.span`
  position: absolute;
  right: 48px;
  top: 50%;
  transform: translateY(-50%);
  font-size: 12px;
  line-height: 1;
  padding: 0.3125rem 0.4375rem;
  border-radius: 6px;
  color: ${KIT_COLORS.sub};
  background: ${KIT_COLORS.fill};
  pointer-events: none;
  white-space: nowrap;
`;

type InputProps = InputHTMLAttributes<HTMLInputElement> & FieldLookProps;

export interface PasswordInputProps extends InputProps {
  as?: ComponentType<InputProps & { ref?: Ref<HTMLInputElement> }>;
}

/** A password field with a show and hide toggle and a Caps Lock tag. */
export const PasswordInput = forwardRef<HTMLInputElement, PasswordInputProps>(function PasswordInput(
  { as: Field = Input, onKeyDown, onKeyUp, onBlur, style, disabled, ...rest },
  ref,
) {
  const [shown, setShown] = useState(false);
  const [caps, setCaps] = useState(false);
  const readCaps = (e: KeyboardEvent<HTMLInputElement>) => setCaps(e.getModifierState?.('CapsLock') ?? false);
  const label = shown ? 'Hide password' : 'Show password';
  return (
    <PasswordWrap>
      <Field
        ref={ref}
        {...rest}
        disabled={disabled}
        type={shown ? 'text' : 'password'}
        style={{ ...style, paddingRight: caps ? 144 : 48 }}
        onKeyDown={(e) => {
          readCaps(e);
          onKeyDown?.(e);
        }}
        onKeyUp={(e) => {
          readCaps(e);
          onKeyUp?.(e);
        }}
        onBlur={(e) => {
          setCaps(false);
          onBlur?.(e);
        }}
      />
      {caps ? <CapsTag role="status">Caps Lock on</CapsTag> : null}
      <Tooltip label={label}>
        <EyeToggle
          type="button"
          aria-label={label}
          aria-pressed={shown}
          disabled={disabled}
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => setShown((s) => !s)}
        >
          {shown ? <EyeOff size={18} /> : <Eye size={18} />}
        </EyeToggle>
      </Tooltip>
    </PasswordWrap>
  );
});

const LabelText = styled.label`
  font-size: 14px;
  font-weight: 500;
  line-height: 1.4;
  color: ${KIT_COLORS.sub};
`;

const LINKABLE = 'input:not([type="hidden"]), select, textarea';

/**
 * A label that finds its field by itself: without `htmlFor`, it points at the
 * first field in its parent that no label names yet, giving it an id when it
 * has none.
 */
export function Label({ htmlFor, ...rest }: LabelHTMLAttributes<HTMLLabelElement>) {
  const ref = useRef<HTMLLabelElement>(null);
  const generated = `f${useId().replace(/:/g, '')}`;
  useLayoutEffect(() => {
    const label = ref.current;
    if (!label || htmlFor || label.control) return;
    const parent = label.parentElement;
    if (!parent) return;
    const fields = Array.from(parent.querySelectorAll<HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement>(LINKABLE));
    const field = fields.find((f) => !f.labels || f.labels.length === 0);
    if (!field) return;
    if (!field.id) field.id = generated;
    label.htmlFor = field.id;
  });
  return <LabelText ref={ref} htmlFor={htmlFor} {...rest} />;
}

export const Field = styled.div`
  display: flex;
  flex-direction: column;
  gap: 0.375rem;
  width: 100%;
  min-width: 0;
`;

export const FieldHint = styled.p`
  font-size: 13px;
  line-height: 1.45;
  color: ${KIT_COLORS.sub};
`;

export const FieldError = styled.span.attrs({ role: 'alert', [FORM_ERROR_ATTRIBUTE]: '' })`
  font-size: 13px;
  line-height: 1.45;
  color: ${KIT_COLORS.errorText};
`;
