import { act, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { Receipt, receiptDateText, shortReceiptRef } from './Receipt';
import type { ReceiptData } from './receipt-data';
import { forgetReceiptSettings, RECEIPT_DEFAULTS, saveReceiptSettings, type ReceiptSettings } from './settings';

const data: ReceiptData = {
  businessName: 'Mama Put',
  businessAddress: '12 Allen Ave, Ikeja',
  businessTaxId: '12345678-0001',
  businessLogo: 'https://img.example/logo.png',
  reference: '0038658456740',
  tillRef: 'T-7',
  date: new Date(2026, 11, 14, 10, 5, 33).toISOString(),
  servedBy: 'Ngozi',
  customer: { name: 'Bola Ade', phone: '0803' },
  lines: [
    { name: 'Juice', quantity: 3, unitPrice: 1000, discount: 100, total: 2900, returned: 1, returnedAmount: 1075 },
    { name: 'Bread', quantity: 1, unitPrice: 500, discount: 0, total: 500, returned: 0, returnedAmount: 0 },
  ],
  subtotal: 3400,
  discount: 0,
  total: 3400,
  taxes: [{ label: 'VAT (7.5%)', amount: 237.21 }],
  method: 'cash',
  tendered: 5000,
  change: 1600,
  returnState: 'partial',
  returnedTotal: 1075,
  netPaid: 2325,
};

const settings = (over: Partial<ReceiptSettings> = {}): ReceiptSettings => ({ ...RECEIPT_DEFAULTS, ...over });
const rowValue = (label: string) => screen.getByText(label).nextSibling?.textContent;

beforeEach(() => {
  localStorage.clear();
  forgetReceiptSettings();
});

describe('Receipt', () => {
  it('lays out a partly returned cash sale', () => {
    render(<Receipt data={data} id="printable-receipt" settings={settings({ returns: 'Returns within 7 days' })} />);
    expect(document.getElementById('printable-receipt')).not.toBeNull();
    expect(screen.getByText('PARTLY RETURNED')).toBeInTheDocument();
    expect(rowValue('Receipt')).toBe('#456740');
    expect(rowValue('Till number')).toBe('T-7');
    expect(rowValue('Date')).toBe('14 Dec 2026, 10:05');
    expect(rowValue('Cashier')).toBe('Ngozi');
    expect(rowValue('Customer')).toBe('Bola Ade');
    expect(rowValue('3 × ₦1,000')).toBe('₦3,000');
    expect(rowValue('Returned 1 of 3')).toBe('−₦1,075');
    expect(rowValue('Items')).toBe('4');
    expect(rowValue('Sale total')).toBe('₦3,400');
    expect(screen.getByText('Included in the total')).toBeInTheDocument();
    expect(rowValue('Net paid')).toBe('₦2,325');
    expect(rowValue('Cash')).toBe('₦5,000');
    expect(rowValue('Change')).toBe('₦1,600');
    expect(screen.getByText('Thank you for shopping with us')).toBeInTheDocument();
    expect(screen.getByText('Returns within 7 days')).toBeInTheDocument();
    expect(screen.queryByText(/^TIN/)).toBeNull();
    expect(screen.queryByText('Subtotal')).toBeNull();
  });

  it('follows the switches: no customer, no count, the tax number, no message', () => {
    render(<Receipt data={data} settings={settings({ showCustomer: false, showItemCount: false, showTaxId: true, message: '  ' })} />);
    expect(screen.queryByText('Customer')).toBeNull();
    expect(screen.queryByText('Items')).toBeNull();
    expect(screen.getByText('TIN 12345678-0001')).toBeInTheDocument();
    expect(screen.queryByText('Thank you for shopping with us')).toBeNull();
  });

  it('shows the logo only once it has loaded, and never a broken one', () => {
    render(<Receipt data={data} settings={settings()} />);
    const logo = document.querySelector('[data-receipt-logo]') as HTMLImageElement;
    expect(logo.style.display).toBe('none');
    act(() => {
      logo.dispatchEvent(new Event('load'));
    });
    expect(logo.style.display).toBe('block');
    act(() => {
      logo.dispatchEvent(new Event('error'));
    });
    expect(logo.style.display).toBe('none');
  });

  it('prints no logo when the setting is off', () => {
    render(<Receipt data={data} settings={settings({ showLogo: false })} />);
    expect(document.querySelector('[data-receipt-logo]')).toBeNull();
  });

  it('writes a card sale with taxes added on top and the total as paid', () => {
    render(
      <Receipt
        data={{
          ...data,
          returnState: 'none',
          lines: [data.lines[1]],
          discount: 50,
          subtotal: 500,
          total: 483.75,
          taxOnTop: true,
          taxes: [{ label: 'VAT (7.5%)', amount: 33.75 }],
          method: 'card',
          cardLast4: '4242',
          cardRef: 'POS-88',
          tendered: undefined,
          change: undefined,
        }}
        settings={settings()}
      />,
    );
    expect(rowValue('Subtotal')).toBe('₦500');
    expect(rowValue('Discount')).toBe('−₦50');
    expect(rowValue('VAT (7.5%)')).toBe('₦33.75');
    expect(rowValue('Total')).toBe('₦483.75');
    // The method's own row carries the amount paid; the second names the card.
    expect(screen.getAllByText('Card').map((label) => label.nextSibling?.textContent)).toEqual(['₦483.75', '•••• 4242']);
    expect(rowValue('Ref')).toBe('POS-88');
    expect(screen.queryByText('Change')).toBeNull();
    expect(screen.queryByText('Included in the total')).toBeNull();
  });

  it('follows the stored settings live when none are given', () => {
    render(<Receipt data={data} />);
    expect(screen.getByText('Customer')).toBeInTheDocument();
    act(() => {
      saveReceiptSettings({ showCustomer: false });
    });
    expect(screen.queryByText('Customer')).toBeNull();
  });
});

describe('receipt texts', () => {
  it.each([
    ['0001234', '#001234'],
    ['0038658456740', '#456740'],
    ['123456', '123456'],
    ['12345A7', '12345A7'],
    ['1234-567', '1234-567'],
  ])('reference %s is shown as %s', (reference, shown) => {
    expect(shortReceiptRef(reference)).toBe(shown);
  });

  it('writes no date for an unreadable instant', () => {
    expect(receiptDateText('not a date')).toBe('');
  });
});
