// A link that was started and did not finish belongs to the business it was
// begun in: the wizard carries it on there, and lets the owner choose another
// business only while none of its commands reached the first one (those are
// no longer pending, so they could never reach the second).

import type { Engine } from '../engine/engine';
import type { InstallRecord } from '../store/settings';
import { abandonSavedLink, savedLink } from './link';

export interface PendingLink {
  businessId: string;
  name: string;
  /** Commands already reached that business. */
  sent: boolean;
}

type ResumeEngine = Pick<Engine, 'getMeta' | 'deleteMeta' | 'commandCounts'>;

/** The unfinished link of this store and the business it goes to, or null. */
export async function pendingLinkOf(engine: ResumeEngine, install: InstallRecord | null): Promise<PendingLink | null> {
  const saved = await savedLink(engine);
  if (!saved) return null;
  const target = install?.linkTarget;
  const businessId = saved.businessId ?? target?.businessId ?? '';
  const name = target && target.businessId === businessId ? target.name : '';
  return { businessId, name, sent: saved.sent };
}

export const sentElsewhereText = (name: string): string =>
  `Part of this store was already sent to "${name}", so the link must be finished there. Choose "${name}", or sign in with the account that owns it.`;

export const notHeldText = (name: string): string =>
  `The link started before goes to "${name}". Sign in with the account that owns it to carry on.`;

export const resumeConfirmText = (name: string): string =>
  `The link to "${name}" that was started before carries on where it stopped. Nothing is sent twice.`;

/**
 * What choosing a business means while a link may be pending: carry on the
 * pending link (its own business), start afresh (no link pending, or one that
 * sent nothing, which is then given up), or a refusal to show.
 */
export async function choiceFor(
  engine: ResumeEngine,
  install: InstallRecord | null,
  businessId: string,
): Promise<{ resuming: boolean } | { refused: string }> {
  const pending = await pendingLinkOf(engine, install);
  if (!pending) return { resuming: false };
  if (pending.businessId === businessId || pending.businessId === '') return { resuming: true };
  if (pending.sent) return { refused: sentElsewhereText(pending.name || 'the first business') };
  await abandonSavedLink(engine);
  return { resuming: false };
}
