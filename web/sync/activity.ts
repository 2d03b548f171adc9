// The three lists of the sync screen, built from the engine's commands and
// inbox: what needs the user ("Needs you"), what is still to send ("Waiting
// to send"), and the notes already looked at ("Seen").

import type { CommandRecord } from '../engine/commands';
import type { Engine } from '../engine/engine';
import type { InboxEntry } from '../engine/verdicts';
import { clockText, commandFacts, commandLabel, describeNote, explainProblem, koboText } from './wording';

export type ActivityEngine = Pick<Engine, 'listCommands' | 'listInbox' | 'getCommand' | 'getDoc'>;

export interface CommandSubject {
  about: string;
  link: { label: string; to: string } | null;
}

export interface NeedsItem {
  key: string;
  kind: 'problem' | 'note';
  title: string;
  why: string;
  todo: string | null;
  subject: CommandSubject;
  facts: string;
  at: string;
  who: string | null;
  command: CommandRecord | null;
  inboxIds: number[];
}

export interface WaitingItem {
  key: string;
  label: string;
  detail: string;
  at: string;
  who: string | null;
  attempts: number;
  error: string | null;
}

export interface SeenItem {
  key: string;
  title: string;
  about: string;
  at: string;
  seenAt: string;
}

export interface SyncActivity {
  needs: NeedsItem[];
  waiting: WaitingItem[];
  waitingMore: number;
  seen: SeenItem[];
}

const PROBLEM_LIMIT = 200;
const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

async function readDoc(engine: Pick<Engine, 'getDoc'>, collection: string, id: string | null) {
  if (!id) return null;
  try {
    return await engine.getDoc(collection, id);
  } catch {
    return null;
  }
}

const labelAndName = (label: string, name: string | null) => (name ? `${label} · ${name}` : label);

/** What a command is about, with a link to the record when it is on this computer. */
export async function commandSubject(
  engine: Pick<Engine, 'getDoc'>,
  command: Pick<CommandRecord, 'type' | 'payload'>,
): Promise<CommandSubject> {
  const payload = command.payload ?? {};
  const label = commandLabel(command.type);
  const [group] = command.type.split('.');
  if (group === 'sale') {
    const saleId = text(payload.sale_id);
    const sale = await readDoc(engine, 'sales', saleId);
    const reference = sale
      ? sale._local === true
        ? (text(sale.local_ref) ?? text(sale.reference))
        : (text(sale.reference) ?? text(sale.local_ref))
      : null;
    const about =
      command.type === 'sale.create'
        ? reference
          ? `Sale #${reference}`
          : 'Sale'
        : `${label} · ${reference ? `sale #${reference}` : 'a sale'}`;
    return { about, link: sale && saleId ? { label: 'Open sale', to: `/sales/${saleId}` } : null };
  }
  if (group === 'inventory') {
    const itemId = text(payload.item_id);
    const item = await readDoc(engine, 'inventory_items', itemId);
    const name = text(item?.name) ?? text(payload.name);
    return { about: labelAndName(label, name), link: item && itemId ? { label: 'Open product', to: `/inventory/${itemId}` } : null };
  }
  if (group === 'customer') {
    const customer = await readDoc(engine, 'customers', text(payload.customer_id));
    return { about: labelAndName(label, text(customer?.name) ?? text(payload.name)), link: null };
  }
  if (group === 'category') return { about: labelAndName(label, text(payload.name)), link: null };
  if (group === 'shift') {
    const shiftId = text(payload.shift_id);
    const amount = payload.amount;
    let about = label;
    if (command.type === 'shift.cash_movement' && typeof amount === 'number' && Number.isFinite(amount) && (payload.kind === 'in' || payload.kind === 'out')) {
      about = `${koboText(amount)}${payload.kind === 'in' ? ' added' : ' paid out'}`;
    }
    return { about, link: shiftId ? { label: 'Open shift', to: `/shifts/${shiftId}` } : null };
  }
  return { about: label, link: null };
}

/** Commands the cloud held or refused, and the notes about other commands. */
export async function problemCounts(engine: Pick<Engine, 'listCommands' | 'listInbox'>): Promise<{ problems: number; notes: number }> {
  const [attention, rejected, inbox] = await Promise.all([
    engine.listCommands('attention', { order: 'desc', limit: PROBLEM_LIMIT }),
    engine.listCommands('rejected', { order: 'desc', limit: PROBLEM_LIMIT }),
    engine.listInbox(),
  ]);
  const problemIds = new Set([...attention, ...rejected].map((command) => command.commandId));
  const notes = inbox.filter((entry) => !problemIds.has(entry.commandId)).length;
  return { problems: problemIds.size, notes };
}

const newestFirst = <T extends { at: string }>(a: T, b: T) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0);
const detailType = (entry: InboxEntry): string | null => text(entry.detail?.type);

export interface ActivityOptions {
  waitingLimit?: number;
  seenLimit?: number;
  pendingCount?: number;
}

