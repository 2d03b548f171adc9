// The business ledger: the period's totals, the lines or double entries,
// the export and recording an expense by hand.

import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useSearchParams } from 'react-router-dom';
import { api } from '../cloud/client';
import { ledgerApi } from '../cloud/endpoints';
import { PageLayout } from '../frame/page-frame';
import { ActionButton, Button } from '../ui/buttons';
import { CopyChip } from '../ui/copy';
import { DataTable, type Column } from '../ui/DataTable';
import { customRangeLabel, PeriodMenu } from '../ui/dates';
import { Input, Select } from '../ui/fields';
import { downloadBlob, downloadCsv } from '../ui/files';
import { formatDate } from '../ui/format';
import { Download, Plus } from '../ui/icons';
import { Modal } from '../ui/Modal';
import { Skeleton } from '../ui/page';
import { QueryView } from '../ui/read-view';
import { EmptyState, OfflineStamp } from '../ui/status';
import { useToast } from '../ui/toast';
import { ListFilterMenu, ToolbarButton, ViewMenu } from '../ui/toolbar';
import { parseNaira } from '../till/money';
import {
  EXPENSE_CATEGORIES,
  isLedgerOutflow,
  LEDGER_PAGE_SIZE,
  LEDGER_PERIOD_PRESETS,
  LEDGER_SOURCES,
  LEDGER_VIEWS,
  ledgerEntriesCsv,
  ledgerFileName,
  ledgerLinesCsv,
  ledgerPeriodParams,
  ledgerTotal,
  parseLedgerEntries,
  parseLedgerLines,
  parseLedgerSummary,
  periodRange,
  shownLineAmount,
  signedMoney,
  type LedgerEntry,
  type LedgerLine,
  type LedgerView,
  type PeriodParams,
} from './ledger-model';
import { cloudList, failureText, FormRow, FormStack, Muted, Tile, TileLabel, Tiles, TileValue, useCloudRead, useCloudReach } from './shared';
import { LIST_MOVED_TEXT, gatherPages, isExportCancelled, progressLabel, unlessCancelled, useCancellableExport, type ExportRun } from './paged-export';

const RED = '#B42020';
const CSV_TYPE = 'text/csv;charset=utf-8;';
const LAST_EXPORT_PAGE = 499;

const LINE_COLUMNS: Column<LedgerLine>[] = [
  { key: 'date', header: 'Date', width: '8.5rem', render: (l) => formatDate(l.date) },
  { key: 'what', header: 'What', width: '13rem', render: (l) => l.label },
  { key: 'details', header: 'Details', render: (l) => <Muted>{l.summary}</Muted> },
  {
    key: 'amount',
    header: 'Amount',
    width: '10rem',
    align: 'right',
    render: (l) => (
      <span style={isLedgerOutflow(l) ? { color: RED } : undefined}>{signedMoney(shownLineAmount(l), l.currency)}</span>
    ),
  },
];

const ENTRY_COLUMNS: Column<LedgerEntry>[] = [
  { key: 'date', header: 'Date', width: '8.5rem', render: (e) => formatDate(e.date) },
  { key: 'account', header: 'Account', width: '12rem', render: (e) => e.account },
  { key: 'type', header: 'Type', width: '7.5rem', render: (e) => <Muted>{e.kind}</Muted> },
  { key: 'debit', header: 'Debit', width: '8.5rem', align: 'right', render: (e) => (e.debit ? signedMoney(e.debit, e.currency) : '—') },
  { key: 'credit', header: 'Credit', width: '8.5rem', align: 'right', render: (e) => (e.credit ? signedMoney(e.credit, e.currency) : '—') },
  { key: 'ref', header: 'Reference', width: '14rem', render: (e) => (e.reference ? <CopyChip value={e.reference} /> : '—') },
  { key: 'notes', header: 'Notes', render: (e) => <Muted>{e.notes}</Muted> },
];

function listCall(view: LedgerView) {
  return view === 'accounts' ? ledgerApi.auditTrail : ledgerApi.auditTrailSlim;
}

/**
 * Pages through the list for the export; stops at an empty page, the total,
 * a page the list repeats, or the last page allowed.
 */
export async function gatherLedger(
  view: LedgerView,
  query: PeriodParams & { reference_type?: string },
  fetchPage: (page: number) => Promise<unknown> = (page) => listCall(view)({ ...query, page, per_page: 100 }),
  run: Partial<ExportRun> = {},
): Promise<{ lines: LedgerLine[]; entries: LedgerEntry[]; moved: boolean }> {
  const common = { fetchPage, totalOf: ledgerTotal, lastPage: LAST_EXPORT_PAGE, signal: run.signal, onProgress: run.onProgress };
  if (view === 'lines') {
    // A line without an id of its own gets one from its place on the page, which says nothing across pages.
    const gathered = await gatherPages({ ...common, rowsOf: parseLedgerLines, idOf: (line) => (/^line-\d+$/.test(line.id) ? null : line.id) });
    return { lines: gathered.rows, entries: [], moved: gathered.moved };
  }
  const gathered = await gatherPages({ ...common, rowsOf: parseLedgerEntries, idOf: entryKey });
  return { lines: [], entries: gathered.rows, moved: gathered.moved };
}

