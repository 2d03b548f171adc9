// The Export page: sales of a day range, every product, or every customer as
// a CSV file, one export at a time.

import { useEffect, useRef, useState } from 'react';
import { useStoreSession } from '../../frame/contracts/store-session';
import { PageLayout } from '../../frame/page-frame/PageLayout';
import { Button } from '../../ui/buttons';
import { DateField } from '../../ui/dates';
import { Field, Label } from '../../ui/fields';
import { formatCount, parseDay } from '../../ui/format';
import { Notice } from '../../ui/page';
import { SettingsPage, SettingsRow, SettingsSection } from '../../ui/settings';
import { useToast } from '../../ui/toast';
import { messageOf } from '../backup-policy';
import { useDesktop } from '../desktop-context';
import { ExportCancelled, exportDataCsv, type ExportEngine, type ExportKind } from './export-data';

/** The default range: the first day of this month to today, both by the UTC calendar. */
export function defaultExportRange(now: Date = new Date()): { fromDay: string; toDay: string } {
  const today = now.toISOString().slice(0, 10);
  return { fromDay: `${today.slice(0, 8)}01`, toDay: today };
}

export function savedRowsText(count: number, path: string): string {
  return `Saved ${formatCount(count)} ${count === 1 ? 'row' : 'rows'} to ${path}`;
}

/** The sales button's words while it runs: the rows written so far once there are some. */
export function exportingText(rows: number): string {
  return rows > 0 ? `Exporting... ${formatCount(rows)} ${rows === 1 ? 'row' : 'rows'}` : 'Exporting...';
}

export function ExportDataScreen() {
  const { store, native } = useDesktop();
  const session = useStoreSession();
  const engine: ExportEngine | null = store?.engine ?? session.engine ?? null;
  const toast = useToast();
  const [range, setRange] = useState(() => defaultExportRange());
  const [running, setRunning] = useState<ExportKind | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [rows, setRows] = useState(0);
  const stop = useRef<AbortController | null>(null);
  // Leaving the page stops an export still reading: nobody is left to save it.
  useEffect(() => () => stop.current?.abort(), []);

  const validDays = parseDay(range.fromDay) !== null && parseDay(range.toDay) !== null;

  const run = async (kind: ExportKind) => {
    if (running) return;
    setError(null);
    if (!engine) {
      setError('The store is not ready yet.');
      return;
    }
    if (kind === 'sales' && range.fromDay > range.toDay) {
      setError('The first day must be before the last day.');
      return;
    }
    setRunning(kind);
    setRows(0);
    const controller = new AbortController();
    stop.current = controller;
    try {
      const { path, count } = await exportDataCsv(engine, native, kind, kind === 'sales' ? range : null, undefined, {
        signal: controller.signal,
        onProgress: setRows,
      });
      if (path) toast.success(savedRowsText(count, path));
    } catch (failure) {
      if (failure instanceof ExportCancelled) toast.info(failure.message);
      else setError(messageOf(failure));
    } finally {
      stop.current = null;
      setRunning(null);
    }
  };

  return (
    <PageLayout title="Export data">
      <SettingsPage>
        <SettingsSection title="Sales" hint="Every sale between the two days you pick.">
          <div style={{ display: 'flex', gap: '1rem', alignItems: 'flex-end', flexWrap: 'wrap', marginTop: '0.5rem' }}>
            <Field style={{ width: '11rem' }}>
              <Label htmlFor="export-from">From</Label>
              <DateField id="export-from" value={range.fromDay} onChange={(fromDay) => setRange((r) => ({ ...r, fromDay }))} />
            </Field>
            <Field style={{ width: '11rem' }}>
              <Label htmlFor="export-to">To (included)</Label>
              <DateField id="export-to" value={range.toDay} onChange={(toDay) => setRange((r) => ({ ...r, toDay }))} />
            </Field>
            <Button type="button" $variant="secondary" disabled={running !== null || !validDays} onClick={() => void run('sales')}>
              {running === 'sales' ? exportingText(rows) : 'Export sales'}
            </Button>
            {running === 'sales' ? (
              <Button type="button" $variant="ghost" onClick={() => stop.current?.abort()}>
                Stop
              </Button>
            ) : null}
          </div>
        </SettingsSection>

        <SettingsSection>
          <SettingsRow id="export-products" title="Products" hint="Name, category, price, stock and more. You can import this file again later.">
            <Button type="button" $variant="secondary" disabled={running !== null} onClick={() => void run('inventory')}>
              Export products
            </Button>
          </SettingsRow>
          <SettingsRow id="export-customers" title="Customers" hint="The customers you know, with their details.">
            <Button type="button" $variant="secondary" disabled={running !== null} onClick={() => void run('customers')}>
              Export customers
            </Button>
          </SettingsRow>
        </SettingsSection>

        {error ? (
          <Notice $tone="bad" role="alert" style={{ marginTop: '1.5rem' }}>
            {error}
          </Notice>
        ) : null}
      </SettingsPage>
    </PageLayout>
  );
}
