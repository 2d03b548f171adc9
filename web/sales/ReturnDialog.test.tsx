import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { dismissToasts, toasts } from '../access/screens/test-kit';
import type { HarnessValues } from '../frame/contracts/FrameHarness';
import { grantApproval, takeApproval } from '../frame/permissions';
import type { SaleView } from '../store-api/types';
import { ReturnDialog } from './ReturnDialog';
import { installFakeStore, line, removeFakeStore, renderWith, sale } from './test-kit';

afterEach(() => {
  removeFakeStore();
  dismissToasts();
});

const MANAGER = { id: 'm1', name: 'Musa', role: 'manager' as const };
const CASHIER = { id: 'c1', name: 'Chidi', role: 'cashier' as const };

/** A manager at the till: nothing needs approving. */
const managerAtTill: HarnessValues = { operator: { operator: MANAGER, can: () => true } };

/** A cashier in a linked store, with a manager whose PIN is 4321. */
function cashierLinked(signIn = vi.fn(async (_id: string, pin: string) => (pin === '4321' ? { ok: true } : { ok: false, reason: 'wrong', message: 'x' }))) {
  return {
    signIn,
    values: {
      desktop: { mode: 'linked' },
      session: { online: true },
      operator: {
        operator: CASHIER,
        can: (p: string) => p !== 'sales:update',
        locals: [{ ...MANAGER, active: true }, { ...CASHIER, active: true }],
        accounts: { signIn },
      },
    } as HarnessValues,
  };
}

/** Whether a pop-up is stacked above the dialog it was opened from. */
function drawnAbove(popup: HTMLElement, dialog: HTMLElement) {
  const backdrop = dialog.closest<HTMLElement>('[data-modal-backdrop]');
  return Number(popup.style.zIndex) > Number(backdrop?.style.zIndex);
}

function open(s: SaleView, values: HarnessValues = managerAtTill) {
  const onDone = vi.fn();
  const onClose = vi.fn();
  renderWith(<ReturnDialog sale={s} onClose={onClose} onDone={onDone} />, values);
  return { onDone, onClose, dialog: () => screen.getByRole('dialog', { name: /Take goods back|Confirm the return/ }) };
}

const partlyBack = sale({
  status: 'refunded',
  return_state: 'partial',
  returned_items: [{ item_id: 'soap', sku: 'SOAP', quantity: 1 }],
  returned_total: 4,
  net_total: 8,
});

