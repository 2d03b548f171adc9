// The sidebar: the business at the top, the navigation groups, and at the
// foot the store's status and the account menu. Collapsed it shrinks to icons
// with their labels as tooltips.

import type { MouseEvent } from 'react';
import { Link, useLocation } from 'react-router-dom';
import styled from 'styled-components';
import { Expand, PanelLeftClose } from '../../ui/icons';
import { EASE } from '../../ui/theme';
import { Tooltip, TooltipProvider } from '../../ui/tooltip';
import { useScreens } from '../contracts/screens';
import { SIDEBAR_KEY_HINT } from '../shortcuts/keys';
import { AccountMenu } from './AccountMenu';
import { BusinessLogo } from './BusinessLogo';
import { activeNavPath, SETTINGS_GROUP, settingsItemsOf, type NavGroup } from './nav';
import { useVisibleNav } from './viewer';

export const SIDEBAR_WIDTH = 216;
export const SIDEBAR_COLLAPSED_WIDTH = 72;

const Aside = styled.aside<{ $collapsed: boolean }>`
  flex: none;
  display: flex;
  flex-direction: column;
  width: ${(p) => (p.$collapsed ? SIDEBAR_COLLAPSED_WIDTH : SIDEBAR_WIDTH)}px;
  height: 100%;
  background: #faf9f6;
  border-right: 1px solid #dfded8;
  overflow: hidden;
  transition: width 220ms ${EASE};
  @media (prefers-reduced-motion: reduce) { transition: none; }
  ${(p) => p.$collapsed && 'cursor: e-resize;'}
`;

const Head = styled.div`
  display: flex;
  align-items: center;
  gap: 0.625rem;
  min-height: 4rem;
  padding: 0.875rem 1.125rem 0.5rem;
`;

const LogoButton = styled.button`
  position: relative;
  display: inline-flex;
  border-radius: 0.625rem;
  & > svg {
    position: absolute;
    inset: 0;
    margin: auto;
    width: 18px;
    height: 18px;
    opacity: 0;
    color: #000;
    transition: opacity 120ms ${EASE};
  }
  &:hover > img { opacity: 0.15; }
  &:hover > svg,
  &:focus-visible > svg { opacity: 1; }
  &:focus-visible { outline: 2px solid #1a56db; outline-offset: 2px; }
`;

/** The store's name, on two lines when it needs them, so a usual name is never cut. */
const Name = styled.span`
  flex: 1;
  min-width: 0;
  font-size: 0.9375rem;
  font-weight: 500;
  line-height: 1.25;
  overflow: hidden;
  display: -webkit-box;
  -webkit-box-orient: vertical;
  -webkit-line-clamp: 2;
  overflow-wrap: anywhere;
`;

const CollapseButton = styled.button`
  flex: none;
  width: 2.5rem;
  height: 2.5rem;
  display: inline-flex;
  align-items: center;
  justify-content: center;
  border-radius: 0.5rem;
  color: #625849;
  & svg { width: 18px; height: 18px; }
  &:hover { background: #f4f2eb; color: #000; }
  &:focus-visible { outline: 2px solid #1a56db; outline-offset: 1px; }
`;

const Groups = styled.nav`
  flex: 1;
  min-height: 0;
  overflow-y: auto;
  overflow-x: hidden;
  padding: 0.25rem 0.75rem;
`;

const GroupLabel = styled.h2`
  font-size: 0.6875rem;
  font-weight: 500;
  letter-spacing: 0.06em;
  text-transform: uppercase;
  color: #625849;
  padding: 1rem 0.625rem 0.375rem;
`;

const Divider = styled.hr`
  border: none;
  border-top: 1px solid #dfded8;
  margin: 0.625rem 0.5rem;
`;

const Item = styled(Link)<{ $collapsed: boolean }>`
  display: flex;
  align-items: center;
  gap: 0.75rem;
  min-height: 2.75rem;
  padding: 0 ${(p) => (p.$collapsed ? '0' : '0.625rem')};
  ${(p) => p.$collapsed && 'justify-content: center;'}
  border-radius: 0.5rem;
  color: #625849;
  font-size: 0.9375rem;
  white-space: nowrap;
  cursor: pointer;
  transition: background-color 120ms ${EASE};
  & svg { width: 18px; height: 18px; flex: none; }
  &:hover { background: #f4f2eb; color: #000; }
  &[aria-current='page'] { background: #edebe4; color: #000; font-weight: 500; }
  &:focus-visible { outline: 2px solid #1a56db; outline-offset: -2px; }
`;

