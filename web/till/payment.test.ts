import { describe, expect, it } from 'vitest';
import { cartTotals, pickCartItem, type CartLine } from './cart';
import { newOpenSale, type BankDeposit, type OpenSale, type TillPayment } from './open-sales';
import {
  blockingMessage,
  cardPaymentFields,
  cardProblem,
  depositDifferenceNote,
  findMatchingDeposit,
  heldReferences,
  mayComplete,
  mayPay,
  paymentMessage,
  setPaymentMethod,
  type PayContext,
} from './payment';
import { takeSaleRequest, toNewSale, receiptChange } from './sale-request';

const pay = (over: Partial<TillPayment> = {}): TillPayment => ({ ...newOpenSale('x').pay, ...over });
const line = (price: number, quantity = 1, over: Record<string, unknown> = {}): CartLine => ({
  item: pickCartItem({ id: `p${price}`, name: `Item ${price}`, price, quantity_in_stock: 100, ...over }),
  quantity,
});

describe('choosing a method', () => {
  const now = new Date('2026-03-09T10:00:00Z');
  it('resets the deposit and card fields, keeps the cash typed and stamps transfers', () => {
    const card = pay({ method: 'card', cardRef: 'AB12', cardLast4: '1234', tendered: '900' });
    expect(setPaymentMethod(card, 'card', now)).toBe(card);
    expect(setPaymentMethod(card, 'transfer', now)).toEqual({
      method: 'transfer', tendered: '900', deposit: null, cardRef: '', cardLast4: '', since: now.toISOString(),
    });
    const transfer = pay({ method: 'transfer', deposit: { _id: 'd', reference: 'R', amount: 5 }, since: 'x' });
    expect(setPaymentMethod(transfer, 'cash', now)).toEqual(pay({ tendered: null }));
  });
});

describe('matching a transfer', () => {
  const since = '2026-03-09T10:00:00.000Z';
  const waiting = (id: string, price = 5000): OpenSale => ({
    ...newOpenSale(id),
    draft: { lines: [line(price)], customer: null, discount: null },
    pay: pay({ method: 'transfer', since }),
  });
  const deposit = (reference: string, amount: number, at: string): BankDeposit => ({ _id: reference, reference, amount, created_at: at });

  it('takes the oldest deposit of the exact amount within the two-minute lookback', () => {
    const deposits = [
      deposit('late', 5000, '2026-03-09T10:05:00Z'),
      deposit('inside', 5000, '2026-03-09T09:58:00Z'),
      deposit('edge', 5000, '2026-03-09T09:58:00.000Z'),
      deposit('before', 5000, '2026-03-09T09:57:59Z'),
      deposit('penny', 4999.99, '2026-03-09T10:01:00Z'),
    ];
    expect(findMatchingDeposit(waiting('a'), deposits, new Set(), null)?.reference).toBe('inside');
    expect(findMatchingDeposit(waiting('a'), deposits, new Set(['inside', 'edge']), null)?.reference).toBe('late');
    expect(findMatchingDeposit(waiting('a'), [deposits[3], deposits[4]], new Set(), null)).toBeNull();
  });

  it('matches only a sale still waiting, and knows the references other sales hold', () => {
    const d = deposit('R1', 5000, '2026-03-09T10:01:00Z');
    const matched = { ...waiting('b'), pay: pay({ method: 'transfer', since, deposit: d }) };
    expect(findMatchingDeposit(matched, [d], new Set(), null)).toBeNull();
    expect(findMatchingDeposit({ ...waiting('c'), pay: pay({ method: 'transfer' }) }, [d], new Set(), null)).toBeNull();
    expect([...heldReferences([waiting('a'), matched], 'a')]).toEqual(['R1']);
    expect([...heldReferences([waiting('a'), matched], 'b')]).toEqual([]);
  });

  it.each([
    [4999.99, 500000, '₦0.01 less than the sale. Kavra marks it for you to check.'],
    [5100, 500000, '₦100 more than the sale. Kavra marks it for you to check.'],
    [5000, 500000, null],
  ])('a deposit of %s on %s kobo', (amount, due, note) => {
    expect(depositDifferenceNote({ _id: 'd', reference: 'R', amount }, due)).toBe(note);
  });
});

