// The wording of the account section: the role line and the two questions.

/** A role as people read it: "store_manager" → "Store manager"; null when there is none. */
export function roleLabel(role: unknown): string | null {
  let text: unknown = role;
  if (role && typeof role === 'object') {
    const named = role as { role_name?: unknown; name?: unknown };
    text = typeof named.role_name === 'string' && named.role_name.trim() ? named.role_name : named.name;
  }
  if (typeof text !== 'string') return null;
  const spaced = text.replace(/[_-]/g, ' ').trim();
  if (spaced === '') return null;
  return spaced.charAt(0).toUpperCase() + spaced.slice(1).toLowerCase();
}

/** The sign-out question's text while changes wait to be sent. */
export function unsentChangesText(pending: number): string {
  const what = pending === 1 ? 'change has' : 'changes have';
  return `${pending} ${what} not reached Kavra yet. They stay safe on this computer and are sent after you sign in again. Signing in needs an internet connection.`;
}

export interface SwitchBusinessFacts {
  target: string;
  current: string | null;
  shiftOpen: boolean;
  pending: number;
}

/** The switch question's text: what the till will show, the open shift, and changes still waiting. */
export function switchBusinessText({ target, current, shiftOpen, pending }: SwitchBusinessFacts): string {
  let text = `This till will show ${target}'s sales, stock and settings.`;
  if (shiftOpen) {
    text += ` Your shift stays open on ${current ?? 'this business'}; end it first if you are done for the day.`;
  }
  if (pending > 0) {
    text +=
      pending === 1
        ? ` 1 change still waiting to reach Kavra is kept and sent later.`
        : ` ${pending} changes still waiting to reach Kavra are kept and sent later.`;
  }
  return text;
}
