import * as DM from '@radix-ui/react-dropdown-menu';
import {
  cloneElement,
  forwardRef,
  isValidElement,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ReactElement,
  type ReactNode,
} from 'react';
import styled, { css } from 'styled-components';
import { Check, ChevronRight } from './icons';
import { usePopupLayer } from './layers';
import { ScrollArea } from './ScrollArea';
import { EASE } from './theme';
import { after, Tooltip, useWakeOnRest, type Wake, type WakeHandlers } from './tooltip';

export const popupLook = css`
  min-width: 12rem;
  max-width: 18rem;
  display: flex;
  flex-direction: column;
  border-radius: 0.625rem;
  background: #fff;
  border: 1px solid #DFDED8;
  box-shadow: 0 8px 24px rgba(75, 56, 13, 0.12);
  font-size: 0.875rem;
  font-weight: 400;
  color: #000;
  overflow: hidden;
  transform-origin: var(--radix-popper-transform-origin);
  &[data-state='open'] { animation: kitPopIn 160ms ${EASE}; }
  &[data-state='closed'] { animation: kitPopOut 160ms ${EASE}; }
  @keyframes kitPopIn { from { opacity: 0; transform: scale(0.98); } to { opacity: 1; transform: scale(1); } }
  @keyframes kitPopOut { from { opacity: 1; transform: scale(1); } to { opacity: 0; transform: scale(0.98); } }
  @media (prefers-reduced-motion: reduce) {
    @keyframes kitPopIn { from { opacity: 0; } to { opacity: 1; } }
    @keyframes kitPopOut { from { opacity: 1; } to { opacity: 0; } }
  }
`;

const Content = styled(DM.Content)`
  ${popupLook}
`;

const SubContent = styled(DM.SubContent)`
  ${popupLook}
`;

export const menuRowLook = css`
  display: flex;
  align-items: center;
  width: 100%;
  min-height: max(44px, 2.25rem);
  gap: 0.75rem;
  padding: 0 0.5rem 0 0.625rem;
  border-radius: 0.375rem;
  white-space: nowrap;
  user-select: none;
  cursor: pointer;
  outline: none;
  &[data-highlighted],
  &[data-state='open'] { background: #F4F2EB; }
  &[data-disabled] { color: #8C8174; cursor: default; }
`;

const RowText = styled.span`
  flex: 1;
  min-width: 0;
  overflow: hidden;
  text-overflow: ellipsis;
`;

const RowHint = styled.span`
  margin-left: auto;
  font-size: 0.8125rem;
  color: #8C8174;
  font-variant-numeric: tabular-nums;
`;

const TickSlot = styled.span`
  width: 1rem;
  display: inline-flex;
  justify-content: center;
  flex: none;
`;

