// Ending a shift: count the drawer, explain a difference, and (for someone
// else's shift) say why. What is typed is kept as a draft in the store until
// the shift ends, so a closed dialog or a restart loses nothing.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import type { CashMovement, ShiftRecord, ShiftSettings } from '../engine/shift-store';
import type { ShiftCashSummary } from '../engine/shift-summary';
import { Button } from '../ui/buttons';
import { Field, Input, Label } from '../ui/fields';
import { formatDateTime } from '../ui/format';
import { Modal } from '../ui/Modal';
import { DownloadCsvButton } from '../ui/page';
import { useToast } from '../ui/toast';
import { formatNaira, parseNaira, plainKobo } from './money';
import { Alert, AmountField, Figure, FigureLabel, SectionHeading, Stack, SummaryList, VARIANCE_COLORS } from './parts';
import {
  actionErrorText,
  closeCheck,
  closeRight,
  shiftCashRows,
  varianceLabel,
  varianceTone,
  type ShiftUser,
} from './rules';
import type { ShiftEngine } from './services';
import { shiftFileName } from './file-names';

export const DRAFT_DELAY_MS = 400;
export const PRINT_FAILED = 'Printing did not start. Use Download CSV instead.';

export interface CloseShiftDialogProps {
  engine: ShiftEngine;
  shift: ShiftRecord;
  user: ShiftUser | null;
  settings: ShiftSettings;
  storeName: string;
  printHtml: (title: string, body: string) => Promise<boolean>;
  /** Called at once when the shift was ended (before the ended view is left). */
  onEnded: () => void;
  /** Called when the dialog is left: ended true after the shift was ended. */
  onLeave: (ended: boolean) => void;
}

interface Ended {
  shift: ShiftRecord;
  summary: ShiftCashSummary | null;
  moves: CashMovement[];
}

export function CloseShiftDialog(props: CloseShiftDialogProps) {
  const [ended, setEnded] = useState<Ended | null>(null);
  if (ended) return <EndedView {...props} ended={ended} />;
  return <CloseForm {...props} onDone={setEnded} />;
}

function CloseForm({
  engine,
  shift,
  user,
  settings,
  onEnded,
  onLeave,
  onDone,
}: CloseShiftDialogProps & { onDone: (ended: Ended) => void }) {
  const forced = closeRight(user, shift, true) === 'forced';
  const opener = shift.openedBy?.name;
  const [summary, setSummary] = useState<ShiftCashSummary | null>(shift.summary);
  const [loaded, setLoaded] = useState(false);
  const [amount, setAmount] = useState('');
  const [note, setNote] = useState('');
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const endedRef = useRef(false);
  const edited = useRef(false);

  useEffect(() => {
    let live = true;
    void Promise.all([
      engine.shiftSummary(shift.id).catch(() => null),
      engine.closeDraft(shift.id).catch(() => null),
    ]).then(([fresh, draft]) => {
      if (!live) return;
      if (fresh) setSummary(fresh);
      // A draft fills the form only when nothing was typed meanwhile.
      if (draft && !edited.current) {
        setAmount(draft.counted === null ? '' : plainKobo(draft.counted));
        setNote(draft.note);
        setReason(draft.reason);
      }
      setLoaded(true);
    });
    return () => {
      live = false;
    };
  }, [engine, shift.id]);

  const counted = amount.trim() === '' ? null : parseNaira(amount);
  const expected = summary?.expected ?? 0;
  const check = closeCheck({ counted, expected, tolerance: settings.tolerance, note, forced, reason });

  // The draft follows the typing, 400 ms after the last change; never after the shift ended.
  useEffect(() => {
    if (!loaded || !edited.current) return undefined;
    const timer = setTimeout(() => {
      if (endedRef.current) return;
      void engine.saveCloseDraft(shift.id, { counted, note, reason }).catch(() => undefined);
    }, DRAFT_DELAY_MS);
    return () => clearTimeout(timer);
    // counted follows amount; the draft is saved for what the person typed.
  }, [amount, note, reason, loaded]);

  const edit = (set: (text: string) => void) => (text: string) => {
    edited.current = true;
    set(text);
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (!check.canSubmit || check.counted === null || busy) return;
    setBusy(true);
    setError(null);
    try {
      const trimmedNote = note.trim();
      const closed = await engine.closeShift({
        shiftId: shift.id,
        counted: check.counted,
        ...(trimmedNote ? { note: trimmedNote } : {}),
        ...(forced ? { reason: reason.trim() } : {}),
      });
      endedRef.current = true;
      const [fresh, moves] = await Promise.all([
        engine.shiftSummary(shift.id).catch(() => null),
        engine.listCashMovements(shift.id).catch(() => [] as CashMovement[]),
      ]);
      onEnded();
      onDone({ shift: closed, summary: closed.summary ?? fresh ?? summary, moves });
    } catch (failure) {
      setError(actionErrorText(failure));
      setBusy(false);
    }
  };

  const tone = varianceTone(check.variance, settings.tolerance);
  const live =
    check.variance === null
      ? ''
      : tone === 'balanced' && check.variance !== 0
        ? `${varianceLabel(check.variance)}, within what is allowed`
        : varianceLabel(check.variance);
  const noteWord = tone === 'short' ? 'short' : 'over';

  return (
    <Modal
      open
      onClose={() => onLeave(false)}
      width={480}
      title={forced ? `End ${opener ?? 'their'}'s shift` : 'End your shift'}
      description="Count the cash in the drawer and type the total."
      footer={
        <>
          <Button type="button" $variant="secondary" onClick={() => onLeave(false)}>
            Not yet
          </Button>
          <Button type="submit" form="shift-close-form" disabled={!check.canSubmit || busy}>
            {busy ? 'Ending...' : 'End shift'}
          </Button>
        </>
      }
    >
      <form id="shift-close-form" onSubmit={(e) => void submit(e)}>
        <Stack>
          {forced && (
            <Alert as="p" role="note">
              {`This is ${opener ?? 'someone else'}'s shift. Ending it is recorded as a forced close with your reason.`}
            </Alert>
          )}
          <div>
            <FigureLabel>Should be in the drawer</FigureLabel>
            <Figure>{summary ? formatNaira(summary.expected) : '…'}</Figure>
          </div>
          {summary && <SummaryList rows={shiftCashRows(summary, { total: false })} />}
          <AmountField
            id="shift-close-count"
            label="Cash you counted (₦)"
            value={amount}
            onChange={edit(setAmount)}
            autoFocus
            liveHint
            hint={live}
            hintColor={VARIANCE_COLORS[tone]}
          />
          <Field>
            <Label htmlFor="shift-close-note">
              {check.noteRequired ? `Why is the drawer ${noteWord}? (needed)` : 'Note (optional)'}
            </Label>
            <Input
              id="shift-close-note"
              maxLength={300}
              value={note}
              aria-invalid={check.noteRequired || undefined}
              onChange={(e) => edit(setNote)(e.target.value)}
            />
          </Field>
          {forced && (
            <Field>
              <Label htmlFor="shift-close-reason">Why are you ending their shift? (needed)</Label>
              <Input
                id="shift-close-reason"
                maxLength={200}
                value={reason}
                $error={check.reasonRequired}
                aria-invalid={check.reasonRequired || undefined}
                onChange={(e) => edit(setReason)(e.target.value)}
              />
            </Field>
          )}
          {error && <Alert>{error}</Alert>}
        </Stack>
      </form>
    </Modal>
  );
}

