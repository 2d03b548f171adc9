// Shows a new recovery code once and asks the owner to prove it was saved by
// typing two of its groups back. Used by set-up and by the reissue dialog.

import { useEffect, useMemo, useRef, useState, type FormEvent, type ReactNode } from 'react';
import styled from 'styled-components';
import type { NativeCommands } from '../../frame/native';
import { messageOf } from '../../frame/contracts/desktop';
import { copyText } from '../../ui/copy';
import { StartButton, StartCheckbox, StartError, StartForm, StartInput, StartNotice, StartSmall } from '../../ui/start';
import {
  checkRecoveryGroups,
  groupOrdinal,
  pickRecoveryCheckGroups,
  recoveryCodeLines,
  recoveryFileText,
  recoveryPrintPage,
} from './recovery-code';

const PRINT_FRAME_LIFETIME_MS = 60_000;

const CodeBlock = styled.pre`
  margin: 0;
  padding: 1rem 1.125rem;
  border-radius: 0.75rem;
  border: 1px solid #dfded8;
  background: #fff;
  font-family: 'DM Mono', 'SF Mono', Menlo, monospace;
  font-size: 20px;
  line-height: 1.6;
  letter-spacing: 0.06em;
  user-select: all;
  white-space: pre;
  overflow-x: auto;
`;

const Row = styled.div`
  display: flex;
  flex-wrap: wrap;
  gap: 0.5rem;
`;

const GroupInputs = styled.div`
  display: grid;
  grid-template-columns: 1fr 1fr;
  gap: 0.75rem;
`;

const MonoInput = styled(StartInput)`
  font-family: 'DM Mono', 'SF Mono', Menlo, monospace;
  letter-spacing: 0.08em;
  text-transform: uppercase;
`;

export interface RecoveryCodeConfirmProps {
  code: string;
  storeName: string;
  native: Pick<NativeCommands, 'saveFileText'>;
  onConfirmed: () => void;
  onError: (message: string) => void;
  secondary?: ReactNode;
  confirmLabel?: string;
  disabled?: boolean;
}

/** Prints through a hidden frame; false when no frame can be made here. */
function printSheet(storeName: string, code: string): boolean {
  try {
    const frame = document.createElement('iframe');
    frame.setAttribute('aria-hidden', 'true');
    frame.style.position = 'fixed';
    frame.style.width = '0';
    frame.style.height = '0';
    frame.style.border = '0';
    frame.onload = () => frame.contentWindow?.print();
    frame.srcdoc = recoveryPrintPage(storeName, code);
    document.body.appendChild(frame);
    setTimeout(() => frame.remove(), PRINT_FRAME_LIFETIME_MS);
    return true;
  } catch {
    return false;
  }
}

export function RecoveryCodeConfirm({
  code,
  storeName,
  native,
  onConfirmed,
  onError,
  secondary,
  confirmLabel = 'Continue',
  disabled,
}: RecoveryCodeConfirmProps) {
  const [status, setStatus] = useState<string | null>(null);
  const [ticked, setTicked] = useState(false);
  const [typed, setTyped] = useState<[string, string]>(['', '']);
  const [wrong, setWrong] = useState(false);
  // Chosen once per code, so the question does not change under the owner's hands.
  const groups = useMemo(() => pickRecoveryCheckGroups(code), [code]);
  const lines = useMemo(() => recoveryCodeLines(code), [code]);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    setTicked(false);
    setTyped(['', '']);
    setWrong(false);
    setStatus(null);
  }, [code]);

  const saveFile = async () => {
    try {
      const path = await native.saveFileText('kavra-recovery-code.txt', recoveryFileText(storeName, code), 'txt');
      if (path && mounted.current) {
        setStatus(`Saved to ${path}. Keep that file away from this computer, for example on a USB stick.`);
      }
    } catch (error) {
      onError(messageOf(error));
    }
  };

  const print = () => {
    setStatus(
      printSheet(storeName, code)
        ? 'If no print window opens, printing is not available here. Use Save as a file, or write the code down.'
        : 'Printing is not available on this computer. Save it as a file instead.',
    );
  };

  const copy = async () => {
    const copied = await copyText(code);
    if (!mounted.current) return;
    setStatus(
      copied
        ? 'Copied. Paste it somewhere safe, for example a note on your phone.'
        : 'Copying did not work on this computer. Save it as a file or write it down.',
    );
  };

  const setGroup = (index: 0 | 1, value: string) => {
    setTyped((current) => (index === 0 ? [value, current[1]] : [current[0], value]));
    setWrong(false);
  };

  const ready = ticked && typed[0].trim() !== '' && typed[1].trim() !== '' && !disabled;

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!ready) return;
    if (!checkRecoveryGroups(code, groups, typed)) {
      setWrong(true);
      return;
    }
    onConfirmed();
  };

  const [first, second] = groups.indices;
  return (
    <StartForm onSubmit={submit} noValidate>
      <StartNotice $tone="warn">
        Your store is encrypted on this computer. If you forget the owner password,{' '}
        <b>this code is the only way back in</b>: Kavra support can't open your store for you. It is shown <b>once</b>.
        Save it as a file or print it, and keep it away from this computer. A photo on your phone also works.
      </StartNotice>
      <CodeBlock aria-label="Your recovery code">{lines.join('\n')}</CodeBlock>
      <Row>
        <StartButton type="button" $kind="fill" onClick={() => void saveFile()}>
          Save as a file
        </StartButton>
        <StartButton type="button" $kind="fill" onClick={print}>
          Print
        </StartButton>
        <StartButton type="button" $kind="fill" onClick={() => void copy()}>
          Copy
        </StartButton>
      </Row>
      {status ? <StartSmall role="status">{status}</StartSmall> : null}
      <StartCheckbox>
        <input type="checkbox" checked={ticked} onChange={(e) => setTicked(e.target.checked)} />
        I have saved my recovery code somewhere safe.
      </StartCheckbox>
      {ticked ? (
        <>
          <StartSmall>
            To be sure, type the {groupOrdinal(first)} and {groupOrdinal(second)} groups of the code (4 characters each).
          </StartSmall>
          <GroupInputs>
            {([0, 1] as const).map((slot) => {
              const ordinal = groupOrdinal(groups.indices[slot]);
              return (
                <MonoInput
                  key={slot}
                  aria-label={`${ordinal[0].toUpperCase()}${ordinal.slice(1)} group`}
                  value={typed[slot]}
                  maxLength={9}
                  placeholder={`${ordinal} group`}
                  spellCheck={false}
                  autoComplete="off"
                  autoCapitalize="characters"
                  $invalid={wrong}
                  aria-invalid={wrong || undefined}
                  onChange={(e) => setGroup(slot, e.target.value)}
                />
              );
            })}
          </GroupInputs>
          {wrong ? <StartError role="alert">That is not right. Look at the code above and try again.</StartError> : null}
        </>
      ) : null}
      <Row>
        <StartButton type="submit" $kind="primary" $size="l" disabled={!ready} style={{ flex: 1 }}>
          {disabled ? 'Saving...' : confirmLabel}
        </StartButton>
        {secondary}
      </Row>
    </StartForm>
  );
}
