import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TaxConfig } from '../engine/tax';
import { ROLE_REFUSAL } from '../frame/permissions';
import { setTaxesCloud } from '../store-api/tax-config';
import { dismissToasts, renderWith, taxEngine, toasts } from './test-kit';
import { TaxesScreen } from './TaxesScreen';

const VAT_CONFIG: TaxConfig = {
  taxes: [{ id: 'a'.repeat(24), name: 'VAT', kind: 'percent', rate_bp: 750, position: 1, compound: false, active: true }],
  groups: [{ id: 'b'.repeat(24), name: 'Standard', treatment: 'taxable', tax_ids: ['a'.repeat(24)] }],
  default_group_id: 'b'.repeat(24),
  prices_include_tax: true,
};

type Engine = ReturnType<typeof taxEngine>;

function renderOffline(engine: Engine, can: (permission: string) => boolean = () => true) {
  return renderWith(<TaxesScreen />, {
    entries: ['/settings/taxes'],
    desktop: { mode: 'offline', can },
    session: { mode: 'offline', ready: true, engine },
  });
}

const saveBar = () => screen.queryByRole('region', { name: 'Unsaved changes' });
const saveChanges = () => fireEvent.click(within(saveBar() as HTMLElement).getByRole('button', { name: 'Save changes' }));

beforeEach(() => dismissToasts());
afterEach(() => setTaxesCloud(null));

