import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CopyChip } from './copy';
import { Menu, MenuCheckboxItem, MenuIconButton, MenuItem, MenuRadioGroup, MenuRadioItem, menuTip } from './menu';
import { Modal } from './Modal';
import { Tooltip, TOOLTIP_DELAY_MS } from './tooltip';
import { LAYERS } from './theme';
import { ToastProvider } from './toast';
import { FiltersMenu, ListFilterMenu } from './toolbar';

function Picker() {
  const [value, setValue] = useState('a');
  const [ticked, setTicked] = useState(false);
  return (
    <Menu trigger={<button type="button">Open</button>}>
      <MenuRadioGroup value={value} onValueChange={setValue}>
        <MenuRadioItem value="a">Alpha</MenuRadioItem>
        <MenuRadioItem value="b">Beta</MenuRadioItem>
      </MenuRadioGroup>
      <MenuCheckboxItem checked={ticked} onCheckedChange={setTicked}>
        Show codes
      </MenuCheckboxItem>
      <MenuItem>Plain</MenuItem>
    </Menu>
  );
}

describe('Menu', () => {
  it('closes on a radio choice and stays open for a tick', async () => {
    const user = userEvent.setup();
    render(<Picker />);
    await user.click(screen.getByRole('button', { name: 'Open' }));
    await user.click(screen.getByRole('menuitemcheckbox', { name: 'Show codes' }));
    expect(screen.getByRole('menuitemcheckbox', { name: 'Show codes' })).toHaveAttribute('aria-checked', 'true');
    await user.click(screen.getByRole('menuitemradio', { name: 'Beta' }));
    expect(screen.queryByRole('menu')).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Open' }));
    expect(screen.getByRole('menuitemradio', { name: 'Beta' })).toHaveAttribute('aria-checked', 'true');
  });

  it('takes the tooltip of an icon trigger from its label unless a tip is given', () => {
    const icon = <MenuIconButton aria-label="Columns">x</MenuIconButton>;
    expect(menuTip(icon, undefined)).toBe('Columns');
    expect(menuTip(icon, 'Pick columns')).toBe('Pick columns');
    expect(menuTip(<button type="button" aria-label="Other" />, undefined)).toBeUndefined();
  });

  // A menu opened from a dialog must be drawn above that dialog, not under
  // its backdrop.
  it('draws its popup above the dialog that opened it, and at the usual level elsewhere', async () => {
    const user = userEvent.setup();
    render(
      <>
        <Menu trigger={<button type="button">Page menu</button>}>
          <MenuItem>On the page</MenuItem>
        </Menu>
        <Modal open onClose={() => undefined} title="Edit">
          <Menu trigger={<button type="button">Dialog menu</button>}>
            <MenuItem>In the dialog</MenuItem>
          </Menu>
        </Modal>
      </>,
    );
    await user.click(screen.getByRole('button', { name: 'Dialog menu' }));
    const inDialog = Number(screen.getByRole('menu').style.zIndex);
    expect(inDialog).toBeGreaterThan(LAYERS.dialog);
    expect(inDialog).toBeLessThan(LAYERS.tooltip);
  });

  it('leaves a page menu at the popup level, under dialogs', async () => {
    const user = userEvent.setup();
    render(
      <Menu trigger={<button type="button">Page menu</button>}>
        <MenuItem>On the page</MenuItem>
      </Menu>,
    );
    await user.click(screen.getByRole('button', { name: 'Page menu' }));
    expect(Number(screen.getByRole('menu').style.zIndex)).toBe(LAYERS.popup);
  });

  it('lets Escape in a menu inside a dialog close the menu only', async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    render(
      <Modal open onClose={onClose} title="Edit">
        <Menu trigger={<button type="button">Dialog menu</button>}>
          <MenuItem>In the dialog</MenuItem>
        </Menu>
      </Modal>,
    );
    await user.click(screen.getByRole('button', { name: 'Dialog menu' }));
    expect(screen.getByRole('menu')).toBeInTheDocument();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
  });
});

