// The "/sync" page: what this computer sends, what needs the user and what the
// cloud noted; send now, acknowledge notes, remove what the cloud won't take.

import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useNavigate } from 'react-router-dom';
import styled from 'styled-components';
import type { Engine } from '../engine';
import { useStoreSession } from '../frame/contracts/store-session';
import { inDesktopShell } from '../frame/native';
import { PageLayout } from '../frame/page-frame/PageLayout';
import { Button } from '../ui/buttons';
import { copyText } from '../ui/copy';
import { RefreshCw } from '../ui/icons';
import { Modal } from '../ui/Modal';
import { Skeleton } from '../ui/page';
import { EmptyState, StatusDot, type DotTone } from '../ui/status';
import { TabStrip } from '../ui/TabStrip';
import { showToast } from '../ui/toast';
import { Tooltip } from '../ui/tooltip';
import { problemCopyText, syncActivity, type NeedsItem, type SyncActivity } from './activity';
import type { SyncRunResult } from './client';
import { useTick } from './SyncStatusArea';
import { clockText, friendlyError, syncPanel, timeAgo, type PanelTone } from './wording';
import { failureText } from './transport';

const TITLE = 'Sending to Kavra';

const PANEL_DOTS: Record<PanelTone, DotTone> = { ok: 'green', busy: 'blue', waiting: 'yellow', offline: 'grey', warn: 'yellow', problem: 'red' };

const messageOf = (error: unknown): string => (error instanceof Error ? error.message : typeof error === 'string' ? error : '');
const isShiftCommand = (item: NeedsItem) => item.command?.type.startsWith('shift.') === true;
const isSale = (item: NeedsItem) => item.command?.type === 'sale.create';

/** The toast after "Send now". */
export function sendNowToast(result: SyncRunResult | null | undefined): { text: string; type: 'success' | 'error' } | null {
  if (!result) return null;
  if (result.ok) {
    return { text: result.pushed > 0 || result.pulled > 0 ? 'Sent. Everything is up to date.' : 'Everything was already sent.', type: 'success' };
  }
  if (result.error?.kind === 'offline') return { text: 'No internet right now. Your work is saved here and goes when it is back.', type: 'error' };
  const failure = result.error ? failureText(result.error) : undefined;
  return { text: `Could not send just now. ${friendlyError(failure)} We try again by ourselves.`, type: 'error' };
}

export function removalTitle(item: NeedsItem): string {
  if (isShiftCommand(item)) return 'Clear this from the list?';
  if (isSale(item)) return `Remove ${item.subject.about.replace(/^Sale/, 'sale')}?`;
  return 'Remove this?';
}

export function SyncStatusScreen() {
  const session = useStoreSession();
  const engine = session.engine;
  if (!inDesktopShell || !session.supported || !engine) {
    return (
      <PageLayout title={TITLE}>
        {inDesktopShell || session.supported ? (
          <EmptyState
            title="The store on this computer is not open"
            description={session.phase === 'error' ? 'Open Kavra again, or sign out and back in.' : 'It will appear when setup finishes.'}
          />
        ) : (
          <EmptyState
            title="This page is only in the desktop app"
            description="You are using Kavra in a browser, so everything is read from Kavra online."
          />
        )}
      </PageLayout>
    );
  }
  return <SyncPage engine={engine} />;
}

