import { describe, expect, it } from 'vitest';
import { toReceiptData, formatAddress, type ReceiptSale } from './receipt-data';
import { receiptText, shownWidth } from './receipt-text';

// Local time, so the printed date does not depend on the machine's zone.
const AT = new Date(2026, 11, 14, 10, 5, 33).toISOString();

const business = {
  name: '  Mama Put Groceries ',
  address: { street: '12 Allen Avenue', city: 'Ikeja', state: ' ', country: 'Nigeria' },
  phone_no: '0803 123 4567',
  tax_id: ' ',
  profile_photo_url: null,
};

function sale(over: Partial<ReceiptSale> = {}): ReceiptSale {
  return {
    reference: 'KV-1042',
    local_ref: null,
    created_at: AT,
    operator: { id: 'u1', name: 'Ngozi Eze' },
    creator: 'owner@example.com',
    customer_info: null,
    items: [
      { name: 'Rice 5kg', price: 7500, quantity: 2, subtotal: 15000, tax: null, returned_quantity: 0 },
      { name: 'Groundnut oil', price: 2500.5, quantity: 1, subtotal: 2500.5, tax: null, returned_quantity: 0 },
    ],
    subtotal: 17500.5,
    total_discount: 0,
    total: 17500.5,
    change: 2499.5,
    payment: { method: 'cash', amount: 20000, reference: null, last4: null },
    status: 'completed',
    return_state: 'none',
    ...over,
  };
}

const textOf = (s: ReceiptSale, b: Parameters<typeof toReceiptData>[1] = business) => receiptText(toReceiptData(s, b));

describe('receiptText', () => {
  it('writes a plain cash sale with change', () => {
    expect(textOf(sale({ local_ref: 'T-7' }))).toBe(
      [
        '           MAMA PUT GROCERIES',
        '    12 Allen Avenue, Ikeja, Nigeria',
        '             0803 123 4567',
        '----------------------------------------',
        'Receipt: KV-1042',
        'Till number: T-7',
        'Date: 14/12/2026, 10:05:33',
        'Served by: Ngozi Eze',
        '----------------------------------------',
        'Rice 5kg                         ₦15,000',
        '  2 x ₦7,500',
        'Groundnut oil                   ₦2,500.5',
        '  1 x ₦2,500.5',
        '----------------------------------------',
        'TOTAL                          ₦17,500.5',
        'Paid by                             Cash',
        'Cash received                    ₦20,000',
        'Change                          ₦2,499.5',
        '----------------------------------------',
        '      Thank you for your business!',
        '',
      ].join('\n'),
    );
  });

  it('puts taxes added on top before the total, with a subtotal and discounts', () => {
    const text = textOf(
      sale({
        customer_info: { name: 'Bola Ade', phone_no: '08031112222' },
        items: [{ name: 'Soap', price: 1000, quantity: 3, subtotal: 2700, tax: null, returned_quantity: 0 }],
        tax_lines: [{ tax_id: 'vat', label: 'VAT (7.5%)', amount: 202.5 }],
        tax_on_top: true,
        subtotal: 2700,
        total_discount: 300,
        total: 2902.5,
        payment: { method: 'card', amount: 2902.5, reference: 'POS-88', last4: '4242' },
      }),
      null,
    );
    expect(text).toBe(
      [
        '               YOUR STORE',
        '----------------------------------------',
        'Receipt: KV-1042',
        'Date: 14/12/2026, 10:05:33',
        'Served by: Ngozi Eze',
        'Customer: Bola Ade (08031112222)',
        '----------------------------------------',
        'Soap                              ₦3,000',
        '  3 x ₦1,000',
        '  Discount                         -₦300',
        '----------------------------------------',
        'Subtotal                          ₦3,000',
        'Discount                           -₦300',
        'VAT (7.5%)                        ₦202.5',
        'TOTAL                           ₦2,902.5',
        'Paid by                             Card',
        '  Card                         **** 4242',
        '  Ref                             POS-88',
        '----------------------------------------',
        '      Thank you for your business!',
        '',
      ].join('\n'),
    );
  });

  it('lists taxes included in the prices only after the total', () => {
    const text = textOf(
      sale({
        tax_lines: [{ tax_id: 'vat', label: 'VAT (7.5%)', amount: 1220.97 }],
        payment: { method: 'transfer', amount: 17500.5, reference: 'TRF-1', last4: null },
      }),
    );
    const lines = text.split('\n');
    const total = lines.indexOf('TOTAL                          ₦17,500.5');
    expect(lines.slice(total - 1, total + 4)).toEqual([
      '----------------------------------------',
      'TOTAL                          ₦17,500.5',
      'Included in the total:',
      '  VAT (7.5%)                   ₦1,220.97',
      'Paid by                         Transfer',
    ]);
    expect(text).not.toContain('Subtotal');
    expect(text).not.toContain('Ref');
  });

  it('shows a partial return with the returned units, the net paid and the stamp', () => {
    const text = textOf(
      sale({
        items: [
          { name: 'Biro', price: 100, quantity: 3, subtotal: 300, tax: null, returned_quantity: 1 },
          { name: 'Book', price: 500, quantity: 1, subtotal: 500, tax: null, returned_quantity: 0 },
        ],
        subtotal: 800,
        total: 800,
        payment: { method: 'cash', amount: 800, reference: null, last4: null },
        status: 'refunded',
        return_state: 'partial',
        returned_total: 100,
      }),
    );
    expect(text).toContain(['Biro                                ₦300', '  3 x ₦100', '  Returned 1 of 3                  -₦100'].join('\n'));
    expect(text).toContain(
      [
        'Sale total                          ₦800',
        'Returned                           -₦100',
        'NET PAID                            ₦700',
        'Paid by                             Cash',
        '----------------------------------------',
        '            PARTLY RETURNED',
        '----------------------------------------',
        '      Thank you for your business!\n',
      ].join('\n'),
    );
    // Paid exactly: no cash received or change rows.
    expect(text).not.toContain('Cash received');
    expect(text.endsWith('business!\n')).toBe(true);
    expect(text.endsWith('\n\n')).toBe(false);
  });

  it('wraps a row whose two texts fill all 40 columns, and leaves long names uncut', () => {
    const name = 'A'.repeat(33); // 33 + "₦15,000" (7) = 40: no room for the space
    const longBusiness = { ...business, name: 'B'.repeat(41), address: null, phone_no: null };
    const text = textOf(sale({ items: [{ name, price: 7500, quantity: 2, subtotal: 15000, tax: null, returned_quantity: 0 }] }), longBusiness);
    const lines = text.split('\n');
    expect(lines[0]).toBe('B'.repeat(41));
    const at = lines.indexOf(name);
    expect(lines[at + 1]).toBe(`${' '.repeat(33)}₦15,000`);
    expect(lines[at + 1]).toHaveLength(40);
  });
});

