import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { BusinessSettings, turnOffConfirmed } from './BusinessSettings';
import { LocationsScreen } from './LocationsScreen';
import { cloud, json, sentTo, show, useFakeCloud } from './test-kit';

useFakeCloud();

const dialog = () => screen.getByRole('dialog');
const BUSINESS = { id: 'B1', name: 'Mama Put', email: 'hi@mamaput.ng', phone_no: '0803', address: { city: 'Ikeja' }, collects_vat: false };

describe('locations', () => {
  it('wraps a single location, keeps an unchanged form from saving and sends trimmed fields', async () => {
    cloud.routes['GET /business/locations'] = () =>
      json({ id: 'l1', name: 'Balogun', address: '12 Balogun St', pricing_currency: 'EUR', is_active: true });
    cloud.routes['PATCH /business/locations/l1'] = () => json({});
    show(<LocationsScreen />);
    expect(await screen.findByText('12 Balogun St · Prices in EUR')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: /Balogun/ }));
    expect(within(dialog()).getByLabelText('Prices at this location in')).toHaveValue('NGN');
    const save = within(dialog()).getByRole('button', { name: 'Save changes' });
    expect(save).toBeDisabled();

    await userEvent.type(within(dialog()).getByLabelText('Name'), ' market ');
    await userEvent.click(save);
    expect(await screen.findByText('Location saved')).toBeInTheDocument();
    expect(sentTo('PATCH /business/locations/l1')[0].body).toEqual({
      name: 'Balogun market',
      address: '12 Balogun St',
      pricing_currency: 'NGN',
      is_active: true,
    });
  });

  it('needs a name and an address to add one, and names a failure', async () => {
    cloud.routes['GET /business/locations'] = () => json([]);
    cloud.routes['POST /business/locations'] = () => json({ detail: 'A location with that name exists' }, 400);
    show(<LocationsScreen />);
    await userEvent.click(await screen.findByRole('button', { name: 'Add a location' }));
    const add = within(dialog()).getByRole('button', { name: 'Add location' });
    await userEvent.type(within(dialog()).getByLabelText('Name'), 'Yaba');
    await userEvent.type(within(dialog()).getByLabelText('Address'), '   ');
    expect(add).toBeDisabled();
    await userEvent.type(within(dialog()).getByLabelText('Address'), '1 Herbert Macaulay Way');
    await userEvent.click(add);
    expect(await screen.findByText('A location with that name exists')).toBeInTheDocument();
    expect(screen.getByRole('dialog')).toBeInTheDocument();
  });
});

describe('business details', () => {
  it('saves only a changed form with a name and e-mail, and discards back to the record', async () => {
    cloud.routes['GET /business/'] = () => json(BUSINESS);
    cloud.routes['PUT /business/'] = () => json(BUSINESS);
    // The value the name field shows in the first screen that has it: never an empty form for a loaded record.
    let firstShown: string | null = null;
    const watch = new MutationObserver(() => {
      const input = document.querySelector<HTMLInputElement>('[data-find="business-name"] input');
      if (input && firstShown === null) firstShown = input.value;
    });
    watch.observe(document.body, { childList: true, subtree: true });
    show(<BusinessSettings section="details" />);
    const name = await screen.findByLabelText('Business name');
    watch.disconnect();
    expect(firstShown).toBe('Mama Put');
    expect(name).toHaveValue('Mama Put');
    expect(screen.getByLabelText('Address')).toHaveValue('');
    expect(screen.queryByRole('region', { name: 'Unsaved changes' })).toBeNull();

    await userEvent.clear(name);
    const bar = screen.getByRole('region', { name: 'Unsaved changes' });
    expect(within(bar).getByRole('button', { name: 'Save changes' })).toBeDisabled();
    await userEvent.click(within(bar).getByRole('button', { name: 'Discard' }));
    expect(name).toHaveValue('Mama Put');

    await userEvent.type(screen.getByLabelText('Tax ID (TIN), optional'), '1234');
    await userEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(await screen.findByText('Business details saved')).toBeInTheDocument();
    expect(sentTo('PUT /business/')[0].body).toEqual({
      name: 'Mama Put',
      email: 'hi@mamaput.ng',
      phone_no: '0803',
      address: '',
      tax_id: '1234',
      profile_photo_url: '',
    });
  });

  it.each([
    ['Mama Put', '  Mama Put ', true],
    ['Mama Put', 'mama put', false],
    ['', '', false],
  ])('turning off %j with %j typed: %s', (name, typed, ok) => {
    expect(turnOffConfirmed(name, typed)).toBe(ok);
  });
});