function SyncPage({ engine }: { engine: Engine }) {
  const session = useStoreSession();
  const queryClient = useQueryClient();
  const now = useTick();
  const { status, online } = session;
  const [sendingNow, setSendingNow] = useState(false);
  const [tab, setTab] = useState<string | null>(null);
  const [open, setOpen] = useState<string | null>(null);
  const [acting, setActing] = useState(false);
  const [removing, setRemoving] = useState<NeedsItem | null>(null);

  const lists = useQuery<SyncActivity>({
    queryKey: ['sync', 'items', status.pending],
    queryFn: () => syncActivity(engine, { pendingCount: status.pending }),
    placeholderData: keepPreviousData,
  });
  const refresh = () => void queryClient.invalidateQueries({ queryKey: ['sync'] });

  const sending = sendingNow || status.state === 'syncing';
  const retryContext = online && !sending && (status.state === 'backoff' || status.state === 'error');
  const needs = lists.data?.needs ?? [];
  const problems = needs.filter((item) => item.kind === 'problem').length;
  const panel = syncPanel({
    online,
    state: sending ? 'syncing' : status.state,
    pending: status.pending,
    problems,
    notes: needs.length - problems,
    lastSyncAt: status.lastSyncAt,
    nextTryAt: status.nextTryAt,
    now,
  });
  let line = `${panel.line} ${panel.meta.join(' · ')}`;
  if (retryContext && status.lastError) line += ` · ${friendlyError(status.lastError)}`;

  const sendNow = async () => {
    setSendingNow(true);
    try {
      const toast = sendNowToast((await session.syncNow()) as SyncRunResult | null);
      if (toast) showToast(toast.text, toast.type);
      refresh();
    } catch (error) {
      showToast(`Could not send just now. ${friendlyError(messageOf(error))} We try again by ourselves.`, 'error');
    } finally {
      setSendingNow(false);
    }
  };

  const sendButton = (
    <Button type="button" $variant="secondary" disabled={sending || !online} onClick={() => void sendNow()}>
      <RefreshCw size={16} aria-hidden /> {sending ? 'Sending…' : 'Send now'}
    </Button>
  );
  const actions =
    status.pending > 0 || sending ? (
      online ? (
        sendButton
      ) : (
        <Tooltip label="No internet right now. It sends by itself when it is back.">
          <span>{sendButton}</span>
        </Tooltip>
      )
    ) : undefined;

  const gotIt = async (item: NeedsItem) => {
    setActing(true);
    try {
      for (const id of item.inboxIds) await engine.resolveInbox(id);
      refresh();
    } catch (error) {
      showToast(messageOf(error) || 'Could not update this note.', 'error');
    } finally {
      setActing(false);
    }
  };

  const firstTab = needs.length > 0 || status.pending === 0 ? 'needs' : 'waiting';
  const current = tab ?? firstTab;
  const tabs = [
    { id: 'needs', label: 'Needs you', extra: needs.length > 0 ? <Chip $red={problems > 0}>{needs.length}</Chip> : undefined },
    { id: 'waiting', label: 'Waiting to send', extra: status.pending > 0 ? <Chip $red={false}>{status.pending}</Chip> : undefined },
    { id: 'seen', label: 'Seen' },
  ];

  return (
    <PageLayout title={TITLE} actions={actions}>
      <StatusBox $tone={panel.tone} role="status">
        <StatusDot $tone={PANEL_DOTS[panel.tone]} />
        <div>
          <strong>{panel.title}</strong>
          <p>{line}</p>
        </div>
      </StatusBox>
      <TabStrip label="What this computer sends" tabs={tabs} value={current} onChange={setTab} />
      {!lists.data ? (
        <div aria-label="Loading">
          {[0, 1, 2].map((n) => (
            <Skeleton key={n} $height="3.5rem" style={{ marginBottom: '0.5rem' }} />
          ))}
        </div>
      ) : current === 'needs' ? (
        <NeedsList
          items={lists.data.needs}
          open={open}
          onToggle={(key) => setOpen((was) => (was === key ? null : key))}
          busy={acting}
          onGotIt={(item) => void gotIt(item)}
          onRemove={setRemoving}
        />
      ) : current === 'waiting' ? (
        <WaitingList data={lists.data} />
      ) : (
        <SeenList data={lists.data} now={now} />
      )}
      <RemoveDialog
        item={removing}
        engine={engine}
        onClose={() => setRemoving(null)}
        onRemoved={() => {
          setRemoving(null);
          refresh();
        }}
        busy={acting}
        setBusy={setActing}
      />
    </PageLayout>
  );
}

