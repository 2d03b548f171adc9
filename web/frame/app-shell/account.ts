// Small pure pieces of the account menu and its dialogs.

import type { LocalStaff, Person } from '../contracts/operator';

/** First letters of the first two words, upper case; "?" without a name. */
export function accountInitials(name: string | null | undefined): string {
  const words = (name ?? '').trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '?';
  return words
    .slice(0, 2)
    .map((word) => Array.from(word)[0] ?? '')
    .join('')
    .toUpperCase();
}

/** The text of the linked sign-out dialog while changes wait to be sent. */
export function unsyncedText(pending: number): string {
  const what = pending === 1 ? 'change has' : 'changes have';
  return `${pending} ${what} not reached the server yet. They stay safe on this computer and sync after you sign in again. Signing in needs an internet connection.`;
}

export interface SwitchCandidate extends Person {
  isHolder: boolean;
  /** Staff carried over from the offline store without a PIN: shown, but nobody can switch to them yet. */
  needsPin: boolean;
}

/** Everyone the till can be handed to: the account holder first, then active staff, never the current operator. */
export function switchCandidates(
  holder: Person | null,
  locals: readonly LocalStaff[],
  current: Person | null,
): SwitchCandidate[] {
  const out: SwitchCandidate[] = [];
  if (holder && holder.id !== current?.id) out.push({ ...holder, isHolder: true, needsPin: false });
  for (const staff of locals) {
    if (!staff.active || staff.id === current?.id || staff.id === holder?.id) continue;
    out.push({ id: staff.id, name: staff.name, role: staff.role, isHolder: false, needsPin: staff.passwordHash === '' });
  }
  return out;
}

export function setPinIntro(holderName: string | null | undefined): string {
  const who = holderName?.trim() || 'you';
  return `Set your PIN before you hand over the till. It's how you come back: nobody can switch to ${who} without it.`;
}

export function holderWithoutPinText(holderName: string): string {
  return `${holderName} has no PIN on this computer, so nobody can switch to ${holderName} here. To come back as ${holderName}, sign out, then sign in with the account's password.`;
}
