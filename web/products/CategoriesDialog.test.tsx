import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { CategoriesDialog, type CategoryEntry } from './CategoriesDialog';
import { fakeStore, removeStore, renderPage } from './test-store';

afterEach(removeStore);

const CATEGORIES: CategoryEntry[] = [
  { id: 'k1', _id: 'k1', name: 'drinks' },
  { id: 'k2', _id: 'k2', name: 'snacks' },
];

function setup(rights: { canRename?: boolean; canDelete?: boolean; canAdd?: boolean } = {}, counts: Record<string, number> = {}) {
  const store = fakeStore();
  store.inventory.list.mockImplementation(async (query?: unknown) => ({
    total_items: counts[(query as { category_id: string }).category_id] ?? 0,
    inventory: [],
  }));
  renderPage(
    <CategoriesDialog open onClose={() => undefined} categories={CATEGORIES} canRename={rights.canRename ?? true} canDelete={rights.canDelete ?? true} canAdd={rights.canAdd ?? true} />,
  );
  return store;
}

const outside = () => fireEvent.pointerDown(document.body);

/** Whether a popover is stacked above the categories dialog it was opened from. */
function drawnAboveDialog(popover: HTMLElement) {
  const backdrop = screen.getByRole('dialog', { name: 'Categories' }).closest<HTMLElement>('[data-modal-backdrop]');
  return Number(popover.style.zIndex) > Number(backdrop?.style.zIndex);
}

describe('CategoriesDialog', () => {
  it('closes an unchanged name without a call, and refuses a name taken in any case', async () => {
    const { inventory } = setup();
    fireEvent.click(await screen.findByRole('button', { name: /^Drinks/ }));
    const field = await screen.findByLabelText('Name');
    expect(field).toHaveValue('Drinks');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
    expect(screen.queryByLabelText('Name')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: /^Drinks/ }));
    fireEvent.change(await screen.findByLabelText('Name'), { target: { value: ' SNACKS ' } });
    await act(async () => fireEvent.keyDown(screen.getByLabelText('Name'), { key: 'Enter' }));
    expect(screen.getByRole('alert')).toHaveTextContent('There is already a category called SNACKS.');
    expect(inventory.updateCategory).not.toHaveBeenCalled();
  });

  it('renames, and keeps the popover open with the refusal when the store says no', async () => {
    const { inventory } = setup();
    inventory.updateCategory.mockRejectedValueOnce(new Error('There is already a category called "soft". Pick a different name.'));
    fireEvent.click(await screen.findByRole('button', { name: /^Drinks/ }));
    fireEvent.change(await screen.findByLabelText('Name'), { target: { value: 'Soft' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
    expect(await screen.findByRole('alert')).toHaveTextContent('Pick a different name.');
    expect(screen.getByLabelText('Name')).toHaveValue('Soft');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
    expect(inventory.updateCategory).toHaveBeenLastCalledWith('k1', { name: 'Soft' });
    expect(await screen.findByText('Renamed to Soft')).toBeInTheDocument();
  });

  it('says how many products use a category and offers no delete for it', async () => {
    setup({}, { k1: 3 });
    fireEvent.click(await screen.findByRole('button', { name: /^Drinks/ }));
    expect(await screen.findByText('3 products use it. Move them to another category to delete it.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Delete' })).toBeNull();
  });

  it('deletes an empty category after asking', async () => {
    const { inventory } = setup();
    fireEvent.click(await screen.findByRole('button', { name: /^Snacks/ }));
    expect(drawnAboveDialog(await screen.findByRole('dialog', { name: 'Edit Snacks' }))).toBe(true);
    fireEvent.click(await screen.findByRole('button', { name: 'Delete' }));
    expect(screen.getByText('Delete Snacks?')).toBeInTheDocument();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Delete' })));
    expect(inventory.deleteCategory).toHaveBeenCalledWith('k2');
    expect(await screen.findByText('Snacks deleted')).toBeInTheDocument();
  });

  it('adds a new category when pressing outside with text, and nothing with an empty field', async () => {
    const { inventory } = setup();
    fireEvent.click(screen.getByRole('button', { name: 'New' }));
    await screen.findByLabelText('Name of the new category');
    expect(drawnAboveDialog(screen.getByRole('dialog', { name: 'New category' }))).toBe(true);
    await act(async () => outside());
    expect(screen.queryByLabelText('Name of the new category')).toBeNull();
    expect(inventory.createCategory).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole('button', { name: 'New' }));
    fireEvent.change(await screen.findByLabelText('Name of the new category'), { target: { value: ' Frozen food ' } });
    await act(async () => outside());
    await waitFor(() => expect(inventory.createCategory).toHaveBeenCalledWith({ name: 'Frozen food' }));
    expect(await screen.findByText('Frozen food added')).toBeInTheDocument();
  });

  it('refuses a name over the bound before any call, and adds one cleaned of its controls', async () => {
    const { inventory } = setup();
    fireEvent.click(screen.getByRole('button', { name: 'New' }));
    fireEvent.change(await screen.findByLabelText('Name of the new category'), { target: { value: 'x'.repeat(5_000) } });
    await act(async () => fireEvent.keyDown(screen.getByLabelText('Name of the new category'), { key: 'Enter' }));
    expect(screen.getByRole('alert')).toHaveTextContent('Keep the category name to 120 characters or fewer.');
    expect(inventory.createCategory).not.toHaveBeenCalled();

    fireEvent.change(screen.getByLabelText('Name of the new category'), { target: { value: '\u202eFrozen\tfood' } });
    await act(async () => fireEvent.keyDown(screen.getByLabelText('Name of the new category'), { key: 'Enter' }));
    await waitFor(() => expect(inventory.createCategory).toHaveBeenCalledWith({ name: 'Frozen food' }));
  });

  it('without the rename right shows the name as text and saves nothing on an outside press', async () => {
    const { inventory } = setup({ canRename: false, canAdd: false });
    expect(screen.queryByRole('button', { name: 'New' })).toBeNull();
    fireEvent.click(await screen.findByRole('button', { name: /^Drinks/ }));
    await screen.findByRole('dialog', { name: 'Edit Drinks' });
    expect(screen.queryByLabelText('Name')).toBeNull();
    await act(async () => outside());
    expect(inventory.updateCategory).not.toHaveBeenCalled();
  });
});
