import { describe, expect, it } from 'vitest';
import type { TaxConfig } from '../engine/tax';
import {
  addGroup,
  changeTaxKind,
  emptyTaxForm,
  exampleText,
  moveTax,
  needsPriceModeWarning,
  parseRateBp,
  removeGroup,
  removeTax,
  startsChargingTax,
  startWithVat,
  toggleGroupTax,
  toTaxConfig,
  toTaxForm,
  updateGroup,
  type TaxForm,
  type TaxFormTax,
} from './tax-form';

const tax = (id: string, over: Partial<TaxFormTax> = {}): TaxFormTax => ({
  id,
  name: id.toUpperCase(),
  kind: 'percent',
  value: '7.5',
  compound: false,
  active: true,
  ...over,
});

function form(over: Partial<TaxForm> = {}): TaxForm {
  return {
    taxes: [tax('vat')],
    groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] }],
    default_group_id: 'std',
    prices_include_tax: true,
    ...over,
  };
}

function configOf(f: TaxForm): TaxConfig {
  const result = toTaxConfig(f);
  if (!result.ok) throw new Error(result.problem);
  return result.config;
}

const problemOf = (f: TaxForm): string | null => {
  const result = toTaxConfig(f);
  return result.ok ? null : result.problem;
};

describe('parseRateBp', () => {
  it.each([
    ['7.5', 750],
    [' 7.5 % ', 750],
    ['7.55', 755],
    ['0', 0],
    ['100', 10_000],
    ['100.00', 10_000],
    ['007.5', 750],
  ])('reads %j as %i', (text, bp) => expect(parseRateBp(text)).toBe(bp));

  it.each(['7.125', '101', '100.01', '', '%', '7.', '.5', '-1', '7,5', '7.5%%', '1e2', '99999999999999999999'])(
    'refuses %j',
    (text) => expect(parseRateBp(text)).toBeNull(),
  );
});

describe('toTaxForm', () => {
  it('orders taxes by position and writes rates and amounts as they are typed', () => {
    const f = toTaxForm({
      taxes: [
        { id: 'b', name: 'Levy', kind: 'flat', amount_kobo: 1250, position: 2, compound: true },
        { id: 'a', name: 'VAT', kind: 'percent', rate_bp: 750, position: 1, active: false },
        { id: 'c', name: 'Fee', kind: 'flat', amount_kobo: 5000, position: 3 },
        { id: 'd', name: 'Ten', kind: 'percent', rate_bp: 1000, position: 4, compound: true },
      ],
      groups: [],
      default_group_id: null,
      prices_include_tax: false,
    });
    expect(f.taxes.map((t) => [t.id, t.value, t.active, t.compound])).toEqual([
      ['a', '7.5', false, false],
      ['b', '12.50', true, true],
      ['c', '50', true, false],
      ['d', '10', true, true],
    ]);
    expect(f.default_group_id).toBe('');
    expect(f.prices_include_tax).toBe(false);
  });

  it('gives groups their own tax id lists, so editing the form never touches the saved record', () => {
    const saved: TaxConfig = {
      taxes: [{ id: 'a', name: 'VAT', kind: 'percent', rate_bp: 750, position: 1 }],
      groups: [{ id: 'g', name: 'Standard', treatment: 'taxable', tax_ids: ['a'] }],
      default_group_id: 'g',
      prices_include_tax: true,
    };
    const f = toTaxForm(saved);
    f.groups[0].tax_ids.push('x');
    expect(saved.groups[0].tax_ids).toEqual(['a']);
  });

  it('round-trips a saved configuration unchanged', () => {
    const saved = configOf(
      form({
        taxes: [tax('vat'), tax('levy', { kind: 'flat', value: '12.50' }), tax('nhis', { value: '1', compound: true })],
        prices_include_tax: false,
      }),
    );
    expect(configOf(toTaxForm(saved))).toEqual(saved);
  });
});