describe('toReceiptData', () => {
  it('reads an old refunded record without a return state as fully returned', () => {
    const data = toReceiptData(
      sale({
        return_state: undefined,
        status: 'refunded',
        items: [
          { name: 'Rice 5kg', price: 7500, quantity: 2, subtotal: 15000, tax: null, returned_quantity: 0 },
          {
            name: 'Juice',
            price: 1000,
            quantity: 2,
            subtotal: 2000,
            tax: { group_id: 'g', treatment: 'taxable', prices_include_tax: false, lines: [{ tax_id: 'vat', name: 'VAT', kind: 'percent', amount_kobo: 15000 }] },
            returned_quantity: 0,
          },
        ],
        total: 18500,
      }),
      business,
    );
    expect(data.returnState).toBe('full');
    expect(data.lines.map((l) => [l.returned, l.returnedAmount])).toEqual([
      [2, 15000],
      [2, 2150], // the tax added on top goes back with the line
    ]);
    expect(data.returnedTotal).toBe(18500);
    expect(data.netPaid).toBe(0);
    expect(receiptText(data)).toContain('RETURNED - the customer was refunded');
  });

  it('refunds part of a line with its share of the added tax, and sums the lines when the sale has no returned total', () => {
    const data = toReceiptData(
      sale({
        return_state: 'partial',
        returned_total: undefined,
        items: [
          {
            name: 'Juice',
            price: 1000,
            quantity: 3,
            subtotal: 3000,
            tax: { group_id: 'g', treatment: 'taxable', prices_include_tax: false, lines: [{ tax_id: 'vat', name: 'VAT', kind: 'percent', amount_kobo: 22500 }] },
            returned_quantity: 5,
          },
          { name: 'Bread', price: 0, quantity: 4, subtotal: 2000, tax: null, returned_quantity: 1 },
        ],
        total: 5225,
      }),
      business,
    );
    // The count taken back never exceeds the units sold.
    expect(data.lines[0]).toMatchObject({ returned: 3, returnedAmount: 3225 });
    // A line without a price takes it from its subtotal.
    expect(data.lines[1]).toMatchObject({ unitPrice: 500, discount: 0, returned: 1, returnedAmount: 500 });
    expect(data.returnedTotal).toBe(3725);
    expect(data.netPaid).toBe(1500);
  });

  it.each([
    ['cash paid exactly', { method: 'cash', amount: 100 }, { tendered: undefined, change: undefined }],
    ['cash over the total', { method: 'cash', amount: 150 }, { tendered: 150, change: 50 }],
    ['card without details', { method: 'card', amount: 100, reference: ' ', last4: null }, { cardRef: undefined, cardLast4: undefined }],
    ['transfer with a reference', { method: 'transfer', amount: 100, reference: 'X1', last4: '1234' }, { cardRef: undefined, cardLast4: undefined }],
  ])('payment: %s', (_, payment, expected) => {
    const data = toReceiptData(sale({ total: 100, change: 50, payment }), business);
    for (const [key, value] of Object.entries(expected)) expect(data[key as keyof typeof data]).toBe(value);
  });

  it('adds the whole-sale discount back to the subtotal in kobo', () => {
    expect(toReceiptData(sale({ total: 0.3, total_discount: 0.1 }), null).subtotal).toBe(0.4);
    expect(toReceiptData(sale({ tax_on_top: true, subtotal: 0.2, total: 0.25, total_discount: 0.1 }), null).subtotal).toBe(0.3);
  });

  it('keeps the till number only when it differs, and falls back to the creator for the cashier', () => {
    const data = toReceiptData(sale({ local_ref: 'KV-1042', operator: null, creator: 'Ada' }), business);
    expect(data.tillRef).toBeUndefined();
    expect(data.servedBy).toBe('Ada');
    expect(toReceiptData(sale({ operator: null, creator: '' }), business).servedBy).toBeUndefined();
  });

  it('ignores a customer without a name, and reads a profile picture as an image source', () => {
    const data = toReceiptData(sale({ customer_info: { name: '  ', phone_no: '080' } }), {
      ...business,
      profile_photo_url: 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB',
    });
    expect(data.customer).toBeNull();
    expect(data.businessLogo).toBe('data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB');
    expect(data.businessTaxId).toBeUndefined();
  });
});

