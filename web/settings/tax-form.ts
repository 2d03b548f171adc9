// The working copy of the store's tax settings that the Taxes page edits: the
// saved configuration turned into text fields, and back again with the first
// problem found. The arithmetic and the final checks are the engine's.

import { validateTaxConfig, type TaxConfig, type TaxDefinition, type TaxGroup } from '../engine/tax';
import { taxPreviewText } from '../till/cart';
import { parseNaira } from '../till/money';
import { randomHexId } from '../ui/utils';

export type TaxKind = 'percent' | 'flat';
export type TaxTreatment = 'taxable' | 'zero_rated' | 'exempt';

export const TAX_KIND_LABELS: Readonly<Record<TaxKind, string>> = Object.freeze({
  percent: 'Percentage',
  flat: 'Fixed amount',
});

export const TAX_TREATMENT_LABELS: Readonly<Record<TaxTreatment, string>> = Object.freeze({
  taxable: 'Taxable',
  zero_rated: 'Zero-rated (0% tax, still reported)',
  exempt: 'Exempt (no tax at all)',
});

export interface TaxFormTax {
  id: string;
  name: string;
  kind: TaxKind;
  compound: boolean;
  active: boolean;
  /** The rate in percent, or the amount per item in naira, as typed. */
  value: string;
}

export interface TaxFormGroup {
  id: string;
  name: string;
  treatment: TaxTreatment;
  tax_ids: string[];
}

export interface TaxForm {
  taxes: TaxFormTax[];
  groups: TaxFormGroup[];
  /** "" when no group is the default. */
  default_group_id: string;
  prices_include_tax: boolean;
}

export type TaxConfigResult = { ok: true; config: TaxConfig } | { ok: false; problem: string };

/** A ₦1,000 product, the example the page shows. */
export const EXAMPLE_PRICE_KOBO = 100_000;

export const newTaxId = (): string => randomHexId();

export function emptyTaxForm(): TaxForm {
  return { taxes: [], groups: [], default_group_id: '', prices_include_tax: true };
}

/** Hundredths of a percent as typed: 750 → "7.5", 1000 → "10", 755 → "7.55". */
export function rateText(rateBp: unknown): string {
  if (typeof rateBp !== 'number' || !Number.isInteger(rateBp) || rateBp < 0) return '';
  const decimals = String(rateBp % 100).padStart(2, '0').replace(/0+$/, '');
  const whole = Math.floor(rateBp / 100);
  return decimals === '' ? String(whole) : `${whole}.${decimals}`;
}

/** Kobo as naira with two decimals, a trailing ".00" dropped: 5000 → "50", 1250 → "12.50". */
export function amountText(kobo: unknown): string {
  if (typeof kobo !== 'number' || !Number.isInteger(kobo) || kobo < 0) return '';
  const cents = String(kobo % 100).padStart(2, '0');
  const whole = Math.floor(kobo / 100);
  return cents === '00' ? String(whole) : `${whole}.${cents}`;
}

const positionOf = (tax: TaxDefinition): number =>
  typeof tax.position === 'number' && Number.isFinite(tax.position) ? tax.position : 0;

const asTreatment = (value: unknown): TaxTreatment =>
  value === 'zero_rated' || value === 'exempt' ? value : 'taxable';

export function toTaxForm(config: TaxConfig): TaxForm {
  // Array.prototype.sort is stable: taxes with the same position keep their order.
  const taxes = config.taxes
    .slice()
    .sort((a, b) => positionOf(a) - positionOf(b))
    .map((tax): TaxFormTax => {
      const kind: TaxKind = tax.kind === 'flat' ? 'flat' : 'percent';
      return {
        id: tax.id,
        name: typeof tax.name === 'string' ? tax.name : '',
        kind,
        compound: tax.compound === true,
        active: tax.active !== false,
        value: kind === 'percent' ? rateText(tax.rate_bp) : amountText(tax.amount_kobo),
      };
    });
  const groups = config.groups.map(
    (group): TaxFormGroup => ({
      id: group.id,
      name: typeof group.name === 'string' ? group.name : '',
      treatment: asTreatment(group.treatment),
      tax_ids: Array.isArray(group.tax_ids) ? [...group.tax_ids] : [],
    }),
  );
  return {
    taxes,
    groups,
    default_group_id: config.default_group_id ?? '',
    prices_include_tax: config.prices_include_tax !== false,
  };
}

