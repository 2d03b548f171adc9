// One product: its stock, details, picture, variants and stock history, with
// Edit, Add stock, Count stock, Make a copy, Show barcode and Delete.

import { useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useNavigate, useParams, useSearchParams } from 'react-router-dom';
import { inventoryApi } from '../cloud/endpoints';
import { useDesktop } from '../frame/contracts/desktop';
import { useCan } from '../frame/contracts/operator';
import { Card } from '../frame/page-frame/Card';
import { PageLayout } from '../frame/page-frame/PageLayout';
import { CORRECTION_REASONS } from '../store-api/movement-wording';
import { ActionButton, Button } from '../ui/buttons';
import { DefinitionList, DetailColumns, DetailStack, ItemsTable, SummaryBand, SummaryCell, SummaryFigure, SummaryLabel, SummarySub } from '../ui/detail';
import { Field, FieldError, Input, Label, Select } from '../ui/fields';
import { downloadImage, safeFileName, toImageSrc } from '../ui/files';
import { formatCount, formatDate, formatMoney } from '../ui/format';
import { ChevronDown } from '../ui/icons';
import { Menu, MenuItem, MenuSeparator } from '../ui/menu';
import { Modal } from '../ui/Modal';
import { Skeleton } from '../ui/page';
import { EmptyState, StatusDot } from '../ui/status';
import { useToast } from '../ui/toast';
import { useAddCategory, useCategories } from './InventoryScreen';
import { formFromProduct, updateProductPayload, variantsFromProduct, type LoadedProduct } from './product-form-values';
import { ProductForm } from './ProductForm';
import { failureText, useRefresh } from './screen-kit';
import { pluralUnit, stockLevel, stockValue } from './stock';
import { StockBadge, StockMovementsTable } from './StockMovements';
import { barcodeAnswerSrc } from '../online/orders-model';
import { variantLabel } from './variations';
import { categoryKey } from './CategoriesDialog';
import { COUNT_NOTE_MAX, RESTOCK_QUANTITY_TEXT } from '../store-api/limits';

/**
 * The image source of a product's barcode: the cloud's answer when it is an
 * image, else a Code 128 drawing of the code (by the configured barcode image
 * service, or on this computer).
 */
export type BarcodeSource = (answer: string | null, code: string) => string | null;

export const defaultBarcodeSource: BarcodeSource = (answer, code) => barcodeAnswerSrc(answer, code) || null;

let barcodeSource: BarcodeSource = defaultBarcodeSource;
/** Lets the online business features supply their barcode image rule. */
export function setBarcodeSource(source: BarcodeSource | null): void {
  barcodeSource = source ?? defaultBarcodeSource;
}

interface Variant {
  sku: string;
  combination: Record<string, string>;
  quantity_in_stock: number;
}

function variantsOf(product: LoadedProduct): Variant[] {
  const list = Array.isArray(product.variant_combinations) ? product.variant_combinations : [];
  return list
    .filter((v): v is Record<string, unknown> => typeof v === 'object' && v !== null && typeof (v as { sku?: unknown }).sku === 'string')
    .map((v) => ({
      sku: v.sku as string,
      combination: (typeof v.combination === 'object' && v.combination !== null ? v.combination : {}) as Record<string, string>,
      quantity_in_stock: typeof v.quantity_in_stock === 'number' ? v.quantity_in_stock : 0,
    }));
}

const MINUS = '\u2212';
const grouped = (n: number) => formatCount(n);

/** The live line of the count dialog; null when no recorded figure is known. */
export function countLine(recorded: number | null, counted: string): string | null {
  if (recorded === null) return null;
  const n = Number(counted);
  const valid = counted.trim() !== '' && Number.isInteger(n) && n >= 0;
  if (!valid) return `Kavra shows ${grouped(recorded)} now.`;
  const difference = n - recorded;
  if (difference === 0) return `Kavra already shows ${grouped(recorded)}. Nothing to change.`;
  const sign = difference > 0 ? `+${grouped(difference)}` : `${MINUS}${grouped(-difference)}`;
  return `Kavra shows ${grouped(recorded)}. After this: ${grouped(n)} (${sign}).`;
}

/** The delete question's sentence. */
export function deleteQuestion(stock: number, variants: number): string {
  let text = 'It comes off your product list for good';
  if (stock > 0) text += `, with the ${grouped(stock)} in stock${variants > 0 ? ` across ${variants} variants` : ''}`;
  return `${text}. Sales you already made keep it on their receipts.`;
}