describe('formatAddress', () => {
  it.each([
    ['  5 Marina, Lagos  ', '5 Marina, Lagos'],
    [{ street: '5 Marina', city: '', state: 'Lagos', country: null }, '5 Marina, Lagos'],
    [null, ''],
    [42, ''],
  ])('%j gives %j', (address, expected) => {
    expect(formatAddress(address)).toBe(expected);
  });
});

describe('names that would break the text receipt', () => {
  const RLO = '\u202e';
  // What a name may hold when it was stored before names were cleaned.
  const names = [
    ['a line break from a quoted cell', 'Zobo\r\n50cl'],
    ['a bare carriage return', 'Zobo\r50cl'],
    ['a right-to-left override', `${RLO}gnp.exe`],
    ['tone marks on letters', 'Ẹ̀fọ́ rírò'],
    ['markup', '<img src=x onerror=alert(1)>'],
    ['a formula', '=HYPERLINK("http://x","y")'],
    ['a wide name', '大米 5公斤'],
  ] as const;

  it.each(names)('%s: every row ends its amount at column 40 and holds no control character', (_, name) => {
    const text = textOf(
      sale({
        items: [{ name, price: 109, quantity: 1, subtotal: 109, tax: null, returned_quantity: 0 }],
        customer_info: { name: `${RLO}Ada\nObi`, phone_no: '080' },
        subtotal: 109,
        total: 109,
        change: 0,
        payment: { method: 'cash', amount: 109, reference: null, last4: null },
      }),
      { ...business, name: `Mama${RLO} Put\n` },
    );
    const lines = text.slice(0, -1).split('\n');
    for (const line of lines) expect(line).not.toMatch(/[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/);
    const amountLines = lines.filter((line) => /₦\S*$/.test(line) && !line.startsWith('  1 x'));
    expect(amountLines.length).toBeGreaterThan(1);
    for (const line of amountLines) expect(shownWidth(line)).toBe(40);
    expect(lines).toContain('Customer: Ada Obi (080)');
  });

  it('pads by the columns a name shows, not by its code units', () => {
    const rows = receiptText(toReceiptData(sale({ items: [{ name: 'Ọ̀gẹ̀dẹ̀', price: 5, quantity: 1, subtotal: 5 }] }), null))
      .split('\n')
      .filter((line) => line.includes('Ọ̀'));
    // Five letters with their marks take five columns: 33 spaces, then "₦5".
    expect(rows).toEqual([`Ọ̀gẹ̀dẹ̀${' '.repeat(33)}₦5`]);
    expect(shownWidth('大米')).toBe(4);
    expect(shownWidth('a\u200bb')).toBe(2);
  });
});