function NeedsList(props: {
  items: NeedsItem[];
  open: string | null;
  onToggle: (key: string) => void;
  busy: boolean;
  onGotIt: (item: NeedsItem) => void;
  onRemove: (item: NeedsItem) => void;
}) {
  const navigate = useNavigate();
  if (props.items.length === 0) {
    return <Empty>Nothing needs you. When Kavra changes or can't take something you did here, it shows up here with what to do.</Empty>;
  }
  return (
    <Rows>
      {props.items.map((item) => {
        const line = [item.subject.about, item.facts, clockText(item.at), item.who ?? ''].filter(Boolean).join(' · ');
        const isOpen = props.open === item.key;
        return (
          <Row key={item.key}>
            <RowHead>
              <RowMain type="button" aria-expanded={isOpen} onClick={() => props.onToggle(item.key)}>
                <DotLabel role="img" aria-label={item.kind === 'problem' ? 'Not accepted' : 'Worth a look'}>
                  <StatusDot $tone={item.kind === 'problem' ? 'red' : 'yellow'} />
                </DotLabel>
                <span>
                  <strong>{item.title}</strong>
                  <Tooltip label={line} whenCut>
                    <Sub>{line}</Sub>
                  </Tooltip>
                </span>
              </RowMain>
              {item.subject.link ? (
                <Button type="button" $variant="secondary" $size="xs" onClick={() => navigate(item.subject.link?.to ?? '/')}>
                  {item.subject.link.label}
                </Button>
              ) : null}
              {item.kind === 'problem' ? (
                <Button type="button" $variant="ghost" $tone="destructive" $size="xs" disabled={props.busy} onClick={() => props.onRemove(item)}>
                  Remove
                </Button>
              ) : (
                <Button type="button" $variant="secondary" $size="xs" disabled={props.busy} onClick={() => props.onGotIt(item)}>
                  Got it
                </Button>
              )}
            </RowHead>
            {isOpen ? (
              <Detail>
                <p>{item.why}</p>
                {item.todo ? <p>{item.todo}</p> : null}
              </Detail>
            ) : null}
          </Row>
        );
      })}
    </Rows>
  );
}

function WaitingList({ data }: { data: SyncActivity }) {
  if (data.waiting.length === 0) {
    return <Empty>Nothing waiting. What you do on this computer goes to Kavra within a minute when there is internet.</Empty>;
  }
  return (
    <Rows>
      {data.waiting.map((item) => {
        const under = [clockText(item.at), item.who ?? '', item.attempts > 0 ? `tried ${item.attempts} ${item.attempts === 1 ? 'time' : 'times'}` : '']
          .filter(Boolean)
          .join(' · ');
        return (
          <Row key={item.key}>
            <RowHead>
              <StatusDot $tone="grey" />
              <span>
                <strong>{item.detail ? `${item.label} · ${item.detail}` : item.label}</strong>
                <Sub>{item.error ? `${under} · ${friendlyError(item.error)}` : under}</Sub>
              </span>
            </RowHead>
          </Row>
        );
      })}
      {data.waitingMore > 0 ? <Empty>{`And ${data.waitingMore} older, sent in the order they were made.`}</Empty> : null}
    </Rows>
  );
}

function SeenList({ data, now }: { data: SyncActivity; now: number }) {
  if (data.seen.length === 0) return <Empty>Nothing here yet. Notes you mark "Got it" are kept here.</Empty>;
  return (
    <Rows>
      {data.seen.map((item) => (
        <Row key={item.key}>
          <RowHead>
            <StatusDot $tone="grey" />
            <span>
              <strong>{item.title}</strong>
              <Sub>{[item.about, clockText(item.at, now), `seen ${timeAgo(item.seenAt, now)}`].filter(Boolean).join(' · ')}</Sub>
            </span>
          </RowHead>
        </Row>
      ))}
    </Rows>
  );
}

