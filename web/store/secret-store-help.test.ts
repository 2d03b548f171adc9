import { describe, expect, it } from 'vitest';
import { secretStoreHelp, withSecretStoreHelp } from './secret-store-help';

const LEAD = 'The operating system keychain is unavailable or access was denied: ';
const UNLOCK = 'Unlock the keyring: try again, and type its password (usually your login password) when your computer asks.';

describe('help for a keyring that cannot be used', () => {
  it.each([
    [
      'no desktop session bus to reach the keyring (Failed to execute child process “dbus-launch” (No such file or directory))',
      'Kavra reaches the keyring through your desktop session, and it was started outside one. Start Kavra from your desktop, signed in as yourself.',
    ],
    [
      'no keyring service is running (The name org.freedesktop.secrets was not provided by any .service files)',
      'Start the keyring (GNOME Keyring or KDE Wallet; signing in to your desktop usually starts it), then try again.',
    ],
    ['the keyring is locked (Cannot create an item in a locked collection)', UNLOCK],
    ['the request to unlock the keyring was dismissed', UNLOCK],
    ['access to the keyring was denied (Rejected)', 'Allow Kavra to use the keyring when your computer asks, then try again.'],
    ['Timeout was reached', 'Check that the keyring (GNOME Keyring or KDE Wallet) is running and unlocked, then try again.'],
  ])('%s', (cause, help) => {
    const message = LEAD + cause;
    expect(secretStoreHelp(message)).toBe(help);
    expect(withSecretStoreHelp(message)).toBe(`${message} ${help}`);
  });

  it('leaves every other message as it is', () => {
    for (const message of ['Keychain error: the stored secret is not UTF-8 text', 'Secret name must be 1-200 characters', '']) {
      expect(secretStoreHelp(message)).toBeNull();
      expect(withSecretStoreHelp(message)).toBe(message);
    }
  });
});