export async function syncActivity(engine: ActivityEngine, options: ActivityOptions = {}): Promise<SyncActivity> {
  const waitingLimit = options.waitingLimit ?? 100;
  const seenLimit = options.seenLimit ?? 50;
  const [pending, attention, rejected, inbox] = await Promise.all([
    engine.listCommands('pending', { order: 'desc', limit: waitingLimit }),
    engine.listCommands('attention', { order: 'desc', limit: PROBLEM_LIMIT }),
    engine.listCommands('rejected', { order: 'desc', limit: PROBLEM_LIMIT }),
    engine.listInbox({ includeResolved: true, seenLimit }),
  ]);

  const subjects = new Map<string, Promise<CommandSubject>>();
  const subjectOf = (command: CommandRecord) => {
    let subject = subjects.get(command.commandId);
    if (!subject) {
      subject = commandSubject(engine, command);
      subjects.set(command.commandId, subject);
    }
    return subject;
  };
  const commands = new Map<string, Promise<CommandRecord | null>>();
  const commandOf = (id: string) => {
    let found = commands.get(id);
    if (!found) {
      found = engine.getCommand(id).catch(() => null);
      commands.set(id, found);
    }
    return found;
  };

  const unresolved = inbox.filter((entry) => entry.resolvedAt === null);
  const problemCommands = [...attention, ...rejected];
  const problemIds = new Set(problemCommands.map((command) => command.commandId));

  const problems: NeedsItem[] = await Promise.all(
    problemCommands.map(async (command) => {
      const explained = explainProblem(command);
      return {
        key: `c:${command.commandId}`,
        kind: 'problem' as const,
        title: explained.title,
        why: explained.why,
        todo: explained.todo,
        subject: await subjectOf(command),
        facts: commandFacts(command),
        at: command.occurredAt,
        who: command.operator?.name ?? null,
        command,
        inboxIds: unresolved.filter((entry) => entry.commandId === command.commandId).map((entry) => entry.id),
      };
    }),
  );
  problems.sort(newestFirst);

  const notes: NeedsItem[] = await Promise.all(
    unresolved
      .filter((entry) => !problemIds.has(entry.commandId))
      .map(async (entry) => {
        const command = await commandOf(entry.commandId);
        const note = describeNote(entry.kind, entry.detail);
        const type = detailType(entry) ?? command?.type ?? null;
        return {
          key: `i:${entry.id}`,
          kind: 'note' as const,
          title: note.title,
          why: entry.kind === 'needs_attention' || entry.kind === 'rejected' ? 'It was already removed from this computer.' : note.body,
          todo: null,
          subject: command ? await subjectOf(command) : { about: type ? commandLabel(type) : 'Change', link: null },
          facts: command ? commandFacts(command) : '',
          at: command?.occurredAt ?? entry.createdAt,
          who: command?.operator?.name ?? null,
          command: null,
          inboxIds: [entry.id],
        };
      }),
  );
  notes.sort(newestFirst);

  const waiting: WaitingItem[] = await Promise.all(
    pending.map(async (command) => ({
      key: command.commandId,
      label: (await subjectOf(command)).about,
      detail: commandFacts(command),
      at: command.occurredAt,
      who: command.operator?.name ?? null,
      attempts: command.attempts,
      error: command.error,
    })),
  );

  const resolved = inbox
    .filter((entry) => entry.resolvedAt !== null && entry.kind !== 'needs_attention' && entry.kind !== 'rejected')
    .sort((a, b) => ((a.resolvedAt ?? '') < (b.resolvedAt ?? '') ? 1 : (a.resolvedAt ?? '') > (b.resolvedAt ?? '') ? -1 : b.id - a.id))
    .slice(0, seenLimit);
  const seen: SeenItem[] = await Promise.all(
    resolved.map(async (entry) => {
      const command = await commandOf(entry.commandId);
      const type = detailType(entry);
      return {
        key: `s:${entry.id}`,
        title: describeNote(entry.kind, entry.detail).title,
        about: command ? (await subjectOf(command)).about : type ? commandLabel(type) : 'Change',
        at: command?.occurredAt ?? entry.createdAt,
        seenAt: entry.resolvedAt ?? '',
      };
    }),
  );

  return {
    needs: [...problems, ...notes],
    waiting,
    waitingMore: Math.max(0, (options.pendingCount ?? pending.length) - pending.length),
    seen,
  };
}

/** The details of a problem as plain text, to copy before removing it. */
export function problemCopyText(item: NeedsItem, time: string = clockText(item.at)): string {
  const lines: string[] = [item.subject.about, item.facts];
  lines.push(time ? `Made on this computer: ${time}${item.who ? ` by ${item.who}` : ''}` : '');
  const items = item.command?.payload?.items;
  if (Array.isArray(items)) {
    const rows = items
      .map((entry) => {
        const line = (entry ?? {}) as Record<string, unknown>;
        const name = text(line.name) ?? text(line.sku) ?? text(line.barcode);
        if (!name) return null;
        const quantity = typeof line.quantity === 'number' ? line.quantity : 1;
        return `  ${quantity} × ${name}`;
      })
      .filter((row): row is string => row !== null);
    if (rows.length > 0) lines.push('Items:', ...rows);
  }
  lines.push(`${item.title}. ${item.why}`);
  return lines.filter((line) => line !== '').join('\n');
}