/**
 * A percentage as typed, in hundredths of a percent: one trailing "%" allowed,
 * at most two decimals, 0 to 100. Null when refused.
 */
export function parseRateBp(text: string): number | null {
  const trimmed = text.trim();
  const bare = (trimmed.endsWith('%') ? trimmed.slice(0, -1) : trimmed).trim();
  const match = /^(\d+)(?:\.(\d{1,2}))?$/.exec(bare);
  if (!match) return null;
  // Leading digits beyond a few already exceed 100%; this keeps the sum exact.
  if (match[1].replace(/^0+/, '').length > 3) return null;
  const bp = Number(match[1]) * 100 + Number((match[2] ?? '').padEnd(2, '0'));
  return bp <= 10_000 ? bp : null;
}

/** The configuration the form stands for, or the first problem in it. */
export function toTaxConfig(form: TaxForm): TaxConfigResult {
  const taxes: TaxDefinition[] = [];
  for (const [index, tax] of form.taxes.entries()) {
    const name = tax.name.trim();
    if (name === '') return { ok: false, problem: 'Give every tax a name.' };
    const base = { id: tax.id, name, kind: tax.kind, position: index + 1, active: tax.active };
    if (tax.kind === 'percent') {
      const rate = parseRateBp(tax.value);
      if (rate === null) return { ok: false, problem: `"${name}": type a rate between 0 and 100, like 7.5.` };
      // The first tax has nothing above it to compound on, and the page offers no box for it.
      taxes.push({ ...base, rate_bp: rate, compound: index > 0 && tax.compound });
    } else {
      // The naira parser reads a blank text as 0; a fixed amount must be typed.
      const amount = tax.value.trim() === '' ? null : parseNaira(tax.value);
      if (amount === null) return { ok: false, problem: `"${name}": type the amount in naira, like 50.` };
      taxes.push({ ...base, amount_kobo: amount, compound: false });
    }
  }
  const known = new Set(taxes.map((tax) => tax.id));
  const groups: TaxGroup[] = [];
  for (const group of form.groups) {
    const name = group.name.trim();
    if (name === '') return { ok: false, problem: 'Give every tax group a name.' };
    const taxIds = group.treatment === 'taxable' ? [...new Set(group.tax_ids.filter((id) => known.has(id)))] : [];
    groups.push({ id: group.id, name, treatment: group.treatment, tax_ids: taxIds });
  }
  const chosen = groups.some((group) => group.id === form.default_group_id) ? form.default_group_id : null;
  const config: TaxConfig = {
    taxes,
    groups,
    default_group_id: chosen ?? groups[0]?.id ?? null,
    prices_include_tax: form.prices_include_tax,
  };
  // The engine's own check, the same one the store applies before keeping it.
  try {
    return { ok: true, config: validateTaxConfig(config) };
  } catch (error) {
    return { ok: false, problem: error instanceof Error ? error.message : String(error) };
  }
}

/** The form of "Start with VAT": VAT at 7.5% in a default Standard group, with Zero-rated and Exempt beside it. */
export function startWithVat(pricesIncludeTax: boolean): TaxForm {
  const vat: TaxFormTax = { id: newTaxId(), name: 'VAT', kind: 'percent', value: '7.5', compound: false, active: true };
  const standard: TaxFormGroup = { id: newTaxId(), name: 'Standard', treatment: 'taxable', tax_ids: [vat.id] };
  return {
    taxes: [vat],
    groups: [
      standard,
      { id: newTaxId(), name: 'Zero-rated', treatment: 'zero_rated', tax_ids: [] },
      { id: newTaxId(), name: 'Exempt', treatment: 'exempt', tax_ids: [] },
    ],
    default_group_id: standard.id,
    prices_include_tax: pricesIncludeTax,
  };
}

interface GroupsAndTaxes {
  taxes: ReadonlyArray<{ id: string }>;
  groups: ReadonlyArray<{ treatment: string; tax_ids: readonly string[] }>;
}

/** Some taxable group carries at least one tax that exists. */
export function chargesTax(source: GroupsAndTaxes): boolean {
  const ids = new Set(source.taxes.map((tax) => tax.id));
  return source.groups.some((group) => group.treatment === 'taxable' && group.tax_ids.some((id) => ids.has(id)));
}