describe('TaxesScreen', () => {
  it('starts with VAT, asks before charging tax, and saves the starter through the store', async () => {
    const engine = taxEngine(null);
    renderOffline(engine);
    await screen.findByText('No taxes set up');
    expect(saveBar()).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Start with VAT' }));
    expect(screen.getByLabelText('Name')).toHaveValue('VAT');
    expect(screen.getByLabelText('Rate (%)')).toHaveValue('7.5');
    saveChanges();

    const question = await screen.findByRole('dialog', { name: 'Start charging tax?' });
    expect(question).toHaveTextContent(
      'Your prices stay the same and the tax is worked out from inside them. For a ₦1,000 product: includes ₦69.77 VAT. Products you set to Zero-rated or Exempt are not taxed.',
    );
    expect(engine.saves).toHaveLength(0);
    fireEvent.click(within(question).getByRole('button', { name: 'Start charging tax' }));

    await waitFor(() => expect(toasts()).toContain('Taxes saved'));
    const [saved] = engine.saves;
    expect(saved.taxes).toEqual([expect.objectContaining({ name: 'VAT', rate_bp: 750 })]);
    expect(saved.groups.map((g) => g.name)).toEqual(['Standard', 'Zero-rated', 'Exempt']);
    expect(saved.default_group_id).toBe(saved.groups[0].id);
    await waitFor(() => expect(saveBar()).toBeNull());
    expect(screen.getAllByRole('button', { name: 'Make default' })).toHaveLength(2);
  });

  it('going back from the question saves nothing and keeps the edits', async () => {
    const engine = taxEngine(null);
    renderOffline(engine);
    fireEvent.click(await screen.findByRole('button', { name: 'Start with VAT' }));
    saveChanges();
    fireEvent.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Go back' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(engine.saves).toHaveLength(0);
    expect(saveBar()).not.toBeNull();
  });

  it('shows the first problem as a notice and keeps the form as typed', async () => {
    const engine = taxEngine(VAT_CONFIG);
    renderOffline(engine);
    fireEvent.change(await screen.findByLabelText('Rate (%)'), { target: { value: '7.555' } });
    saveChanges();
    await waitFor(() => expect(toasts()).toContain('"VAT": type a rate between 0 and 100, like 7.5.'));
    expect(engine.saves).toHaveLength(0);
    expect(screen.getByLabelText('Rate (%)')).toHaveValue('7.555');
    expect(saveBar()).not.toBeNull();
  });

  it('refuses a role without the right to change business settings, through the store guard', async () => {
    const engine = taxEngine(VAT_CONFIG);
    renderOffline(engine, (permission) => permission !== 'business:update');
    fireEvent.change(await screen.findByLabelText('Rate (%)'), { target: { value: '10' } });
    saveChanges();
    await waitFor(() => expect(toasts()).toContain(ROLE_REFUSAL));
    expect(engine.saves).toHaveLength(0);
    expect(saveBar()).not.toBeNull();
  });

  it.each([
    ['the store refusal', new Error('"VAT": the rate must be between 0% and 100%.'), '"VAT": the rate must be between 0% and 100%.'],
    ['a failure without a message', new Error(''), "Couldn't save the taxes. Try again."],
  ])('keeps the edits unsaved and shows %s', async (_case, failure, text) => {
    const engine = taxEngine(VAT_CONFIG);
    engine.setLocalTaxConfig = vi.fn(async () => Promise.reject(failure));
    renderOffline(engine);
    fireEvent.change(await screen.findByLabelText('Rate (%)'), { target: { value: '10' } });
    saveChanges();
    await waitFor(() => expect(toasts()).toContain(text));
    expect(saveBar()).not.toBeNull();
    expect(toasts()).not.toContain('Taxes saved');
  });

  it('warns that saved prices change meaning, and saves the new mode without asking', async () => {
    const engine = taxEngine(VAT_CONFIG);
    renderOffline(engine);
    fireEvent.click(await screen.findByRole('radio', { name: /Tax is added on top/ }));
    expect(screen.getByRole('status')).toHaveTextContent(
      'Your saved prices keep their numbers. They will now mean the price before tax, and tax will be added on top at the till. For a ₦1,000 product: customer pays ₦1,075 with VAT. Check your prices before you sell.',
    );
    saveChanges();
    await waitFor(() => expect(engine.saves).toHaveLength(1));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(engine.saves[0].prices_include_tax).toBe(false);
  });

  it('offers the compound box below the first percentage only, and Discard returns to the saved form', async () => {
    renderOffline(taxEngine(VAT_CONFIG));
    await screen.findByLabelText('Name');
    expect(screen.queryByRole('checkbox', { name: /Charged on the price/ })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Add a tax' }));
    const second = screen.getByRole('group', { name: 'Tax 2' });
    expect(within(second).getByRole('checkbox', { name: /Charged on the price/ })).toBeInTheDocument();
    fireEvent.change(within(second).getByLabelText('Kind'), { target: { value: 'flat' } });
    expect(within(second).queryByRole('checkbox', { name: /Charged on the price/ })).toBeNull();
    expect(within(second).getByLabelText('Amount per item (₦)')).toHaveAttribute('placeholder', '50');

    fireEvent.click(within(saveBar() as HTMLElement).getByRole('button', { name: 'Discard' }));
    expect(screen.queryByRole('group', { name: 'Tax 2' })).toBeNull();
    expect(saveBar()).toBeNull();
  });

  it('lists the taxes to tick in a taxable group and none in an exempt one', async () => {
    renderOffline(taxEngine(VAT_CONFIG));
    const group = await screen.findByRole('group', { name: 'Tax group 1' });
    expect(within(group).getByRole('checkbox', { name: 'VAT' })).toBeChecked();
    expect(within(group).getByText('Used for products with no group')).toBeInTheDocument();
    fireEvent.change(within(group).getByLabelText('Kind'), { target: { value: 'exempt' } });
    expect(within(group).queryByRole('checkbox')).toBeNull();
  });

  describe('in a linked store', () => {
    it('saves to the cloud for the owner', async () => {
      const cloud = { get: vi.fn(async () => VAT_CONFIG), save: vi.fn(async (config: TaxConfig) => config) };
      setTaxesCloud(cloud);
      const syncNow = vi.fn(async () => null);
      renderWith(<TaxesScreen />, {
        operator: { can: () => true, operator: { id: 'o', name: 'Ada', role: 'owner' } },
        session: { mode: 'linked', syncNow },
      });
      fireEvent.change(await screen.findByLabelText('Rate (%)'), { target: { value: '10' } });
      saveChanges();
      await waitFor(() => expect(toasts()).toContain('Taxes saved'));
      expect(cloud.save).toHaveBeenCalledWith(expect.objectContaining({ taxes: [expect.objectContaining({ rate_bp: 1000 })] }));
      expect(syncNow).toHaveBeenCalled();
    });

    it('sends nothing for an operator whose role may not change taxes', async () => {
      const cloud = { get: vi.fn(async () => VAT_CONFIG), save: vi.fn(async (config: TaxConfig) => config) };
      setTaxesCloud(cloud);
      renderWith(<TaxesScreen />, {
        operator: { can: () => false, operator: { id: 'm', name: 'Bo', role: 'manager' } },
        session: { mode: 'linked' },
      });
      fireEvent.change(await screen.findByLabelText('Rate (%)'), { target: { value: '10' } });
      saveChanges();
      await waitFor(() => expect(toasts()).toContain(ROLE_REFUSAL));
      expect(cloud.save).not.toHaveBeenCalled();
    });
  });
});