describe('the return dialog', () => {
  it('takes back what is left of a partly returned sale', async () => {
    const store = installFakeStore();
    store.return.mockResolvedValue({ message: 'ok', refund_value: 8 });
    const user = userEvent.setup();
    const { onDone } = open(partlyBack);

    expect(screen.getByRole('radio', { name: 'Everything that is left' })).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByText('Sold 3: 1 returned, 2 left')).toBeInTheDocument();
    expect(screen.getByText('₦4 has already been handed back for this sale. The sale shows as "Returned" once everything is back.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Continue' }));

    expect(screen.getByText(/Take back 2 items and give the customer/)).toHaveTextContent('Take back 2 items and give the customer ₦8?');
    expect(screen.getByText('2 × Soap')).toBeInTheDocument();
    expect(screen.getByText(/The items go back into your stock/)).toHaveTextContent(
      'The items go back into your stock and the sale is marked "Returned". This cannot be undone.',
    );
    await user.click(screen.getByRole('button', { name: 'Yes, take it back' }));

    await waitFor(() => expect(onDone).toHaveBeenCalledWith(8));
    expect(store.return).toHaveBeenCalledWith('sale-1', { items: [{ item_id: 'soap', sku: 'SOAP', quantity: 2 }], reason: 'Wrong item' });
    await waitFor(() => expect(toasts()).toContain('Return recorded. Give the customer ₦8 back.'));
  });

  it('shows the exact refund of some units of a line with tax on top', async () => {
    installFakeStore();
    const user = userEvent.setup();
    // Three soaps for ₦10.00 with ₦0.75 VAT added: one back refunds 333 + 25 kobo.
    const taxed = sale({
      total: 10.75,
      items: [
        line({
          quantity: 3,
          subtotal: 10,
          total: 10.75,
          tax: { group_id: 'std', treatment: 'taxable', prices_include_tax: false, lines: [{ tax_id: 'vat', name: 'VAT', kind: 'percent', rate_bp: 750, amount_kobo: 75 }] },
        }),
      ],
    });
    open(taxed);
    expect(screen.getByText('Give the customer back').parentElement).toHaveTextContent('₦10.75');

    await user.click(screen.getByRole('radio', { name: 'Only some items' }));
    expect(screen.getByRole('alert')).toHaveTextContent('Choose at least one item to take back.');
    expect(screen.getByRole('button', { name: 'Continue' })).toBeDisabled();
    expect(screen.queryByText('Give the customer back')).not.toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'How many Soap are coming back: 0. Change it' }));
    const pad = screen.getByRole('dialog', { name: 'Soap: how many back' });
    expect(pad).toHaveTextContent('of 3');
    expect(drawnAbove(pad, screen.getByRole('dialog', { name: 'Take goods back' }))).toBe(true);
    await user.click(within(pad).getByRole('button', { name: '4' }));
    expect(within(pad).getByRole('alert')).toHaveTextContent('Only 3 can come back');
    expect(within(pad).getByRole('button', { name: 'OK' })).toBeDisabled();
    await user.click(within(pad).getByRole('button', { name: 'Clear' }));
    await user.click(within(pad).getByRole('button', { name: '1' }));
    await user.click(within(pad).getByRole('button', { name: 'OK' }));

    expect(screen.queryByRole('dialog', { name: 'Soap: how many back' })).not.toBeInTheDocument();
    expect(screen.getByText('Give the customer back').parentElement).toHaveTextContent('₦3.58');
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    expect(screen.getByText(/Take back 1 item and/)).toHaveTextContent('Take back 1 item and give the customer ₦3.58?');
  });

  it('needs words for "Other" before it goes on, and sends them as the reason', async () => {
    const store = installFakeStore();
    store.return.mockResolvedValue({ message: 'ok', refund_value: 12 });
    const user = userEvent.setup();
    open(sale());
    await user.selectOptions(screen.getByLabelText('Why are they coming back?'), 'Other');
    expect(screen.getByRole('button', { name: 'Continue' })).toBeDisabled();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    await user.type(screen.getByLabelText('Tell us more'), '  Too small  ');
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    expect(screen.getByText(/Take back the whole sale/)).toHaveTextContent('Take back the whole sale and give the customer ₦12?');
    expect(screen.getByText('Reason: Too small')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Yes, take it back' }));
    await waitFor(() => expect(store.return).toHaveBeenCalledWith('sale-1', expect.objectContaining({ reason: 'Too small' })));
  });

  it.each([
    ['a cash sale', 'cash', { online: true }, 'linked', ''],
    ['a card sale', 'card', { online: true }, 'linked', ' This sale was not paid in cash: Kavra does not send money back to the customer, so refund them yourself.'],
    [
      'a linked store offline',
      'cash',
      { online: false },
      'linked',
      ' You are offline: the return is saved on this computer and sent to Kavra when the internet is back.',
    ],
    ['an offline store', 'cash', { online: false }, 'offline', ''],
  ])('warns about %s', async (_name, method, session, mode, extra) => {
    installFakeStore();
    const user = userEvent.setup();
    const s = sale({ payment: { ...sale().payment, method } });
    open(s, { ...managerAtTill, session, desktop: { mode: mode as 'linked' | 'offline', can: () => true } });
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    expect(screen.getByText(/The items go back/)).toHaveTextContent(
      `The items go back into your stock and the sale is marked "Returned". This cannot be undone.${extra}`,
      { normalizeWhitespace: false },
    );
  });

  it('lets a manager approve a cashier’s return with their PIN, once', async () => {
    // The guard refuses the cashier's role, so only the approval lets the return through.
    const store = installFakeStore((p) => p !== 'sales:update');
    store.return.mockResolvedValue({ message: 'ok', refund_value: 12 });
    const { values, signIn } = cashierLinked();
    const user = userEvent.setup();
    const { onDone } = open(sale(), values);

    await user.click(screen.getByRole('button', { name: 'Continue' }));
    expect(screen.getByLabelText('Approved by')).toHaveDisplayValue('Musa (Manager)');
    const pad = await screen.findByRole('dialog', { name: "Musa's PIN" });
    expect(drawnAbove(pad, screen.getByRole('dialog', { name: 'Confirm the return' }))).toBe(true);
    await user.click(within(pad).getByRole('button', { name: '9' }));
    await user.click(within(pad).getByRole('button', { name: '9' }));
    await user.click(within(pad).getByRole('button', { name: '9' }));
    expect(within(pad).getByRole('button', { name: 'OK' })).toBeDisabled();
    await user.click(within(pad).getByRole('button', { name: '9' }));
    await user.click(within(pad).getByRole('button', { name: 'OK' }));

    // A wrong PIN: still on the second step, the secret emptied and the keypad back.
    expect(await screen.findByText('Wrong PIN.')).toBeInTheDocument();
    expect(store.return).not.toHaveBeenCalled();
    const again = await screen.findByRole('dialog', { name: "Musa's PIN" });
    expect(screen.getByRole('button', { name: "Musa's PIN: not typed. Type it" })).toBeInTheDocument();
    await user.keyboard('4321{Enter}');

    await waitFor(() => expect(onDone).toHaveBeenCalledWith(12));
    expect(again).not.toBeInTheDocument();
    expect(signIn).toHaveBeenLastCalledWith('m1', '4321');
    expect(store.return).toHaveBeenCalledWith('sale-1', {
      items: [{ item_id: 'soap', sku: 'SOAP', quantity: 3 }],
      reason: 'Wrong item · approved by Musa',
    });
    // The guard spent the approval.
    expect(takeApproval('sales:update')).toBeNull();
  });

  it('goes back with the message after a failed recording, and asks for approval again', async () => {
    const store = installFakeStore((p) => p !== 'sales:update');
    store.return.mockRejectedValueOnce(new Error('Only 2 of Soap can still be taken back (1 already returned).'));
    store.return.mockRejectedValueOnce(new Error(''));
    const { values, signIn } = cashierLinked();
    const user = userEvent.setup();
    open(sale(), values);

    for (const message of ['Only 2 of Soap can still be taken back (1 already returned).', 'The return could not be recorded. Nothing was changed.']) {
      await user.click(screen.getByRole('button', { name: 'Continue' }));
      await screen.findByRole('dialog', { name: "Musa's PIN" });
      expect(screen.getByRole('button', { name: 'Approve and take it back' })).toBeDisabled();
      await user.keyboard('4321{Enter}');
      expect(await screen.findByRole('alert')).toHaveTextContent(message);
      expect(screen.getByRole('dialog', { name: 'Take goods back' })).toBeInTheDocument();
    }
    expect(signIn).toHaveBeenCalledTimes(2);
    expect(takeApproval('sales:update')).toBeNull();
  });

  it('asks an offline store for the approver’s password', async () => {
    const store = installFakeStore((p) => p !== 'sales:update');
    store.return.mockResolvedValue({ message: 'ok', refund_value: 12 });
    const signIn = vi.fn(async (_id: string, secret: string) =>
      secret === 'correct horse' ? { ok: true } : { ok: false, reason: 'wrong', message: 'x' },
    );
    const accounts = { listSignInChoices: async () => [CASHIER, MANAGER], signIn };
    const user = userEvent.setup();
    const { onDone } = open(sale(), {
      desktop: { mode: 'offline', user: CASHIER, can: (p: string) => p !== 'sales:update', accounts } as unknown as HarnessValues['desktop'],
    });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Continue' })).toBeEnabled());
    await user.click(screen.getByRole('button', { name: 'Continue' }));
    const field = screen.getByLabelText('Their password');
    expect(field).toHaveFocus();
    await user.type(field, 'nope{Enter}');
    expect(await screen.findByText('Wrong password.')).toBeInTheDocument();
    expect(field).toHaveValue('');
    await user.type(field, 'correct horse');
    await user.click(screen.getByRole('button', { name: 'Approve and take it back' }));
    await waitFor(() => expect(onDone).toHaveBeenCalledWith(12));
  });

  it('cannot go on when nobody who may approve can sign in here', async () => {
    installFakeStore();
    const other = { id: 'c2', name: 'Dayo', role: 'cashier' as const };
    const accounts = { listSignInChoices: async () => [CASHIER, other], signIn: vi.fn() };
    open(sale(), {
      desktop: { mode: 'offline', user: CASHIER, can: (p: string) => p !== 'sales:update', accounts } as unknown as HarnessValues['desktop'],
    });
    expect(await screen.findByText(/A manager or the owner approves a return/)).toHaveTextContent(
      'A manager or the owner approves a return, and none of them can sign in on this computer. Ask one to take the goods back.',
    );
    expect(screen.getByRole('button', { name: 'Continue' })).toBeDisabled();
  });

  it('drops an approval left over from before it opened', () => {
    installFakeStore();
    grantApproval('sales:update', MANAGER);
    open(sale());
    expect(takeApproval('sales:update')).toBeNull();
  });
});
