import { useEffect, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import styled from 'styled-components';
import { StartScreen } from '../../ui/start';

const Layer = styled.div`
  position: fixed;
  inset: 0;
  z-index: 3000;
  background: #f7f6f0;
`;

/**
 * Covers the whole window while locked. Everything else on the page is made
 * inert, so neither the mouse nor the keyboard reaches the till beneath.
 */
export function LockOverlay({ label, view, onBack, children }: { label: string; view: string; onBack?: () => void; children: ReactNode }) {
  const layer = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const own = layer.current;
    const made: Element[] = [];
    for (const element of Array.from(document.body.children)) {
      if (own && element.contains(own)) continue;
      if (element.hasAttribute('inert')) continue;
      element.setAttribute('inert', '');
      made.push(element);
    }
    return () => {
      for (const element of made) element.removeAttribute('inert');
    };
  }, []);

  return createPortal(
    <Layer ref={layer} role="dialog" aria-modal="true" aria-label={label}>
      <StartScreen view={view} onBack={onBack}>
        {children}
      </StartScreen>
    </Layer>,
    document.body,
  );
}
