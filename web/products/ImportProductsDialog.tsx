// The import dialog: pick a file, see what it would do, run it, read the outcome.

import { useEffect, useRef, useState } from 'react';
import styled from 'styled-components';
import { inventoryApi } from '../cloud/endpoints';
import { useDesktop } from '../frame/contracts/desktop';
import { useStoreSession } from '../frame/contracts/store-session';
import { Button, ChoiceButton, Notice } from '../ui';
import { downloadCsv } from '../ui/files';
import { FieldHint } from '../ui/fields';
import { Modal } from '../ui/Modal';
import { useToast } from '../ui/toast';
import { boundText } from '../engine/names';
import { readCsvFile, UNREADABLE_FILE_TEXT } from './csv';
import {
  IMPORT_DEFAULTS,
  importProblemsCsv,
  PRODUCT_IMPORT_TEMPLATE,
  previewProductImport,
  type ImportAction,
  type ImportIssue,
  type ImportOptions,
  type ImportParse,
  type ImportPlan,
  type ImportResult,
} from './import';
import { JOB_FINISHED, JOB_STILL_RUNNING, pollImportJob, syncAfterImport, type ImportJobStatus } from './import-job';
import { failureText, nairaDigits, plural, useLocalEngine, useRefresh, utcDay } from './screen-kit';

export const IMPORT_ACTION_LABELS: Readonly<Record<ImportAction, { label: string; color: string }>> = {
  create: { label: 'Add', color: '#2E7D32' },
  update: { label: 'Update', color: '#1A56DB' },
  same: { label: 'No change', color: '#625849' },
  exists: { label: 'Left alone', color: '#625849' },
  duplicate: { label: 'Skipped', color: '#B42020' },
  problem: { label: 'Problem', color: '#B42020' },
};

const EXCEL_OFFLINE =
  'Excel files cannot be read without an internet connection. In Excel choose Save As, then CSV, and choose that file.';
const NEEDS_INTERNET = 'Importing needs an internet connection. Connect to the internet and try again. To add products now, use New product.';

type Step = 'choose' | 'preview' | 'working' | 'result';

interface Outcome {
  result: ImportResult | null;
  message: string;
  issues: ImportIssue[];
  header: string[];
}

const Chips = styled.div`
  display: flex;
  flex-wrap: wrap;
  gap: 0.375rem;
`;

const Chip = styled.span`
  padding: 0.25rem 0.625rem;
  border-radius: 999px;
  background: #F4F2EB;
  font-size: 0.8125rem;
`;

const Table = styled.table`
  width: 100%;
  border-collapse: collapse;
  font-size: 0.8125rem;
  & th, & td { text-align: left; padding: 0.375rem; border-bottom: 1px solid #DFDED8; }
`;

/** A name in the preview: at most two lines, so a long one cannot squeeze the other columns. */
const NameText = styled.div`
  display: -webkit-box;
  -webkit-box-orient: vertical;
  -webkit-line-clamp: 2;
  overflow: hidden;
  overflow-wrap: anywhere;
`;

/** Texts from the file (names, column titles) break anywhere rather than widen the dialog. */
const FileTexts = styled.div`
  display: flex;
  flex-direction: column;
  gap: 0.875rem;
  overflow-wrap: anywhere;
  /* The preview's columns keep their titles and figures whole; only names break. */
  & table { overflow-wrap: normal; }
  & th { white-space: nowrap; }
`;

/** A column title as the preview shows it: long ones cut. */
const shownHeader = (text: string) => boundText(text, 60);

const isSpreadsheet = (name: string) => /\.xlsx?$/i.test(name);
const issueLine = (i: ImportIssue) => `Line ${i.line}${i.name ? ` (${i.name})` : ''}: ${i.reason}`;

function chipsFor(parse: ImportParse, plan: ImportPlan | null): string[] {
  const chips: [number, string][] = plan
    ? [
        [plan.creates.length, 'will be added'],
        [plan.updates.length, 'will be updated'],
        [plan.leftAlone.length, 'left as they are'],
        [plan.problems.length, plan.problems.length === 1 ? 'has a problem and will be skipped' : 'have problems and will be skipped'],
      ]
    : [
        [parse.rows.length, 'look fine'],
        [parse.issues.length, parse.issues.length === 1 ? 'has a problem' : 'have problems'],
      ];
  return chips.filter(([n], i) => i === 0 || n > 0).map(([n, text]) => `${n} ${text}`);
}

