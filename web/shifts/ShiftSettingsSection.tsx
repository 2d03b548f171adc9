// Settings › Shifts and cash drawer: whether a shift is needed to sell,
// whether tills are shared, and how large a drawer difference may be
// without a note.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import type { ShiftSettings } from '../engine/shift-store';
import { Input } from '../ui/fields';
import { SaveBar, SettingsRow, SettingsSection } from '../ui/settings';
import { Switch } from '../ui/Switch';
import { useToast } from '../ui/toast';
import { parseNaira, plainKobo } from './money';
import { shiftKeys, useShiftState } from './ShiftProvider';
import { useShiftEngine } from './services';

export const TOLERANCE_HINT =
  'In naira. When the cash counted at the end is over or short by more than this, the cashier writes a note. 0 means any difference needs a note.';
export const TOLERANCE_BAD = 'Type an amount in naira, like 500.';
export const SAVE_FAILED_TEXT = "Couldn't save. Try again.";

/** The tolerance as typed: plain naira without a trailing ".00" (₦500 → 500, ₦2.50 → 2.50). */
export const toleranceText = (kobo: number): string => plainKobo(kobo).replace(/\.00$/, '');

export function ShiftSettingsSection() {
  const engine = useShiftEngine();
  const { active, settings } = useShiftState();
  const client = useQueryClient();
  const toast = useToast();
  const [busy, setBusy] = useState(false);
  const stored = toleranceText(settings.tolerance);
  const [text, setText] = useState(stored);
  // The field follows the stored value whenever that changes.
  useEffect(() => setText(stored), [stored]);

  if (!active || !engine) return null;
  const kobo = parseNaira(text);

  const saveChange = async (change: Partial<Omit<ShiftSettings, 'configured'>>): Promise<void> => {
    setBusy(true);
    try {
      await engine.setShiftSettings(change);
      await client.invalidateQueries({ queryKey: shiftKeys.all });
      toast.success('Saved');
    } catch (failure) {
      const message = failure instanceof Error && failure.message ? failure.message : SAVE_FAILED_TEXT;
      toast.error(message);
    } finally {
      setBusy(false);
    }
  };

  return (
    <SettingsSection>
      <SettingsRow id="shift-required" title="Open a shift to sell" hint="Cashiers count the cash in their drawer before they can sell.">
        <Switch
          checked={settings.requireShift}
          disabled={busy}
          labelledBy="shift-required-title"
          onChange={(requireShift: boolean) => void saveChange({ requireShift })}
        />
      </SettingsRow>
      <SettingsRow
        id="shift-shared"
        title="Shared tills"
        hint="Another person may sell on a shift someone else started. Off: they are asked to switch shift, and a manager can end the other shift."
      >
        <Switch
          checked={settings.sharedTills}
          disabled={busy}
          labelledBy="shift-shared-title"
          onChange={(sharedTills: boolean) => void saveChange({ sharedTills })}
        />
      </SettingsRow>
      <SettingsRow
        id="shift-tolerance"
        title="Difference allowed without a note"
        hint={kobo === null ? TOLERANCE_BAD : TOLERANCE_HINT}
      >
        <Input
          style={{ width: '9rem' }}
          inputMode="decimal"
          aria-labelledby="shift-tolerance-title"
          aria-describedby="shift-tolerance-hint"
          aria-invalid={kobo === null || undefined}
          $error={kobo === null}
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
      </SettingsRow>
      <SaveBar
        show={text !== stored}
        busy={busy}
        canSave={kobo !== null}
        onDiscard={() => setText(stored)}
        onSave={() => {
          if (kobo !== null) void saveChange({ tolerance: kobo });
        }}
      />
    </SettingsSection>
  );
}
