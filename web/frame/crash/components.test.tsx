import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FrameHarness } from '../contracts/FrameHarness';
import { DEFAULT_STORE_SESSION, StoreSessionContext } from '../contracts/store-session';
import { contactRows, SupportContacts } from './SupportContacts';
import { NeedsInternet } from './NeedsInternet';

describe('contactRows', () => {
  it.each([
    [
      'equal phone and messaging number: one row that opens the messaging service',
      { email: 'help@shop.test', phone: '+2348031234567', whatsapp: '+2348031234567' },
      [
        ['Email:', 'help@shop.test', 'mailto:help@shop.test'],
        ['Call / WhatsApp:', '+234 803 123 4567', 'https://wa.me/2348031234567'],
      ],
    ],
    [
      'different numbers: a call row and a messaging row',
      { email: null, phone: '0803 123 4567', whatsapp: '+2349000000000' },
      [
        ['Call:', '0803 123 4567', 'tel:08031234567'],
        ['WhatsApp:', '+234 900 000 0000', 'https://wa.me/2349000000000'],
      ],
    ],
    ['nothing configured: nothing to show', { email: null, phone: null, whatsapp: null }, []],
  ])('%s', (_name, contacts, rows) => {
    expect(contactRows(contacts).map((r) => [r.label, r.text, r.href])).toEqual(rows);
  });

  it('uses the given e-mail link', () => {
    expect(contactRows({ email: 'a@b.test', phone: null, whatsapp: null }, 'mailto:a@b.test?subject=x')[0].href).toBe(
      'mailto:a@b.test?subject=x',
    );
  });
});

describe('SupportContacts', () => {
  afterEach(() => vi.restoreAllMocks());

  it('hands a clicked link to the system and reports a failure with the row text', async () => {
    const user = userEvent.setup();
    const onOpenError = vi.fn();
    const open = vi.spyOn(window, 'open').mockImplementation(() => {
      throw new Error('blocked');
    });
    render(
      <SupportContacts
        contacts={{ email: null, phone: '+2348031234567', whatsapp: '+2348031234567' }}
        onOpenError={onOpenError}
      />,
    );
    await user.click(screen.getByRole('link', { name: '+234 803 123 4567' }));
    expect(open).toHaveBeenCalledWith('https://wa.me/2348031234567', '_blank', 'noopener,noreferrer');
    await waitFor(() => expect(onOpenError).toHaveBeenCalledWith('Call or message +234 803 123 4567 on WhatsApp.'));
  });

  it('shows nothing when no contact is configured', () => {
    const { container } = render(<SupportContacts contacts={{ email: null, phone: null, whatsapp: null }} />);
    expect(container).toBeEmptyDOMElement();
  });
});

describe('NeedsInternet', () => {
  function at(online: boolean, cloudSilent = false) {
    return (
      <FrameHarness values={{ entries: ['/orders/new'] }}>
        <StoreSessionContext.Provider value={{ ...DEFAULT_STORE_SESSION, online, cloudSilent }}>
          <NeedsInternet title="New order">
            <p>the form</p>
          </NeedsInternet>
        </StoreSessionContext.Provider>
      </FrameHarness>
    );
  }

  it('shows the page with the notice offline, and its content the moment the connection is back', () => {
    const { rerender } = render(at(false));
    expect(screen.getByRole('heading', { name: 'New order' })).toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent('New order needs an internet connection');
    expect(screen.queryByText('the form')).toBeNull();
    act(() => rerender(at(true)));
    expect(screen.getByText('the form')).toBeInTheDocument();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('does not call a computer offline when only the servers were silent: the page itself says so and retries', () => {
    render(at(false, true));
    expect(screen.getByText('the form')).toBeInTheDocument();
    expect(screen.queryByText(/needs an internet connection/)).toBeNull();
  });
});