function importLabel(spreadsheet: boolean, parse: ImportParse | null, plan: ImportPlan | null): string {
  if (plan) {
    if (plan.creates.length + plan.updates.length === 0) return 'Nothing to import';
    const parts = [];
    if (plan.creates.length) parts.push(`add ${plan.creates.length}`);
    if (plan.updates.length) parts.push(`update ${plan.updates.length}`);
    return `Import: ${parts.join(', ')}`;
  }
  if (spreadsheet) return 'Import this file';
  if (parse && !parse.fatal) return `Import ${parse.rows.length} ${plural(parse.rows.length, 'row')}`;
  return 'Import';
}

export function ImportProductsDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { mode, native } = useDesktop();
  const session = useStoreSession();
  const engine = useLocalEngine();
  const offline = mode === 'offline';
  const connected = offline || session.online;
  const toast = useToast();
  const refresh = useRefresh('inventory');
  const input = useRef<HTMLInputElement>(null);

  const [step, setStep] = useState<Step>('choose');
  const [options, setOptions] = useState<ImportOptions>(IMPORT_DEFAULTS);
  const [file, setFile] = useState<File | null>(null);
  const [text, setText] = useState<string | null>(null);
  const [preview, setPreview] = useState<{ parse: ImportParse; plan: ImportPlan | null } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [progress, setProgress] = useState('');
  const [outcome, setOutcome] = useState<Outcome | null>(null);

  const reset = () => {
    setStep('choose');
    setOptions(IMPORT_DEFAULTS);
    setFile(null);
    setText(null);
    setPreview(null);
    setError(null);
    setProgress('');
    setOutcome(null);
  };
  const close = () => {
    reset();
    onClose();
  };

  // The preview follows the text and the options; a newer computation replaces an older one.
  useEffect(() => {
    if (text === null) return;
    let current = true;
    void previewProductImport(offline ? engine : null, text, options).then(
      (next) => current && setPreview(next),
      (failure) => current && setError(failureText(failure, 'That file could not be opened.')),
    );
    return () => {
      current = false;
    };
  }, [text, options, offline, engine]);

  const saveCsv = async (name: string, csv: string) => {
    if (offline && native) {
      await native.saveFileText(name, csv, 'csv');
      return;
    }
    downloadCsv(csv, name);
  };

  const saveProblems = async (issues: ImportIssue[], header: string[]) => {
    try {
      await saveCsv(`kavra-import-problems-${utcDay()}.csv`, importProblemsCsv(header, issues));
    } catch (failure) {
      toast.error(`The file could not be saved. ${failureText(failure, '')}`.trim());
    }
  };
  const saveTemplate = async () => {
    try {
      await saveCsv('kavra-products-template.csv', PRODUCT_IMPORT_TEMPLATE);
    } catch {
      toast.error('Could not save the template.');
    }
  };

  const choose = async (chosen: File | undefined) => {
    if (!chosen) return;
    setError(null);
    if (isSpreadsheet(chosen.name)) {
      if (offline) {
        setError(EXCEL_OFFLINE);
        return;
      }
      setFile(chosen);
      setText(null);
      setPreview(null);
      setStep('preview');
      return;
    }
    let read: string;
    try {
      read = await readCsvFile(chosen);
    } catch (failure) {
      const message = failure instanceof Error ? failure.message : '';
      setError(message === UNREADABLE_FILE_TEXT ? message : 'That file could not be opened. Check it is not open in another program and try again.');
      return;
    }
    setFile(chosen);
    setText(read);
    setStep('preview');
  };

  const runImport = async () => {
    if (!file) return;
    setStep('working');
    setError(null);
    setProgress('');
    const form = new FormData();
    form.append('file', file);
    form.append('update_existing', options.updateExisting ? '1' : '0');
    form.append('set_stock', options.setStock ? '1' : '0');
    try {
      const counted = (done: number, total: number) => setProgress(`${done} of ${total} products`);
      const answer = ((await inventoryApi.import(form, options.hasSku, counted)) ?? {}) as {
        message?: string;
        job_id?: string;
        result?: ImportResult;
      };
      let message = answer.message || JOB_FINISHED;
      if (answer.job_id) {
        const jobId = answer.job_id;
        const { finished } = await pollImportJob(
          () => inventoryApi.importStatus(jobId) as Promise<ImportJobStatus>,
          (status) => {
            if (typeof status.total_items === 'number' && status.total_items > 0) {
              counted(status.processed_items ?? 0, status.total_items);
            }
          },
        );
        message = finished ? JOB_FINISHED : JOB_STILL_RUNNING;
        syncAfterImport(() => session.syncNow(), !finished);
      }
      await refresh();
      const result = answer.result ?? null;
      setOutcome({
        result,
        message,
        issues: result ? result.issues : (preview?.parse.issues ?? []),
        header: result ? result.header : (preview?.parse.header ?? []),
      });
      setStep('result');
    } catch (failure) {
      setError(failureText(failure, 'The import did not work. Nothing was changed.'));
      setStep('preview');
    }
  };

  const spreadsheet = file ? isSpreadsheet(file.name) : false;
  const parse = preview?.parse ?? null;
  const plan = preview?.plan ?? null;
  const readable = parse !== null && !parse.fatal;
  const problems = plan ? plan.problems : (parse?.issues ?? []);
  const nothingToImport = plan ? plan.creates.length + plan.updates.length === 0 : readable ? parse.rows.length === 0 : !spreadsheet;
  const importDisabled = (!offline && !connected) || nothingToImport;

  const picker = (
    <input
      ref={input}
      type="file"
      hidden
      aria-label="Product file"
      accept={offline ? '.csv' : '.csv, .xlsx, .xls'}
      onChange={(e) => {
        const chosen = e.target.files?.[0];
        e.target.value = '';
        void choose(chosen);
      }}
    />
  );

  if (step === 'choose') {
    return (
      <Modal
        open={open}
        onClose={close}
        title="Import products"
        width={520}
        description={
          offline
            ? "A CSV with your products, with at least a Name and a Price column. You'll see what it would do before anything changes."
            : "A CSV or Excel file with your products. You'll see what's in it before anything is sent."
        }
      >
        <div style={{ display: 'flex', flexDirection: 'column', gap: '1rem' }}>
          {!offline && !connected ? <Notice $tone="warn">{NEEDS_INTERNET}</Notice> : null}
          <ChoiceButton onClick={() => input.current?.click()}>
            <div style={{ fontWeight: 500 }}>Choose a file</div>
            <FieldHint>{offline ? 'CSV. From Excel: File, Save As, CSV' : 'CSV or Excel'}</FieldHint>
          </ChoiceButton>
          {picker}
          {error ? <Notice $tone="bad" role="alert">{error}</Notice> : null}
          <div style={{ display: 'flex', alignItems: 'center', gap: '0.75rem' }}>
            <div style={{ flex: 1 }}>
              <div style={{ fontWeight: 500 }}>Template</div>
              <FieldHint>The columns Kavra reads, with two example rows to copy.</FieldHint>
            </div>
            <Button type="button" $variant="secondary" $size="s" onClick={() => void saveTemplate()}>
              Save template
            </Button>
          </div>
        </div>
      </Modal>
    );
  }

  if (step === 'working') {
    return (
      <Modal open={open} onClose={() => undefined} title="Import products" width={520} dirty>
        <p role="status">
          Importing your products. Please keep this window open...{progress ? ` ${progress}` : ''}
        </p>
      </Modal>
    );
  }

  if (step === 'result' && outcome) {
    const r = outcome.result;
    return (
      <Modal
        open={open}
        onClose={close}
        title="Import finished"
        width={520}
        footer={
          <Button type="button" onClick={close}>
            Done
          </Button>
        }
      >
        <div style={{ display: 'flex', flexDirection: 'column', gap: '0.875rem' }}>
          {r ? (
            <>
              <Chips>
                <Chip>{r.created} added</Chip>
                <Chip>{r.updated} updated</Chip>
                <Chip>{r.skipped} left as they are</Chip>
                <Chip style={r.failed > 0 ? { color: '#B42020' } : undefined}>{r.failed} not imported</Chip>
              </Chips>
              <p>{outcome.message}</p>
            </>
          ) : (
            <Notice $tone="ok">{outcome.message}</Notice>
          )}
          {outcome.issues.length > 0 ? (
            <div>
              <h3 style={{ fontWeight: 500 }}>{r ? 'Rows that were not imported' : 'Problems we found in the file before sending it'}</h3>
              <ul>
                {outcome.issues.slice(0, 6).map((i) => (
                  <li key={`${i.line}-${i.reason}`}>{issueLine(i)}</li>
                ))}
              </ul>
              {outcome.issues.length > 6 ? <FieldHint>and {outcome.issues.length - 6} more</FieldHint> : null}
              <Button type="button" $variant="secondary" $size="s" onClick={() => void saveProblems(outcome.issues, outcome.header)}>
                Download the rows with problems (CSV)
              </Button>
              <FieldHint>Fix them in Excel and import the file again. Rows already imported are not added twice.</FieldHint>
            </div>
          ) : null}
        </div>
      </Modal>
    );
  }

  const description = (
    <>
      <strong>{file?.name}</strong>
      {readable ? ` · ${parse.totalRows} ${plural(parse.totalRows, 'row')} found` : ''}
    </>
  );
  const columnsText = parse
    ? parse.columns
        .map((c) => (c.header.trim().toLowerCase() === c.label.toLowerCase() ? c.label : `${c.label} (from "${shownHeader(c.header)}")`))
        .join(' · ')
    : '';

  return (
    <Modal
      open={open}
      onClose={close}
      title="Import products"
      width={680}
      description={description}
      dirty
      footerStart={
        <Button type="button" $variant="secondary" onClick={reset}>
          Choose another file
        </Button>
      }
      footer={
        <Button type="button" disabled={importDisabled} onClick={() => void runImport()}>
          {importLabel(spreadsheet, parse, plan)}
        </Button>
      }
    >
      <FileTexts>
        {spreadsheet ? (
          <Notice>
            This is a spreadsheet. It cannot be shown here, so Kavra online will read it when you import. Save it as CSV first if you want to see a
            preview.
          </Notice>
        ) : null}
        {!offline && !connected ? <Notice $tone="warn">Importing needs an internet connection. Connect to the internet to go on.</Notice> : null}
        {error ? <Notice $tone="bad" role="alert">{error}</Notice> : null}
        {parse?.fatal ? <Notice $tone="bad" role="alert">{parse.fatal}</Notice> : null}
        {readable ? (
          <Chips aria-label="What the file holds">
            {chipsFor(parse, plan).map((c) => (
              <Chip key={c}>{c}</Chip>
            ))}
          </Chips>
        ) : null}
        {!offline && readable && !plan ? (
          <p>Kavra online adds the new products and tells you what it did. It decides which ones already exist.</p>
        ) : null}
        {parse && parse.columns.length > 0 ? (
          <div>
            <div style={{ fontWeight: 500 }}>Columns we found</div>
            <div>{columnsText}</div>
            {parse.ignoredColumns.length > 0 ? <FieldHint>Not used: {parse.ignoredColumns.map(shownHeader).join(', ')}</FieldHint> : null}
          </div>
        ) : null}
        {plan ? (
          <fieldset style={{ border: '1px solid #DFDED8', borderRadius: '0.75rem', padding: '0.75rem' }}>
            <legend>For products you already have</legend>
            <label style={{ display: 'flex', gap: '0.5rem' }}>
              <input
                type="checkbox"
                checked={options.updateExisting}
                onChange={(e) => setOptions((o) => ({ ...o, updateExisting: e.target.checked, setStock: e.target.checked ? o.setStock : false }))}
              />
              Update them from the file (price, cost, description, category). Blank cells never erase anything.
            </label>
            <label style={{ display: 'flex', gap: '0.5rem', opacity: options.updateExisting ? 1 : 0.5 }}>
              <input
                type="checkbox"
                checked={options.setStock}
                disabled={!options.updateExisting}
                onChange={(e) => setOptions((o) => ({ ...o, setStock: e.target.checked }))}
              />
              Also set their stock to the number in the file. Off by default: your stock counts stay as they are.
            </label>
            <label style={{ display: 'flex', gap: '0.5rem' }}>
              <input type="checkbox" checked={options.hasSku} onChange={(e) => setOptions((o) => ({ ...o, hasSku: e.target.checked }))} />
              The file has its own SKU codes: use them
            </label>
            <FieldHint>Products are matched by SKU (if you ticked the box), then barcode, then name.</FieldHint>
          </fieldset>
        ) : null}
        {plan ? (
          <Table>
            <caption style={{ textAlign: 'left' }}>
              First {Math.min(8, plan.lines.length)} of {plan.lines.length} {plural(plan.lines.length, 'row')}
            </caption>
            <thead>
              <tr>
                <th>Line</th>
                <th>Name</th>
                <th>Price</th>
                <th>Stock</th>
                <th>What happens</th>
              </tr>
            </thead>
            <tbody>
              {plan.lines.slice(0, 8).map((line) => {
                const look = IMPORT_ACTION_LABELS[line.action];
                return (
                  <tr key={`${line.line}-${line.action}`}>
                    <td>{line.line}</td>
                    <td style={{ width: '35%' }}>
                      <NameText title={line.name}>{line.name || '(no name)'}</NameText>
                    </td>
                    <td>{line.price === null ? '' : nairaDigits(line.price)}</td>
                    <td>{line.quantity ?? ''}</td>
                    <td>
                      <span style={{ color: look.color }}>{look.label}</span>
                      {line.note ? `: ${line.note}` : ''}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </Table>
        ) : null}
        {problems.length > 0 && parse ? (
          <div>
            <h3 style={{ fontWeight: 500 }}>Rows with problems (they will be skipped)</h3>
            <ul>
              {problems.slice(0, 5).map((i) => (
                <li key={`${i.line}-${i.reason}`}>{issueLine(i)}</li>
              ))}
            </ul>
            {problems.length > 5 ? <FieldHint>and {problems.length - 5} more</FieldHint> : null}
            <Button type="button" $variant="secondary" $size="s" onClick={() => void saveProblems(problems, parse.header)}>
              Save these rows as a file to fix
            </Button>
          </div>
        ) : null}
      </FileTexts>
    </Modal>
  );
}

