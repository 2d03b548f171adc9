import * as RT from '@radix-ui/react-tooltip';
import {
  cloneElement,
  createContext,
  useContext,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type DOMAttributes,
  type ReactElement,
  type ReactNode,
  type SyntheticEvent,
} from 'react';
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
  /**
   * The child is drawn bare until the pointer rests on it or the focus
   * reaches it: for a list's cells, where the tooltip's machinery is most of
   * a row's drawing. The child is drawn anew when it wakes, so it must hold
   * no state of its own (a text, an icon, a plain button).
   */
  lazy?: boolean;
  children: ReactElement<WakeHandlers>;
}

/** True when an element's content overflows its box (an ellipsis is showing). */
export function isCut(el: Element | null): boolean {
  if (!el) return false;
  // A text inside a line has no box of its own to measure: the block that
  // holds it (a list cell's) is what cuts it.
  const box = el.clientWidth === 0 && el.clientHeight === 0 && el.parentElement ? el.parentElement : el;
  return box.scrollWidth > box.clientWidth || box.scrollHeight > box.clientHeight;
}

function TooltipInner({
  label,
  shortcut,
  side = 'top',
  align = 'center',
  disabled,
  whenCut,
  initiallyOpen = false,
  woken = null,
  children,
}: TooltipProps & { woken?: Wake | null }) {
  const [open, setOpen] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const onOpenChange = (next: boolean) => {
    if (next && (disabled || (whenCut && !isCut(trigger.current)))) return;
    setOpen(next);
  };
  // Before the first paint: open where the pointer already rested, and give
  // the focus back to a child drawn anew where the sleeping one had it.
  useLayoutEffect(() => {
    if (woken === 'focus') trigger.current?.focus();
    else if (initiallyOpen || woken === 'rest') onOpenChange(true);
    // Once, as the trigger is made.
  }, []);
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
  if (props.label === undefined || props.label === null || props.label === false || props.label === '') {
    return props.children;
  }
  return props.lazy ? <LazyTooltip {...props} /> : <LiveTooltip {...props} />;
}

function LiveTooltip(props: TooltipProps & { woken?: Wake | null }) {
  const provided = useContext(HasProvider);
  if (provided) return <TooltipInner {...props} />;
  return (
    <TooltipProvider>
      <TooltipInner {...props} />
    </TooltipProvider>
  );
}

function LazyTooltip(props: TooltipProps) {
  const [woken, setWoken] = useState<Wake | null>(null);
  if (woken !== null) return <LiveTooltip {...props} woken={woken} />;
  return <SleepingChild wake={setWoken}>{props.children}</SleepingChild>;
}

function SleepingChild({ children, wake }: { children: ReactElement<WakeHandlers>; wake: (how: Wake) => void }) {
  const { handlers } = useWakeOnRest(children.props, wake);
  return cloneElement(children, handlers);
}

/** How a trigger drawn bare came to life, and so what its live form does first. */
export type Wake = 'rest' | 'focus' | 'open';

/** The handlers of a trigger that bringing it to life runs after its own. */
export type WakeHandlers = Pick<DOMAttributes<HTMLElement>, 'onPointerEnter' | 'onPointerLeave' | 'onFocus' | 'onPointerDown' | 'onKeyDown'>;

/** Runs the trigger's own handler first, then ours unless it prevented the default. */
export function after<E extends SyntheticEvent>(own: ((event: E) => void) | undefined, ours: (event: E) => void) {
  return (event: E) => {
    own?.(event);
    if (!event.defaultPrevented) ours(event);
  };
}

/**
 * What brings a trigger drawn bare to life: the focus at once, the pointer
 * once it has rested on it as long as a tooltip waits. Passing over makes
 * nothing: the trigger is drawn anew when it comes to life, and a press
 * already on its way must still find it.
 */
export function useWakeOnRest(own: WakeHandlers, wake: (how: Wake) => void) {
  const resting = useRef<ReturnType<typeof setTimeout> | null>(null);
  const stop = () => {
    if (resting.current) clearTimeout(resting.current);
    resting.current = null;
  };
  useEffect(() => stop, []);
  const handlers: WakeHandlers = {
    onPointerEnter: after(own.onPointerEnter, (event) => {
      if (event.pointerType === 'touch') return;
      stop();
      resting.current = setTimeout(() => wake('rest'), TOOLTIP_DELAY_MS);
    }),
    onPointerLeave: after(own.onPointerLeave, stop),
    onFocus: after(own.onFocus, () => {
      stop();
      wake('focus');
    }),
  };
  return { handlers, stop };
}
