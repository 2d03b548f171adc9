import { describe, expect, it } from 'vitest';
import { addInvoiceLine, customOrderAddress, invoiceTotalKobo, looksLikeEmail, newRequestBody, EMPTY_REQUEST_FORM } from './custom-orders-model';
import {
  isOperatorActive,
  locationForm,
  memberRoleLabel,
  parseLocations,
  parseRoles,
  peopleCount,
  permissionGroups,
  plainText,
  resolveRoleId,
  roleSummary,
  sameLocationForm,
} from './team-model';

const roles = parseRoles({ roles: [{ id: 'r1', name: 'Store Manager', permissions: [] }, { id: 'r2', name: 'Cashier' }] });

describe('team members and roles', () => {
  it.each<[unknown, string, string]>([
    ['r2', 'r2', 'Cashier'],
    ['store manager', 'r1', 'Store Manager'],
    [{ role_id: 'x', role_name: 'CASHIER' }, 'r2', 'Cashier'],
    [{ role_name: 'auditor' }, '', 'Auditor'],
    [null, '', '—'],
  ])('role %o resolves to %s, shown %s', (reference, id, label) => {
    expect(resolveRoleId(reference, roles)).toBe(id);
    expect(memberRoleLabel(reference, roles)).toBe(label);
  });

  it('reads names and flags of members', () => {
    expect(plainText({ email: 'a@b.c' })).toBe('a@b.c');
    expect(plainText(42)).toBe('42');
    expect(isOperatorActive({})).toBe(true);
    expect(isOperatorActive({ is_active: false, active: true })).toBe(false);
    expect(isOperatorActive({ active: false })).toBe(false);
  });

  it.each([
    [5, 'Limited access · 5 permissions'],
    [6, 'Partial access · 6 permissions'],
    [15, 'Full access · 15 permissions'],
    [1, 'Limited access · 1 permission'],
  ])('a role holding %s reads %s', (n, text) => {
    expect(roleSummary({ id: 'r', name: 'R', permissions: Array.from({ length: n }, (_, i) => `p${i}`), assigned_operators: 0 })).toBe(text);
  });

  it('counts people', () => {
    expect([1, 0, 3].map(peopleCount)).toEqual(['1 person', '0 people', '3 people']);
    expect(parseRoles([{ id: 'x', name: 'X' }])[0].assigned_operators).toBe(0);
  });

  it('groups the built-in catalogue under its own names, and the server list by area', () => {
    const fallback = permissionGroups([]);
    const orders = fallback.find((g) => g.area === 'orders');
    expect(orders?.title).toBe('Orders');
    expect(orders?.permissions[0]).toEqual({ id: 'order:view', identifier: 'order:view', label: 'View customer orders' });
    expect(fallback.flatMap((g) => g.permissions)).toHaveLength(26);

    const server = permissionGroups([
      { _id: 'p1', identifier: 'order:view', description: 'See orders' },
      { identifier: ':odd' },
      { _id: 'p3', identifier: 'order:update' },
    ]);
    expect(server.map((g) => [g.title, g.permissions.map((p) => `${p.id}=${p.label}`)])).toEqual([
      ['Order', ['p1=See orders', 'p3=order:update']],
      ['General', [':odd=:odd']],
    ]);
  });
});

describe('locations', () => {
  it('wraps a single object and reads an unknown currency as naira in the form', () => {
    const [shop] = parseLocations({ id: 'l1', name: 'Balogun', address: '12 Balogun St', pricing_currency: 'EUR', is_active: true });
    expect(shop.pricing_currency).toBe('EUR');
    const form = locationForm(shop);
    expect(form.pricing_currency).toBe('NGN');
    expect(sameLocationForm(form, locationForm(shop))).toBe(true);
  });
});

describe('custom orders', () => {
  it.each([
    ['3', 'Cake for 20   ', 'Cake for 20\n\nQuantity: 3'],
    ['', 'Cake  ', 'Cake  '],
    ['0', 'Cake  ', 'Cake  '],
    ['2.7', 'Cake', 'Cake\n\nQuantity: 2'],
  ])('quantity %s makes %j', (quantity, description, sent) => {
    const body = newRequestBody({ ...EMPTY_REQUEST_FORM, name: ' Bisi ', phone_no: '080', description, quantity });
    expect(body).toEqual({ name: 'Bisi', phone_no: '080', email: null, description: sent });
  });

  it('adds a product once per pick and totals lines in kobo', () => {
    let lines = addInvoiceLine([], { id: 'p', name: 'Cake', price: 1000.1 });
    lines = addInvoiceLine(lines, { id: 'p', name: 'Cake', price: 1000.1 });
    lines = addInvoiceLine(lines, { id: 'q', name: 'Card', price: 0.15 });
    expect(lines.map((l) => l.quantity)).toEqual([2, 1]);
    expect(invoiceTotalKobo(lines)).toBe(200_035);
  });

  it('reads addresses and e-mails', () => {
    expect(customOrderAddress({ street: ' 5 Allen ', city: '', zip_code: '100001', country: 'NG' })).toBe('5 Allen, 100001, NG');
    expect(customOrderAddress('  Ikeja ')).toBe('Ikeja');
    expect(['a@b.co', 'a b@c.d', 'a@b', 'a@@b.c'].map(looksLikeEmail)).toEqual([true, false, false, false]);
  });
});
