// The ways to reach support as one sentence: "Write to …, call …, or send a
// WhatsApp to …." Each method carries its link and the notice shown when the
// system cannot open it.

import { formatIntlPhone, telUrl, whatsappUrl, type SupportContacts } from '../frame/crash/contacts';
import { supportMailto } from '../frame/support';

export interface ContactMethod {
  key: 'email' | 'phone' | 'whatsapp';
  verb: string;
  text: string;
  /** The link as the page shows it. */
  href: string;
  /** The address opened on a click. */
  target: (details: () => string) => string;
  failure: string;
}

export function contactMethods(contacts: SupportContacts): ContactMethod[] {
  const methods: ContactMethod[] = [];
  if (contacts.email) {
    const email = contacts.email;
    methods.push({
      key: 'email',
      verb: 'write to',
      text: email,
      href: `mailto:${email}`,
      target: (details) => supportMailto(email, details()),
      failure: `Could not open your email app. Write to ${email}, and use Copy details to add them.`,
    });
  }
  if (contacts.phone) {
    const shown = formatIntlPhone(contacts.phone);
    const href = telUrl(contacts.phone);
    methods.push({ key: 'phone', verb: 'call', text: shown, href, target: () => href, failure: `Call ${shown}.` });
  }
  if (contacts.whatsapp) {
    const shown = formatIntlPhone(contacts.whatsapp);
    const href = whatsappUrl(contacts.whatsapp);
    methods.push({
      key: 'whatsapp',
      verb: 'send a WhatsApp to',
      text: shown,
      href,
      target: () => href,
      failure: `Message ${shown} on WhatsApp.`,
    });
  }
  return methods;
}

/** What follows each of `count` methods: a full stop after the last, "or" before it. */
export function contactSeparators(count: number): string[] {
  return Array.from({ length: count }, (_, i) => {
    if (i === count - 1) return '.';
    if (i === count - 2) return count === 3 ? ', or ' : ' or ';
    return ', ';
  });
}

export const capitalise = (text: string): string => text.charAt(0).toUpperCase() + text.slice(1);
