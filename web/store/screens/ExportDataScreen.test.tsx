import { act, fireEvent, screen } from '@testing-library/react';
import { toast as sonner } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DocRow, SaleExportRead, SaleExportRow } from '../../engine';
import type { OpenStore } from '../desktop-context';
import { defaultExportRange, ExportDataScreen, exportingText, savedRowsText } from './ExportDataScreen';
import { renderWithRuntime } from './test-runtime';

afterEach(() => {
  act(() => {
    sonner.dismiss();
  });
});

/** An engine holding `count` customers, served in the pages asked for. */
function engineWithCustomers(count: number) {
  const rows: DocRow[] = Array.from({ length: count }, (_, i) => ({ id: `c${i}`, data: { name: `Customer ${i}` } }) as DocRow);
  return {
    salesExportRead: vi.fn(async (): Promise<SaleExportRead> => ({ next: null, rows: async () => [] })),
    listCategories: vi.fn(async () => []),
    queryInventory: vi.fn(async () => ({ items: [], total: 0 })),
    queryCustomers: vi.fn(async ({ limit = 50, offset = 0 }: { limit?: number; offset?: number } = {}) => ({
      items: rows.slice(offset, offset + limit),
      total: count,
    })),
  };
}

const withEngine = (engine: ReturnType<typeof engineWithCustomers>) => ({ engine }) as unknown as OpenStore;

describe('export helpers', () => {
  it('defaults to the first of the month to today by the UTC calendar', () => {
    // 00:30 on 1 April in Lagos is still 31 March in UTC.
    expect(defaultExportRange(new Date('2026-04-01T00:30:00+01:00'))).toEqual({ fromDay: '2026-03-01', toDay: '2026-03-31' });
  });

  it.each([
    [1, '/tmp/a.csv', 'Saved 1 row to /tmp/a.csv'],
    [0, '/tmp/a.csv', 'Saved 0 rows to /tmp/a.csv'],
    [1234, '/tmp/b.csv', 'Saved 1,234 rows to /tmp/b.csv'],
  ])('%i rows', (count, path, text) => {
    expect(savedRowsText(count, path)).toBe(text);
  });

  it.each([
    [0, 'Exporting...'],
    [1, 'Exporting... 1 row'],
    [12_500, 'Exporting... 12,500 rows'],
  ])('while %i rows are written the button reads %s', (rows, text) => {
    expect(exportingText(rows)).toBe(text);
  });
});

describe('ExportDataScreen', () => {
  it('says so when no store is open', async () => {
    renderWithRuntime(<ExportDataScreen />);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Export customers' })));
    expect(screen.getByRole('alert')).toHaveTextContent('The store is not ready yet.');
  });

  it('refuses a first day after the last day', async () => {
    const engine = engineWithCustomers(0);
    renderWithRuntime(<ExportDataScreen />, { runtime: { store: withEngine(engine) } });
    fireEvent.change(screen.getByLabelText('From'), { target: { value: '2026-03-10' } });
    fireEvent.change(screen.getByLabelText('To (included)'), { target: { value: '2026-03-09' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Export sales' })));
    expect(screen.getByRole('alert')).toHaveTextContent('The first day must be before the last day.');
    expect(engine.salesExportRead).not.toHaveBeenCalled();
  });

  it('runs one export at a time and reports the rows saved; a cancelled dialog says nothing', async () => {
    const engine = engineWithCustomers(1234);
    let answer: (path: string | null) => void = () => undefined;
    const saveFileText = vi.fn(() => new Promise<string | null>((done) => (answer = done)));
    renderWithRuntime(<ExportDataScreen />, { runtime: { store: withEngine(engine) }, native: { saveFileText } });

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Export customers' })));
    for (const name of ['Export sales', 'Export products', 'Export customers']) {
      expect(screen.getByRole('button', { name })).toBeDisabled();
    }
    expect(engine.queryCustomers.mock.calls.map(([query]) => query?.offset)).toEqual([0, 500, 1000]);
    expect(saveFileText).toHaveBeenCalledWith(expect.stringMatching(/^kavra-customers-\d{4}-\d{2}-\d{2}\.csv$/), expect.any(String), 'csv');

    await act(async () => answer('/home/ada/customers.csv'));
    expect(await screen.findByText('Saved 1,234 rows to /home/ada/customers.csv')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Export customers' })).toBeEnabled();

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Export customers' })));
    await act(async () => answer(null));
    expect(screen.getAllByText(/^Saved/)).toHaveLength(1);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows the rows written while the sales export reads, and Stop ends it without saving', async () => {
    const engine = engineWithCustomers(0);
    const sale = (id: string): SaleExportRow => ({ id, whole: { created_at: '2026-03-09T10:00:00Z', total: 100, reference: id } });
    let nextPage: (page: { rows: SaleExportRow[]; next: string | null }) => void = () => undefined;
    engine.salesExportRead.mockImplementation(
      () => new Promise((done) => (nextPage = ({ rows, next }) => done({ next, rows: async () => rows }))),
    );
    const saveFileText = vi.fn(async () => '/tmp/sales.csv');
    renderWithRuntime(<ExportDataScreen />, { runtime: { store: withEngine(engine) }, native: { saveFileText } });

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Export sales' })));
    expect(screen.getByRole('button', { name: 'Exporting...' })).toBeDisabled();
    await act(async () => nextPage({ rows: Array.from({ length: 2000 }, (_, i) => sale(`s${i}`)), next: '1|s1999' }));
    expect(await screen.findByRole('button', { name: 'Exporting... 2,000 rows' })).toBeDisabled();
    expect(engine.salesExportRead).toHaveBeenLastCalledWith(expect.any(Object), { before: '1|s1999', limit: 2000 });

    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    await act(async () => nextPage({ rows: [sale('s500')], next: null }));
    expect(saveFileText).not.toHaveBeenCalled();
    expect(await screen.findByText('The export was stopped. Nothing was saved.')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('button', { name: 'Export sales' })).toBeEnabled();
    expect(screen.queryByRole('button', { name: 'Stop' })).toBeNull();
  });

  it('shows a failure under the groups', async () => {
    const engine = engineWithCustomers(3);
    engine.queryCustomers.mockRejectedValueOnce(new Error('database disk image is malformed'));
    renderWithRuntime(<ExportDataScreen />, { runtime: { store: withEngine(engine) } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Export customers' })));
    expect(screen.getByRole('alert')).toHaveTextContent('database disk image is malformed');
  });
});
