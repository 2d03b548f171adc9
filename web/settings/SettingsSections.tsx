// The settings screen of "/settings/<section>": each section's page title and
// frame around its content. Most contents belong to the parts of the app they
// configure; this screen only picks and places them.

import type { ReactNode } from 'react';
import { LocalSecuritySection } from '../access/recovery/LocalSecuritySection';
import { LockSettings } from '../access/lock/LockSettings';
import { CloudPasswordSection } from '../cloud/screens/CloudPasswordSection';
import { TwoStepSection } from '../cloud/screens/TwoStepSection';
import { useDesktop } from '../frame/contracts/desktop';
import { useCan } from '../frame/contracts/operator';
import { PageLayout } from '../frame/page-frame/PageLayout';
import { Permission } from '../frame/permissions';
import { ReceiptSettingsSection } from '../receipts/ReceiptSettingsSection';
import { ShiftSettingsSection } from '../shifts/ShiftSettingsSection';
import { HistoryWindowSection } from '../sync/HistoryWindowSection';
import { MutedText } from '../ui/page';
import { SettingsPage } from '../ui/settings';
import { AccountSection } from './AccountSection';
import { TillSettingsSection } from './TillSettingsSection';

export const SETTINGS_SECTIONS = ['account', 'security', 'lock', 'shifts', 'history', 'till', 'receipt'] as const;
export type SettingsSectionName = (typeof SETTINGS_SECTIONS)[number];

export const MANAGED_SECURITY_TEXT = 'Your password and two-step sign-in are managed by the account holder.';

const FIXED_TITLES: Record<Exclude<SettingsSectionName, 'security'>, string> = {
  account: 'Account',
  lock: 'Lock',
  shifts: 'Shifts and cash drawer',
  history: 'Sales history',
  till: 'Till',
  receipt: 'Receipt',
};

export function sectionTitle(section: SettingsSectionName, offline: boolean): string {
  if (section === 'security') return offline ? 'Password and recovery' : 'Password and two-step';
  return FIXED_TITLES[section];
}

const isSection = (value: string): value is SettingsSectionName =>
  (SETTINGS_SECTIONS as readonly string[]).includes(value);

function SecurityContent({ offline }: { offline: boolean }) {
  const can = useCan();
  if (offline) return <LocalSecuritySection />;
  if (!can(Permission.BUSINESS_UPDATE)) return <MutedText>{MANAGED_SECURITY_TEXT}</MutedText>;
  return (
    <>
      <TwoStepSection />
      <CloudPasswordSection />
    </>
  );
}

function content(section: SettingsSectionName, offline: boolean): ReactNode {
  switch (section) {
    case 'account':
      return <AccountSection />;
    case 'security':
      return <SecurityContent offline={offline} />;
    case 'lock':
      return <LockSettings />;
    case 'shifts':
      return <ShiftSettingsSection />;
    case 'history':
      return <HistoryWindowSection />;
    case 'till':
      return <TillSettingsSection />;
    case 'receipt':
      return <ReceiptSettingsSection />;
  }
}

export function SettingsSections({ section = 'account' }: { section?: string }) {
  const { mode } = useDesktop();
  const offline = mode === 'offline';
  // An unknown name shows the account section, like "/settings" itself.
  const name: SettingsSectionName = isSection(section) ? section : 'account';
  const title = sectionTitle(name, offline);
  // Keyed by section, so moving between sections starts each one afresh.
  if (name === 'receipt') {
    return (
      <PageLayout key={name} title={title} wide>
        {content(name, offline)}
      </PageLayout>
    );
  }
  return (
    <PageLayout key={name} title={title}>
      <SettingsPage>{content(name, offline)}</SettingsPage>
    </PageLayout>
  );
}
