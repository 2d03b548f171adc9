import { screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { HarnessValues } from '../frame/contracts/FrameHarness';
import type { Role } from '../frame/permissions';
import { hasPermission } from '../frame/permissions';
import { renderWith } from './test-kit';

vi.mock('../cloud/endpoints/account', async (original) => {
  const real = await original<typeof import('../cloud/endpoints/account')>();
  return { ...real, authApi: { ...real.authApi, businesses: async () => ({ total_businesses: 0, business: [] }) } };
});

const { SettingsSections, MANAGED_SECURITY_TEXT } = await import('./SettingsSections');

const offline = (role: Role): HarnessValues => ({
  desktop: { mode: 'offline', user: { id: 'u', name: 'Ada', role }, can: (p) => hasPermission(role, p) },
  session: { mode: 'offline', ready: true },
  operator: { mode: 'offline', operator: { id: 'u', name: 'Ada', role }, can: (p) => hasPermission(role, p) },
});

const linked = (role: Role): HarnessValues => ({
  auth: { isAuthenticated: true, user: { id: 'c', name: 'Chidi' }, business: { id: 'b1', name: 'Shop' } },
  operator: { operator: { id: 'c', name: 'Chidi', role }, can: (p) => hasPermission(role, p) },
});

const shiftEngine = {
  shiftSettings: async () => ({}),
  setShiftSettings: async () => undefined,
  currentShift: async () => null,
  listShifts: async () => [],
  openShift: async () => undefined,
  closeShift: async () => undefined,
};

describe('SettingsSections', () => {
  it.each<[string, string, HarnessValues, string, string]>([
    ['account', 'offline owner', offline('owner'), 'Account', 'Switch user'],
    ['account', 'linked owner', linked('owner'), 'Account', 'Sign out'],
    ['security', 'offline owner', offline('owner'), 'Password and recovery', 'Locking this computer'],
    ['security', 'offline cashier', offline('cashier'), 'Password and recovery', 'Your password'],
    ['security', 'linked owner', linked('owner'), 'Password and two-step', 'Two-step sign-in'],
    ['security', 'linked manager', linked('manager'), 'Password and two-step', MANAGED_SECURITY_TEXT],
    ['lock', 'linked owner', linked('owner'), 'Lock', 'PIN lock'],
    [
      'shifts',
      'offline manager',
      { ...offline('manager'), session: { mode: 'offline', ready: true, engine: shiftEngine }, shift: { active: true } },
      'Shifts and cash drawer',
      'Open a shift to sell',
    ],
    [
      'history',
      'linked owner',
      { ...linked('owner'), session: { ready: true, engine: { historyDays: async () => 365 } } },
      'Sales history',
      'Keep on this computer',
    ],
    ['till', 'offline manager', offline('manager'), 'Till', 'Sales open at once'],
    ['receipt', 'linked manager', linked('manager'), 'Receipt', 'At the foot'],
    ['nonsense', 'linked owner', linked('owner'), 'Account', 'Sign out'],
  ])('section %s for the %s shows %j with its content', async (section, _who, values, title, marker) => {
    renderWith(<SettingsSections section={section} />, { ...values, entries: [`/settings/${section}`] });
    expect(screen.getByRole('heading', { level: 1, name: title })).toBeInTheDocument();
    expect((await screen.findAllByText(marker)).length).toBeGreaterThan(0);
  });

  it('gives the linked security section to the account holder only', () => {
    renderWith(<SettingsSections section="security" />, linked('owner'));
    expect(screen.queryByText(MANAGED_SECURITY_TEXT)).toBeNull();
  });

  it('shows the account section when no section is named', () => {
    renderWith(<SettingsSections />, offline('owner'));
    expect(screen.getByRole('heading', { level: 1, name: 'Account' })).toBeInTheDocument();
  });
});