function EndedView({ ended, settings, storeName, printHtml, onLeave }: CloseShiftDialogProps & { ended: Ended }) {
  const toast = useToast();
  const { shift, summary, moves } = ended;
  const tone = varianceTone(shift.variance, settings.tolerance);
  const m = summary?.byMethod;
  const print = async () => {
    if (!summary) return;
    // The printout's code loads with the first print, not with every screen.
    const { shiftReportHtml } = await import('./exports');
    const body = shiftReportHtml(shift, summary, moves, { storeName, printedAtText: formatDateTime(new Date()) });
    if (!(await printHtml('Shift report', body))) toast.error(PRINT_FAILED);
  };
  const payments = m
    ? [
        { label: `Bank transfers (${m.transfer.count})`, value: formatNaira(m.transfer.total) },
        { label: `Card (${m.card.count})`, value: formatNaira(m.card.total) },
        ...(m.other.count > 0 ? [{ label: `Other (${m.other.count})`, value: formatNaira(m.other.total) }] : []),
        { label: 'Discounts given', value: formatNaira(summary.discounts) },
        { label: `Returns (${summary.returnsCount})`, value: formatNaira(summary.returnsTotal) },
      ]
    : [];
  return (
    <Modal
      open
      onClose={() => onLeave(true)}
      width={480}
      title="Shift ended"
      footerStart={
        summary ? (
          <>
            <Button type="button" $variant="secondary" $size="s" onClick={() => void print()}>
              Print
            </Button>
            <DownloadCsvButton
              name={shiftFileName(shift)}
              build={async () => (await import('./exports')).shiftCsv(shift, summary, moves)}
            />
          </>
        ) : undefined
      }
      footer={
        <Button type="button" autoFocus onClick={() => onLeave(true)}>
          Done
        </Button>
      }
    >
      <Stack>
        <div>
          <FigureLabel>The drawer</FigureLabel>
          <Figure $color={VARIANCE_COLORS[tone]}>{varianceLabel(shift.variance)}</Figure>
        </div>
        <SectionHeading>Cash</SectionHeading>
        <SummaryList
          rows={[
            ...(summary ? shiftCashRows(summary, { total: false }) : []),
            {
              label: 'Should be in the drawer',
              value: formatNaira(shift.expectedCash ?? summary?.expected ?? 0),
              total: true,
            },
            { label: 'Counted at the end', value: formatNaira(shift.countedCash ?? 0), total: true },
          ]}
        />
        {payments.length > 0 && (
          <>
            <SectionHeading>Other payments</SectionHeading>
            <SummaryList rows={payments} />
          </>
        )}
      </Stack>
    </Modal>
  );
}
