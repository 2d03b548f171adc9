// Takes goods back: the whole sale (or what is left of it) or a count of some
// lines, with a reason, and says how much to hand back. A person whose role
// may not change sales needs a manager or the owner to approve on the spot;
// nothing is recorded until the last button succeeds.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useRef, useState, type FormEvent } from 'react';
import styled from 'styled-components';
import { PIN_MAX_LENGTH, PIN_MIN_LENGTH } from '../access/credentials';
import { useApproval } from '../access/operator/approval';
import { salesApi } from '../cloud/endpoints';
import { messageOf, useDesktop } from '../frame/contracts/desktop';
import { useCan } from '../frame/contracts/operator';
import { useStoreSession } from '../frame/contracts/store-session';
import { clearApproval } from '../frame/permissions';
import type { SaleView } from '../store-api/types';
import { Keypad } from '../till/Keypad';
import { formatNaira, toKobo } from '../till/money';
import { Button } from '../ui/buttons';
import { Input, Label, PasswordInput, Select } from '../ui/fields';
import { ChevronDown } from '../ui/icons';
import { Modal } from '../ui/Modal';
import { Notice } from '../ui/page';
import { useToast } from '../ui/toast';
import {
  approverRoleWord,
  checkCounts,
  everythingBack,
  lineNote,
  NO_APPROVER,
  OTHER_REASON,
  REASON_NEEDED,
  reasonText,
  RETURN_FAILED,
  RETURN_REASONS,
  saleReturnBreakdown,
  takeBackWhat,
  wantedCounts,
} from './return-model';

export interface ReturnDialogProps {
  sale: SaleView | null;
  onClose: () => void;
  /** Called with the refund in naira once the return is recorded; the caller closes the dialog. */
  onDone: (refund: number) => void;
}

export const PIN_KEYPAD_DELAY_MS = 250;

const Stack = styled.div`
  display: grid;
  gap: 1rem;
`;
const Choice = styled.div`
  display: inline-flex;
  padding: 0.25rem;
  gap: 0.25rem;
  border-radius: 0.625rem;
  background: #f0efe9;
`;
const ChoiceButton = styled.button.attrs({ type: 'button', role: 'radio' })`
  min-height: 40px;
  padding: 0 1rem;
  border-radius: 0.5rem;
  border: 0;
  font-size: 0.875rem;
  background: transparent;
  color: #625849;
  &[aria-checked='true'] { background: #fff; color: #000; box-shadow: 0 1px 2px rgba(0, 0, 0, 0.08); }
`;
const Lines = styled.ul`
  list-style: none;
  margin: 0;
  padding: 0;
  border: 1px solid #dfded8;
  border-radius: 0.625rem;
`;
const LineRow = styled.li`
  display: flex;
  align-items: center;
  justify-content: space-between;
  gap: 1rem;
  min-height: 44px;
  padding: 0.5rem 0.875rem;
  & + & { border-top: 1px solid #dfded8; }
`;
const LineNote = styled.div`
  font-size: 0.8125rem;
  color: #625849;
`;
const CountButton = styled.button.attrs({ type: 'button' })`
  display: inline-flex;
  align-items: center;
  gap: 0.25rem;
  min-height: 40px;
  min-width: 4rem;
  justify-content: flex-end;
  padding: 0 0.625rem;
  border-radius: 0.5rem;
  border: 1px solid #dfded8;
  background: #fff;
  font-variant-numeric: tabular-nums;
`;
const RefundBox = styled.div`
  display: flex;
  justify-content: space-between;
  align-items: baseline;
  padding: 0.875rem 1rem;
  border-radius: 0.625rem;
  background: #f4f2eb;
  font-size: 0.9375rem;
  & b { font-size: 1.25rem; font-weight: 500; }
`;
/**
 * The approver beside their secret. The approver's box is as wide as its
 * longest name, so "Adunni Bakare (Owner)" is never cut; when that leaves the
 * secret too little room the secret goes on the next line.
 */
const Row = styled.div`
  display: flex;
  flex-wrap: wrap;
  gap: 0.75rem;
  align-items: flex-end;
  & > * { flex: 1 1 10rem; min-width: 0; }
  & > :first-child { flex: 1 1 auto; max-width: 100%; }
  & > :first-child select { width: auto; min-width: 100%; max-width: 100%; }
`;
const PinButton = styled.button.attrs({ type: 'button' })`
  width: 100%;
  min-height: 40px;
  padding: 0 0.875rem;
  text-align: left;
  border-radius: 0.5rem;
  border: 1px solid #dfded8;
  background: #fff;
  letter-spacing: 0.2em;
`;