/** One side of a transaction: the transaction (its id without the place on the page), the account and the amounts; none without a transaction id. */
function entryKey(entry: LedgerEntry): string | null {
  if (/^entry-\d+$/.test(entry.id)) return null;
  return [entry.id.replace(/-\d+$/, ''), entry.account, entry.debit, entry.credit].join('|');
}

export function LedgerScreen() {
  const { online, asks } = useCloudReach();
  const toast = useToast();
  const [params, setParams] = useSearchParams();
  const view: LedgerView = params.get('view') === 'advanced' ? 'accounts' : 'lines';
  const [preset, setPreset] = useState('month');
  const [custom, setCustom] = useState<{ fromDay?: string; toDay?: string }>({});
  const [type, setType] = useState('');
  const [page, setPage] = useState(1);
  const exporting = useCancellableExport();
  const [adding, setAdding] = useState(false);

  const period = ledgerPeriodParams(periodRange(preset, new Date(), custom));
  const summary = useQuery({
    queryKey: ['ledger', 'summary', period],
    queryFn: () => ledgerApi.summarySlim({ ...period }),
    ...cloudList(asks),
  });
  const list = useQuery({
    queryKey: ['ledger', view, { ...period, type }, page],
    queryFn: () => listCall(view)({ ...period, reference_type: type, page, per_page: LEDGER_PAGE_SIZE }),
    ...cloudList(asks),
  });
  const summaryRead = useCloudRead(summary, "the period's totals");
  const listRead = useCloudRead(list, 'the ledger', 'The ledger needs the internet');

  const chooseView = (next: string) => {
    const copy = new URLSearchParams(params);
    if (next === 'accounts') copy.set('view', 'advanced');
    else copy.delete('view');
    setParams(copy, { replace: true });
    setPage(1);
  };

  const onExport = () =>
    exporting.start(async (run) => {
      const name = ledgerFileName(view, period);
      if (!type) {
        try {
          const answer = await unlessCancelled(
            api.get('/business-ledger/export/csv', { params: { ...period }, responseType: 'blob' }),
            run.signal,
          );
          downloadBlob(new Blob([answer.data as BlobPart], { type: CSV_TYPE }), name);
          toast.success('The ledger is saved in your Downloads folder.');
          return;
        } catch (error) {
          if (isExportCancelled(error)) return;
          // The server's file is a convenience; the list can always be paged instead.
        }
      }
      try {
        const { lines, entries, moved } = await gatherLedger(view, { ...period, reference_type: type }, undefined, run);
        const count = view === 'lines' ? lines.length : entries.length;
        if (count === 0) {
          toast.error('Nothing to export for this period.');
          return;
        }
        downloadCsv(view === 'lines' ? ledgerLinesCsv(lines) : ledgerEntriesCsv(entries), name, CSV_TYPE);
        const saved = `${new Intl.NumberFormat('en-NG').format(count)} entries saved in your Downloads folder.`;
        toast.success(moved ? `${saved} ${LIST_MOVED_TEXT}` : saved);
      } catch (error) {
        if (!isExportCancelled(error)) toast.error('Could not export the ledger. Check your connection and try again.');
      }
    });

  const totals = summary.data !== undefined ? parseLedgerSummary(summary.data) : null;
  const fresh = totals !== null && !summary.isPlaceholderData;
  const tile = (label: string, amount: number | undefined, red = false) => (
    <Tile>
      <TileLabel>{label}</TileLabel>
      {fresh && amount !== undefined ? (
        <TileValue $color={red ? RED : undefined}>{signedMoney(amount, totals?.currency)}</TileValue>
      ) : (
        <Skeleton $height="2rem" $width="8rem" style={{ marginTop: '0.375rem' }} />
      )}
    </Tile>
  );

  const tiles = (
    <Tiles role="group" aria-label="The period's totals" style={{ marginBottom: 0 }}>
      {tile('Money in', totals?.moneyIn)}
      {tile('Spent', totals?.spent)}
      {tile('Withdrawn', totals?.withdrawn)}
      {tile("What's left", totals?.left, (totals?.left ?? 0) < 0)}
    </Tiles>
  );

  const presetLabel =
    preset === 'custom' ? customRangeLabel(custom.fromDay, custom.toDay) : LEDGER_PERIOD_PRESETS.find((p) => p.key === preset)?.label ?? '';
  const empty = type ? (
    <EmptyState title="No entries of this type" description="Try another type or period." />
  ) : (
    <EmptyState title="Nothing in this period" description="Sales, expenses and payouts show up here as they happen. Try another period." />
  );

  const common = {
    page,
    total: list.data !== undefined ? ledgerTotal(list.data) : 0,
    pageSize: LEDGER_PAGE_SIZE,
    onPageChange: setPage,
    read: listRead,
    noun: 'entries',
    offline: !online,
    emptyState: empty,
    tools: (
      <>
        <ViewMenu value={view} options={LEDGER_VIEWS.map((v) => ({ value: v.value, label: v.label }))} onChange={chooseView} />
        <ListFilterMenu
          label="Type"
          anyLabel="Every type"
          value={type}
          options={LEDGER_SOURCES.map((s) => ({ value: s.value, label: s.label }))}
          onChange={(v) => {
            setType(v);
            setPage(1);
          }}
        />
      </>
    ),
    actions: (
      <>
        <ToolbarButton disabled={!online || exporting.running} onClick={() => void onExport()}>
          <Download size={16} />
          {exporting.running ? progressLabel('Saving...', exporting.progress) : 'Export'}
        </ToolbarButton>
        {exporting.running ? <ToolbarButton onClick={exporting.cancel}>Cancel</ToolbarButton> : null}
      </>
    ),
  };

  return (
    <PageLayout
      title="Ledger"
      actions={
        <>
          {!online && list.data !== undefined ? <OfflineStamp at={list.dataUpdatedAt} /> : null}
          <ActionButton disabled={!online} onClick={() => setAdding(true)}>
            <Plus size={16} /> Add an expense
          </ActionButton>
        </>
      }
    >
      <div
        style={{ display: 'flex', justifyContent: 'flex-end', marginBottom: '1rem', ...(online ? {} : { opacity: 0.45 }) }}
        {...(online ? {} : { inert: true })}
      >
        <PeriodMenu
          label={presetLabel}
          presets={LEDGER_PERIOD_PRESETS.filter((p) => p.key !== 'custom')}
          value={preset}
          from={custom.fromDay}
          to={custom.toDay}
          onPreset={(key) => {
            setPreset(key);
            setPage(1);
          }}
          onCustom={(from, to) => {
            setPreset('custom');
            setCustom({ fromDay: from, toDay: to });
            setPage(1);
          }}
        />
      </div>
      {asks || totals ? (
        <div style={{ marginBottom: '1.75rem' }}>
          <QueryView {...summaryRead} read={summary} loading={tiles}>
            {() => tiles}
          </QueryView>
        </div>
      ) : null}
      {view === 'lines' ? (
        <DataTable columns={LINE_COLUMNS} data={parseLedgerLines(list.data)} rowKey={(l) => l.id} {...common} />
      ) : (
        <DataTable columns={ENTRY_COLUMNS} data={parseLedgerEntries(list.data)} rowKey={(e) => e.id} {...common} />
      )}
      <AddExpenseDialog open={adding} onClose={() => setAdding(false)} />
    </PageLayout>
  );
}

