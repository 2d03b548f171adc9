import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ImportProductsDialog } from './ImportProductsDialog';
import { fakeStore, removeStore, renderPage } from './test-store';

afterEach(removeStore);

const csv = (text: string, name = 'products.csv') => new File([text], name, { type: 'text/csv' });
const pick = async (file: File) => {
  await act(async () => fireEvent.change(screen.getByLabelText('Product file'), { target: { files: [file] } }));
};

/** An engine that knows no products, enough for the planner. */
const emptyEngine = { queryInventory: async () => ({ items: [], total: 0 }), listCategories: async () => [] };

describe('ImportProductsDialog', () => {
  it('refuses a spreadsheet at once in an offline store', async () => {
    renderPage(<ImportProductsDialog open onClose={() => undefined} />, { desktop: { mode: 'offline' } });
    await pick(csv('x', 'Stock.XLSX'));
    expect(screen.getByRole('alert')).toHaveTextContent('Excel files cannot be read without an internet connection.');
    expect(screen.getByRole('button', { name: /^Choose a file/ })).toBeInTheDocument();
  });

  it('sends a spreadsheet to the cloud unread in a linked store', async () => {
    renderPage(<ImportProductsDialog open onClose={() => undefined} />, { desktop: { mode: 'linked' }, session: { online: true } });
    await pick(csv('x', 'stock.xls'));
    expect(await screen.findByText(/This is a spreadsheet\./)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Import this file' })).toBeEnabled();
  });

  it('keeps the import closed for a file whose rows all have problems', async () => {
    renderPage(<ImportProductsDialog open onClose={() => undefined} />, {
      desktop: { mode: 'offline' },
      session: { ready: true, engine: emptyEngine },
    });
    await pick(csv('Name,Price\n,1\nBeans,abc\n'));
    expect(await screen.findByText('Rows with problems (they will be skipped)')).toBeInTheDocument();
    expect(screen.getByText('Line 2: no name')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Nothing to import' })).toBeDisabled();
  });

  it('imports through the store and reports the result; the stock option follows the update option', async () => {
    const result = { created: 1, updated: 0, skipped: 0, failed: 0, issues: [], header: ['Name', 'Price'] };
    fakeStore({
      import: async (form: FormData, hasSku: boolean) => {
        expect([form.get('update_existing'), form.get('set_stock'), hasSku]).toEqual(['0', '0', false]);
        return { message: 'Imported 1 product.', result };
      },
    });
    renderPage(<ImportProductsDialog open onClose={() => undefined} />, {
      desktop: { mode: 'offline' },
      session: { ready: true, engine: emptyEngine },
    });
    await pick(csv('Product Name,Price\nRice,100\n'));
    const update = await screen.findByRole('checkbox', { name: /Update them from the file/ });
    const stock = screen.getByRole('checkbox', { name: /Also set their stock/ });
    fireEvent.click(stock);
    expect(stock).toBeChecked();
    fireEvent.click(update);
    expect(stock).not.toBeChecked();
    expect(stock).toBeDisabled();
    await waitFor(() => expect(screen.getByRole('button', { name: 'Import: add 1' })).toBeEnabled());
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Import: add 1' })));
    expect(await screen.findByRole('dialog', { name: 'Import finished' })).toBeInTheDocument();
    expect(screen.getByText('Imported 1 product.')).toBeInTheDocument();
    expect(screen.getByText('1 added')).toBeInTheDocument();
  });

  it('shows how far an import on this computer has come', async () => {
    let finish: () => void = () => undefined;
    const result = { created: 2, updated: 0, skipped: 0, failed: 0, issues: [], header: ['Name', 'Price'] };
    fakeStore({
      import: async (_form: FormData, _hasSku: boolean, onProgress?: (done: number, total: number) => void) => {
        onProgress?.(1, 2);
        await new Promise<void>((done) => (finish = done));
        return { message: 'Imported 2 products.', result };
      },
    });
    renderPage(<ImportProductsDialog open onClose={() => undefined} />, {
      desktop: { mode: 'offline' },
      session: { ready: true, engine: emptyEngine },
    });
    await pick(csv('Name,Price\nRice,100\nBeans,50\n'));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Import: add 2' })).toBeEnabled());
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Import: add 2' })));
    expect(await screen.findByRole('status')).toHaveTextContent('Importing your products. Please keep this window open... 1 of 2 products');
    await act(async () => finish());
    expect(await screen.findByRole('dialog', { name: 'Import finished' })).toBeInTheDocument();
  });
});