describe('toTaxConfig', () => {
  it('stores percentages in basis points and fixed amounts in kobo, numbered by place', () => {
    const config = configOf(
      form({
        taxes: [tax('vat', { value: '7.5%' }), tax('levy', { kind: 'flat', value: '₦1,250.5', compound: true })],
      }),
    );
    expect(config.taxes).toEqual([
      expect.objectContaining({ id: 'vat', rate_bp: 750, position: 1, compound: false, active: true }),
      expect.objectContaining({ id: 'levy', kind: 'flat', amount_kobo: 125050, position: 2, compound: false }),
    ]);
    expect(config.taxes[1]).not.toHaveProperty('rate_bp');
  });

  it('keeps compound only on a percentage below the first tax', () => {
    const config = configOf(form({ taxes: [tax('a', { compound: true }), tax('b', { compound: true })] }));
    expect(config.taxes.map((t) => t.compound)).toEqual([false, true]);
  });

  it.each<[string, Partial<TaxForm>, string]>([
    ['an empty tax name', { taxes: [tax('vat', { name: '  ' })] }, 'Give every tax a name.'],
    ['a rate with three decimals', { taxes: [tax('vat', { value: '7.555' })] }, '"VAT": type a rate between 0 and 100, like 7.5.'],
    ['a rate over 100', { taxes: [tax('vat', { value: '120' })] }, '"VAT": type a rate between 0 and 100, like 7.5.'],
    ['a blank rate', { taxes: [tax('vat', { value: '' })] }, '"VAT": type a rate between 0 and 100, like 7.5.'],
    ['a blank amount', { taxes: [tax('vat', { kind: 'flat', value: ' ' })] }, '"VAT": type the amount in naira, like 50.'],
    ['an unreadable amount', { taxes: [tax('vat', { kind: 'flat', value: '1.234' })] }, '"VAT": type the amount in naira, like 50.'],
    [
      'an empty group name',
      { groups: [{ id: 'std', name: ' ', treatment: 'taxable', tax_ids: [] }] },
      'Give every tax group a name.',
    ],
  ])('stops at %s', (_case, over, problem) => expect(problemOf(form(over))).toBe(problem));

  it('reports the first problem in list order', () => {
    const f = form({ taxes: [tax('a', { value: 'x' }), tax('b', { name: '' })] });
    expect(problemOf(f)).toBe('"A": type a rate between 0 and 100, like 7.5.');
  });

  it('allows two taxes with the same name', () => {
    expect(problemOf(form({ taxes: [tax('a', { name: 'VAT' }), tax('b', { name: 'VAT' })] }))).toBeNull();
  });

  it('keeps only existing taxes in taxable groups and none in the others', () => {
    const config = configOf(
      form({
        groups: [
          { id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat', 'gone', 'vat'] },
          { id: 'ex', name: 'Exempt', treatment: 'exempt', tax_ids: ['vat'] },
        ],
      }),
    );
    expect(config.groups.map((g) => g.tax_ids)).toEqual([['vat'], []]);
  });

  it.each<[string, string, string | null]>([
    ['keeps a default that names a group', 'b', 'b'],
    ['falls back to the first group', 'missing', 'a'],
    ['falls back to the first group when none is chosen', '', 'a'],
  ])('%s', (_case, chosen, expected) => {
    const groups = [
      { id: 'a', name: 'A', treatment: 'exempt' as const, tax_ids: [] },
      { id: 'b', name: 'B', treatment: 'exempt' as const, tax_ids: [] },
    ];
    expect(configOf(form({ groups, default_group_id: chosen })).default_group_id).toBe(expected);
  });

  it('has no default without groups', () => {
    expect(configOf(emptyTaxForm()).default_group_id).toBeNull();
  });

  it('passes the engine check, which still catches a repeated id', () => {
    expect(problemOf(form({ taxes: [tax('vat'), tax('vat', { name: 'Other' })] }))).toBe('"Other" needs its own id.');
  });
});

describe('startWithVat', () => {
  it('sets up VAT at 750 basis points in a default Standard group beside Zero-rated and Exempt', () => {
    const config = configOf(startWithVat(false));
    expect(config.taxes).toEqual([expect.objectContaining({ name: 'VAT', kind: 'percent', rate_bp: 750, compound: false, active: true })]);
    expect(config.groups.map((g) => [g.name, g.treatment, g.tax_ids])).toEqual([
      ['Standard', 'taxable', [config.taxes[0].id]],
      ['Zero-rated', 'zero_rated', []],
      ['Exempt', 'exempt', []],
    ]);
    expect(config.default_group_id).toBe(config.groups[0].id);
    expect(config.prices_include_tax).toBe(false);
    for (const id of [config.taxes[0].id, ...config.groups.map((g) => g.id)]) expect(id).toMatch(/^[0-9a-f]{24}$/);
  });
});

describe('editing the form', () => {
  it('removing a tax takes it out of every group', () => {
    const f = form({
      taxes: [tax('vat'), tax('levy')],
      groups: [
        { id: 'a', name: 'A', treatment: 'taxable', tax_ids: ['vat', 'levy'] },
        { id: 'b', name: 'B', treatment: 'taxable', tax_ids: ['levy'] },
      ],
    });
    expect(removeTax(f, 'levy').groups.map((g) => g.tax_ids)).toEqual([['vat'], []]);
  });

  it('changing the kind clears the value and compound', () => {
    const f = changeTaxKind(form({ taxes: [tax('a'), tax('b', { compound: true })] }), 'b', 'flat');
    expect(f.taxes[1]).toMatchObject({ kind: 'flat', value: '', compound: false });
  });

  it('moves taxes within bounds only', () => {
    const f = form({ taxes: [tax('a'), tax('b'), tax('c')] });
    expect(moveTax(f, 'c', -1).taxes.map((t) => t.id)).toEqual(['a', 'c', 'b']);
    expect(moveTax(f, 'a', -1)).toBe(f);
    expect(moveTax(f, 'c', 1)).toBe(f);
  });

  it('removing the default group hands the default on; removing the last leaves none', () => {
    const f = form({
      groups: [
        { id: 'a', name: 'A', treatment: 'exempt', tax_ids: [] },
        { id: 'b', name: 'B', treatment: 'exempt', tax_ids: [] },
      ],
      default_group_id: 'a',
    });
    const once = removeGroup(f, 'a');
    expect(once.default_group_id).toBe('b');
    expect(removeGroup(f, 'b').default_group_id).toBe('a');
    const none = removeGroup(once, 'b');
    expect(none.default_group_id).toBe('');
    expect(configOf(none).default_group_id).toBeNull();
  });

  it('a new group becomes the default only when there is none', () => {
    const first = addGroup(emptyTaxForm());
    expect(first.default_group_id).toBe(first.groups[0].id);
    const second = addGroup(first);
    expect(second.default_group_id).toBe(first.groups[0].id);
    expect(second.groups[1]).toMatchObject({ name: '', treatment: 'taxable', tax_ids: [] });
  });

  it('an exempt group is stored without taxes even after ticking some', () => {
    const f = updateGroup(toggleGroupTax(form(), 'std', 'vat', true), 'std', { treatment: 'exempt' });
    expect(configOf(f).groups[0].tax_ids).toEqual([]);
  });

  it('ticks taxes into a group in list order', () => {
    const f = form({ taxes: [tax('a'), tax('b')], groups: [{ id: 'g', name: 'G', treatment: 'taxable', tax_ids: [] }] });
    const ticked = toggleGroupTax(toggleGroupTax(f, 'g', 'b', true), 'g', 'a', true);
    expect(ticked.groups[0].tax_ids).toEqual(['a', 'b']);
    expect(toggleGroupTax(ticked, 'g', 'a', false).groups[0].tax_ids).toEqual(['b']);
  });
});

describe('questions and warnings', () => {
  const untaxed = form({ groups: [{ id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: [] }] });

  it('warns about the price mode only when saved groups carry tax', () => {
    expect(needsPriceModeWarning(form(), { ...form(), prices_include_tax: false })).toBe(true);
    expect(needsPriceModeWarning(form(), form())).toBe(false);
    expect(needsPriceModeWarning(untaxed, { ...untaxed, prices_include_tax: false })).toBe(false);
  });

  it.each<[string, TaxForm, TaxForm, boolean]>([
    ['from nothing to the VAT starter', emptyTaxForm(), startWithVat(true), true],
    ['from an untaxed group to a taxed default', untaxed, form(), true],
    ['when tax was already charged', form(), { ...form(), taxes: [tax('vat', { value: '10' })] }, false],
    [
      'when the default group is exempt',
      emptyTaxForm(),
      form({
        groups: [
          { id: 'ex', name: 'Exempt', treatment: 'exempt', tax_ids: [] },
          { id: 'std', name: 'Standard', treatment: 'taxable', tax_ids: ['vat'] },
        ],
        default_group_id: 'ex',
      }),
      false,
    ],
  ])('asks before saving %s: %s', (_case, saved, edited, asks) => {
    expect(startsChargingTax(saved, configOf(edited))).toBe(asks);
  });

  it('gives the ₦1,000 example with its first letter lower case', () => {
    expect(exampleText(configOf(form()))).toBe('includes ₦69.77 VAT');
    expect(exampleText(configOf({ ...form(), prices_include_tax: false }))).toBe('customer pays ₦1,075 with VAT');
    expect(exampleText(null)).toBeNull();
  });
});