describe('card slip', () => {
  it.each([
    [{}, false, ''],
    [{}, true, 'Type the reference number from the card slip.'],
    [{ cardRef: 'ab 12-34' }, true, 'Type the last 4 digits of the card.'],
    [{ cardRef: 'ab 12-34', cardLast4: '408' }, false, 'The last 4 digits of the card need to be 4 digits.'],
    [{ cardRef: '-AB1' }, false, 'The reference number looks wrong. It is 4 to 30 letters or digits, as on the slip.'],
    [{ cardRef: 'AB1' }, false, 'The reference number looks wrong. It is 4 to 30 letters or digits, as on the slip.'],
    [{ cardRef: 'A'.repeat(31) }, false, 'The reference number looks wrong. It is 4 to 30 letters or digits, as on the slip.'],
    [{ cardRef: 'ab 12/34', cardLast4: '4081' }, true, ''],
  ])('%j (required %s)', (fields, required, problem) => {
    expect(cardProblem(pay({ method: 'card', ...fields }), required)).toBe(problem);
  });

  it('sends the normalised reference and the digits only when present', () => {
    expect(cardPaymentFields(pay({ method: 'card', cardRef: 'ab 12-34', cardLast4: '4081' }))).toEqual({ reference: 'AB12-34', last4: '4081' });
    expect(cardPaymentFields(pay({ method: 'card' }))).toEqual({});
    expect(cardPaymentFields(pay({ method: 'cash', cardRef: 'AB12' }))).toEqual({});
    expect(cardProblem(pay({ method: 'cash' }), true)).toBe('');
  });
});

describe('whether a sale may be paid and completed', () => {
  const ctx = (over: Partial<PayContext> = {}): PayContext => ({
    lines: [line(1500)],
    payableKobo: 150000,
    discountKobo: 0,
    payment: pay(),
    sellBlock: null,
    storeReady: true,
    canDiscount: true,
    matching: false,
    online: true,
    requireCardRef: false,
    ...over,
  });

  it.each([
    [{ sellBlock: 'Start your shift to sell. Count the cash in your drawer first.' }, 'Start your shift to sell. Count the cash in your drawer first.'],
    [{ lines: [line(1500, 4, { quantity_in_stock: 3 })] }, 'Only 3 of Item 1500 left in stock. Lower the amount.'],
    [{ payableKobo: 0 }, 'The total is zero. Check the prices.'],
    [{ discountKobo: 100, storeReady: false }, 'Discounts need the store to be open on this computer. Remove the discount to carry on.'],
    [{ discountKobo: 100, canDiscount: false }, 'Only a manager or the owner can give a discount. Remove it, or ask a manager.'],
    [{ lines: [] , payableKobo: 0 }, ''],
  ])('blocks %#', (over, message) => {
    const c = ctx(over);
    expect(blockingMessage(c)).toBe(message);
    expect(mayPay(c)).toBe(false);
  });

  it.each([
    [{ payment: pay({ tendered: '100' }) }, 'Short by ₦1,400'],
    [{ payment: pay({ tendered: '  ' }) }, 'Type how much cash was received.'],
    [{ payment: pay({ method: 'transfer' }), matching: true, online: false }, 'Matching a transfer needs internet. Take cash or card.'],
    [{ payment: pay({ method: 'transfer' }), matching: true }, 'Choose the transfer received first.'],
    [{ payment: pay({ method: 'card', cardLast4: '12' }) }, 'The last 4 digits of the card need to be 4 digits.'],
  ])('may pay but not complete %#', (over, message) => {
    const c = ctx(over as Partial<PayContext>);
    expect(paymentMessage(c)).toBe(message);
    expect(mayPay(c)).toBe(true);
    expect(mayComplete(c)).toBe(false);
  });

  it.each([
    [{}],
    [{ payment: pay({ tendered: '2000' }) }],
    [{ payment: pay({ method: 'transfer' }) }],
    [{ payment: pay({ method: 'card' }) }],
  ])('completes %j', (over) => {
    expect(mayComplete(ctx(over as Partial<PayContext>))).toBe(true);
  });
});