describe('money and tax', () => {
  it('saves each change at once and puts the record back when the save fails', async () => {
    cloud.routes['GET /business/'] = () => json(BUSINESS);
    cloud.routes['PUT /business/'] = () => json({ detail: 'Not allowed' }, 403);
    show(<BusinessSettings section="money" />);
    const vat = await screen.findByRole('switch');
    await waitFor(() => expect(vat).toBeEnabled());
    await userEvent.click(vat);
    expect(await screen.findByText('Not allowed')).toBeInTheDocument();
    expect(sentTo('PUT /business/')[0].body).toEqual({ default_currency: 'NGN', pricing_currency: 'NGN', collects_vat: true });
    await waitFor(() => expect(screen.getByRole('switch')).toHaveAttribute('aria-checked', 'false'));
  });
});

describe('online team', () => {
  it('reads roles given by name, counts members without a flag as active, and saves only a change', async () => {
    cloud.routes['GET /business/operators'] = () =>
      json({ operators: [{ id: 'o1', name: 'Chidi', email: 'c@x.ng', role: { role_name: 'store manager' } }] });
    cloud.routes['GET /roles/'] = () => json([{ id: 'r1', name: 'Store Manager' }, { id: 'r2', name: 'Cashier' }]);
    cloud.routes['PUT /business/operators'] = () => json({});
    show(<BusinessSettings section="team" />);
    expect(await screen.findByText('c@x.ng · Store Manager')).toBeInTheDocument();
    expect(screen.getByText('Active')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: /Chidi/ }));
    expect(within(dialog()).getByLabelText('Role')).toHaveValue('r1');
    expect(within(dialog()).getByRole('button', { name: 'Save changes' })).toBeDisabled();
    await userEvent.selectOptions(within(dialog()).getByLabelText('Role'), 'r2');
    await userEvent.click(within(dialog()).getByRole('button', { name: 'Save changes' }));
    expect(await screen.findByText('Saved')).toBeInTheDocument();
    const [sent] = sentTo('PUT /business/operators');
    expect(new URL(sent.address).searchParams.get('operator_id')).toBe('o1');
    expect(sent.body).toEqual({ name: 'Chidi', email: 'c@x.ng', role_id: 'r2', role: 'r2' });
  });
});

describe('roles', () => {
  it('creates a role with the fallback catalogue and hides the save bar again after an undone tick', async () => {
    cloud.routes['GET /roles/'] = () => json({ roles: [{ id: 'r1', name: 'Cashier', permissions: ['sales:view', 'sales:create'], assigned_operators: 1 }] });
    cloud.routes['GET /permissions/'] = () => json([]);
    cloud.routes['POST /roles/'] = () => json({});
    show(<BusinessSettings section="roles" />);
    expect(await screen.findByText('Limited access · 2 permissions')).toBeInTheDocument();
    expect(screen.getByText('1 person')).toBeInTheDocument();

    await userEvent.click(screen.getByRole('button', { name: /Cashier/ }));
    const box = await screen.findByRole('checkbox', { name: 'View POS sales' });
    expect(box).toBeChecked();
    await userEvent.click(box);
    expect(screen.getByRole('region', { name: 'Unsaved changes' })).toBeInTheDocument();
    await userEvent.click(box);
    expect(screen.queryByRole('region', { name: 'Unsaved changes' })).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: /Roles/ }));

    await userEvent.click(screen.getByRole('button', { name: /New role/ }));
    expect(await screen.findByText('Orders')).toBeInTheDocument();
    expect(screen.getByRole('checkbox', { name: 'View business settings' })).toBeChecked();
    await userEvent.type(screen.getByLabelText('Role name'), ' Stock keeper ');
    await userEvent.click(screen.getByRole('checkbox', { name: 'Create inventory item' }));
    await userEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(await screen.findByText('Role created')).toBeInTheDocument();
    expect(sentTo('POST /roles/')[0].body).toEqual({
      name: 'Stock keeper',
      permission_ids: ['business:view', 'inventory:create'],
      permissions: ['business:view', 'inventory:create'],
    });
  });
});
