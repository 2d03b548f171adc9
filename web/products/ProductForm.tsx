// The one form that creates and edits a product. It keeps the fields as text,
// checks them one message at a time, and hands the record and the variants to
// its owner, which saves them.

import { taxPreviewText } from '../till/cart';
import { useEffect, useImperativeHandle, useRef, useState, type FormEvent, type ReactElement, type Ref } from 'react';
import styled from 'styled-components';
import { lineTax, NAME_LIMITS, variantNamesProblem, type TaxConfig } from '../engine';
import { useTaxConfig } from '../store-api/tax-config';
import { Button, IconButton, TextButton } from '../ui/buttons';
import { Field, FieldError, FieldHint, Input, Label, Select, Textarea } from '../ui/fields';
import { formatCount } from '../ui/format';
import { Barcode, ChevronDown, ChevronUp } from '../ui/icons';
import { Notice } from '../ui/page';
import { Tooltip } from '../ui/tooltip';
import { ImageDrop } from './ImageDrop';
import {
  makeStoreBarcode,
  NUMBER_FIELDS,
  removesVariants,
  validateProductForm,
  type NumberField,
  type LoadedProduct,
  type ProductFormValues,
  type ProductMode,
} from './product-form-values';
import { capitalise, nairaDigits } from './screen-kit';
import type { ProductVariants } from './variations';
import { VariationsEditor } from './VariationsEditor';

export const PRODUCT_FORM_SECTIONS = [
  { key: 'about', title: 'Description and picture', empty: 'What it is, and a photo for the list and the till' },
  { key: 'cost', title: 'Cost and reorder', empty: 'What it costs you, its unit, and when it runs low' },
  { key: 'options', title: 'Variations', empty: 'Sizes, flavours or colours, each with its own price and stock' },
  { key: 'codes', title: 'Codes', empty: 'SKU and barcode, for scanning and stock lists' },
] as const;

type SectionKey = (typeof PRODUCT_FORM_SECTIONS)[number]['key'];

export const REMOVE_VARIANTS_WARNING =
  'This change removes variants that exist today, together with their stock. Past sales keep their records. Press the button again to continue.';

export interface ProductFormHandle {
  submitAndAddAnother(): void;
}

/** The one-line tax example under the price; the till's money helpers supply the wording. */
export type TaxPreview = (config: TaxConfig | null, groupId: string | null, priceKobo: number) => string | null;

export interface ProductFormProps {
  mode: ProductMode;
  product?: LoadedProduct | null;
  initialForm: ProductFormValues;
  initialVariants: ProductVariants;
  categories: { id: string; name: string }[];
  onAddCategory: (name: string) => Promise<string>;
  pending?: boolean;
  submitLabel: string;
  onSubmit: (form: ProductFormValues, variants: ProductVariants, options: { addAnother: boolean }) => void;
  allowAddAnother?: boolean;
  formId?: string;
  ownerButtons?: boolean;
  handleRef?: Ref<ProductFormHandle>;
  onConfirmingChange?: (confirming: boolean) => void;
  onDirtyChange?: (dirty: boolean) => void;
  taxPreview?: TaxPreview;
}

const SectionHead = styled.button`
  display: flex;
  align-items: center;
  gap: 0.75rem;
  width: 100%;
  min-height: 44px;
  padding: 0.625rem 0;
  text-align: left;
  background: none;
  border-top: 1px solid #DFDED8;
`;

const Line = styled.span<{ $set: boolean }>`
  display: block;
  font-size: 0.8125rem;
  color: ${(p) => (p.$set ? '#000' : '#625849')};
  overflow: hidden;
  text-overflow: ellipsis;
  white-space: nowrap;
`;

const Grid = styled.div`
  display: grid;
  grid-template-columns: 1fr 1fr;
  gap: 0.875rem;
`;

const blankOrZero = (value: string) => value.trim() === '' || value.trim() === '0';

/** The line a section header shows once something is entered in it. */
export function sectionSummary(key: SectionKey, form: ProductFormValues, variants: ProductVariants): string {
  const parts: string[] = [];
  if (key === 'about') {
    const description = form.description.trim().replace(/\s+/g, ' ');
    if (description) parts.push(`\u201C${description}\u201D`);
    if (form.image_url) parts.push('picture added');
  } else if (key === 'cost') {
    const cost = Number(form.cost_price);
    if (form.cost_price.trim() !== '' && Number.isFinite(cost)) parts.push(`costs ₦${nairaDigits(cost)}`);
    if (form.unit_of_measure.trim() !== '' && form.unit_of_measure !== 'pcs') parts.push(`sold by the ${form.unit_of_measure.trim()}`);
    if (!blankOrZero(form.reorder_point)) parts.push(`reorder at ${form.reorder_point.trim()}`);
    if (!blankOrZero(form.reorder_quantity)) parts.push(`${form.reorder_quantity.trim()} at a time`);
  } else if (key === 'options') {
    const rows = variants.variant_combinations.length;
    if (rows > 0) {
      const names = variants.variations.map((o) => o.name).join(', ');
      parts.push(`${names}${names ? ': ' : ''}${rows} ${rows === 1 ? 'variant' : 'variants'}`);
    }
  } else {
    if (form.SKU.trim()) parts.push(`SKU ${form.SKU.trim()}`);
    if (form.barcode.trim()) parts.push(`barcode ${form.barcode.trim()}`);
  }
  return capitalise(parts.join(' · '));
}

