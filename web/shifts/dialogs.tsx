// The shift provider's small dialogs: start a shift, a stale own shift,
// someone else's shift, cash in or out, and leaving with an own open shift.
import { useState, type FormEvent } from 'react';
import type { ShiftRecord } from '../engine/shift-store';
import { Button } from '../ui/buttons';
import { Field, Input, Label } from '../ui/fields';
import { Modal } from '../ui/Modal';
import { ChoiceButton } from '../ui/page';
import type { LeaveReason } from '../frame/contracts/shift';
import { formatNaira, parseNaira } from './money';
import { Alert, AmountField, Stack, SummaryList, type SummaryRow } from './parts';
import { actionErrorText, relativeDay, shiftSalesLine } from './rules';
import { shiftTimeText } from './time-text';

/** Runs a submit once at a time and keeps the refusal text for the alert. */
function useSubmit() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (failure) {
      setError(actionErrorText(failure));
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, run };
}

export interface StartShiftDialogProps {
  lastCounted: number | null;
  onStart: (input: { openingCash: number; note?: string }) => Promise<void>;
  onClose: () => void;
}

export function StartShiftDialog({ lastCounted, onStart, onClose }: StartShiftDialogProps) {
  const [amount, setAmount] = useState('');
  const [note, setNote] = useState('');
  const { busy, error, run } = useSubmit();
  const kobo = parseNaira(amount);
  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (kobo === null) return;
    const trimmed = note.trim();
    void run(() => onStart({ openingCash: kobo, ...(trimmed ? { note: trimmed } : {}) }));
  };
  return (
    <Modal
      open
      onClose={onClose}
      width={460}
      title="Start your shift"
      description="Count the cash in your drawer and type the total. This is the cash you start with."
      footer={
        <>
          <Button type="button" $variant="secondary" onClick={onClose}>
            Not now
          </Button>
          <Button type="submit" form="shift-open-form" disabled={kobo === null || busy}>
            {busy ? 'Starting...' : 'Start shift'}
          </Button>
        </>
      }
    >
      <form id="shift-open-form" onSubmit={submit}>
        <Stack>
          <AmountField
            id="shift-open-count"
            label="Cash in your drawer (₦)"
            value={amount}
            onChange={setAmount}
            autoFocus
            hint={lastCounted !== null ? `The last shift ended with ${formatNaira(lastCounted)} counted.` : undefined}
          />
          <Field>
            <Label htmlFor="shift-open-note">Note (optional)</Label>
            <Input id="shift-open-note" maxLength={200} value={note} onChange={(e) => setNote(e.target.value)} />
          </Field>
          {error && <Alert>{error}</Alert>}
        </Stack>
      </form>
    </Modal>
  );
}

/** "Yesterday's shift is still open", "Your 3 Feb shift is still open", "Monday's shift is still open". */
export function staleTitle(openedAt: string, now: Date = new Date()): string {
  const day = relativeDay(openedAt, now);
  if (day === 'yesterday') return "Yesterday's shift is still open";
  if (/^\d/.test(day)) return `Your ${day} shift is still open`;
  return `${day}'s shift is still open`;
}

export function StaleShiftDialog({
  shift,
  onKeep,
  onEnd,
}: {
  shift: ShiftRecord;
  onKeep: () => void;
  onEnd: () => void;
}) {
  const rows: SummaryRow[] = [{ label: 'Started', value: shiftTimeText(shift.openedAt) }];
  if (shift.summary) {
    rows.push({ label: 'Sales', value: shiftSalesLine(shift.summary) });
    rows.push({ label: 'Should be in the drawer', value: formatNaira(shift.summary.expected), total: true });
  }
  return (
    <Modal
      open
      onClose={onKeep}
      width={480}
      title={staleTitle(shift.openedAt)}
      description="Count the drawer and end it, so today's sales start on a new shift with their own count."
      footer={
        <>
          <Button type="button" $variant="secondary" onClick={onKeep}>
            Keep selling on it
          </Button>
          <Button type="button" autoFocus onClick={onEnd}>
            Count and end it
          </Button>
        </>
      }
    >
      <Stack>
        <SummaryList rows={rows} />
        {shift.leftOpenAt && (
          <p>{`You kept it open when you last signed out (${shiftTimeText(shift.leftOpenAt)}).`}</p>
        )}
      </Stack>
    </Modal>
  );
}