const ItemBase = styled(DM.Item)<{ $tone?: 'destructive' }>`
  ${menuRowLook}
  ${(p) =>
    p.$tone === 'destructive' &&
    css`
      color: #C42020;
      &[data-highlighted] { background: #FBEDED; }
    `}
`;

export interface MenuItemProps extends Omit<DM.DropdownMenuItemProps, 'children'> {
  $tone?: 'destructive';
  children?: ReactNode;
}

/** A plain menu row. */
export const MenuItem = forwardRef<HTMLDivElement, MenuItemProps>(function MenuItem({ children, ...rest }, ref) {
  return (
    <ItemBase ref={ref} {...rest}>
      <RowText>{children}</RowText>
    </ItemBase>
  );
});

export const MenuLabel = styled(DM.Label)`
  font-size: 0.75rem;
  color: #8C8174;
  padding: 0.5rem 0.625rem 0.25rem;
`;

export const MenuSeparator = styled(DM.Separator)`
  height: 1px;
  background: #DFDED8;
  margin: 0.25rem -0.25rem;
`;

export const MenuRadioGroup = DM.RadioGroup;

const RadioBase = styled(DM.RadioItem)`
  ${menuRowLook}
`;

/** A row of a radio group; choosing it closes the menu. */
export function MenuRadioItem({ value, hint, children, disabled }: { value: string; hint?: ReactNode; children: ReactNode; disabled?: boolean }) {
  return (
    <RadioBase value={value} disabled={disabled}>
      <RowText>{children}</RowText>
      {hint !== undefined && hint !== null && hint !== '' ? <RowHint>{hint}</RowHint> : null}
      <TickSlot>
        <DM.ItemIndicator>
          <Check size={16} />
        </DM.ItemIndicator>
      </TickSlot>
    </RadioBase>
  );
}

const CheckboxBase = styled(DM.CheckboxItem)`
  ${menuRowLook}
`;

/** A row with a tick; toggling it leaves the menu open for the next tick. */
export function MenuCheckboxItem({
  checked,
  onCheckedChange,
  children,
}: {
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  children: ReactNode;
}) {
  return (
    <CheckboxBase checked={checked} onCheckedChange={onCheckedChange} onSelect={(e) => e.preventDefault()}>
      <RowText>{children}</RowText>
      <TickSlot>
        <DM.ItemIndicator>
          <Check size={16} />
        </DM.ItemIndicator>
      </TickSlot>
    </CheckboxBase>
  );
}

const SubTrigger = styled(DM.SubTrigger)`
  ${menuRowLook}
`;

const SubValue = styled.span`
  max-width: 7.5rem;
  overflow: hidden;
  text-overflow: ellipsis;
  font-size: 0.875rem;
  color: #625849;
`;

const SUB_OPEN_DELAY_MS = 60;

/** A row that opens its own popup when the pointer rests on it (or by keyboard). */
export function SubMenu({ label, value, children }: { label: ReactNode; value?: ReactNode; children: ReactNode }) {
  const layer = usePopupLayer();
  const [open, setOpen] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const byPointer = useRef(false);
  const stop = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };
  useEffect(() => stop, []);
  const onOpenChange = (next: boolean) => {
    stop();
    if (next && byPointer.current) {
      timer.current = setTimeout(() => setOpen(true), SUB_OPEN_DELAY_MS);
      return;
    }
    setOpen(next);
  };
  return (
    <DM.Sub open={open} onOpenChange={onOpenChange}>
      <SubTrigger
        onPointerMove={() => {
          byPointer.current = true;
        }}
        onPointerLeave={() => {
          byPointer.current = false;
          stop();
        }}
        onKeyDown={() => {
          byPointer.current = false;
        }}
      >
        <RowText>{label}</RowText>
        {value !== undefined ? <SubValue>{value}</SubValue> : null}
        <ChevronRight size={16} style={{ color: '#625849', flex: 'none' }} />
      </SubTrigger>
      <DM.Portal>
        <SubContent data-own-keys="" style={{ zIndex: layer }} sideOffset={4} alignOffset={-5} collisionPadding={12}>
          <ScrollArea viewportStyle={{ padding: '0.25rem', maxHeight: 'min(25rem, calc(var(--radix-dropdown-menu-content-available-height, 25rem) - 2px))' }}>
            {children}
          </ScrollArea>
        </SubContent>
      </DM.Portal>
    </DM.Sub>
  );
}

/** The round-cornered square trigger of a menu; give it an aria-label. */
export const MenuIconButton = styled.button.attrs({ type: 'button' })`
  position: relative;
  display: inline-flex;
  align-items: center;
  justify-content: center;
  width: max(40px, 2rem);
  height: max(40px, 2rem);
  border-radius: 0.5rem;
  color: #625849;
  transition: background-color 120ms ${EASE}, color 120ms ${EASE};
  & svg { width: 18px; height: 18px; }
  &::after { content: ''; position: absolute; inset: -0.375rem; }
  &:hover,
  &[data-state='open'] { background: #EDEBE4; color: #000; }
  &:focus-visible { outline: 2px solid #1A56DB; outline-offset: 1px; }
`;

/** The button that opens a menu: any element, whose own handlers and disabled state the menu keeps. */
export type MenuTrigger = ReactElement<WakeHandlers & { disabled?: boolean; 'aria-label'?: string }>;

