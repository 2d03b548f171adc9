// The link wizard's helpers beside its state (link-flow.ts): what a failure
// means for the user, the progress figures and the safety backup's decision.

import { CloudError } from '../cloud/account-requests';
import { isTransportError } from './transport';
import { LinkError } from './link-error';
import type { LinkIssue } from './link-flow';

export * from './link-flow';

export function linkProgressPercent(progress: { applied: number; total: number } | null | undefined): number | null {
  if (!progress || progress.total === 0) return null;
  return Math.min(100, Math.max(0, Math.round((progress.applied / progress.total) * 100)));
}

const COUNT_WORDS: Record<string, [string, string]> = {
  sales: ['sale', 'sales'],
  orders: ['order', 'orders'],
  inventory_items: ['product', 'products'],
  inventory: ['product', 'products'],
  categories: ['category', 'categories'],
  customers: ['customer', 'customers'],
};

export function countWords(counts: Record<string, number> | null | undefined): string {
  if (!counts) return '';
  return Object.entries(counts)
    .filter(([, n]) => typeof n === 'number' && n > 0)
    .map(([key, n]) => {
      const words = COUNT_WORDS[key];
      return `${n} ${words ? words[n === 1 ? 0 : 1] : key}`;
    })
    .join(', ');
}

export type SafetyBackupDecision = { action: 'skip' } | { action: 'run'; passphrase: string } | { action: 'ask' };

export function safetyBackupDecision(input: {
  wanted: boolean;
  hasFolder: boolean;
  resuming: boolean;
  savedPassphrase: string | null;
  typedPassphrase: string;
}): SafetyBackupDecision {
  if (!input.wanted || input.resuming || !input.hasFolder) return { action: 'skip' };
  const passphrase = input.savedPassphrase || input.typedPassphrase;
  return passphrase ? { action: 'run', passphrase } : { action: 'ask' };
}

/** A failure of the safety backup before a link. */
export class PreBackupError extends Error {
  readonly kind = 'prebackup';
  constructor(message: string) {
    super(`The safety backup failed: ${message}`);
    this.name = 'PreBackupError';
  }
}

const NO_INTERNET: Pick<LinkIssue, 'title' | 'text'> = {
  title: 'No internet connection',
  text: 'Connect to the internet and press Continue. Your data is safe on this computer.',
};

const messageOf = (error: unknown): string => (error instanceof Error ? error.message : String(error));

function linkErrorIssue(error: LinkError): LinkIssue {
  const issue = (resumable: boolean, needsSignIn: boolean, title: string, text: string): LinkIssue => ({
    kind: error.kind,
    resumable,
    needsSignIn,
    title,
    text,
  });
  switch (error.kind) {
    case 'business_not_empty': {
      const words = countWords(error.counts);
      return issue(
        false,
        false,
        'This cloud business already has data',
        `${words ? `It already holds ${words}. ` : ''}Linking only works with an empty business, because this computer's data becomes the cloud copy. Nothing was changed. Choose another business or create a new one.`,
      );
    }
    case 'plan_stale':
      return issue(false, false, 'The cloud changed', 'The business changed (or the check expired) since it was made. Nothing was merged. Go back and check again.');
    case 'name_mismatch':
      return issue(false, false, 'The business name does not match', 'Type the business name exactly as it is shown. Nothing was merged.');
    case 'not_owner':
      return issue(false, true, 'Only the owner can link', "This account is not the owner of that business. Sign in with the owner's account, or choose a business you own.");
    case 'link_in_progress':
      return issue(
        false,
        false,
        'Another link is already running',
        'Linking is already in progress for this business, perhaps from another computer. Wait a few minutes and try again, or choose another business.',
      );
    case 'unauthorized':
      return issue(true, true, 'Sign in again', 'Kavra did not accept the sign-in (it may have expired). Nothing is lost. Sign in again and continue where you stopped.');
    case 'interrupted':
      return issue(true, false, 'The connection was interrupted', 'Your data is safe on this computer. Press Continue and the link carries on where it stopped. Nothing is sent twice.');
    default:
      return { kind: 'failed', resumable: false, needsSignIn: false, title: 'The link could not be finished', text: `${error.message} Nothing on this computer was changed.` };
  }
}

/** What the failed step shows for an error of the link. */
export function linkIssue(error: unknown): LinkIssue {
  if (error instanceof LinkError) return linkErrorIssue(error);
  if (error instanceof CloudError) {
    if (error.network) return { kind: 'other', resumable: true, needsSignIn: false, ...NO_INTERNET };
    return { kind: 'other', resumable: false, needsSignIn: error.status === 401, title: 'Kavra refused the request', text: error.message };
  }
  if (error instanceof PreBackupError) {
    return {
      kind: 'prebackup',
      resumable: true,
      needsSignIn: false,
      title: 'The safety backup did not work',
      text: `${error.message} Nothing was linked. Fix the problem (check the backup folder or the backup password) and press Continue, or go back and untick the safety backup.`,
    };
  }
  if (isTransportError(error) && error.kind === 'auth') {
    return {
      kind: 'register',
      resumable: true,
      needsSignIn: true,
      title: 'This computer could not be set up',
      text: 'Kavra did not accept the sign-in for setting up this computer. Sign in again and continue.',
    };
  }
  if (isTransportError(error) && error.kind === 'network') return { kind: 'register', resumable: true, needsSignIn: false, ...NO_INTERNET };
  return { kind: 'other', resumable: false, needsSignIn: false, title: 'Something went wrong', text: `${messageOf(error)} Nothing on this computer was changed.` };
}