// A closed menu draws only its button until someone comes to it; it must
// still open, take the keys and name itself as a live one does.
describe('Menu before first use', () => {
  afterEach(() => vi.useRealTimers());

  const rowMenu = (onOpenChange?: (open: boolean) => void) => (
    <Menu trigger={<MenuIconButton aria-label="More for Ada">x</MenuIconButton>} onOpenChange={onOpenChange}>
      <MenuItem>Edit details</MenuItem>
    </Menu>
  );

  it('says it opens a closed menu, and opens on the first press', async () => {
    const user = userEvent.setup();
    const onOpenChange = vi.fn();
    render(rowMenu(onOpenChange));
    const button = screen.getByRole('button', { name: 'More for Ada' });
    expect(button).toHaveAttribute('aria-haspopup', 'menu');
    expect(button).toHaveAttribute('aria-expanded', 'false');
    await user.click(button);
    expect(screen.getByRole('menuitem', { name: 'Edit details' })).toBeInTheDocument();
    expect(onOpenChange).toHaveBeenCalledWith(true);
    expect(screen.getByRole('button', { name: 'More for Ada' })).toHaveAttribute('aria-expanded', 'true');
  });

  it('keeps the focus on its button when tabbed to, and opens from the keyboard', async () => {
    const user = userEvent.setup();
    render(
      <>
        <button type="button">Before</button>
        {rowMenu()}
      </>,
    );
    await user.click(screen.getByRole('button', { name: 'Before' }));
    await user.tab();
    expect(screen.getByRole('button', { name: 'More for Ada' })).toHaveFocus();
    await user.keyboard('{Enter}');
    expect(screen.getByRole('menuitem', { name: 'Edit details' })).toBeInTheDocument();
  });

  // React reads a pointer coming and going from "over" and "out".
  const rest = (el: Element) => fireEvent.pointerOver(el, { pointerType: 'mouse' });
  const leave = (el: Element) => fireEvent.pointerOut(el, { pointerType: 'mouse' });

  it('shows its tooltip once the pointer rests on it, not when it passes over', () => {
    vi.useFakeTimers();
    render(rowMenu());
    const button = screen.getByRole('button', { name: 'More for Ada' });
    rest(button);
    act(() => vi.advanceTimersByTime(TOOLTIP_DELAY_MS - 1));
    leave(button);
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.queryByRole('tooltip')).toBeNull();
    expect(screen.getByRole('button', { name: 'More for Ada' })).toBe(button);
    rest(button);
    act(() => vi.advanceTimersByTime(TOOLTIP_DELAY_MS));
    expect(screen.getByRole('tooltip')).toHaveTextContent('More for Ada');
  });

  it('leaves no timer behind when it goes while the pointer rests on it', () => {
    vi.useFakeTimers();
    const { unmount } = render(rowMenu());
    rest(screen.getByRole('button', { name: 'More for Ada' }));
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('a lazy tooltip', () => {
  afterEach(() => vi.useRealTimers());
  const rest = (el: Element) => fireEvent.pointerOver(el, { pointerType: 'mouse' });

  it('shows once the pointer rests on its child, and only where the child is cut when asked', () => {
    vi.useFakeTimers();
    render(
      <>
        <Tooltip label="Rice, 50 kg bag" lazy>
          <span>Rice</span>
        </Tooltip>
        <Tooltip label="Beans" whenCut lazy>
          <span>Beans</span>
        </Tooltip>
      </>,
    );
    rest(screen.getByText('Beans'));
    act(() => vi.advanceTimersByTime(TOOLTIP_DELAY_MS));
    expect(screen.queryByRole('tooltip')).toBeNull();
    rest(screen.getByText('Rice'));
    act(() => vi.advanceTimersByTime(TOOLTIP_DELAY_MS));
    expect(screen.getByRole('tooltip')).toHaveTextContent('Rice, 50 kg bag');
  });

  it('keeps the focus on its child when tabbed to, and shows', async () => {
    const user = userEvent.setup();
    render(
      <Tooltip label="Payment not checked yet" lazy>
        <button type="button">Unchecked</button>
      </Tooltip>,
    );
    await user.tab();
    expect(screen.getByRole('button', { name: 'Unchecked' })).toHaveFocus();
    expect(await screen.findByRole('tooltip')).toHaveTextContent('Payment not checked yet');
  });
});

describe('filter menus', () => {
  it('marks a chosen filter and names it; a stale value shows the plain label', () => {
    const options = [{ value: 'paid', label: 'Paid', count: 1200 }];
    const { rerender } = render(<ListFilterMenu label="Status" anyLabel="Any" value="paid" options={options} onChange={() => undefined} />);
    expect(screen.getByRole('button', { name: 'Status: Paid. Change' })).toBeInTheDocument();
    rerender(<ListFilterMenu label="Status" anyLabel="Any" value="gone" options={options} onChange={() => undefined} />);
    expect(screen.getByRole('button', { name: 'Status' })).toBeInTheDocument();
  });

  it('clears only the filters that are set, and cannot clear when none is', async () => {
    const user = userEvent.setup();
    const a = vi.fn();
    const b = vi.fn();
    const filters = (av: string, bv: string) => [
      { label: 'Status', anyLabel: 'Any status', value: av, options: [{ value: 'paid', label: 'Paid' }], onChange: a },
      { label: 'Method', anyLabel: 'Any method', value: bv, options: [{ value: 'cash', label: 'Cash' }], onChange: b },
    ];
    const { rerender } = render(<FiltersMenu filters={filters('paid', '')} />);
    await user.click(screen.getByRole('button', { name: 'Filters: 1 set' }));
    await user.click(screen.getByRole('menuitem', { name: 'Clear filters' }));
    expect(a).toHaveBeenCalledWith('');
    expect(b).not.toHaveBeenCalled();
    rerender(<FiltersMenu filters={filters('', '')} />);
    await user.click(screen.getByRole('button', { name: 'Filters' }));
    expect(screen.getByRole('menuitem', { name: 'Clear filters' })).toHaveAttribute('data-disabled');
  });
});

describe('CopyChip', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('shows the end of a long reference and copies all of it', async () => {
    const writeText = vi.fn(async () => undefined);
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    render(
      <ToastProvider>
        <CopyChip value="65f1a2b3c4d5e6f7a8b9c0d1" what="Order number" />
      </ToastProvider>,
    );
    const chip = screen.getByRole('button', { name: 'Copy order number 65f1a2b3c4d5e6f7a8b9c0d1' });
    expect(chip).toHaveTextContent('…a8b9c0d1');
    await act(async () => chip.click());
    expect(writeText).toHaveBeenCalledWith('65f1a2b3c4d5e6f7a8b9c0d1');
    expect(await screen.findByText('Order number copied.')).toBeInTheDocument();
  });

  it('says so when the clipboard refuses', async () => {
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: async () => Promise.reject(new Error('denied')) } });
    render(
      <ToastProvider>
        <CopyChip value="0123456789012" what="Account number" />
      </ToastProvider>,
    );
    await act(async () => screen.getByRole('button').click());
    expect(await screen.findByText('Could not copy the account number.')).toBeInTheDocument();
  });
});