describe('the request sent for a sale', () => {
  const sale = (over: Partial<OpenSale> = {}): OpenSale => ({
    ...newOpenSale('s1'),
    draft: { lines: [line(500, 1), line(500, 1), line(500, 1)], customer: null, discount: { mode: 'percent', value: 10 } },
    ...over,
  });
  const totals = (s: OpenSale) =>
    cartTotals(null, s.draft.lines.map((l) => ({ price: l.item.price, quantity: l.quantity })), s.draft.discount);

  it('spreads the discount into manual line discounts that add up to it', () => {
    const s = sale();
    const body = toNewSale(takeSaleRequest(s, totals(s), false));
    const discounts = body.items.map((i) => i.discount);
    expect(discounts.every((d) => d?.type === 'manual' && d.name === 'Discount at the till')).toBe(true);
    expect(discounts.reduce((sum, d) => sum + (d?.amount ?? 0), 0)).toBe(15000);
    expect(body.customer_data).toBeNull();
    expect(body).not.toHaveProperty('deposit_reference');
    expect(body).not.toHaveProperty('location');
  });

  it('leaves out a zero share, sends the variant sku and the customer without its id', () => {
    const s = sale({
      draft: {
        lines: [line(1, 1), { item: { ...line(10000).item, SKU: 'BASE', variant_sku: 'V-1', name: 'Shirt (Red)' }, quantity: 1 }],
        customer: { id: 'c1', name: 'Ada', phone_no: '0801', email: null },
        discount: { mode: 'amount', value: 1 },
      },
    });
    const body = toNewSale(takeSaleRequest(s, totals(s), false));
    expect(body.items[0]).not.toHaveProperty('discount');
    expect(body.items[1]).toMatchObject({ sku: 'V-1', name: 'Shirt (Red)', discount: { amount: 100 } });
    expect(body.customer_data).toEqual({ name: 'Ada', phone_no: '0801' });
  });

  it.each([
    [null, 150000, 0],
    ['2000', 200000, 500],
    ['1000', 150000, 0],
  ])('cash tendered %j sends %s kobo, change %s', (tendered, amount, change) => {
    const s: OpenSale = { ...newOpenSale('c'), draft: { lines: [line(1500)], customer: null, discount: null }, pay: pay({ tendered }) };
    const request = takeSaleRequest(s, totals(s), false);
    expect(toNewSale(request).payment).toEqual({ method: 'cash', amount });
    expect(receiptChange(request)).toBe(change);
  });

  it('sends the deposit reference only while matching, and the card fields for a card', () => {
    const deposit = { _id: 'd', reference: 'DEP-1', amount: 1500 };
    const transfer: OpenSale = { ...newOpenSale('t'), draft: { lines: [line(1500)], customer: null, discount: null }, pay: pay({ method: 'transfer', deposit }) };
    expect(toNewSale(takeSaleRequest(transfer, totals(transfer), true))).toMatchObject({ deposit_reference: 'DEP-1', payment: { method: 'transfer', amount: 150000 } });
    expect(toNewSale(takeSaleRequest(transfer, totals(transfer), false))).not.toHaveProperty('deposit_reference');
    const card: OpenSale = { ...transfer, pay: pay({ method: 'card', cardRef: 'ab 12-34', cardLast4: '4081' }) };
    expect(toNewSale(takeSaleRequest(card, totals(card), true)).payment).toEqual({ method: 'card', amount: 150000, reference: 'AB12-34', last4: '4081' });
  });

  it('is a snapshot that later edits do not change', () => {
    const s = sale();
    const request = takeSaleRequest(s, totals(s), false);
    s.draft.lines[0].quantity = 99;
    s.draft.lines[0].item.name = 'Changed';
    expect(request.cart[0]).toMatchObject({ quantity: 1, item: { name: 'Item 500' } });
  });
});
