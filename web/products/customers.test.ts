import { describe, expect, it } from 'vitest';
import {
  addressLine,
  customerFormFrom,
  customerPayload,
  customerPurchaseStats,
  customerSaleStatus,
  emptyCustomerForm,
  normalizePhone,
  saleMatchesCustomer,
  type CustomerSale,
} from './customers';
import { customerSale } from './test-store';

const ada = { id: 'c1', name: 'Ada Obi', phone_no: '0803 123 4567', email: 'ada@example.com' };

const sale = customerSale;

describe('normalizePhone', () => {
  it.each([
    ['+234 803 123 4567', '08031234567'],
    ['0803-123-4567', '08031234567'],
    ['8031234567', '08031234567'],
    ['6031234567', '6031234567'],
    ['123456789', '123456789'],
    [null, ''],
  ])('%j', (phone, digits) => {
    expect(normalizePhone(phone)).toBe(digits);
  });
});

describe('saleMatchesCustomer', () => {
  it.each<[string, Partial<CustomerSale>, boolean]>([
    ['its id', { customerId: 'c1' }, true],
    ['another id, even with the same phone', { customerId: 'c2', customerPhone: '08031234567' }, false],
    ['the phone with the country code', { customerPhone: '2348031234567' }, true],
    ['a different phone with the same name', { customerPhone: '08030000000', customerName: 'Ada Obi' }, false],
    ['the e-mail in capitals', { customerEmail: ' ADA@EXAMPLE.COM ' }, true],
    ['the name when nothing else is known', { customerName: ' ada obi' }, true],
    ['no details', {}, false],
  ])('by %s', (_, extra, matches) => {
    expect(saleMatchesCustomer(sale(extra), ada)).toBe(matches);
  });

  it('compares a 9-digit phone digit for digit', () => {
    expect(saleMatchesCustomer(sale({ customerPhone: '123-456-789' }), { id: 'x', phone_no: '123456789' })).toBe(true);
  });
});

describe('customerPurchaseStats', () => {
  it('sums what was kept, counts real sales, and still dates a returned one', () => {
    const sales = [
      sale({ id: 'a', atMs: 1, customerId: 'c1', total: 5000 }),
      sale({ id: 'b', atMs: 3, customerId: 'c1', status: 'refunded', total: 4000, returnedTotal: 4000 }),
      sale({ id: 'c', atMs: 2, customerId: 'c1', status: 'refunded', total: 3000, returnedTotal: 1000 }),
      sale({ id: 'd', atMs: 4, customerId: 'c1', total: 700, unverified: true }),
      sale({ id: 'e', atMs: 5, customerId: 'other', total: 999 }),
    ];
    const stats = customerPurchaseStats(sales, ada);
    expect(stats).toMatchObject({ spent: 5000 + 2000 + 700, count: 3, lastAtMs: 4, unconfirmed: { count: 1, total: 700 } });
    expect(stats.sales.map((s) => s.id)).toEqual(['d', 'b', 'c', 'a']);
    expect(customerPurchaseStats([], ada)).toMatchObject({ spent: 0, count: 0, lastAtMs: null });
  });

  it.each<[Partial<CustomerSale>, string]>([
    [{ status: 'refunded', returnedTotal: 10000 }, 'returned'],
    [{ status: 'refunded', returnedTotal: 10 }, 'partly returned'],
    [{ unverified: true }, 'payment pending'],
    [{}, 'completed'],
  ])('status of %j', (extra, status) => {
    expect(customerSaleStatus(sale(extra))).toBe(status);
  });
});

describe('the customer form', () => {
  it('edits a structured address as its street and sends trimmed fields', () => {
    const form = customerFormFrom({ id: 'c', name: 'Shop', address: { street: '2 Broad St', city: 'Lagos' }, account_type: 'business' });
    expect(form).toMatchObject({ address: '2 Broad St', account_type: 'business', email: '' });
    expect(customerPayload({ ...form, name: ' Shop ', company_name: ' Shop Ltd ' })).toEqual({
      name: 'Shop',
      account_type: 'business',
      address: '2 Broad St',
      company_name: 'Shop Ltd',
    });
    expect(customerPayload({ ...emptyCustomerForm(), name: 'Ada', company_name: 'X' })).toEqual({ name: 'Ada', account_type: 'individual' });
  });

  it('sends a field emptied in an edit as empty, and leaves out fields that were empty already', () => {
    const opened = { ...emptyCustomerForm(), name: 'Shop', phone_no: '0803', address: '1 Road', account_type: 'business' as const, company_name: 'Shop Ltd' };
    expect(customerPayload({ ...opened, phone_no: ' ', address: '', company_name: '' }, opened)).toEqual({
      name: 'Shop',
      account_type: 'business',
      phone_no: '',
      address: '',
      company_name: '',
    });
    expect(customerPayload(opened, opened)).toEqual({ name: 'Shop', account_type: 'business', phone_no: '0803', address: '1 Road', company_name: 'Shop Ltd' });
  });

  it.each([
    [' 1 Road ', '1 Road'],
    [{ street: '2 Broad St', city: 'Lagos', state: ' ' }, '2 Broad St, Lagos'],
    [null, ''],
  ])('address line of %j', (address, line) => {
    expect(addressLine(address)).toBe(line);
  });
});
