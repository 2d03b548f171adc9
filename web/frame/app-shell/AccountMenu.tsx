// The account button at the foot of the sidebar and its menu: who is signed
// in, switching, locking, the shortcuts list, settings and signing out.

import * as DM from '@radix-ui/react-dropdown-menu';
import { useNavigate } from 'react-router-dom';
import styled from 'styled-components';
import { usePopupLayer } from '../../ui/layers';
import { keepFocusInDialog, MenuItem, MenuSeparator, popupLook } from '../../ui/menu';
import { Tooltip } from '../../ui/tooltip';
import { useDesktop } from '../contracts/desktop';
import { useOperator } from '../contracts/operator';
import { useShift } from '../contracts/shift';
import { ROLE_LABELS } from '../permissions';
import { openShortcuts } from '../shortcuts/keys';
import { accountInitials } from './account';
import type { SettingsNavItem } from './nav';
import { Initials } from './SwitchAccount';
import { useSwitchAccount } from './SwitchAccount';

/**
 * The account button's name. It holds what the button shows (the initials,
 * the name and the role) in that order, so voice control can reach it by
 * the words on screen.
 */
export const accountButtonLabel = (initials: string, name: string, role: string) =>
  `Signed in: ${initials} ${name} · ${role}. Account and settings`;

const Trigger = styled.button<{ $collapsed: boolean }>`
  display: flex;
  align-items: center;
  gap: 0.625rem;
  width: 100%;
  min-height: 3rem;
  padding: 0.375rem ${(p) => (p.$collapsed ? '0.375rem' : '0.5rem')};
  border-radius: 0.625rem;
  text-align: left;
  &:hover,
  &[data-state='open'] { background: #f4f2eb; }
  &:focus-visible { outline: 2px solid #1a56db; outline-offset: -2px; }
`;

const Who = styled.span`
  display: flex;
  flex-direction: column;
  min-width: 0;
  line-height: 1.3;
  & > span { font-size: 0.875rem; font-weight: 500; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
  & > small { font-size: 0.8125rem; color: #625849; }
`;

const Content = styled(DM.Content)`
  ${popupLook}
  padding: 0.25rem;
  min-width: 15rem;
`;

const Head = styled.div`
  display: flex;
  align-items: center;
  gap: 0.625rem;
  padding: 0.5rem 0.625rem 0.625rem;
`;

const Cap = styled.kbd`
  float: right;
  min-width: 1.25rem;
  padding: 0 0.3125rem;
  border: 1px solid #dfded8;
  border-bottom-width: 2px;
  border-radius: 0.3125rem;
  font-family: inherit;
  font-size: 0.75rem;
  text-align: center;
  color: #625849;
`;

export interface AccountMenuProps {
  collapsed: boolean;
  onSignOut: () => void;
  businessName?: string | null;
  /** The visible settings pages; the menu's "Settings" opens the first. */
  settings: readonly SettingsNavItem[];
  /** Show the name as a tooltip (the collapsed sidebar). Defaults to `collapsed`. */
  tooltip?: boolean;
}

export function AccountMenu({ collapsed, onSignOut, businessName, settings, tooltip = collapsed }: AccountMenuProps) {
  const desktop = useDesktop();
  const { operator, locals } = useOperator();
  const { guardLeave } = useShift();
  const navigate = useNavigate();
  const layer = usePopupLayer();
  const switcher = useSwitchAccount();
  const offline = desktop.mode === 'offline';
  const who = offline ? desktop.user : operator;
  if (!who) return null;

  const roleLabel = ROLE_LABELS[who.role];
  const storeName = desktop.install?.store?.name || businessName || '';
  const initials = accountInitials(who.name);
  const canSwitchAccount = !offline && locals.some((staff) => staff.active);

  const firstGroup = offline
    ? [
        <MenuItem key="switch-user" onSelect={onSignOut}>
          Switch user
        </MenuItem>,
        <MenuItem key="lock" onSelect={() => desktop.lockNow()}>
          Lock the till
        </MenuItem>,
      ]
    : canSwitchAccount
      ? [
          <MenuItem key="switch-account" onSelect={() => guardLeave('switch', switcher.open)}>
            Switch account
          </MenuItem>,
        ]
      : [];

  return (
    <>
      <DM.Root modal={false}>
        <Tooltip label={tooltip ? who.name : undefined} side="right">
          <DM.Trigger asChild>
            <Trigger
              type="button"
              $collapsed={collapsed}
              aria-label={accountButtonLabel(initials, who.name, roleLabel)}
            >
              {/* The spaces keep the shown words apart for tools that read the text. */}
              <Initials aria-hidden>{initials}</Initials>{' '}
              {!collapsed && (
                <Who aria-hidden>
                  <span>{who.name}</span> <small>{roleLabel}</small>
                </Who>
              )}
            </Trigger>
          </DM.Trigger>
        </Tooltip>
        <DM.Portal>
          <Content side="right" align="end" sideOffset={8} collisionPadding={12} style={{ zIndex: layer }} onCloseAutoFocus={keepFocusInDialog}>
            <Head>
              <Initials aria-hidden>{initials}</Initials>
              <Who>
                <span>{who.name}</span>
                <small>{[roleLabel, storeName].filter(Boolean).join(' · ')}</small>
              </Who>
            </Head>
            <MenuSeparator />
            {firstGroup.length > 0 && (
              <>
                {firstGroup}
                <MenuSeparator />
              </>
            )}
            <MenuItem onSelect={() => openShortcuts()}>
              Keyboard shortcuts
              <Cap aria-hidden>?</Cap>
            </MenuItem>
            {settings.length > 0 && <MenuItem onSelect={() => navigate(settings[0].to)}>Settings</MenuItem>}
            <MenuSeparator />
            <MenuItem $tone="destructive" onSelect={onSignOut}>
              Sign out
            </MenuItem>
          </Content>
        </DM.Portal>
      </DM.Root>
      {switcher.dialogs}
    </>
  );
}
