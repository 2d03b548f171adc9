// What to do when this computer's keyring cannot be used. The native side
// names the cause after a fixed lead; the screens that stop on such a failure
// add the way out, so the owner is never left with a bare system message.

export const KEYRING_UNAVAILABLE = 'The operating system keychain is unavailable or access was denied: ';

/** Sent by the shell while the system asks the user to unlock the keyring: {asking}. */
export const KEYRING_PROMPT_EVENT = 'kavra://keychain-prompt';

const UNLOCK = 'Unlock the keyring: try again, and type its password (usually your login password) when your computer asks.';

const HELP_BY_CAUSE: ReadonlyArray<readonly [cause: string, help: string]> = [
  [
    'no desktop session bus to reach the keyring',
    'Kavra reaches the keyring through your desktop session, and it was started outside one. Start Kavra from your desktop, signed in as yourself.',
  ],
  [
    'no keyring service is running',
    'Start the keyring (GNOME Keyring or KDE Wallet; signing in to your desktop usually starts it), then try again.',
  ],
  ['the keyring is locked', UNLOCK],
  ['the request to unlock the keyring was dismissed', UNLOCK],
  ['access to the keyring was denied', 'Allow Kavra to use the keyring when your computer asks, then try again.'],
];

const GENERAL_HELP = 'Check that the keyring (GNOME Keyring or KDE Wallet) is running and unlocked, then try again.';

/** The way out for a message that says the keyring could not be used; null for any other message. */
export function secretStoreHelp(message: string): string | null {
  const at = message.indexOf(KEYRING_UNAVAILABLE);
  if (at < 0) return null;
  const cause = message.slice(at + KEYRING_UNAVAILABLE.length);
  return HELP_BY_CAUSE.find(([known]) => cause.startsWith(known))?.[1] ?? GENERAL_HELP;
}

/** The message, followed by the way out when the keyring could not be used. */
export function withSecretStoreHelp(message: string): string {
  const help = secretStoreHelp(message);
  return help ? `${message} ${help}` : message;
}