/**
 * "You make ₦300 on each (30%)." or "You lose ₦50 on each."; null unless both
 * figures are above 0. Tax held inside the price (`includedTaxKobo`) is not
 * the store's to keep, so the margin and its share are worked out without it.
 */
export function marginLine(price: string, cost: string, includedTaxKobo = 0): string | null {
  const p = Number(price);
  const c = Number(cost);
  if (price.trim() === '' || cost.trim() === '' || !(p > 0) || !(c > 0)) return null;
  const kept = p - includedTaxKobo / 100;
  const margin = Math.round((kept - c) * 100) / 100;
  if (margin >= 0) return `You make ₦${nairaDigits(margin)} on each (${Math.round((margin / kept) * 100)}%).`;
  return `You lose ₦${nairaDigits(-margin)} on each.`;
}

/** The tax inside one unit's price, in kobo, where prices include tax; 0 where tax is added on top or none applies. */
export function includedTaxKobo(config: TaxConfig | null, groupId: string | null, priceKobo: number): number {
  const tax = lineTax(config, groupId, priceKobo, 1);
  if (!tax || !tax.prices_include_tax) return 0;
  return tax.lines.reduce((sum, line) => sum + line.amount_kobo, 0);
}

/**
 * The number fields that hold typing they could not read: such a field
 * reports an empty value, and only its validity tells it apart from a blank.
 */
function unreadableFields(formElement: HTMLFormElement | null): Set<NumberField> {
  const found = new Set<NumberField>();
  for (const field of NUMBER_FIELDS) {
    const input = formElement?.elements.namedItem(field);
    if (input instanceof HTMLInputElement && input.validity.badInput) found.add(field);
  }
  return found;
}

const readKobo = (price: string) => {
  const n = Number(price.trim());
  return price.trim() !== '' && Number.isFinite(n) ? Math.round(n * 100) : 0;
};

