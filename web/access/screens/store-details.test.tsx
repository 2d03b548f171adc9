import { act, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DesktopRuntime } from '../../store/desktop-context';
import type { StoreProfile } from '../../store/settings';
import { StoreDetailsScreen } from './StoreDetailsScreen';
import { dismissToasts, fakeRuntime, renderScreen, toasts } from './test-kit';

afterEach(() => act(() => dismissToasts()));

const stored: StoreProfile = {
  name: 'Mama Put Stores',
  address: 'Wuse 2',
  phone: '08031234567',
  currency: 'NGN',
  logo: 'data:image/png;base64,AAAA',
  taxId: '12345678-0001',
};

function show(updateProfile: DesktopRuntime['updateProfile'] = vi.fn(async () => undefined), profile: StoreProfile = stored) {
  renderScreen(<StoreDetailsScreen />, fakeRuntime({ install: { mode: 'offline', store: profile }, updateProfile }), {
    entries: ['/settings/business'],
  });
  return updateProfile;
}

const saveBar = () => screen.queryByRole('region', { name: 'Unsaved changes' });

describe('StoreDetailsScreen', () => {
  it('shows the stored profile and no save bar until something changes', async () => {
    show();
    expect(screen.getByLabelText('Store name')).toHaveValue('Mama Put Stores');
    expect(screen.getByLabelText('Phone number')).toHaveValue('08031234567');
    expect(screen.getByLabelText('Area or street (optional)')).toHaveValue('Wuse 2');
    expect(screen.getByLabelText('Tax ID (TIN), optional')).toHaveValue('12345678-0001');
    expect(saveBar()).toBeNull();
    await userEvent.type(screen.getByLabelText('Phone number'), '8');
    expect(saveBar()).not.toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Discard' }));
    expect(screen.getByLabelText('Phone number')).toHaveValue('08031234567');
    expect(saveBar()).toBeNull();
  });

  it.each([
    ['a one-letter name', 'Store name', 'M', 'Enter the name of your store.'],
    ['a phone with letters', 'Phone number', '0803-CALL-ME', 'Enter a valid phone number, for example 08031234567.'],
    ['no phone', 'Phone number', '', 'Enter a phone number for the store, for example 08031234567.'],
  ])('with %s shows the error in place of the hint and focuses the field', async (_name, label, value, text) => {
    const updateProfile = show();
    const field = screen.getByLabelText(label);
    await userEvent.clear(field);
    if (value) await userEvent.type(field, value);
    await userEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    expect(field).toHaveAttribute('aria-invalid', 'true');
    expect(field).toHaveFocus();
    expect(updateProfile).not.toHaveBeenCalled();
    if (label === 'Phone number') expect(screen.queryByText('Starting with 0 or +234 both work.')).toBeNull();
  });

  it('focuses the first invalid field when several are wrong', async () => {
    show();
    await userEvent.clear(screen.getByLabelText('Phone number'));
    await userEvent.clear(screen.getByLabelText('Store name'));
    await userEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(screen.getAllByRole('alert')).toHaveLength(2);
    expect(screen.getByLabelText('Store name')).toHaveFocus();
  });

  it('saves the trimmed profile in naira, dropping an emptied tax id and a removed logo', async () => {
    const updateProfile = show();
    await userEvent.type(screen.getByLabelText('Store name'), '  ');
    await userEvent.clear(screen.getByLabelText('Tax ID (TIN), optional'));
    await userEvent.type(screen.getByLabelText('Tax ID (TIN), optional'), '   ');
    await userEvent.click(screen.getByRole('button', { name: 'Remove' }));
    await userEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(updateProfile).toHaveBeenCalledWith({ name: 'Mama Put Stores', address: 'Wuse 2', phone: '08031234567', currency: 'NGN' });
    await waitFor(() => expect(toasts()).toContain('Store details saved'));
  });

  it('keeps the logo and a trimmed tax id when they are set', async () => {
    const updateProfile = show(undefined, { ...stored, taxId: undefined });
    await userEvent.type(screen.getByLabelText('Tax ID (TIN), optional'), ' 555-1 ');
    await userEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(updateProfile).toHaveBeenCalledWith({ ...stored, taxId: '555-1' });
  });

  it.each([
    ['its message', new Error('The store is not open.'), 'The store is not open.'],
    ['a fallback without one', new Error(''), "Couldn't save. Try again."],
  ])('shows a failed save with %s and keeps the edits', async (_name, failure, text) => {
    show(vi.fn(async () => Promise.reject(failure)));
    await userEvent.type(screen.getByLabelText('Area or street (optional)'), ', Abuja');
    await userEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await waitFor(() => expect(toasts()).toContain(text));
    expect(screen.getByLabelText('Area or street (optional)')).toHaveValue('Wuse 2, Abuja');
    expect(saveBar()).not.toBeNull();
  });
});
