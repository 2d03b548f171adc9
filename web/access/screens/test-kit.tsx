// Shared pieces of the screens' tests: people, a fake desktop runtime handed
// in through the frame's contexts, and the toast area.

import { render } from '@testing-library/react';
import { toast as sonner } from 'sonner';
import type { ReactElement } from 'react';
import type { DesktopContextValue } from '../../frame/contracts/desktop';
import { FrameHarness, type HarnessValues } from '../../frame/contracts/FrameHarness';
import { DEFAULT_RUNTIME, type DesktopRuntime } from '../../store/desktop-context';
import { ToastProvider } from '../../ui/toast';
import type { LocalUser } from '../users-repo';

export function person(id: string, role: LocalUser['role'], extra: Partial<LocalUser> = {}): LocalUser {
  const name = id.charAt(0).toUpperCase() + id.slice(1);
  return {
    id,
    name,
    username: id,
    role,
    passwordHash: 'hash',
    active: true,
    createdAt: '2025-03-04T10:00:00.000Z',
    failedCount: 0,
    lockedUntil: null,
    ...extra,
  };
}

export function fakeRuntime(over: Partial<DesktopRuntime> = {}): DesktopRuntime {
  return { ...DEFAULT_RUNTIME, mode: 'offline', ...over };
}

export function renderScreen(
  ui: ReactElement,
  runtime: DesktopRuntime = fakeRuntime(),
  values: Omit<HarnessValues, 'desktop'> = {},
) {
  return render(
    <ToastProvider>
      <FrameHarness values={{ ...values, desktop: runtime as unknown as Partial<DesktopContextValue> }}>{ui}</FrameHarness>
    </ToastProvider>,
  );
}

/** The texts of the toasts on screen. */
export function toasts(): string[] {
  return Array.from(document.querySelectorAll<HTMLElement>('.kavra-toast')).map((t) => t.textContent ?? '');
}

export function dismissToasts(): void {
  sonner.dismiss();
}