function RemoveDialog(props: {
  item: NeedsItem | null;
  engine: Engine;
  onClose: () => void;
  onRemoved: () => void;
  busy: boolean;
  setBusy: (busy: boolean) => void;
}) {
  const { item } = props;
  if (!item) return null;
  const shift = isShiftCommand(item);
  const sale = isSale(item);
  const time = clockText(item.at);
  const remove = async () => {
    props.setBusy(true);
    try {
      if (item.command) await props.engine.discardCommand(item.command.commandId);
      for (const id of item.inboxIds) await props.engine.resolveInbox(id);
      showToast(
        sale ? 'Sale removed. Its items are back in stock.' : shift ? "Cleared. The shift on this till hasn't changed." : 'Removed from this computer.',
        'success',
      );
      props.onRemoved();
    } catch (error) {
      showToast(messageOf(error) || 'Could not remove it.', 'error');
    } finally {
      props.setBusy(false);
    }
  };
  const copy = async () => {
    const ok = await copyText(problemCopyText(item, time));
    if (ok) showToast('Details copied. Paste them somewhere safe before you remove it.', 'success');
    else showToast('Could not copy the details.', 'error');
  };
  return (
    <Modal
      open
      onClose={props.onClose}
      width={480}
      title={removalTitle(item)}
      description={
        sale
          ? 'The sale leaves your Sales list and its items go back into stock. Kavra never gets it. Do this only if the sale did not really happen.'
          : shift
            ? "The shift stays on this till exactly as it is. Kavra online won't have it."
            : 'It is taken off this computer and never sent. Kavra keeps what it already had.'
      }
      footerStart={
        <Button type="button" $variant="ghost" onClick={() => void copy()}>
          Copy details
        </Button>
      }
      footer={
        <>
          <Button type="button" $variant="secondary" onClick={props.onClose}>
            Keep it
          </Button>
          <Button type="button" $tone="destructive" disabled={props.busy} onClick={() => void remove()}>
            {sale ? 'Remove sale' : shift ? 'Clear it' : 'Remove it'}
          </Button>
        </>
      }
    >
      <GreyBox>
        <strong>{item.subject.about}</strong>
        {item.facts ? <span>{item.facts}</span> : null}
        <span>{[time, item.who ?? ''].filter(Boolean).join(' · ')}</span>
      </GreyBox>
      {shift ? null : <p>This can't be undone. Copy the details first if it may need to be entered again.</p>}
    </Modal>
  );
}

const StatusBox = styled.div<{ $tone: PanelTone }>`
  display: flex;
  gap: 0.75rem;
  align-items: flex-start;
  padding: 1rem;
  margin-bottom: 1.25rem;
  border-radius: 0.75rem;
  background: ${(p) => (p.$tone === 'problem' ? 'rgba(255, 97, 97, 0.1)' : p.$tone === 'ok' ? 'transparent' : 'rgba(0, 0, 0, 0.04)')};
  border: ${(p) => (p.$tone === 'ok' ? '1px solid rgba(0, 0, 0, 0.12)' : '1px solid transparent')};
  p {
    margin: 0.25rem 0 0;
  }
`;

const Chip = styled.span<{ $red: boolean }>`
  min-width: 1.25rem;
  padding: 0 0.375rem;
  border-radius: 0.625rem;
  font-size: 0.75rem;
  line-height: 1.25rem;
  text-align: center;
  background: ${(p) => (p.$red ? 'rgba(255, 97, 97, 1)' : 'rgba(0, 0, 0, 0.08)')};
  color: ${(p) => (p.$red ? 'white' : 'inherit')};
`;

const Rows = styled.ul`
  list-style: none;
  margin: 0;
  padding: 0;
`;

const Row = styled.li`
  border-bottom: 1px solid #dfded8;
  padding: 0.625rem 0;
`;

const RowHead = styled.div`
  display: flex;
  align-items: center;
  gap: 0.75rem;
  > span {
    display: flex;
    flex-direction: column;
    min-width: 0;
  }
`;

const RowMain = styled.button`
  display: flex;
  align-items: center;
  gap: 0.75rem;
  flex: 1;
  min-width: 0;
  border: 0;
  background: transparent;
  font: inherit;
  text-align: left;
  cursor: pointer;
  > span {
    display: flex;
    flex-direction: column;
    min-width: 0;
  }
`;

const DotLabel = styled.span`
  display: inline-flex;
  flex: none;
`;

const Sub = styled.span`
  color: #625849;
  font-size: 0.8125rem;
  overflow: hidden;
  text-overflow: ellipsis;
  white-space: nowrap;
`;

const Detail = styled.div`
  padding: 0.5rem 0 0 1.5rem;
  p {
    margin: 0 0 0.375rem;
  }
`;

const Empty = styled.p`
  color: #625849;
`;

const GreyBox = styled.div`
  display: flex;
  flex-direction: column;
  gap: 0.25rem;
  padding: 0.75rem;
  border-radius: 0.5rem;
  background: rgba(0, 0, 0, 0.04);
`;