const unitFor = (n: number, unit: string) => (unit.trim() ? ` ${pluralUnit(n, unit)}` : '');

export function ProductScreen() {
  const { id = '' } = useParams();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const { mode } = useDesktop();
  const can = useCan();
  const toast = useToast();
  const refresh = useRefresh('inventory');
  const addCategory = useAddCategory();

  const query = useQuery({ queryKey: ['inventory', id], queryFn: () => inventoryApi.get(id) as Promise<LoadedProduct> });
  const product = query.data ?? null;

  const [editOpen, setEditOpen] = useState(false);
  const [editDirty, setEditDirty] = useState(false);
  const [editConfirming, setEditConfirming] = useState(false);
  const [saving, setSaving] = useState(false);
  const [restockOpen, setRestockOpen] = useState(false);
  const [restockQty, setRestockQty] = useState('1');
  const [restockError, setRestockError] = useState<string | null>(null);
  const [restockSku, setRestockSku] = useState('');
  const [countOpen, setCountOpen] = useState(false);
  const [counted, setCounted] = useState('');
  const [countSku, setCountSku] = useState('');
  const [reason, setReason] = useState('counted');
  const [note, setNote] = useState('');
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [copying, setCopying] = useState(false);
  const [barcode, setBarcode] = useState<{ src: string | null; code: string } | null>(null);
  const categories = useCategories(editOpen);

  useEffect(() => {
    if (params.get('restock') !== '1' || !product) return;
    if (can('inventory:update')) setRestockOpen(true);
    setParams(
      (current) => {
        const next = new URLSearchParams(current);
        next.delete('restock');
        return next;
      },
      { replace: true },
    );
  }, [params, product, can, setParams]);

  if (query.isLoading) {
    return (
      <PageLayout title="Product" showBack>
        <div aria-label="Loading the product" style={{ display: 'flex', gap: '1rem' }}>
          <Skeleton $height="6rem" />
          <Skeleton $height="6rem" />
        </div>
      </PageLayout>
    );
  }
  if (!product) {
    return (
      <PageLayout title="Product" showBack>
        <EmptyState
          title="This product isn't here"
          description="It may have been deleted, or it hasn't reached this computer yet."
          action={
            <Button type="button" onClick={() => navigate('/inventory')}>
              Go to Inventory
            </Button>
          }
        />
      </PageLayout>
    );
  }

  const name = typeof product.name === 'string' ? product.name : '';
  const stock = typeof product.quantity_in_stock === 'number' ? product.quantity_in_stock : 0;
  const unit = typeof product.unit_of_measure === 'string' ? product.unit_of_measure : '';
  const reorderPoint = typeof product.reorder_point === 'number' ? product.reorder_point : 0;
  const reorderQty = typeof product.reorder_quantity === 'number' ? product.reorder_quantity : 0;
  const price = typeof product.price === 'number' ? product.price : 0;
  const cost = typeof product.cost_price === 'number' ? product.cost_price : 0;
  const variants = variantsOf(product);
  const level = stockLevel(stock, reorderPoint || null);
  const worth = stockValue(stock, price, cost);
  const picture = toImageSrc(product.image_url);
  const description = typeof product.description === 'string' ? product.description : '';
  const code = [product.barcode, product.barcode_ref, product.SKU, product.id].find((v) => typeof v === 'string' && v !== '') as string;

  const act = async (call: () => Promise<unknown>, fallback: string, after: (answer: unknown) => void) => {
    try {
      const answer = await call();
      await refresh();
      after(answer);
      return true;
    } catch (error) {
      toast.error(failureText(error, fallback));
      return false;
    }
  };

  const variantChoice = (label: string, value: string, onChange: (v: string) => void) => (
    <Field>
      <Label>{label}</Label>
      <Select value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">Choose a variant...</option>
        {variants.map((v) => (
          <option key={v.sku} value={v.sku}>
            {`${variantLabel(v.combination, v.sku)} (${grouped(v.quantity_in_stock)} in stock)`}
          </option>
        ))}
      </Select>
    </Field>
  );

  const restockBlocked = saving || (variants.length > 0 && restockSku === '');
  const restock = async () => {
    if (restockBlocked) return;
    // Only a plain whole number counts: "-3" or "2.5" is said, never sent or dropped in silence.
    const quantity = /^\s*\d+\s*$/.test(restockQty) ? Number(restockQty) : 0;
    if (!Number.isSafeInteger(quantity) || quantity <= 0) {
      setRestockError(RESTOCK_QUANTITY_TEXT);
      return;
    }
    setSaving(true);
    await act(() => inventoryApi.restock(id, quantity, restockSku || undefined), 'Could not add the stock.', () => {
      setRestockOpen(false);
      setRestockQty('1');
      setRestockSku('');
      toast.success('Stock added');
    });
    setSaving(false);
  };

  const recorded = variants.length > 0 ? (variants.find((v) => v.sku === countSku)?.quantity_in_stock ?? null) : stock;
  const countNumber = Number(counted);
  const countValid = counted.trim() !== '' && Number.isInteger(countNumber) && countNumber >= 0 && (variants.length === 0 || countSku !== '');
  const countBlocked = saving || !countValid || recorded === null || countNumber - recorded === 0;
  const saveCount = async () => {
    if (countBlocked) return;
    setSaving(true);
    await act(
      () => inventoryApi.correctStock(id, countNumber, reason, { variantSku: countSku || undefined, note: note.trim() || undefined }),
      'Could not save the count.',
      () => {
        setCountOpen(false);
        setCounted('');
        setNote('');
        toast.success('Count saved');
      },
    );
    setSaving(false);
  };

  const copy = async () => {
    setCopying(true);
    await act(() => inventoryApi.duplicate(id), 'Could not make a copy.', (answer) => {
      const made = (answer ?? {}) as { id?: unknown; name?: unknown };
      toast.success(typeof made.name === 'string' && made.name ? `Copy made: ${made.name}` : 'Copy made');
      if (typeof made.id === 'string' && made.id) navigate(`/inventory/${encodeURIComponent(made.id)}`);
    });
    setCopying(false);
  };

  const remove = async () => {
    setSaving(true);
    const done = await act(() => inventoryApi.remove(id), 'Could not delete the product.', () => {
      toast.success(`${name} deleted`);
      navigate('/inventory');
    });
    setSaving(false);
    if (done) setDeleteOpen(false);
  };

  const showBarcode = async () => {
    let answer: string | null = null;
    try {
      answer = await inventoryApi.barcode(id);
    } catch {
      // A failed call falls back to the code's own image.
    }
    setBarcode({ src: barcodeSource(answer, code), code });
  };

  const twoColumns = Boolean(picture) || variants.length > 0;
  const details = (
    <Card>
      <h2 style={{ fontWeight: 500, padding: '1rem 1.125rem 0' }}>Details</h2>
      <DefinitionList $labelWidth="10rem" style={{ padding: '1rem 1.125rem' }}>
        {product.SKU ? (
          <>
            <dt>SKU</dt>
            <dd>{String(product.SKU)}</dd>
          </>
        ) : null}
        {product.barcode || product.barcode_ref ? (
          <>
            <dt>Barcode</dt>
            <dd>{String(product.barcode || product.barcode_ref)}</dd>
          </>
        ) : null}
        <dt>Category</dt>
        <dd>{product.category_name ? String(product.category_name) : <span style={{ color: '#625849' }}>No category</span>}</dd>
        <dt>Price</dt>
        <dd>{formatMoney(price)}</dd>
        {cost !== 0 ? (
          <>
            <dt>Cost price</dt>
            <dd>{formatMoney(cost)}</dd>
          </>
        ) : null}
        {unit ? (
          <>
            <dt>Unit</dt>
            <dd>{unit}</dd>
          </>
        ) : null}
        {mode !== 'offline' ? (
          <>
            <dt>On your storefront</dt>
            <dd>{product.visible === false ? 'No' : 'Yes'}</dd>
          </>
        ) : null}
        <dt>Added</dt>
        <dd>{formatDate(product.created_at ?? null)}</dd>
      </DefinitionList>
    </Card>
  );
  const descriptionCard =
    description.trim() !== '' ? (
      <Card>
        <h2 style={{ fontWeight: 500, padding: '1rem 1.125rem 0' }}>Description</h2>
        <p style={{ whiteSpace: 'pre-line', padding: '1rem 1.125rem' }}>{description}</p>
      </Card>
    ) : null;

  return (
    <PageLayout
      title={name}
      showBack
      actions={
        <>
          <Menu
            trigger={
              <ActionButton outline>
                More
                <ChevronDown size={16} aria-hidden="true" />
              </ActionButton>
            }
          >
            {can('inventory:update') ? (
              <>
                <MenuItem onSelect={() => setRestockOpen(true)}>Add stock</MenuItem>
                <MenuItem
                  onSelect={() => {
                    setCountSku(variants.length === 1 ? variants[0].sku : '');
                    setCountOpen(true);
                  }}
                >
                  Count stock
                </MenuItem>
              </>
            ) : null}
            {can('inventory:create') ? (
              <MenuItem disabled={copying} onSelect={() => void copy()}>
                Make a copy
              </MenuItem>
            ) : null}
            <MenuItem onSelect={() => void showBarcode()}>Show barcode</MenuItem>
            {can('inventory:delete') ? (
              <>
                <MenuSeparator />
                <MenuItem style={{ color: '#B42020' }} onSelect={() => setDeleteOpen(true)}>
                  Delete product
                </MenuItem>
              </>
            ) : null}
          </Menu>
          {can('inventory:update') ? <ActionButton onClick={() => setEditOpen(true)}>Edit product</ActionButton> : null}
        </>
      }
    >
      <SummaryBand aria-label="Stock">
        <SummaryCell>
          <SummaryLabel>Quantity</SummaryLabel>
          <SummaryFigure>
            {grouped(stock)}
            {unitFor(stock, unit)}
            <span style={{ display: 'inline-flex', alignItems: 'center', gap: '0.375rem', fontSize: '0.9375rem', fontWeight: 400 }}>
              <StatusDot $tone={level === 'out' ? 'red' : level === 'low' ? 'yellow' : 'green'} />
              {level === 'out' ? 'Out of stock' : level === 'low' ? 'Running low' : 'In stock'}
            </span>
          </SummaryFigure>
          <SummarySub>
            {reorderPoint ? `Reorder at ${grouped(reorderPoint)}${reorderQty ? `, ${grouped(reorderQty)} at a time` : ''}` : 'No reorder point set'}
          </SummarySub>
        </SummaryCell>
        <SummaryCell>
          <SummaryLabel>Worth</SummaryLabel>
          <SummaryFigure>{formatMoney(worth.value)}</SummaryFigure>
          <SummarySub>{worth.atCost ? 'At cost price' : "At selling price, as there's no cost price"}</SummarySub>
        </SummaryCell>
      </SummaryBand>

      {twoColumns ? (
        <DetailColumns>
          <DetailStack>
            {details}
            {variants.length === 0 ? descriptionCard : null}
          </DetailStack>
          <DetailStack>
            {picture ? <img src={picture} alt={name} style={{ height: '15rem', objectFit: 'contain' }} /> : null}
            {variants.length > 0 ? descriptionCard : null}
            {variants.length > 0 ? (
              <Card>
                <h2 style={{ fontWeight: 500, padding: '1rem 1.125rem 0' }}>Variants</h2>
                <ItemsTable>
                  <thead>
                    <tr>
                      <th>Variant</th>
                      <th style={{ width: '10rem' }}>Quantity</th>
                    </tr>
                  </thead>
                  <tbody>
                    {variants.map((v) => (
                      <tr key={v.sku}>
                        <td>{variantLabel(v.combination, v.sku)}</td>
                        <td>
                          <StockBadge quantity={v.quantity_in_stock} unit={unit} />
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </ItemsTable>
              </Card>
            ) : null}
          </DetailStack>
        </DetailColumns>
      ) : (
        <DetailStack style={{ marginBottom: '1.75rem' }}>
          {details}
          {descriptionCard}
        </DetailStack>
      )}

      <StockMovementsTable productId={id} variants={Array.isArray(product.variant_combinations) ? product.variant_combinations : []} pageSize={10} title="Stock history" />

      {editOpen ? (
        <Modal
          open
          onClose={() => setEditOpen(false)}
          title="Edit product"
          width={720}
          dirty={editDirty}
          footer={
            <Button type="submit" form="edit-product-form" disabled={saving || !editDirty}>
              {saving ? 'Saving...' : editConfirming ? 'Yes, remove them and save' : 'Save changes'}
            </Button>
          }
        >
          <ProductForm
            mode="edit"
            formId="edit-product-form"
            ownerButtons
            product={product}
            initialForm={formFromProduct(product)}
            initialVariants={variantsFromProduct(product)}
            categories={(categories.data ?? []).map((c) => ({ id: categoryKey(c), name: c.name }))}
            onAddCategory={addCategory}
            pending={saving}
            submitLabel="Save changes"
            onConfirmingChange={setEditConfirming}
            onDirtyChange={setEditDirty}
            onSubmit={async (form, edited) => {
              setSaving(true);
              await act(() => inventoryApi.update(updateProductPayload(id, form, edited, product)), 'Could not save the product.', () => {
                setEditOpen(false);
                toast.success('Product saved');
              });
              setSaving(false);
            }}
          />
        </Modal>
      ) : null}

      <Modal
        open={restockOpen}
        onClose={() => setRestockOpen(false)}
        title="Add stock"
        width={420}
        description={`${name}: ${grouped(stock)}${unitFor(stock, unit)} in stock now.`}
        footer={
          <Button type="button" disabled={restockBlocked} onClick={() => void restock()}>
            {saving ? 'Adding...' : 'Add stock'}
          </Button>
        }
      >
        <form
          onSubmit={(e) => {
            e.preventDefault();
            void restock();
          }}
          style={{ display: 'flex', flexDirection: 'column', gap: '0.875rem' }}
        >
          {variants.length > 0 ? variantChoice('Which variant came in?', restockSku, setRestockSku) : null}
          <Field>
            <Label>How many came in?</Label>
            <Input
              inputMode="numeric"
              autoFocus
              aria-label="How many came in?"
              aria-invalid={restockError !== null}
              value={restockQty}
              onChange={(e) => {
                setRestockQty(e.target.value);
                setRestockError(null);
              }}
            />
            {restockError ? <FieldError>{restockError}</FieldError> : null}
          </Field>
        </form>
      </Modal>

      <Modal
        open={countOpen}
        onClose={() => setCountOpen(false)}
        title="Count stock"
        width={440}
        description="Counted the shelf and the number is different? Type what you have. Kavra works out the difference and keeps a record of it."
        footer={
          <Button type="button" disabled={countBlocked} onClick={() => void saveCount()}>
            {saving ? 'Saving...' : 'Save count'}
          </Button>
        }
      >
        <form
          onSubmit={(e) => {
            e.preventDefault();
            void saveCount();
          }}
          style={{ display: 'flex', flexDirection: 'column', gap: '0.875rem' }}
        >
          {variants.length > 0 ? variantChoice('Which variant did you count?', countSku, setCountSku) : null}
          <Field>
            <Label>How many do you have now?</Label>
            <Input type="number" min={0} step={1} autoFocus value={counted} onChange={(e) => setCounted(e.target.value)} />
          </Field>
          <p aria-live="polite">{countLine(recorded, counted)}</p>
          <Field>
            <Label>Why is it different?</Label>
            <Select value={reason} onChange={(e) => setReason(e.target.value)}>
              {CORRECTION_REASONS.map((r) => (
                <option key={r.value} value={r.value}>
                  {r.label}
                </option>
              ))}
            </Select>
          </Field>
          <Field>
            <Label>Note (optional)</Label>
            <Input maxLength={COUNT_NOTE_MAX} placeholder="e.g. 2 cartons wet" value={note} onChange={(e) => setNote(e.target.value)} />
          </Field>
        </form>
      </Modal>

      <Modal
        open={deleteOpen}
        onClose={() => {
          if (!saving) setDeleteOpen(false);
        }}
        title={`Delete ${name}?`}
        width={420}
        footer={
          <>
            <Button type="button" $variant="secondary" autoFocus disabled={saving} onClick={() => setDeleteOpen(false)}>
              Keep
            </Button>
            <Button type="button" $tone="destructive" disabled={saving} onClick={() => void remove()}>
              {saving ? 'Deleting...' : 'Delete'}
            </Button>
          </>
        }
      >
        <p>{deleteQuestion(stock, variants.length)}</p>
      </Modal>

      <Modal
        open={barcode !== null}
        onClose={() => setBarcode(null)}
        title="Barcode"
        width={420}
        description={name}
        footer={
          <>
            {barcode?.src ? (
              <Button
                type="button"
                $variant="secondary"
                onClick={() => {
                  if (downloadImage(barcode.src, `${safeFileName(name, 'Product')} barcode`)) toast.success('Barcode saved to your Downloads folder');
                }}
              >
                Save image
              </Button>
            ) : null}
            <Button type="button" onClick={() => setBarcode(null)}>
              Done
            </Button>
          </>
        }
      >
        {barcode?.src ? (
          <img src={barcode.src} alt={`Barcode for ${name}`} style={{ maxHeight: 180, maxWidth: '100%' }} />
        ) : (
          <p style={{ fontFamily: 'monospace', fontSize: '1.25rem', textAlign: 'center' }}>{barcode?.code}</p>
        )}
      </Modal>
    </PageLayout>
  );
}

