// The e-mails the cloud would send (confirmation links, password links and
// one-time codes), kept so a test can read them instead of an inbox, and the
// codes themselves: six digits, good for five minutes, used up by any try.
import { randomInt } from 'node:crypto';

import { token } from './util.mjs';

export const CODE_TTL_MS = 5 * 60_000;
/** Seconds before another code may be asked for. */
export const CODE_RETRY_AFTER = 30;

export function createMail() {
  const sent = [];
  const codes = new Map();
  const slot = (email, purpose) => `${email.toLowerCase()}|${purpose}`;
  return {
    sent,
    /** Sends a fresh code for this purpose, replacing any earlier one. */
    sendCode(email, purpose) {
      const code = String(randomInt(0, 1_000_000)).padStart(6, '0');
      codes.set(slot(email, purpose), { code, expiresAt: Date.now() + CODE_TTL_MS });
      sent.push({ to: email, purpose, code, at: new Date().toISOString() });
      return { sent: true, retry_after: CODE_RETRY_AFTER, message: 'We emailed you a code. It is good for 5 minutes.' };
    },
    /** Whether the code is the one sent for this purpose and still good; a try, right or wrong, uses it up. */
    takeCode(email, purpose, code) {
      const key = slot(email, purpose);
      const held = codes.get(key);
      codes.delete(key);
      return Boolean(held) && held.expiresAt > Date.now() && typeof code === 'string' && code.trim() === held.code;
    },
    /** Sends a link carrying a one-use token; returns the token. */
    sendLink(email, purpose) {
      const value = token();
      sent.push({ to: email, purpose, token: value, at: new Date().toISOString() });
      return value;
    },
    /** The last message of this purpose sent to this address, or null. */
    last(email, purpose) {
      for (let i = sent.length - 1; i >= 0; i -= 1) {
        if (sent[i].to.toLowerCase() === email.toLowerCase() && sent[i].purpose === purpose) return sent[i];
      }
      return null;
    },
  };
}
