// Adding, renaming and deleting product categories, one chip per category.

import * as Popover from '@radix-ui/react-popover';
import { useQuery } from '@tanstack/react-query';
import { useRef, useState, type ReactNode } from 'react';
import styled from 'styled-components';
import { cleanName, NAME_LIMITS, nameTooLong } from '../engine/names';
import { inventoryApi } from '../cloud/endpoints';
import { Button, TextButton } from '../ui/buttons';
import { FieldError, FieldHint, Input } from '../ui/fields';
import { Plus } from '../ui/icons';
import { usePopupLayer } from '../ui/layers';
import { popupLook } from '../ui/menu';
import { Modal } from '../ui/Modal';
import { useToast } from '../ui/toast';
import { capitalise, failureText, plural, useRefresh } from './screen-kit';

export interface CategoryEntry {
  id?: string | null;
  _id?: string | null;
  name: string;
  description?: string | null;
}

export const categoryKey = (c: CategoryEntry) => String(c.id || c._id || c.name);

const Chips = styled.div`
  display: flex;
  flex-wrap: wrap;
  gap: 0.5rem;
`;

const Chip = styled.button<{ $dashed: boolean }>`
  display: inline-flex;
  align-items: center;
  gap: 0.375rem;
  min-height: 40px;
  padding: 0 0.875rem;
  border-radius: 999px;
  border: 1px ${(p) => (p.$dashed ? 'dashed' : 'solid')} #C9C7BE;
  background: #fff;
  font-size: 0.875rem;
  max-width: 100%;
`;

/** A category's name on its chip: one line, cut with an ellipsis when it is long. */
const ChipName = styled.span`
  min-width: 0;
  overflow: hidden;
  text-overflow: ellipsis;
  white-space: nowrap;
`;

const Count = styled.span`
  color: #625849;
  font-variant-numeric: tabular-nums;
`;

const Pop = styled(Popover.Content)`
  ${popupLook}
  display: flex;
  flex-direction: column;
  gap: 0.625rem;
  width: 18rem;
  padding: 0.875rem;
  overflow-wrap: anywhere;
`;

function useProductCount(key: string, enabled: boolean) {
  return useQuery({
    queryKey: ['inventory', 'category-count', key],
    queryFn: async () => (await inventoryApi.list({ category_id: key, page_size: 1, page_number: 1 })).total_items ?? 0,
    enabled,
  });
}

export interface CategoriesDialogProps {
  open: boolean;
  onClose: () => void;
  categories: CategoryEntry[];
  canRename: boolean;
  canDelete: boolean;
  canAdd?: boolean;
}

interface ChipState {
  key: string;
  text: string;
  confirming: boolean;
  error: string | null;
}