export function ProductForm({
  mode,
  product,
  initialForm,
  initialVariants,
  categories,
  onAddCategory,
  pending = false,
  submitLabel,
  onSubmit,
  allowAddAnother = false,
  formId,
  ownerButtons = false,
  handleRef,
  onConfirmingChange,
  onDirtyChange,
  taxPreview = taxPreviewText,
}: ProductFormProps) {
  const [form, setForm] = useState(initialForm);
  const [variants, setVariants] = useState(initialVariants);
  const baseline = useRef<ProductVariants | null>(null);
  const formElement = useRef<HTMLFormElement>(null);
  const [open, setOpen] = useState<Set<SectionKey>>(new Set());
  const [newCategory, setNewCategory] = useState<string | null>(null);
  const [addingCategory, setAddingCategory] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const { config } = useTaxConfig();
  const groups = config?.groups ?? [];

  const set = (field: keyof ProductFormValues, value: string) => setForm((f) => ({ ...f, [field]: value }));

  const onVariants = (next: ProductVariants) => {
    if (baseline.current === null) baseline.current = next;
    setVariants((current) => {
      if (JSON.stringify(current) !== JSON.stringify(next)) setConfirming(false);
      return next;
    });
  };

  useEffect(() => onConfirmingChange?.(confirming), [confirming, onConfirmingChange]);
  const dirty =
    JSON.stringify(form) !== JSON.stringify(initialForm) || JSON.stringify(variants) !== JSON.stringify(baseline.current ?? initialVariants);
  useEffect(() => onDirtyChange?.(dirty), [dirty, onDirtyChange]);

  const submit = (addAnother: boolean) => {
    const problem = validateProductForm(form, mode, { variants, unreadable: unreadableFields(formElement.current) }) ?? variantNamesProblem(variants);
    if (problem) {
      setMessage(problem);
      if (/cost|reorder/i.test(problem)) setOpen((s) => new Set(s).add('cost'));
      if (problem === NAME_LIMITS.variant) setOpen((s) => new Set(s).add('options'));
      return;
    }
    if (mode === 'edit' && !confirming && removesVariants(variants, product)) {
      setMessage(null);
      setConfirming(true);
      return;
    }
    setMessage(null);
    onSubmit(form, variants, { addAnother });
  };
  const latestSubmit = useRef(submit);
  latestSubmit.current = submit;
  useImperativeHandle(handleRef, () => ({ submitAndAddAnother: () => latestSubmit.current(true) }), []);

  const onFormSubmit = (e: FormEvent) => {
    e.preventDefault();
    submit(false);
  };

  const addCategory = async () => {
    const name = (newCategory ?? '').trim();
    if (!name || addingCategory) return;
    setAddingCategory(true);
    try {
      const id = await onAddCategory(name);
      set('category_id', id);
      setNewCategory(null);
      setMessage(null);
    } catch (error) {
      setMessage(error instanceof Error && error.message ? error.message : 'Could not add the category.');
    } finally {
      setAddingCategory(false);
    }
  };

  const toggle = (key: SectionKey) =>
    setOpen((s) => {
      const next = new Set(s);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  const defaultGroup = groups.find((g) => g.id === config?.default_group_id);
  const taxNote = taxPreview?.(config ?? null, form.tax_group_id || null, readKobo(form.price)) ?? null;
  const margin = marginLine(form.price, form.cost_price, includedTaxKobo(config ?? null, form.tax_group_id || null, readKobo(form.price)));
  const priceNumber = Number(form.price);
  const stockNumber = Number(form.quantity_in_stock);

  const panels: Record<SectionKey, ReactElement> = {
    about: (
      <>
        <Field>
          <Label>Description</Label>
          <Textarea rows={3} value={form.description} onChange={(e) => set('description', e.target.value)} />
        </Field>
        <ImageDrop label="Picture" value={form.image_url} onChange={(url) => set('image_url', url)} />
      </>
    ),
    cost: (
      <>
        <Grid>
          <Field>
            <Label>Cost price (₦)</Label>
            <Input type="number" name="cost_price" min={0} step={0.01} placeholder="0.00" value={form.cost_price} onChange={(e) => set('cost_price', e.target.value)} />
          </Field>
          <Field>
            <Label>Unit</Label>
            <Input placeholder="e.g. pcs, bottle, kg" value={form.unit_of_measure} onChange={(e) => set('unit_of_measure', e.target.value)} />
          </Field>
        </Grid>
        <div aria-live="polite">{margin ? <FieldHint>{margin}</FieldHint> : null}</div>
        <Grid>
          <Field>
            <Label>Reorder at</Label>
            <Input type="number" name="reorder_point" min={0} value={form.reorder_point} onChange={(e) => set('reorder_point', e.target.value)} />
          </Field>
          <Field>
            <Label>Reorder quantity</Label>
            <Input type="number" name="reorder_quantity" min={0} value={form.reorder_quantity} onChange={(e) => set('reorder_quantity', e.target.value)} />
          </Field>
        </Grid>
        <FieldHint>At the reorder level it shows as running low.</FieldHint>
      </>
    ),
    options: (
      <>
        <VariationsEditor
          bare
          initial={initialVariants}
          productPrice={Number.isFinite(priceNumber) ? priceNumber : 0}
          startingStock={mode === 'create' && Number.isFinite(stockNumber) ? Math.max(0, Math.floor(stockNumber)) : 0}
          lockExistingStock={mode === 'edit'}
          onChange={onVariants}
        />
        {mode === 'edit' && variants.variant_combinations.length > 0 ? (
          <FieldHint>Each variant has its own stock; change it with Add stock on the product page.</FieldHint>
        ) : null}
      </>
    ),
    codes: (
      <Grid>
        <Field>
          <Label>SKU</Label>
          <Input placeholder="e.g. COC-50CL" value={form.SKU} onChange={(e) => set('SKU', e.target.value)} />
        </Field>
        <Field>
          <Label>Barcode</Label>
          <div style={{ display: 'flex', gap: '0.375rem' }}>
            <Input placeholder="Scan it, or make one" value={form.barcode} onChange={(e) => set('barcode', e.target.value)} />
            <Tooltip label="Make a barcode number">
              <IconButton
                type="button"
                aria-label="Make a barcode number"
                onClick={() => set('barcode', makeStoreBarcode(Math.random, new Set(variants.variant_combinations.map((r) => r.barcode ?? ''))))}
              >
                <Barcode size={18} />
              </IconButton>
            </Tooltip>
          </div>
        </Field>
      </Grid>
    ),
  };

  const submitText = pending ? 'Saving...' : confirming ? 'Yes, remove them and save' : submitLabel;

  return (
    <form ref={formElement} id={formId} noValidate onSubmit={onFormSubmit} style={{ display: 'flex', flexDirection: 'column', gap: '0.875rem' }}>
      <div style={ownerButtons ? undefined : { maxHeight: '75vh', overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: '0.875rem' }}>
        <Field>
          <Label>Name</Label>
          <Input required autoFocus placeholder="e.g. Coca-Cola 50cl" value={form.name} onChange={(e) => set('name', e.target.value)} />
        </Field>
        <Field>
          <Label>Category</Label>
          <Select value={form.category_id} onChange={(e) => set('category_id', e.target.value)}>
            <option value="">Choose a category</option>
            {categories.map((c) => (
              <option key={c.id} value={c.id}>
                {capitalise(c.name)}
              </option>
            ))}
          </Select>
          {newCategory === null ? (
            <div>
              <TextButton onClick={() => setNewCategory('')}>New category</TextButton>
            </div>
          ) : (
            <div data-own-keys="" style={{ display: 'flex', gap: '0.375rem' }}>
              <Input
                aria-label="New category name"
                placeholder="Category name"
                autoFocus
                value={newCategory}
                onChange={(e) => setNewCategory(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === 'Enter') {
                    e.preventDefault();
                    void addCategory();
                  } else if (e.key === 'Escape') {
                    e.preventDefault();
                    e.stopPropagation();
                    setNewCategory(null);
                  }
                }}
              />
              <Button type="button" $variant="secondary" $size="s" disabled={newCategory.trim() === '' || addingCategory} onClick={() => void addCategory()}>
                Add
              </Button>
              <Button type="button" $variant="ghost" $size="s" onClick={() => setNewCategory(null)}>
                Cancel
              </Button>
            </div>
          )}
        </Field>
        {groups.length > 0 ? (
          <Field>
            <Label>Tax</Label>
            <Select value={form.tax_group_id} onChange={(e) => set('tax_group_id', e.target.value)}>
              <option value="">{defaultGroup ? `Business default (${defaultGroup.name})` : 'Business default'}</option>
              {[...groups]
                .sort((a, b) => a.name.localeCompare(b.name))
                .map((g) => (
                  <option key={g.id} value={g.id}>
                    {g.name}
                  </option>
                ))}
            </Select>
            <FieldHint>
              {config?.prices_include_tax === false
                ? 'The price is before tax. This says which taxes are added on top of it.'
                : 'The price already includes tax. This says which taxes are inside it.'}
            </FieldHint>
          </Field>
        ) : null}
        <Grid>
          <Field>
            <Label>Selling price (₦)</Label>
            <Input type="number" name="price" min={0} step={0.01} placeholder="0.00" value={form.price} onChange={(e) => set('price', e.target.value)} />
            {taxNote ? <FieldHint role="status">{taxNote}</FieldHint> : null}
          </Field>
          <Field>
            <Label>In stock now</Label>
            {mode === 'create' ? (
              <Input type="number" name="quantity_in_stock" min={0} value={form.quantity_in_stock} onChange={(e) => set('quantity_in_stock', e.target.value)} />
            ) : (
              <Tooltip label="Change it with Add stock or Count stock on the product page">
                <Input readOnly value={formatCount(product?.quantity_in_stock ?? 0)} />
              </Tooltip>
            )}
          </Field>
        </Grid>
        {mode === 'edit' ? <FieldHint>Stock changes with Add stock or Count stock on the product page.</FieldHint> : null}

        <div>
          {PRODUCT_FORM_SECTIONS.map((section) => {
            const summary = sectionSummary(section.key, form, variants);
            const expanded = open.has(section.key);
            return (
              <div key={section.key}>
                <SectionHead aria-expanded={expanded} aria-controls={`pf-group-${section.key}`} onClick={() => toggle(section.key)} type="button">
                  <span style={{ flex: 1, minWidth: 0 }}>
                    <span style={{ display: 'block', fontWeight: 500 }}>{section.title}</span>
                    <Tooltip label={summary} whenCut>
                      <Line $set={summary !== ''}>{summary || section.empty}</Line>
                    </Tooltip>
                  </span>
                  {expanded ? <ChevronUp size={16} aria-hidden="true" /> : <ChevronDown size={16} aria-hidden="true" />}
                </SectionHead>
                <div id={`pf-group-${section.key}`} hidden={!expanded} style={{ display: expanded ? 'flex' : 'none', flexDirection: 'column', gap: '0.875rem', paddingBottom: '0.875rem' }}>
                  {panels[section.key]}
                </div>
              </div>
            );
          })}
        </div>
      </div>

      {confirming ? (
        <Notice $tone="warn" role="alert">
          {REMOVE_VARIANTS_WARNING}
        </Notice>
      ) : null}
      {message ? <FieldError>{message}</FieldError> : null}

      {ownerButtons ? null : (
        <div style={{ display: 'flex', justifyContent: 'flex-end', gap: '0.5rem' }}>
          {mode === 'create' && allowAddAnother ? (
            <Button type="button" $variant="secondary" disabled={pending} onClick={() => submit(true)}>
              Save and add another
            </Button>
          ) : null}
          <Button type="submit" disabled={pending}>
            {submitText}
          </Button>
        </div>
      )}
    </form>
  );
}