/** Changing what the prices mean matters only once saved products actually carry tax. */
export function needsPriceModeWarning(saved: TaxForm, edited: TaxForm): boolean {
  return edited.prices_include_tax !== saved.prices_include_tax && chargesTax(saved);
}

/** Saving would start taxing products with no group of their own, where nothing was taxed before. */
export function startsChargingTax(saved: TaxForm, edited: TaxConfig | null): boolean {
  if (chargesTax(saved) || !edited) return false;
  const fallback = edited.groups.find((group) => group.id === edited.default_group_id);
  return fallback !== undefined && fallback.treatment === 'taxable' && fallback.tax_ids.length > 0;
}

/** What tax does to a ₦1,000 product of the default group, first letter lower case; null without an example. */
export function exampleText(config: TaxConfig | null): string | null {
  const text = config ? taxPreviewText(config, null, EXAMPLE_PRICE_KOBO) : null;
  return text ? text.charAt(0).toLowerCase() + text.slice(1) : null;
}

// ------------------------------------------------------------------ edits

export function emptyTax(): TaxFormTax {
  return { id: newTaxId(), name: '', kind: 'percent', value: '', compound: false, active: true };
}

export function addTax(form: TaxForm): TaxForm {
  return { ...form, taxes: [...form.taxes, emptyTax()] };
}

export function updateTax(form: TaxForm, id: string, patch: Partial<Omit<TaxFormTax, 'id'>>): TaxForm {
  return { ...form, taxes: form.taxes.map((tax) => (tax.id === id ? { ...tax, ...patch } : tax)) };
}

/** A new kind starts from a blank value and never compounds. */
export function changeTaxKind(form: TaxForm, id: string, kind: TaxKind): TaxForm {
  return updateTax(form, id, { kind, value: '', compound: false });
}

export function moveTax(form: TaxForm, id: string, step: -1 | 1): TaxForm {
  const from = form.taxes.findIndex((tax) => tax.id === id);
  const to = from + step;
  if (from < 0 || to < 0 || to >= form.taxes.length) return form;
  const taxes = form.taxes.slice();
  [taxes[from], taxes[to]] = [taxes[to], taxes[from]];
  return { ...form, taxes };
}

/** Removing a tax also takes it out of every group. */
export function removeTax(form: TaxForm, id: string): TaxForm {
  return {
    ...form,
    taxes: form.taxes.filter((tax) => tax.id !== id),
    groups: form.groups.map((group) => ({ ...group, tax_ids: group.tax_ids.filter((taxId) => taxId !== id) })),
  };
}

/** A new group is taxable and empty; it becomes the default when there is none. */
export function addGroup(form: TaxForm): TaxForm {
  const group: TaxFormGroup = { id: newTaxId(), name: '', treatment: 'taxable', tax_ids: [] };
  const hasDefault = form.groups.some((g) => g.id === form.default_group_id);
  return { ...form, groups: [...form.groups, group], default_group_id: hasDefault ? form.default_group_id : group.id };
}

export function updateGroup(form: TaxForm, id: string, patch: Partial<Omit<TaxFormGroup, 'id'>>): TaxForm {
  return { ...form, groups: form.groups.map((group) => (group.id === id ? { ...group, ...patch } : group)) };
}

export function toggleGroupTax(form: TaxForm, groupId: string, taxId: string, on: boolean): TaxForm {
  const group = form.groups.find((g) => g.id === groupId);
  if (!group) return form;
  const without = group.tax_ids.filter((id) => id !== taxId);
  // Kept in the order of the tax list, so the stored group reads like the page.
  const order = new Map(form.taxes.map((tax, i) => [tax.id, i]));
  const next = on ? [...without, taxId].sort((a, b) => (order.get(a) ?? 0) - (order.get(b) ?? 0)) : without;
  return updateGroup(form, groupId, { tax_ids: next });
}

/** Removing the default group hands the default to the first group left. */
export function removeGroup(form: TaxForm, id: string): TaxForm {
  const groups = form.groups.filter((group) => group.id !== id);
  const default_group_id = form.default_group_id === id ? (groups[0]?.id ?? '') : form.default_group_id;
  return { ...form, groups, default_group_id };
}