export function CategoriesDialog({ open, onClose, categories, canRename, canDelete, canAdd = true }: CategoriesDialogProps) {
  const toast = useToast();
  const refresh = useRefresh('inventory');
  const [chip, setChip] = useState<ChipState | null>(null);
  const [busy, setBusy] = useState(false);

  const close = () => {
    setChip(null);
    onClose();
  };
  const openChip = (key: string, text: string) => setChip({ key, text, confirming: false, error: null });
  // A popover still closing may report its close after another one opened: only its own chip closes.
  const closeChip = (key: string) => setChip((c) => (c?.key === key ? null : c));
  const patch = (change: Partial<ChipState>) => setChip((c) => (c ? { ...c, ...change } : c));

  const run = async (call: () => Promise<unknown>, success: string, fallback: string) => {
    setBusy(true);
    try {
      await call();
      await refresh();
      toast.success(success);
      setChip(null);
    } catch (error) {
      patch({ error: failureText(error, fallback) });
    } finally {
      setBusy(false);
    }
  };

  // Saves the typing of the chip `key` only while that chip is the open one: a
  // popover still closing may report a press outside it after another opened.
  const save = async (key: string) => {
    if (!chip || chip.key !== key || busy) return;
    const name = String(cleanName(chip.text));
    const isNew = chip.key === 'new';
    if (name === '') {
      if (isNew) setChip(null);
      else patch({ error: 'Type a name.' });
      return;
    }
    if (nameTooLong(name)) {
      patch({ error: NAME_LIMITS.category });
      return;
    }
    const clash = categories.some((c) => categoryKey(c) !== chip.key && c.name.trim().toLowerCase() === name.toLowerCase());
    if (clash) {
      patch({ error: `There is already a category called ${name}.` });
      return;
    }
    if (isNew) {
      await run(() => inventoryApi.createCategory({ name }), `${name} added`, 'Could not add the category.');
      return;
    }
    const current = categories.find((c) => categoryKey(c) === chip.key);
    if (current && capitalise(current.name) === name) {
      setChip(null);
      return;
    }
    await run(() => inventoryApi.updateCategory(chip.key, { name }), `Renamed to ${name}`, 'Could not rename the category.');
  };

  const remove = (category: CategoryEntry) =>
    run(() => inventoryApi.deleteCategory(categoryKey(category)), `${capitalise(category.name)} deleted`, 'Could not delete the category.');

  return (
    <Modal
      open={open}
      onClose={close}
      title="Categories"
      width={560}
      description="Click one to rename or delete it."
      footer={
        <Button type="button" onClick={close}>
          Done
        </Button>
      }
    >
      {categories.length === 0 ? <FieldHint>No categories yet. Add the first one; products are filed under them.</FieldHint> : null}
      <Chips>
        {categories.map((category) => (
          <CategoryChip
            key={categoryKey(category)}
            category={category}
            dialogOpen={open}
            state={chip?.key === categoryKey(category) ? chip : null}
            otherOpen={chip !== null && chip.key !== categoryKey(category)}
            busy={busy}
            canRename={canRename}
            canDelete={canDelete}
            onOpen={() => openChip(categoryKey(category), capitalise(category.name))}
            onClose={() => closeChip(categoryKey(category))}
            onType={(text) => patch({ text })}
            onConfirm={(confirming) => patch({ confirming })}
            onSave={() => void save(categoryKey(category))}
            onDelete={() => void remove(category)}
          />
        ))}
        {canAdd ? (
          <NewChip
            state={chip?.key === 'new' ? chip : null}
            otherOpen={chip !== null && chip.key !== 'new'}
            busy={busy}
            onOpen={() => openChip('new', '')}
            onClose={() => closeChip('new')}
            onType={(text) => patch({ text })}
            onSave={() => void save('new')}
          />
        ) : null}
      </Chips>
      <FieldHint style={{ marginTop: '0.75rem' }}>A dashed chip has no products in it.</FieldHint>
    </Modal>
  );
}

interface ChipPopoverProps {
  label: string;
  otherOpen: boolean;
  onPressOutside: () => void;
  children: ReactNode;
}

/** The popover under a chip, drawn above the dialog; its keys are its own. */
function ChipPopover({ label, otherOpen, onPressOutside, children }: ChipPopoverProps) {
  const layer = usePopupLayer();
  return (
    <Popover.Portal>
      <Pop
        data-own-keys=""
        aria-label={label}
        align="start"
        sideOffset={6}
        collisionPadding={12}
        style={{ zIndex: layer }}
        // Closing gives the focus back to the chip, unless another chip's
        // popover opened meanwhile: taking the focus from that one would close it.
        onCloseAutoFocus={(event) => {
          if (otherOpen) event.preventDefault();
        }}
        onPointerDownOutside={(event) => {
          event.preventDefault();
          onPressOutside();
        }}
      >
        {children}
      </Pop>
    </Popover.Portal>
  );
}

interface NewChipProps {
  state: ChipState | null;
  otherOpen: boolean;
  busy: boolean;
  onOpen: () => void;
  onClose: () => void;
  onType: (text: string) => void;
  onSave: () => void;
}

