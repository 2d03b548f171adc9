import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HarnessValues } from '../frame/contracts/FrameHarness';
import { dismissToasts, renderWith, toasts } from './test-kit';

const openExternal = vi.fn(async (_url: string) => undefined);
vi.mock('../frame/crash/openExternal', () => ({ openExternal: (url: string) => openExternal(url) }));

const { HelpScreen } = await import('./HelpScreen');
const { CopySupportDetails, COPIED_TEXT, COPIED_POINTER, COPY_REFUSED_TEXT } = await import('./CopySupportDetails');

const EMAIL = 'help@kavra.test';
const PHONE = '+2348012345678';
const SHOWN_PHONE = '+234 801 234 5678';

const offlineStore: HarnessValues = {
  desktop: {
    mode: 'offline',
    install: { mode: 'offline', storeId: 'store-1', deviceId: 'device-1', store: { name: 'Corner shop' } } as never,
    native: {
      appInfo: async () => ({ version: '1.4.2', buildDate: '', platform: 'linux', dataDir: '/x' }),
      saveFileText: async () => null,
    },
  },
  session: { mode: 'offline', ready: true },
  operator: { operator: { id: 'u', name: 'Ada', role: 'owner' } },
};

const question = () => screen.getByText(/^Something not working/);
const card = (title: string) => screen.getByRole('region', { name: title });

function mockClipboard(ok: boolean) {
  const writeText = vi.fn(async () => {
    if (!ok) throw new Error('denied');
  });
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
  return writeText;
}

beforeEach(() => {
  dismissToasts();
  openExternal.mockReset();
});
afterEach(() => vi.restoreAllMocks());

describe('HelpScreen', () => {
  it.each([
    [{ email: EMAIL, phone: null, whatsapp: null }, `Something not working, or a question? Write to ${EMAIL}.`],
    [{ email: EMAIL, phone: PHONE, whatsapp: null }, `Something not working, or a question? Write to ${EMAIL} or call ${SHOWN_PHONE}.`],
    [
      { email: EMAIL, phone: PHONE, whatsapp: PHONE },
      `Something not working, or a question? Write to ${EMAIL}, call ${SHOWN_PHONE}, or send a WhatsApp to ${SHOWN_PHONE}.`,
    ],
    [{ email: null, phone: PHONE, whatsapp: null }, `Something not working, or a question? Call ${SHOWN_PHONE}.`],
    [{ email: null, phone: null, whatsapp: null }, 'Something not working, or a question?'],
  ])('offers the configured contacts %j', (contacts, sentence) => {
    renderWith(<HelpScreen contacts={contacts} />, offlineStore);
    expect(question().textContent).toBe(sentence);
  });

  it('writes to support with the details in the mail, and says what to do when no mail program opens', async () => {
    openExternal.mockRejectedValueOnce(new Error('no handler'));
    renderWith(<HelpScreen contacts={{ email: EMAIL, phone: null, whatsapp: null }} />, offlineStore);
    const link = within(question()).getByRole('link', { name: EMAIL });
    expect(link).toHaveAttribute('href', `mailto:${EMAIL}`);
    await screen.findByText('1.4.2');
    fireEvent.click(link);
    await waitFor(() => expect(toasts()).toContain(`Could not open your email app. Write to ${EMAIL}, and use Copy details to add them.`));
    const url = openExternal.mock.calls[0][0];
    expect(url.startsWith(`mailto:${EMAIL}?subject=`)).toBe(true);
    const body = decodeURIComponent(url.split('&body=')[1]);
    expect(body).toContain('Kavra desktop, details for support (');
    expect(body).toContain('Store ID: store-1');
  });

  it.each([
    ['call', 'tel:+2348012345678', `Call ${SHOWN_PHONE}.`, { email: null, phone: PHONE, whatsapp: null }],
    ['message', 'https://wa.me/2348012345678', `Message ${SHOWN_PHONE} on WhatsApp.`, { email: null, phone: null, whatsapp: PHONE }],
  ])('a %s link that cannot open shows its notice', async (_what, href, failure, contacts) => {
    openExternal.mockRejectedValueOnce(new Error('no handler'));
    renderWith(<HelpScreen contacts={contacts} />, offlineStore);
    fireEvent.click(within(question()).getByRole('link', { name: SHOWN_PHONE }));
    expect(openExternal).toHaveBeenCalledWith(href);
    await waitFor(() => expect(toasts()).toContain(failure));
  });

  it('shows the details of an offline store as cards', async () => {
    renderWith(<HelpScreen contacts={{ email: null, phone: null, whatsapp: null }} />, offlineStore);
    expect(await within(card('This app')).findByText('1.4.2')).toBeInTheDocument();
    expect(within(card('This app')).getByText('Linux')).toBeInTheDocument();
    expect(within(card('Your store')).getByText('Offline store, on this computer only')).toBeInTheDocument();
    expect(within(card('Your store')).getByText('device-1')).toBeInTheDocument();
    expect(within(card('Your store')).getByText('Ada (owner)')).toBeInTheDocument();
    expect(within(card('Backups')).getByText('Never')).toBeInTheDocument();
    expect(screen.queryByRole('region', { name: 'Sending to Kavra' })).toBeNull();
  });

  it('follows a linked store in the desktop shell, with its sync status and feed position', async () => {
    renderWith(<HelpScreen contacts={{ email: null, phone: null, whatsapp: null }} />, {
      session: {
        supported: true,
        online: true,
        storeId: 'biz-1',
        deviceId: 'dev-9',
        engine: { cursor: async () => 812 },
        status: { state: 'idle', pending: 2, attention: 0, lastSyncAt: null, nextTryAt: null, lastError: null },
      },
    });
    const sending = card('Sending to Kavra');
    expect(await within(sending).findByText('812')).toBeInTheDocument();
    expect(within(sending).getByText('2')).toBeInTheDocument();
    expect(within(card('Your store')).getByText('Linked to a Kavra online account')).toBeInTheDocument();
    expect(within(card('This app')).getByText('Connected')).toBeInTheDocument();
  });

  it('copies the details from the help page without pointing back to it', async () => {
    const writeText = mockClipboard(true);
    renderWith(<HelpScreen contacts={{ email: null, phone: null, whatsapp: null }} />, offlineStore);
    await screen.findByText('1.4.2');
    fireEvent.click(screen.getByRole('button', { name: 'Copy details' }));
    await waitFor(() => expect(toasts()).toContain(COPIED_TEXT));
    const text = (writeText.mock.calls[0] as unknown as [string])[0];
    expect(text).toMatch(/^Kavra desktop, details for support \(\d{4}-\d\d-\d\dT[\d:.]+Z\)\n\nThis app\nVersion: 1\.4\.2\n/);
  });
});

describe('CopySupportDetails', () => {
  it.each([
    [true, COPIED_TEXT + COPIED_POINTER],
    [false, COPY_REFUSED_TEXT],
  ])('clipboard accepting %s shows %j', async (ok, notice) => {
    mockClipboard(ok);
    renderWith(<CopySupportDetails />, offlineStore);
    fireEvent.click(screen.getByRole('button', { name: 'Copy details for support' }));
    await waitFor(() => expect(toasts()).toContain(notice));
  });
});