export function ReturnDialog({ sale, onClose, onDone }: ReturnDialogProps) {
  if (!sale) return null;
  return <OpenReturnDialog key={sale.id} sale={sale} onClose={onClose} onDone={onDone} />;
}

function OpenReturnDialog({ sale, onClose, onDone }: { sale: SaleView; onClose: () => void; onDone: (refund: number) => void }) {
  const can = useCan();
  const approval = useApproval('sales:update');
  const desktop = useDesktop();
  const session = useStoreSession();
  const toast = useToast();
  const queries = useQueryClient();

  const breakdown = useMemo(() => saleReturnBreakdown(sale), [sale]);
  const { lines } = breakdown;
  const anythingBefore = breakdown.returnedKobo > 0;

  const [whole, setWhole] = useState(true);
  const [typed, setTyped] = useState<string[]>(() => lines.map((line) => String(line.remaining)));
  const [reason, setReason] = useState<string>(RETURN_REASONS[0]);
  const [otherWords, setOtherWords] = useState('');
  const [step, setStep] = useState<1 | 2>(1);
  const [error, setError] = useState<string | null>(null);
  const [keypadLine, setKeypadLine] = useState<number | null>(null);
  const [approverId, setApproverId] = useState<string | null>(null);
  const [secret, setSecret] = useState('');
  const [checking, setChecking] = useState(false);
  const [saving, setSaving] = useState(false);
  const [pinOpen, setPinOpen] = useState(false);
  const countButtons = useRef(new Map<number, HTMLButtonElement>());
  const [pinAnchor, setPinAnchor] = useState<HTMLButtonElement | null>(null);

  // A pending approval from anything earlier must not carry into this return.
  useEffect(() => clearApproval(), []);

  const wanted = wantedCounts(lines, whole, typed);
  const check = checkCounts(lines, wanted);
  const reasonWords = reasonText(reason, otherWords);
  const allBack = everythingBack(lines, wanted, check);
  const needsApproval = !can('sales:update');
  const noApprover = needsApproval && approval.approvers.length === 0;
  const blocked = check.problem !== null || reasonWords === '';
  const approver = approval.approvers.find((p) => p.id === approverId) ?? approval.approvers[0] ?? null;
  const pinMode = approval.secretWord === 'PIN';
  const busy = checking || saving;
  const unitsBack = check.lines.reduce((sum, line) => sum + line.quantity, 0);
  const money = formatNaira;

  // The PIN keypad comes up by itself a moment after the confirmation shows.
  useEffect(() => {
    if (step !== 2 || !needsApproval || !pinMode || !approver) return;
    const timer = setTimeout(() => setPinOpen(true), PIN_KEYPAD_DELAY_MS);
    return () => clearTimeout(timer);
    // Only the arrival on the second step opens it; a new approver does not.
  }, [step]);

  const chooseWhole = (next: boolean) => {
    if (next === whole) return;
    setWhole(next);
    setKeypadLine(null);
    if (!next) setTyped(lines.map(() => '0'));
  };

  const goOn = (event: FormEvent) => {
    event.preventDefault();
    if (blocked || noApprover) return;
    setError(null);
    setKeypadLine(null);
    setStep(2);
  };

  const send = async (approvedBy: string | null) => {
    setSaving(true);
    try {
      const reasonSent = approvedBy ? `${reasonWords} · approved by ${approvedBy}` : reasonWords;
      const answer = await salesApi.return(sale.id, { items: check.lines, reason: reasonSent });
      void queries.invalidateQueries({ queryKey: ['sales'] });
      void queries.invalidateQueries({ queryKey: ['inventory'] });
      toast.success(`Return recorded. Give the customer ${money(toKobo(answer.refund_value))} back.`);
      onDone(answer.refund_value);
    } catch (failure) {
      // A second attempt must be approved again.
      clearApproval();
      setStep(1);
      setPinOpen(false);
      setSecret('');
      setError(messageOf(failure).trim() || RETURN_FAILED);
    } finally {
      setSaving(false);
    }
  };

  const record = async (typedSecret = secret) => {
    if (busy) return;
    if (!needsApproval) return send(null);
    if (!approver || !typedSecret) return;
    setChecking(true);
    setError(null);
    const result = await approval.approve(approver.id, typedSecret);
    setChecking(false);
    if (!result.ok) {
      setError(result.message);
      setSecret('');
      if (pinMode) setPinOpen(true);
      return;
    }
    await send(result.by.name);
  };

  const pickApprover = (id: string) => {
    setApproverId(id);
    setSecret('');
    setPinOpen(false);
  };

  const title = step === 1 ? 'Take goods back' : 'Confirm the return';
  const formId = `return-${sale.id}`;
  const refundText = money(check.refundKobo);
  const cashSale = (sale.payment?.method ?? 'cash') === 'cash';
  const linkedOffline = desktop.mode !== 'offline' && !session.online;

  const footer =
    step === 1 ? (
      <Button type="submit" form={formId} disabled={blocked || noApprover}>
        Continue
      </Button>
    ) : (
      <>
        <Button type="button" $variant="secondary" disabled={busy} onClick={() => setStep(1)}>
          Back
        </Button>
        {needsApproval ? (
          <Button type="button" $tone="destructive" disabled={busy || !approver || !secret} onClick={() => void record()}>
            {busy ? 'Checking...' : 'Approve and take it back'}
          </Button>
        ) : (
          <Button type="button" $tone="destructive" autoFocus disabled={busy} onClick={() => void record()}>
            {saving ? 'Saving...' : 'Yes, take it back'}
          </Button>
        )}
      </>
    );

  return (
    <Modal open onClose={busy ? () => undefined : onClose} title={title} width={500} footer={footer}>
      {step === 1 ? (
        <form id={formId} onSubmit={goOn}>
          <Stack>
            <div>
              <Label id={`${formId}-what`}>What is coming back</Label>
              <Choice role="radiogroup" aria-labelledby={`${formId}-what`}>
                <ChoiceButton aria-checked={whole} onClick={() => chooseWhole(true)}>
                  {anythingBefore ? 'Everything that is left' : 'The whole sale'}
                </ChoiceButton>
                <ChoiceButton aria-checked={!whole} onClick={() => chooseWhole(false)}>
                  Only some items
                </ChoiceButton>
              </Choice>
            </div>
            <Lines aria-label="Items of the sale">
              {lines.map((line, i) => {
                const count = wanted[i];
                const fixed = whole || line.remaining === 0;
                return (
                  <LineRow key={`${line.item_id}|${line.sku}`}>
                    <div>
                      <div>{line.name}</div>
                      <LineNote>{lineNote(line, money)}</LineNote>
                    </div>
                    {fixed ? (
                      <span>{line.remaining}</span>
                    ) : (
                      <CountButton
                        ref={(el) => {
                          if (el) countButtons.current.set(i, el);
                          else countButtons.current.delete(i);
                        }}
                        aria-label={`How many ${line.name} are coming back: ${Number.isFinite(count) ? count : typed[i]}. Change it`}
                        onClick={() => setKeypadLine(keypadLine === i ? null : i)}
                      >
                        {Number.isFinite(count) ? count : typed[i]}
                        <ChevronDown size={16} />
                      </CountButton>
                    )}
                    {keypadLine === i && !fixed ? (
                      <Keypad
                        anchor={countButtons.current.get(i) ?? null}
                        title={`${line.name}: how many back`}
                        start={Number.isFinite(count) ? count : 0}
                        maxLength={5}
                        aside={() => `of ${line.remaining}`}
                        check={(value) =>
                          value > line.remaining ? { ok: false, warn: `Only ${line.remaining} can come back` } : { ok: true }
                        }
                        onOk={(value) => {
                          setTyped((all) => all.map((text, j) => (j === i ? String(value) : text)));
                          setKeypadLine(null);
                        }}
                        onCancel={() => setKeypadLine(null)}
                      />
                    ) : null}
                  </LineRow>
                );
              })}
            </Lines>
            <div>
              <Label htmlFor={`${formId}-reason`}>Why are they coming back?</Label>
              <Select id={`${formId}-reason`} value={reason} onChange={(e) => setReason(e.target.value)}>
                {RETURN_REASONS.map((r) => (
                  <option key={r} value={r}>
                    {r}
                  </option>
                ))}
              </Select>
            </div>
            {reason === OTHER_REASON ? (
              <div>
                <Label htmlFor={`${formId}-more`}>Tell us more</Label>
                <Input id={`${formId}-more`} value={otherWords} onChange={(e) => setOtherWords(e.target.value)} />
              </div>
            ) : null}
            <Notice $tone="info">
              {anythingBefore
                ? `${money(breakdown.returnedKobo)} has already been handed back for this sale. The sale shows as "Returned" once everything is back.`
                : 'The customer can bring back the rest later. Until everything is back, the sale shows as "Partly returned".'}
            </Notice>
            {!blocked ? (
              <RefundBox>
                <span>Give the customer back</span>
                <b>{refundText}</b>
              </RefundBox>
            ) : null}
            {check.problem ? (
              <Notice $tone="error" role="alert">
                {check.problem}
              </Notice>
            ) : null}
            {noApprover ? (
              <Notice $tone="warning" role="alert">
                {NO_APPROVER}
              </Notice>
            ) : null}
            {error ? (
              <Notice $tone="error" role="alert">
                {error}
              </Notice>
            ) : null}
          </Stack>
        </form>
      ) : (
        <Stack>
          <p>
            {`Take back ${takeBackWhat(unitsBack, allBack, anythingBefore)} and give the customer `}
            <b>{refundText}</b>?
          </p>
          <ul aria-label="Coming back" style={{ margin: 0, paddingLeft: '1.25rem' }}>
            {lines.map((line, i) =>
              wanted[i] > 0 ? <li key={`${line.item_id}|${line.sku}`}>{`${wanted[i]} × ${line.name}`}</li> : null,
            )}
          </ul>
          <p>{`Reason: ${reasonWords}`}</p>
          <Notice $tone="warning">
            {`The items go back into your stock and the sale is marked "${allBack ? 'Returned' : 'Partly returned'}". This cannot be undone.`}
            {cashSale ? '' : ' This sale was not paid in cash: Kavra does not send money back to the customer, so refund them yourself.'}
            {linkedOffline ? ' You are offline: the return is saved on this computer and sent to Kavra when the internet is back.' : ''}
          </Notice>
          {needsApproval && approver ? (
            <Row>
              <div>
                <Label htmlFor={`${formId}-approver`}>Approved by</Label>
                <Select id={`${formId}-approver`} value={approver.id} disabled={busy} onChange={(e) => pickApprover(e.target.value)}>
                  {approval.approvers.map((p) => (
                    <option key={p.id} value={p.id}>
                      {`${p.name} (${approverRoleWord(p.role)})`}
                    </option>
                  ))}
                </Select>
              </div>
              <div>
                {pinMode ? (
                  <>
                    <Label>Their PIN</Label>
                    <PinButton
                      ref={setPinAnchor}
                      aria-label={`${approver.name}'s PIN: ${secret ? `${secret.length} digits typed` : 'not typed'}. Type it`}
                      onClick={() => setPinOpen((open) => !open)}
                    >
                      {secret ? '•'.repeat(secret.length) : 'Type PIN'}
                    </PinButton>
                    {pinOpen ? (
                      <Keypad
                        anchor={pinAnchor}
                        title={`${approver.name}'s PIN`}
                        secret
                        maxLength={PIN_MAX_LENGTH}
                        checkText={(text) => ({ ok: text.length >= PIN_MIN_LENGTH })}
                        onOkText={(text) => {
                          setSecret(text);
                          setPinOpen(false);
                          void record(text);
                        }}
                        onCancel={() => setPinOpen(false)}
                      />
                    ) : null}
                  </>
                ) : (
                  <form
                    onSubmit={(e) => {
                      e.preventDefault();
                      void record();
                    }}
                  >
                    <Label htmlFor={`${formId}-secret`}>Their password</Label>
                    <PasswordInput
                      id={`${formId}-secret`}
                      autoFocus
                      autoComplete="off"
                      value={secret}
                      disabled={busy}
                      onChange={(e) => setSecret(e.target.value)}
                    />
                  </form>
                )}
              </div>
            </Row>
          ) : null}
          {error ? (
            <Notice $tone="error" role="alert">
              {error}
            </Notice>
          ) : null}
        </Stack>
      )}
    </Modal>
  );
}