const Badge = styled.span`
  margin-left: auto;
  padding: 0.0625rem 0.375rem;
  border-radius: 0.3125rem;
  background: #000;
  color: #fff;
  font-size: 0.6875rem;
  font-weight: 500;
`;

const Foot = styled.div`
  display: flex;
  flex-direction: column;
  gap: 0.25rem;
  padding: 0.5rem 0.75rem 0.75rem;
  border-top: 1px solid #dfded8;
`;

export interface SidebarProps {
  businessName?: string | null;
  businessLogo?: string | null;
  onLogout: () => void;
  collapsed: boolean;
  onToggle: () => void;
  tillOnly?: boolean;
}

/** The till-only form keeps only the first group, with only "New sale". */
function tillOnlyGroups(groups: NavGroup[]): NavGroup[] {
  const first = groups[0];
  if (!first) return [];
  const items = first.items.filter((item) => item.to === '/pos');
  return items.length > 0 ? [{ ...first, items }] : [];
}

const INTERACTIVE = 'a, button, input, select, textarea, [role="menuitem"]';

export function Sidebar({ businessName, businessLogo, onLogout, collapsed, onToggle, tillOnly = false }: SidebarProps) {
  const { pathname } = useLocation();
  const { SyncStatusArea } = useScreens();
  const all = useVisibleNav();
  const groups = tillOnly ? tillOnlyGroups(all) : all.filter((group) => group.label !== SETTINGS_GROUP);
  const settings = tillOnly ? [] : settingsItemsOf(all);
  const active = activeNavPath(
    pathname,
    groups.flatMap((group) => group.items),
  );
  const name = businessName || 'Kavra';

  // A click on empty space of a collapsed sidebar opens it.
  const onClick = (event: MouseEvent<HTMLElement>) => {
    if (!collapsed) return;
    if (event.target instanceof Element && event.target.closest(INTERACTIVE)) return;
    onToggle();
  };

  return (
    <TooltipProvider delayDuration={200} skipDelayDuration={400}>
      <Aside $collapsed={collapsed} onClick={onClick} aria-label="Sidebar" data-collapsed={collapsed ? '' : undefined}>
        <Head>
          {collapsed ? (
            <LogoButton type="button" aria-label="Expand sidebar" onClick={onToggle}>
              <BusinessLogo size={36} fallbackUrl={businessLogo} />
              <Expand aria-hidden />
            </LogoButton>
          ) : (
            <BusinessLogo size={36} fallbackUrl={businessLogo} />
          )}
          {!collapsed && <Name title={name}>{name}</Name>}
          <Tooltip label={`Collapse sidebar (${SIDEBAR_KEY_HINT})`} disabled={collapsed}>
            <CollapseButton
              type="button"
              aria-label="Collapse sidebar"
              onClick={onToggle}
              hidden={collapsed}
              tabIndex={collapsed ? -1 : 0}
            >
              <PanelLeftClose aria-hidden />
            </CollapseButton>
          </Tooltip>
        </Head>
        <Groups aria-label="Main">
          {groups.map((group, index) => (
            <div key={group.label ?? `group-${index}`}>
              {group.label &&
                (collapsed ? <Divider aria-hidden /> : <GroupLabel>{group.label}</GroupLabel>)}
              {group.items.map((item) => {
                const Icon = item.icon;
                return (
                  <Tooltip key={item.to} label={item.label} side="right" disabled={!collapsed}>
                    <Item
                      to={item.to}
                      $collapsed={collapsed}
                      aria-current={active === item.to ? 'page' : undefined}
                      aria-label={collapsed ? item.label : undefined}
                    >
                      <Icon aria-hidden />
                      {!collapsed && <span>{item.label}</span>}
                      {!collapsed && item.badge && <Badge>{item.badge}</Badge>}
                    </Item>
                  </Tooltip>
                );
              })}
            </div>
          ))}
        </Groups>
        <Foot>
          {!tillOnly && <SyncStatusArea collapsed={collapsed} />}
          <AccountMenu collapsed={collapsed} onSignOut={onLogout} businessName={businessName} settings={settings} />
        </Foot>
      </Aside>
    </TooltipProvider>
  );
}