export interface MenuProps {
  trigger: MenuTrigger;
  tip?: string;
  align?: 'start' | 'center' | 'end';
  children: ReactNode;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}

export function menuTip(trigger: ReactElement, tip: string | undefined): string | undefined {
  if (tip !== undefined) return tip;
  if (isValidElement(trigger) && trigger.type === MenuIconButton) {
    return (trigger.props as { 'aria-label'?: string })['aria-label'];
  }
  return undefined;
}

/** A drop-down menu opened by its trigger, drawn above whatever opened it. */
/**
 * A closing menu hands focus back to its button, unless an item opened a
 * dialog that has already taken focus: the dialog keeps it (and gives it
 * back to the button when it closes).
 */
export function keepFocusInDialog(event: Event): void {
  if (document.activeElement?.closest('[role="dialog"][aria-modal="true"]')) event.preventDefault();
}

/**
 * A menu's trigger before anyone has come near it: the bare button, with
 * what a closed menu's button says, and none of the menu and tooltip
 * machinery. A list draws one per row, and that machinery is most of a
 * row's drawing. It is made when the focus reaches the button, when a press
 * opens the menu, or when the pointer has rested on the button as long as a
 * tooltip waits (the live button then shows its tooltip at once).
 */
function SleepingTrigger({ trigger, wake }: { trigger: MenuTrigger; wake: (how: Wake) => void }) {
  const own = trigger.props;
  const { handlers: rest, stop } = useWakeOnRest(own, wake);
  const handlers: WakeHandlers & Record<string, unknown> = {
    ...rest,
    'aria-haspopup': 'menu',
    'aria-expanded': false,
    'data-state': 'closed',
    onPointerDown: after(own.onPointerDown, (event) => {
      if (own.disabled || event.button !== 0 || event.ctrlKey) return;
      // As the live trigger does: the press opens the menu, and the button does not take the focus.
      event.preventDefault();
      stop();
      wake('open');
    }),
    onKeyDown: after(own.onKeyDown, (event) => {
      if (own.disabled || !['Enter', ' ', 'ArrowDown'].includes(event.key)) return;
      event.preventDefault();
      stop();
      wake('open');
    }),
  };
  return cloneElement(trigger, handlers);
}

export function Menu(props: MenuProps) {
  const [woken, setWoken] = useState<Wake | null>(null);
  if (woken === null && props.open !== true) {
    const wake = (how: Wake) => {
      setWoken(how);
      if (how === 'open') props.onOpenChange?.(true);
    };
    return <SleepingTrigger trigger={props.trigger} wake={wake} />;
  }
  return <LiveMenu {...props} woken={woken} />;
}

function LiveMenu({ trigger, tip, align = 'end', children, open, onOpenChange, woken }: MenuProps & { woken: Wake | null }) {
  const layer = usePopupLayer();
  const button = useRef<HTMLButtonElement>(null);
  // The button was drawn anew: give the focus back to it where the sleeping one had it.
  useLayoutEffect(() => {
    if (woken === 'focus') button.current?.focus();
  }, [woken]);
  return (
    <DM.Root modal={false} open={open} defaultOpen={woken === 'open'} onOpenChange={onOpenChange}>
      <Tooltip label={menuTip(trigger, tip)} initiallyOpen={woken === 'rest'}>
        <DM.Trigger asChild ref={button}>{trigger}</DM.Trigger>
      </Tooltip>
      <DM.Portal>
        <Content
          data-own-keys=""
          side="bottom"
          align={align}
          sideOffset={6}
          collisionPadding={12}
          style={{ zIndex: layer }}
          onCloseAutoFocus={keepFocusInDialog}
        >
          <ScrollArea
            viewportStyle={{
              padding: '0.25rem',
              maxHeight: 'min(25rem, calc(var(--radix-dropdown-menu-content-available-height, 25rem) - 2px))',
            }}
          >
            {children}
          </ScrollArea>
        </Content>
      </DM.Portal>
    </DM.Root>
  );
}
