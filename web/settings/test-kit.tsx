// Shared pieces of the settings tests: the frame's contexts with values, the
// toast area, and a small engine that keeps tax settings the way the store does.

import { render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { toast as sonner } from 'sonner';
import { validateTaxConfig, type TaxConfig } from '../engine/tax';
import { FrameHarness, type HarnessValues } from '../frame/contracts/FrameHarness';
import { ToastProvider } from '../ui/toast';

export function renderWith(ui: ReactElement, values: HarnessValues = {}) {
  return render(
    <ToastProvider>
      <FrameHarness values={values}>{ui}</FrameHarness>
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

/** An engine's tax part: it checks a configuration like the store and keeps what it accepted. */
export function taxEngine(initial: TaxConfig | null) {
  let stored = initial;
  const saves: TaxConfig[] = [];
  return {
    saves,
    async taxConfig(): Promise<TaxConfig | null> {
      return stored;
    },
    async setLocalTaxConfig(config: TaxConfig): Promise<TaxConfig> {
      stored = validateTaxConfig(config);
      saves.push(stored);
      return stored;
    },
  };
}