export function AddExpenseDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const toast = useToast();
  const client = useQueryClient();
  const [amount, setAmount] = useState('');
  const [what, setWhat] = useState('');
  const [category, setCategory] = useState(EXPENSE_CATEGORIES[0].value);
  const [note, setNote] = useState('');
  const [tried, setTried] = useState(false);
  const kobo = parseNaira(amount);
  const reset = () => {
    setAmount('');
    setWhat('');
    setCategory(EXPENSE_CATEGORIES[0].value);
    setNote('');
    setTried(false);
  };
  const add = useMutation({
    mutationFn: () =>
      ledgerApi.addExpense({
        amount: (kobo ?? 0) / 100,
        description: what.trim(),
        expense_type: 'manual',
        expense_category: category,
        ...(note.trim() ? { notes: note.trim() } : {}),
      }),
    onSuccess: () => {
      toast.success(`Expense of ${signedMoney((kobo ?? 0) / 100)} added.`);
      reset();
      void client.invalidateQueries({ queryKey: ['ledger'] });
      onClose();
    },
    onError: (error) => toast.error(failureText(error, 'Could not add the expense. Check your connection and try again.')),
  });
  const submit = () => {
    setTried(true);
    if (!kobo || kobo <= 0 || what.trim().length < 3) return;
    add.mutate();
  };
  return (
    <Modal
      open={open}
      onClose={add.isPending ? () => undefined : onClose}
      title="Add an expense"
      width={480}
      dirty={amount !== '' || what !== '' || note !== ''}
      footer={
        <Button type="button" disabled={add.isPending || !kobo} onClick={submit}>
          {add.isPending ? 'Adding...' : 'Add expense'}
        </Button>
      }
    >
      <FormStack>
        <FormRow label="Amount (₦)" error={kobo === null ? 'Type an amount like 1500 or 1500.50.' : undefined}>
          <Input inputMode="decimal" placeholder="0" value={amount} onChange={(e) => setAmount(e.target.value)} />
        </FormRow>
        <FormRow label="What was it?" error={tried && what.trim().length < 3 ? 'Say what it was, in a few words.' : undefined}>
          <Input placeholder="Generator fuel" maxLength={200} value={what} onChange={(e) => setWhat(e.target.value)} />
        </FormRow>
        <FormRow label="Kind of expense">
          <Select value={category} onChange={(e) => setCategory(e.target.value)}>
            {EXPENSE_CATEGORIES.map((c) => (
              <option key={c.value} value={c.value}>
                {c.label}
              </option>
            ))}
          </Select>
        </FormRow>
        <FormRow label="Note (optional)">
          <Input placeholder="For the week of 3 November" value={note} onChange={(e) => setNote(e.target.value)} />
        </FormRow>
      </FormStack>
    </Modal>
  );
}
