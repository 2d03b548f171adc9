// Options such as size or flavour, and one row per combination of their
// values with its own price and stock.

import { useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from 'react';
import styled from 'styled-components';
import { Button, IconButton, TextButton } from '../ui/buttons';
import { Field, FieldHint, Input, Label } from '../ui/fields';
import { Trash2, X } from '../ui/icons';
import { Tooltip } from '../ui/tooltip';
import {
  addOption,
  buildCombinations,
  cleanValues,
  PASTE_SEPARATORS,
  readVariantPrice,
  readVariantStock,
  removeValue,
  splitValues,
  variantLabel,
  VALUE_SEPARATORS,
  type ProductVariants,
  type VariantRow,
  type VariationOption,
} from './variations';

const Chip = styled.span`
  display: inline-flex;
  align-items: center;
  gap: 0.25rem;
  padding: 0.125rem 0.5rem;
  border-radius: 999px;
  background: #F4F2EB;
  font-size: 0.8125rem;
`;

const Row = styled.div`
  display: flex;
  flex-wrap: wrap;
  align-items: center;
  gap: 0.5rem;
`;

const Panel = styled.div`
  display: flex;
  flex-direction: column;
  gap: 0.75rem;
  padding: 0.875rem;
  border: 1px solid #DFDED8;
  border-radius: 0.75rem;
`;

const Table = styled.table`
  width: 100%;
  border-collapse: collapse;
  font-size: 0.875rem;
  & th { text-align: left; font-weight: 450; color: #625849; padding: 0.375rem; }
  & td { padding: 0.25rem 0.375rem; border-top: 1px solid #DFDED8; }
`;

export interface VariationsEditorProps {
  initial: ProductVariants;
  productPrice: number;
  startingStock?: number;
  lockExistingStock?: boolean;
  bare?: boolean;
  onChange: (variants: ProductVariants) => void;
}

/** A row's price field: shows what was typed, and follows a price set from outside. */
function PriceCell({ row, placeholder, label, onPrice }: { row: VariantRow; placeholder: string; label: string; onPrice: (p: number | undefined) => void }) {
  const [typed, setTyped] = useState(row.price === undefined ? '' : String(row.price));
  const committed = useRef(row.price);
  useEffect(() => {
    if (row.price !== committed.current) {
      committed.current = row.price;
      setTyped(row.price === undefined ? '' : String(row.price));
    }
  }, [row.price]);
  return (
    <Input
      aria-label={label}
      inputMode="decimal"
      placeholder={placeholder}
      value={typed}
      onChange={(e) => {
        setTyped(e.target.value);
        committed.current = readVariantPrice(e.target.value);
        onPrice(committed.current);
      }}
    />
  );
}

/**
 * A variant's stock field. It keeps the text as typed ("4." on the way to
 * "4.7") and reports the stock the text reads as, rounded down; redrawing the
 * rounded number at each key would turn "4.7" into 47.
 */
function StockCell({ row, label, readOnly, onStock }: { row: VariantRow; label: string; readOnly: boolean; onStock: (stock: number) => void }) {
  const stock = row.quantity_in_stock ?? 0;
  const [typed, setTyped] = useState(String(stock));
  const committed = useRef(stock);
  useEffect(() => {
    if (stock !== committed.current) {
      committed.current = stock;
      setTyped(String(stock));
    }
  }, [stock]);
  return (
    <Input
      aria-label={label}
      inputMode="decimal"
      readOnly={readOnly}
      value={typed}
      onChange={(e) => {
        setTyped(e.target.value);
        committed.current = readVariantStock(e.target.value);
        onStock(committed.current);
      }}
    />
  );
}

export function VariationsEditor({ initial, productPrice, startingStock = 0, lockExistingStock = false, bare = false, onChange }: VariationsEditorProps) {
  const [options, setOptions] = useState<VariationOption[]>(initial.variations);
  const [rows, setRows] = useState<VariantRow[]>(initial.variant_combinations);
  const [adding, setAdding] = useState(false);
  const [name, setName] = useState('');
  const [field, setField] = useState('');
  const [pending, setPending] = useState<string[]>([]);
  const [editing, setEditing] = useState<string | null>(null);
  const [more, setMore] = useState('');
  const [bulkPrice, setBulkPrice] = useState('');
  const [bulkStock, setBulkStock] = useState('');
  const valuesInput = useRef<HTMLInputElement>(null);
  const report = useRef(onChange);
  report.current = onChange;

  useEffect(() => {
    report.current({ variations: options, variant_combinations: rows });
  }, [options, rows]);

  const locked = (row: VariantRow) => lockExistingStock && Boolean(row.sku);
  const setOptionsAndRows = (next: VariationOption[]) => {
    setOptions(next);
    setRows((current) => buildCombinations(next, current, startingStock));
  };

  const resetPanel = () => {
    setAdding(false);
    setName('');
    setField('');
    setPending([]);
  };
  const canAdd = name.trim() !== '' && cleanValues([...pending, ...splitValues(field)]).length > 0;
  const addVariation = () => {
    if (!canAdd) return;
    setOptionsAndRows(addOption(options, name, [...pending, ...splitValues(field)]));
    resetPanel();
  };
  const typeValues = (value: string) => {
    if (!VALUE_SEPARATORS.test(value)) {
      setField(value);
      return;
    }
    const pieces = value.split(VALUE_SEPARATORS);
    const last = pieces.pop() ?? '';
    setPending((p) => cleanValues([...p, ...pieces]));
    setField(last.replace(/^\s+/, ''));
  };
  const pasteValues = (e: ClipboardEvent<HTMLInputElement>) => {
    const pasted = e.clipboardData.getData('text');
    if (!PASTE_SEPARATORS.test(pasted)) return;
    e.preventDefault();
    setPending((p) => cleanValues([...p, ...splitValues(field), ...splitValues(pasted)]));
    setField('');
  };
  const takeField = () => {
    if (field.trim() === '') return;
    setPending((p) => cleanValues([...p, ...splitValues(field)]));
    setField('');
  };
  // Enter in the name must never reach the product form: that would submit
  // the product and drop the variation being made.
  const nameKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    if (canAdd) addVariation();
    else valuesInput.current?.focus();
  };
  const valuesKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    if (field.trim() !== '') takeField();
    else addVariation();
  };

  const addMore = (option: VariationOption) => {
    if (more.trim() === '') return;
    setOptionsAndRows(addOption(options, option.name, splitValues(more)));
    setMore('');
  };

  const setRow = (index: number, patch: Partial<VariantRow>) => setRows((current) => current.map((r, i) => (i === index ? { ...r, ...patch } : r)));
  const setForAll = () => {
    const price = readVariantPrice(bulkPrice);
    const stock = bulkStock.trim() === '' ? undefined : readVariantStock(bulkStock);
    setRows((current) =>
      current.map((row) => ({
        ...row,
        ...(price !== undefined ? { price } : {}),
        ...(stock !== undefined && !locked(row) ? { quantity_in_stock: stock } : {}),
      })),
    );
  };

  const pricePlaceholder = productPrice > 0 ? String(productPrice) : 'Product price';

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: '0.875rem' }}>
      {bare ? null : (
        <div>
          <h3 style={{ fontSize: '1rem', fontWeight: 500 }}>Variations</h3>
          <FieldHint>Options like size or flavour. Each combination has its own price and stock.</FieldHint>
        </div>
      )}
      {options.map((option) => (
        <div key={option.name} style={{ display: 'flex', flexDirection: 'column', gap: '0.375rem' }}>
          <Row>
            <strong style={{ fontWeight: 500 }}>{option.name}</strong>
            {option.values.map((value) => (
              <Chip key={value}>
                {value}
                {editing === option.name ? (
                  <IconButton
                    type="button"
                    $size="s"
                    aria-label={`Remove ${value} from ${option.name}`}
                    onClick={() => setOptionsAndRows(removeValue(options, option.name, value))}
                  >
                    <X size={12} />
                  </IconButton>
                ) : null}
              </Chip>
            ))}
            <TextButton
              onClick={() => {
                setEditing(editing === option.name ? null : option.name);
                setMore('');
              }}
            >
              {editing === option.name ? 'Done' : 'Edit'}
            </TextButton>
            <Tooltip label={`Remove ${option.name}`}>
              <IconButton
                type="button"
                $size="s"
                aria-label={`Remove ${option.name}`}
                onClick={() => {
                  setOptionsAndRows(options.filter((o) => o !== option));
                  setEditing(null);
                }}
              >
                <Trash2 size={14} />
              </IconButton>
            </Tooltip>
          </Row>
          {editing === option.name ? (
            <Row>
              <Input
                aria-label={`More values for ${option.name}`}
                placeholder="Add values, separated by commas"
                value={more}
                style={{ flex: 1 }}
                onChange={(e) => setMore(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === 'Enter') {
                    e.preventDefault();
                    addMore(option);
                  }
                }}
              />
              <Button type="button" $variant="secondary" $size="s" disabled={more.trim() === ''} onClick={() => addMore(option)}>
                Add
              </Button>
            </Row>
          ) : null}
        </div>
      ))}

      {adding ? (
        <Panel>
          <div>
            <strong style={{ fontWeight: 500 }}>Add a variation</strong>
            <FieldHint>An option like size or flavour, then its values.</FieldHint>
          </div>
          <Field>
            <Label>Name</Label>
            <Input placeholder="e.g. Size" value={name} onChange={(e) => setName(e.target.value)} onKeyDown={nameKey} />
          </Field>
          <Field>
            <Label>Values</Label>
            <Input
              ref={valuesInput}
              placeholder="e.g. Small, Medium, Large"
              value={field}
              onChange={(e) => typeValues(e.target.value)}
              onPaste={pasteValues}
              onBlur={takeField}
              onKeyDown={valuesKey}
            />
            <FieldHint>Separate them with commas, or press Enter after each.</FieldHint>
          </Field>
          {pending.length > 0 ? (
            <Row role="group" aria-label="Values to add">
              {pending.map((value) => (
                <Chip key={value}>
                  {value}
                  <IconButton type="button" $size="s" aria-label={`Remove ${value}`} onClick={() => setPending((p) => p.filter((v) => v !== value))}>
                    <X size={12} />
                  </IconButton>
                </Chip>
              ))}
            </Row>
          ) : null}
          <Row>
            <Button type="button" $size="s" disabled={!canAdd} onClick={addVariation}>
              Add variation
            </Button>
            <Button type="button" $variant="secondary" $size="s" onClick={resetPanel}>
              Cancel
            </Button>
          </Row>
        </Panel>
      ) : (
        <div>
          <Button
            type="button"
            $variant="secondary"
            $size="s"
            onClick={() => {
              setAdding(true);
              setEditing(null);
            }}
          >
            {options.length > 0 ? 'Add another variation' : 'Add variation'}
          </Button>
        </div>
      )}

      {rows.length > 0 ? (
        <div style={{ display: 'flex', flexDirection: 'column', gap: '0.625rem' }}>
          <div>
            <strong style={{ fontWeight: 500 }}>
              {rows.length} {rows.length === 1 ? 'variant' : 'variants'}
            </strong>
            <FieldHint>
              {rows.some(locked) ? 'Stock of the ones you have already changes with Add stock.' : "A blank price uses the product's price."}
            </FieldHint>
          </div>
          <Row role="group" aria-label="Set price and stock for all variants">
            <Input aria-label="Price for all variants" placeholder="Price, ₦" inputMode="decimal" value={bulkPrice} style={{ width: '8rem' }} onChange={(e) => setBulkPrice(e.target.value)} />
            <Input aria-label="Stock for all variants" placeholder="Stock" inputMode="numeric" value={bulkStock} style={{ width: '6rem' }} onChange={(e) => setBulkStock(e.target.value)} />
            <Button type="button" $variant="secondary" $size="s" disabled={bulkPrice.trim() === '' && bulkStock.trim() === ''} onClick={setForAll}>
              Set for all
            </Button>
          </Row>
          <Table>
            <thead>
              <tr>
                <th>Variant</th>
                <th style={{ width: '9rem' }}>Price (₦)</th>
                <th style={{ width: '7rem' }}>Stock</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row, index) => {
                const label = variantLabel(row.combination);
                const stock = (
                  <StockCell row={row} label={`Stock of ${label}`} readOnly={locked(row)} onStock={(quantity_in_stock) => setRow(index, { quantity_in_stock })} />
                );
                return (
                  <tr key={row.sku ?? label}>
                    <td>
                      {label}
                      {row.sku ? <div style={{ fontSize: '0.75rem', color: '#625849' }}>{row.sku}</div> : null}
                    </td>
                    <td>
                      <PriceCell row={row} placeholder={pricePlaceholder} label={`Price of ${label}`} onPrice={(price) => setRow(index, { price })} />
                    </td>
                    <td>{locked(row) ? <Tooltip label="Change this variant's stock with Add stock">{stock}</Tooltip> : stock}</td>
                  </tr>
                );
              })}
            </tbody>
          </Table>
        </div>
      ) : null}
    </div>
  );
}
