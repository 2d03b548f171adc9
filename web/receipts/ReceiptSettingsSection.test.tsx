import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FrameHarness, type HarnessValues } from '../frame/contracts/FrameHarness';
import type { BusinessRecord } from '../frame/contracts/business';

const closeCustomerDisplay = vi.fn(async () => {});
vi.mock('./display-window', async (original) => ({
  ...(await original<typeof import('./display-window')>()),
  closeCustomerDisplay: () => closeCustomerDisplay(),
}));

const toast = { success: vi.fn(), error: vi.fn(), info: vi.fn(), toast: vi.fn() };
vi.mock('../ui/toast', async (original) => ({
  ...(await original<typeof import('../ui/toast')>()),
  useToast: () => toast,
}));

const { ReceiptSettingsSection } = await import('./ReceiptSettingsSection');
const { forgetReceiptSettings, readReceiptSettings, RECEIPT_SETTINGS_KEY } = await import('./settings');

function renderSection(business: BusinessRecord | null, desktop: HarnessValues['desktop'] = {}) {
  return render(
    <FrameHarness values={{ business: { get: async () => business }, desktop }}>
      <ReceiptSettingsSection />
    </FrameHarness>,
  );
}

const switchOf = (id: string) => document.getElementById(id) as HTMLButtonElement;
const hintOf = (id: string) => document.getElementById(`${id}-hint`)?.textContent;
const saveBar = () => screen.queryByRole('region', { name: 'Unsaved changes' });
const preview = () => screen.getByRole('complementary', { name: 'How the receipt prints' });

beforeEach(() => {
  localStorage.clear();
  forgetReceiptSettings();
  vi.clearAllMocks();
});
afterEach(() => vi.restoreAllMocks());

describe('ReceiptSettingsSection', () => {
  it('keeps the logo and tax switches off and locked without a logo or tax number', async () => {
    localStorage.setItem(RECEIPT_SETTINGS_KEY, JSON.stringify({ showLogo: true, showTaxId: true }));
    renderSection({ name: 'Shop', tax_id: '  ' });
    await waitFor(() => expect(within(preview()).getByText('Shop')).toBeInTheDocument());
    expect(switchOf('rc-logo')).toHaveAttribute('aria-checked', 'false');
    expect(switchOf('rc-logo')).toBeDisabled();
    expect(hintOf('rc-logo')).toBe('Add your logo in Business details first.');
    expect(switchOf('rc-tin')).toBeDisabled();
    expect(hintOf('rc-tin')).toBe('Add your Tax ID in Business details first.');
    expect(within(preview()).queryByText(/^TIN/)).toBeNull();
    expect(preview().querySelector('[data-receipt-logo]')).toBeNull();
  });

  it('points an offline store to its store details for the logo', async () => {
    renderSection(null, { mode: 'offline' });
    expect(hintOf('rc-logo')).toBe('Add your logo in Store details first.');
    expect(within(preview()).getByText('Your store')).toBeInTheDocument();
  });

  it('offers the profile tax number and previews it once switched on', async () => {
    renderSection({ name: 'Shop', tax_id: ' 1234-5 ', profile_photo_url: 'https://img.example/logo.png' });
    await waitFor(() => expect(hintOf('rc-tin')).toBe('Under your address: TIN 1234-5.'));
    expect(switchOf('rc-logo')).toHaveAttribute('aria-checked', 'true');
    fireEvent.click(switchOf('rc-tin'));
    expect(within(preview()).getByText('TIN 1234-5')).toBeInTheDocument();
    expect(saveBar()).not.toBeNull();
  });

  it('previews the paper width at once and discards the change', async () => {
    renderSection(null);
    const roll = preview().querySelector('[data-preview-roll]') as HTMLElement;
    expect(roll.style.width).toBe('272px');
    fireEvent.change(screen.getByLabelText('Paper'), { target: { value: '58' } });
    expect(roll.style.width).toBe('181px');
    expect(within(preview()).getByText('An example sale, printed on 58mm paper')).toBeInTheDocument();
    fireEvent.click(within(saveBar() as HTMLElement).getByRole('button', { name: 'Discard' }));
    expect(roll.style.width).toBe('272px');
    expect(saveBar()).toBeNull();
    expect(readReceiptSettings().paper).toBe('80');
  });

  it('hides the save bar when an edit is put back by hand', () => {
    renderSection(null);
    fireEvent.click(switchOf('rc-count'));
    expect(saveBar()).not.toBeNull();
    fireEvent.click(switchOf('rc-count'));
    expect(saveBar()).toBeNull();
  });

  it('saves the draft, closes the customer display when it is switched off, and says so', async () => {
    renderSection(null);
    fireEvent.change(screen.getByPlaceholderText('Thank you for shopping with us'), { target: { value: 'Open 8 to 8' } });
    expect(within(preview()).getByText('Open 8 to 8')).toBeInTheDocument();
    fireEvent.click(switchOf('rc-screen'));
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(readReceiptSettings()).toMatchObject({ message: 'Open 8 to 8', customerScreen: false });
    expect(JSON.parse(localStorage.getItem(RECEIPT_SETTINGS_KEY) ?? '{}')).toMatchObject({ customerScreen: false });
    expect(closeCustomerDisplay).toHaveBeenCalledTimes(1);
    expect(toast.success).toHaveBeenCalledWith('Receipt saved');
    expect(saveBar()).toBeNull();
  });

  it('leaves the display window alone when saved with the customer screen on', () => {
    renderSection(null);
    fireEvent.click(switchOf('rc-auto'));
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(readReceiptSettings().autoPrint).toBe(false);
    expect(closeCustomerDisplay).not.toHaveBeenCalled();
  });
});