function NewChip({ state, otherOpen, busy, onOpen, onClose, onType, onSave }: NewChipProps) {
  return (
    <Popover.Root open={state !== null} onOpenChange={(o) => (o ? onOpen() : onClose())}>
      <Popover.Trigger asChild>
        <Chip type="button" $dashed={false}>
          <Plus size={14} aria-hidden="true" />
          New
        </Chip>
      </Popover.Trigger>
      <ChipPopover
        label="New category"
        otherOpen={otherOpen}
        onPressOutside={() => {
          if (state && !busy) onSave();
        }}
      >
        <Input
          aria-label="Name of the new category"
          placeholder="e.g. Frozen food"
          autoFocus
          value={state?.text ?? ''}
          onChange={(e) => onType(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              onSave();
            }
          }}
        />
        <Button type="button" $size="s" disabled={busy || !state || state.text.trim() === ''} onClick={onSave}>
          Add
        </Button>
        {state?.error ? <FieldError>{state.error}</FieldError> : null}
      </ChipPopover>
    </Popover.Root>
  );
}

interface CategoryChipProps {
  category: CategoryEntry;
  dialogOpen: boolean;
  state: ChipState | null;
  otherOpen: boolean;
  busy: boolean;
  canRename: boolean;
  canDelete: boolean;
  onOpen: () => void;
  onClose: () => void;
  onType: (text: string) => void;
  onConfirm: (confirming: boolean) => void;
  onSave: () => void;
  onDelete: () => void;
}

function CategoryChip({ category, dialogOpen, state, otherOpen, busy, canRename, canDelete, onOpen, onClose, onType, onConfirm, onSave, onDelete }: CategoryChipProps) {
  const key = categoryKey(category);
  const count = useProductCount(key, dialogOpen);
  const name = capitalise(category.name);
  const keep = useRef<HTMLButtonElement>(null);
  const n = count.data;
  let footer;
  if (n === undefined) footer = <FieldHint>Counting its products...</FieldHint>;
  else if (n > 0) {
    footer = (
      <FieldHint>
        {n} {plural(n, 'product')} use it{canDelete ? '. Move them to another category to delete it.' : '.'}
      </FieldHint>
    );
  } else if (state?.confirming) {
    footer = (
      <div style={{ display: 'flex', alignItems: 'center', gap: '0.5rem' }}>
        <span>{`Delete ${name}?`}</span>
        <Button ref={keep} type="button" $variant="secondary" $size="s" autoFocus onClick={() => onConfirm(false)}>
          Keep
        </Button>
        <Button type="button" $tone="destructive" $size="s" disabled={busy} onClick={onDelete}>
          Delete
        </Button>
      </div>
    );
  } else {
    footer = (
      <FieldHint>
        No products in it.{' '}
        {canDelete ? <TextButton onClick={() => onConfirm(true)}>Delete</TextButton> : null}
      </FieldHint>
    );
  }

  return (
    <Popover.Root open={state !== null} onOpenChange={(o) => (o ? onOpen() : onClose())}>
      <Popover.Trigger asChild>
        <Chip type="button" $dashed={n === 0} title={name}>
          <ChipName>{name}</ChipName>
          {n === undefined ? null : <Count>{n}</Count>}
        </Chip>
      </Popover.Trigger>
      <ChipPopover
        label={`Edit ${name}`}
        otherOpen={otherOpen}
        onPressOutside={() => (state && !state.confirming && !busy && canRename ? onSave() : onClose())}
      >
        {canRename ? (
          <>
            <Input
              aria-label="Name"
              autoFocus
              value={state?.text ?? name}
              onFocus={(e) => e.currentTarget.select()}
              onChange={(e) => onType(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  onSave();
                }
              }}
            />
            <Button type="button" $size="s" disabled={busy || (state?.text ?? '').trim() === ''} onClick={onSave}>
              Save
            </Button>
          </>
        ) : (
          <div>{name}</div>
        )}
        {state?.error ? <FieldError>{state.error}</FieldError> : null}
        {footer}
      </ChipPopover>
    </Popover.Root>
  );
}
