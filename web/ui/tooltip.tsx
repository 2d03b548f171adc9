import * as RT from '@radix-ui/react-tooltip';
import { createContext, useContext, useRef, useState, type ReactElement, type ReactNode } from 'react';
import styled from 'styled-components';
import { EASE, LAYERS } from './theme';

const HasProvider = createContext(false);

/** How long the pointer rests on a trigger before its tooltip shows. */
export const TOOLTIP_DELAY_MS = 300;

/** Mounted once in the provider tree: 300 ms to open, 400 ms to pass on to the next. */
export function TooltipProvider({
  children,
  delayDuration = TOOLTIP_DELAY_MS,
  skipDelayDuration = 400,
}: {
  children: ReactNode;
  delayDuration?: number;
  skipDelayDuration?: number;
}) {
  return (
    <RT.Provider delayDuration={delayDuration} skipDelayDuration={skipDelayDuration}>
      <HasProvider.Provider value>{children}</HasProvider.Provider>
    </RT.Provider>
  );
}

const Bubble = styled(RT.Content)`
  z-index: ${LAYERS.tooltip};
  max-width: 18rem;
  padding: 0.3125rem 0.5625rem;
  border-radius: 0.4375rem;
  background: #000;
  color: #fff;
  font-size: 0.8125rem;
  line-height: 1.45;
  overflow-wrap: anywhere;
  display: flex;
  align-items: center;
  gap: 0.5rem;
  &[data-state='delayed-open'] { animation: fadeIn 120ms ${EASE}; }
`;

const ShortcutCap = styled.span`
  background: rgba(255, 255, 255, 0.18);
  border-radius: 0.25rem;
  font-size: 0.75rem;
  line-height: 1.25rem;
  padding: 0 0.375rem;
  white-space: nowrap;
`;

const Pointer = styled(RT.Arrow)`
  fill: #000;
`;

export interface TooltipProps {
  label?: ReactNode | false;
  shortcut?: string;
  side?: 'top' | 'right' | 'bottom' | 'left';
  align?: 'start' | 'center' | 'end';
  disabled?: boolean;
  /** Open only while the trigger's content is cut off. */
  whenCut?: boolean;
  /** Shown from the first draw: the trigger was made while the pointer already rested on it. */
  initiallyOpen?: boolean;
  children: ReactElement;
}

/** True when an element's content overflows its box (an ellipsis is showing). */
export function isCut(el: Element | null): boolean {
  if (!el) return false;
  // A text inside a line has no box of its own to measure: the block that
  // holds it (a list cell's) is what cuts it.
  const box = el.clientWidth === 0 && el.clientHeight === 0 && el.parentElement ? el.parentElement : el;
  return box.scrollWidth > box.clientWidth || box.scrollHeight > box.clientHeight;
}

function TooltipInner({ label, shortcut, side = 'top', align = 'center', disabled, whenCut, initiallyOpen = false, children }: TooltipProps) {
  const [open, setOpen] = useState(initiallyOpen);
  const trigger = useRef<HTMLButtonElement>(null);
  const onOpenChange = (next: boolean) => {
    if (next && (disabled || (whenCut && !isCut(trigger.current)))) return;
    setOpen(next);
  };
  return (
    <RT.Root open={open && !disabled} onOpenChange={onOpenChange} delayDuration={TOOLTIP_DELAY_MS}>
      <RT.Trigger asChild ref={trigger}>
        {children}
      </RT.Trigger>
      <RT.Portal>
        <Bubble side={side} align={align} sideOffset={8} collisionPadding={12}>
          {label}
          {shortcut ? <ShortcutCap>{shortcut}</ShortcutCap> : null}
          <Pointer width={10} height={5} />
        </Bubble>
      </RT.Portal>
    </RT.Root>
  );
}

/** Names or explains its child on hover and focus; the child is the trigger. */
export function Tooltip(props: TooltipProps) {
  const provided = useContext(HasProvider);
  if (props.label === undefined || props.label === null || props.label === false || props.label === '') {
    return props.children;
  }
  if (provided) return <TooltipInner {...props} />;
  return (
    <TooltipProvider>
      <TooltipInner {...props} />
    </TooltipProvider>
  );
}
