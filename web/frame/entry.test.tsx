import { act, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { isCustomerDisplayWindow } from './customerDisplay';
import { mountPage } from './entry';
import { createQueryClient } from './query';

describe('isCustomerDisplayWindow', () => {
  it.each([
    ['#/customer-display', null, true],
    ['#/customer-display?x=1', 'main', true],
    ['', 'customer', true],
    ['#/pos', 'customer', true],
    ['#/pos', 'main', false],
    ['#/customer', null, false],
    ['', null, false],
  ])('hash %j, window %j → %s', (hash, label, expected) => {
    expect(isCustomerDisplayWindow(hash, label)).toBe(expected);
  });
});

describe('mountPage', () => {
  let unmount: (() => void) | null = null;
  afterEach(() => {
    act(() => unmount?.());
    unmount = null;
    window.location.hash = '';
    document.body.innerHTML = '';
  });

  async function mountAt(hash: string, startMarkup = '') {
    window.location.hash = hash;
    const element = document.createElement('div');
    element.id = 'root';
    element.innerHTML = startMarkup;
    document.body.appendChild(element);
    await act(async () => {
      const root = await mountPage(element, createQueryClient());
      unmount = () => root.unmount();
    });
    return element;
  }

  it('mounts only the customer display under "#/customer-display"', async () => {
    const root = await mountAt('#/customer-display');
    expect(root.querySelector('[data-customer-display]')).not.toBeNull();
    expect(screen.queryByLabelText('Notifications')).toBeNull();
  });

  it('mounts the main window with its notices', async () => {
    const root = await mountAt('#/');
    expect(root.querySelector('[data-customer-display]')).toBeNull();
    expect(screen.getByLabelText('Notifications')).toBeInTheDocument();
  });

  // The index page's start frame sits in the root until the window's own tree
  // is there (React empties the root as it mounts); left behind, it would
  // cover the screens.
  it.each(['#/', '#/customer-display'])('takes the start frame away once the tree of %s is in the page', async (hash) => {
    const root = await mountAt(hash, '<div class="start-frame"><p>kavra</p></div>');
    expect(root.querySelector('.start-frame')).toBeNull();
    expect(root.children.length).toBeGreaterThan(0);
  });

  it('renders the kit page at "#/kit" without console errors', async () => {
    const errors = vi.spyOn(console, 'error');
    const root = await mountAt('#/kit');
    await act(async () => {
      await new Promise((r) => setTimeout(r, 50));
    });
    await screen.findByText('The kit', undefined, { timeout: 25_000 });
    expect(root.querySelector('[data-kit-demo]')).not.toBeNull();
    expect(screen.getAllByRole('table').length).toBeGreaterThan(0);
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
  }, 30_000);
});