export function OtherShiftDialog({
  shift,
  mayEnd,
  onEnd,
  onClose,
}: {
  shift: ShiftRecord;
  mayEnd: boolean;
  onEnd: () => void;
  onClose: () => void;
}) {
  const rows: SummaryRow[] = [{ label: 'Started', value: shiftTimeText(shift.openedAt) }];
  if (shift.summary) rows.push({ label: 'Sales so far', value: shiftSalesLine(shift.summary) });
  return (
    <Modal
      open
      onClose={onClose}
      width={460}
      title={`${shift.openedBy?.name ?? 'Someone else'}'s shift is open on this till`}
      description={
        mayEnd
          ? 'You cannot sell until it is ended. As a manager you can end it for them: it is recorded as a forced close.'
          : 'You cannot sell until it is ended. Ask them to end it, or ask a manager.'
      }
      footer={
        <>
          {mayEnd && (
            <Button type="button" $variant="secondary" onClick={onEnd}>
              End their shift
            </Button>
          )}
          <Button type="button" autoFocus onClick={onClose}>
            OK
          </Button>
        </>
      }
    >
      <SummaryList rows={rows} />
    </Modal>
  );
}

const CASH_TEXTS = {
  in: {
    title: 'Add cash to the drawer',
    reason: 'Why is cash being added?',
    placeholder: 'For example: float from the bank',
    submit: 'Add cash',
  },
  out: {
    title: 'Pay cash out of the drawer',
    reason: 'What was it paid out for?',
    placeholder: 'For example: paid the water seller',
    submit: 'Pay out',
  },
};

export function CashMovementDialog({
  kind,
  onSave,
  onClose,
}: {
  kind: 'in' | 'out';
  onSave: (input: { amount: number; reason: string }) => Promise<void>;
  onClose: () => void;
}) {
  const [amount, setAmount] = useState('');
  const [reason, setReason] = useState('');
  const { busy, error, run } = useSubmit();
  const texts = CASH_TEXTS[kind];
  const kobo = parseNaira(amount);
  const ready = kobo !== null && kobo > 0 && reason.trim() !== '';
  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (!ready || kobo === null) return;
    void run(() => onSave({ amount: kobo, reason: reason.trim() }));
  };
  return (
    <Modal
      open
      onClose={onClose}
      width={460}
      title={texts.title}
      footer={
        <>
          <Button type="button" $variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button type="submit" form="cash-form" disabled={!ready || busy}>
            {busy ? 'Saving...' : texts.submit}
          </Button>
        </>
      }
    >
      <form id="cash-form" onSubmit={submit}>
        <Stack>
          <AmountField id="cash-amount" label="Amount (₦)" value={amount} onChange={setAmount} autoFocus />
          <Field>
            <Label htmlFor="cash-reason">{texts.reason}</Label>
            <Input
              id="cash-reason"
              maxLength={120}
              placeholder={texts.placeholder}
              value={reason}
              onChange={(e) => setReason(e.target.value)}
            />
          </Field>
          {error && <Alert>{error}</Alert>}
        </Stack>
      </form>
    </Modal>
  );
}

const VERB_PHRASES: Record<LeaveReason, string> = {
  quit: 'quit Kavra',
  switch: 'switch user',
  signout: 'sign out',
};

export function LeaveShiftDialog({
  shift,
  leave,
  sharedTills,
  onEnd,
  onKeep,
  onCancel,
}: {
  shift: ShiftRecord;
  leave: LeaveReason;
  sharedTills: boolean;
  onEnd: () => void;
  onKeep: () => void;
  onCancel: () => void;
}) {
  const verb = VERB_PHRASES[leave];
  const time = shiftTimeText(shift.openedAt).replace(/^Today, /, '');
  return (
    <Modal
      open
      onClose={onCancel}
      width={480}
      title="End your shift first?"
      description={`Your shift from ${time} is still open. Before you ${verb}, end it or keep it open.`}
    >
      <Stack>
        <ChoiceButton autoFocus onClick={onEnd}>
          <b>Count and end it</b>
          <span>{`Count the cash in the drawer, see what it should be, then ${verb}.`}</span>
        </ChoiceButton>
        {sharedTills ? (
          <ChoiceButton onClick={onKeep}>
            <b>Keep it open for the next person</b>
            <span>The next person carries on selling on it. A manager sees it marked as left open.</span>
          </ChoiceButton>
        ) : (
          <ChoiceButton onClick={onKeep}>
            <b>Keep it open</b>
            <span>
              Nobody else can sell on this till until you come back or a manager ends it. A manager sees it marked as
              left open.
            </span>
          </ChoiceButton>
        )}
      </Stack>
    </Modal>
  );
}
