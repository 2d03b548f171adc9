// The "Sales history" settings: how many days of sales this computer keeps.
// Changing it downloads the store again.

import { useEffect, useState } from 'react';
import { useStoreSession } from '../frame/contracts/store-session';
import { Button } from '../ui/buttons';
import { Select } from '../ui/fields';
import { Modal } from '../ui/Modal';
import { SettingsRow } from '../ui/settings';
import { showToast } from '../ui/toast';
import { DEFAULT_HISTORY_DAYS, HISTORY_KEEP_OPTIONS, historyDialogText, historyDownloadHint, historyOptionLabel } from './first-download';

export function HistoryWindowSection() {
  const session = useStoreSession();
  const engine = session.engine;
  const [saved, setSaved] = useState<number | null>(null);
  const [chosen, setChosen] = useState<number | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!engine) return undefined;
    let live = true;
    void engine.historyDays().then(
      (days) => {
        if (!live) return;
        setSaved(days ?? DEFAULT_HISTORY_DAYS);
        setChosen(days ?? DEFAULT_HISTORY_DAYS);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [engine]);

  if (!engine || saved === null || chosen === null) return null;
  const snapshot = session.status.snapshot ?? null;
  const hint = historyDownloadHint(snapshot);
  const asking = chosen !== saved;
  const keep = () => setChosen(saved);

  const change = async () => {
    setSaving(true);
    try {
      await engine.setHistoryDays(chosen);
      setSaved(chosen);
      showToast('Downloading your history again...', 'info');
      void Promise.resolve(session.syncNow()).catch(() => undefined);
    } catch (error) {
      showToast((error instanceof Error && error.message) || 'Could not change the history window', 'error');
    } finally {
      setSaving(false);
    }
  };

  return (
    <>
      <SettingsRow id="history-window" title="Keep on this computer" hint={hint ?? undefined}>
        <Select
          aria-labelledby="history-window-title"
          style={{ minWidth: '12rem' }}
          value={String(chosen)}
          disabled={Boolean(snapshot?.active) || saving}
          onChange={(event) => setChosen(Number(event.target.value))}
        >
          {HISTORY_KEEP_OPTIONS.map((option) => (
            <option key={option.days} value={String(option.days)}>
              {option.label}
            </option>
          ))}
        </Select>
      </SettingsRow>
      <Modal
        open={asking}
        onClose={keep}
        width={420}
        title="Download your history again?"
        description={historyDialogText(saved, chosen, session.online)}
        footer={
          <>
            <Button type="button" $variant="secondary" onClick={keep}>
              {`Keep ${historyOptionLabel(saved)}`}
            </Button>
            <Button type="button" disabled={saving} onClick={() => void change()}>
              {`Change to ${historyOptionLabel(chosen)}`}
            </Button>
          </>
        }
      />
    </>
  );
}
