import { useId, type ReactNode } from 'react';
import styled from 'styled-components';
import { Info } from './icons';
import { Tooltip } from './tooltip';

const TipSpan = styled.span`
  display: inline-flex;
  align-items: center;
  cursor: help;
  border-radius: 0.375rem;
  &:focus-visible { outline: 2px solid #1A56DB; outline-offset: 2px; }
`;

const Hidden = styled.span`
  display: none;
`;

/**
 * Explains its children in a tooltip below them. The text also lies in a
 * hidden element named as the description, so screen readers read it
 * without the tooltip.
 */
export function TipText({ text, label, children }: { text: string; label?: string; children: ReactNode }) {
  const id = `tip${useId().replace(/:/g, '')}`;
  return (
    <>
      <Tooltip label={text} side="bottom" align="start" lazy>
        <TipSpan tabIndex={0} aria-describedby={id} role={label ? 'img' : undefined} aria-label={label}>
          {children}
        </TipSpan>
      </Tooltip>
      <Hidden id={id}>{text}</Hidden>
    </>
  );
}

/** The help icon that explains a figure; amber when `warn`. */
export function InfoTip({ text, label = 'More information', warn = false }: { text: string; label?: string; warn?: boolean }) {
  return (
    <TipText text={text} label={label}>
      <Info size={16} style={{ color: warn ? '#965A00' : '#625849' }} />
    </TipText>
  );
}
