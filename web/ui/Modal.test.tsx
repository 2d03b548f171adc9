import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { usePopupLayer } from './layers';
import { Menu, MenuItem } from './menu';
import { Modal, shouldDismissOnBackdrop } from './Modal';
import { modalStack } from './modalStack';
import { nextFocusIndex } from './useFocusTrap';
import { SidePanel } from './SidePanel';
import { LAYERS } from './theme';

describe('shouldDismissOnBackdrop', () => {
  it.each([
    [true, true, false, undefined, true],
    [true, false, false, undefined, false],
    [false, true, false, undefined, false],
    [true, true, true, undefined, false],
    [true, true, false, false, false],
    [true, true, false, true, true],
  ])('pressed %s, released %s, dirty %s, allowed %s → %s', (pressed, released, dirty, allowed, expected) => {
    expect(shouldDismissOnBackdrop({ pressedOnBackdrop: pressed, releasedOnBackdrop: released, dirty, dismissOnBackdrop: allowed })).toBe(expected);
  });
});

describe('nextFocusIndex', () => {
  it.each([
    [-1, 3, false, 0],
    [-1, 3, true, 2],
    [0, 3, true, 2],
    [2, 3, false, 0],
    [1, 3, false, 2],
    [1, 3, true, 0],
    [0, 1, false, 0],
    [0, 1, true, 0],
  ])('from %i of %i (back %s) goes to %i', (current, count, back, expected) => {
    expect(nextFocusIndex(current, count, back)).toBe(expected);
  });
});

function PanelWithConfirm({ onPanelKey }: { onPanelKey?: (e: KeyboardEvent) => void }) {
  const [panel, setPanel] = useState(false);
  const [confirm, setConfirm] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setPanel(true)}>
        Row 1
      </button>
      <SidePanel open={panel} onClose={() => setPanel(false)} title="Sale 1" onKeyDown={onPanelKey}>
        <button type="button" onClick={() => setConfirm(true)}>
          Delete
        </button>
        <input aria-label="Note" />
      </SidePanel>
      <Modal open={confirm} onClose={() => setConfirm(false)} title="Are you sure?" footer={<button type="button">Yes</button>}>
        <input aria-label="Reason" />
      </Modal>
    </>
  );
}

describe('the modal stack', () => {
  it('closes only the overlay in front on Escape, then the one behind', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    render(<PanelWithConfirm />);
    await user.click(screen.getByRole('button', { name: 'Row 1' }));
    await user.click(screen.getByRole('button', { name: 'Delete' }));
    expect(screen.getByRole('dialog', { name: 'Are you sure?' })).toBeInTheDocument();
    expect(modalStack.size).toBe(2);

    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog', { name: 'Are you sure?' })).not.toBeInTheDocument();
    expect(screen.getByRole('dialog', { name: 'Sale 1' })).toBeInTheDocument();
    expect(modalStack.size).toBe(1);
    // Focus is back on what opened the dialog.
    expect(screen.getByRole('button', { name: 'Delete' })).toHaveFocus();

    await user.keyboard('{Escape}');
    act(() => {
      vi.advanceTimersByTime(200);
    });
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(modalStack.size).toBe(0);
    expect(screen.getByRole('button', { name: 'Row 1' })).toHaveFocus();
    vi.useRealTimers();
  });

  it('gives the panel keys outside text fields, never while a dialog is in front', async () => {
    const keys: string[] = [];
    const user = userEvent.setup();
    render(<PanelWithConfirm onPanelKey={(e) => keys.push(e.key)} />);
    await user.click(screen.getByRole('button', { name: 'Row 1' }));
    await user.keyboard('{ArrowDown}');
    await user.click(screen.getByRole('textbox', { name: 'Note' }));
    await user.keyboard('{ArrowDown}');
    expect(keys).toEqual(['ArrowDown']);
    await user.click(screen.getByRole('button', { name: 'Delete' }));
    await user.keyboard('{ArrowUp}');
    expect(keys).toEqual(['ArrowDown']);
  });
});

function PopupHere({ name }: { name: string }) {
  return <div data-testid={name} style={{ zIndex: usePopupLayer() }} />;
}

function DialogOverDialog() {
  const [second, setSecond] = useState(false);
  return (
    <>
      <PopupHere name="page popup" />
      <Modal open onClose={() => undefined} title="First">
        <PopupHere name="first popup" />
        <button type="button" onClick={() => setSecond(true)}>
          More
        </button>
      </Modal>
      <Modal open={second} onClose={() => setSecond(false)} title="Second">
        <PopupHere name="second popup" />
      </Modal>
    </>
  );
}

describe('overlay layers', () => {
  it('draws each pop-up above its own dialog, and a dialog opened later above both', async () => {
    const user = userEvent.setup();
    render(<DialogOverDialog />);
    await user.click(screen.getByRole('button', { name: 'More' }));
    const level = (el: HTMLElement) => Number(el.style.zIndex);
    const backdrop = (name: string) => level(screen.getByRole('dialog', { name }).closest<HTMLElement>('[data-modal-backdrop]')!);
    const popup = (name: string) => level(screen.getByTestId(name));
    const order = [
      popup('page popup'),
      backdrop('First'),
      popup('first popup'),
      backdrop('Second'),
      popup('second popup'),
      LAYERS.tooltip,
    ];
    expect(order).toEqual([...order].sort((a, b) => a - b));
    expect(new Set(order).size).toBe(order.length);
  });
});

describe('Modal focus', () => {
  it('focuses the first field of the body and wraps Tab both ways', async () => {
    const user = userEvent.setup();
    // Controls outside the dialog: Tab must never reach them.
    render(
      <>
        <button type="button">Before</button>
        <Modal open onClose={() => undefined} title="Add" footer={<button type="button">Save</button>}>
          <input aria-label="Name" />
          <input aria-label="Phone" />
        </Modal>
        <button type="button">After</button>
      </>,
    );
    const name = screen.getByRole('textbox', { name: 'Name' });
    const phone = screen.getByRole('textbox', { name: 'Phone' });
    const close = screen.getByRole('button', { name: 'Close' });
    const save = screen.getByRole('button', { name: 'Save' });
    expect(name).toHaveFocus();
    await user.tab();
    expect(phone).toHaveFocus();
    await user.tab();
    expect(save).toHaveFocus();
    await user.tab();
    expect(close).toHaveFocus();
    await user.tab({ shift: true });
    expect(save).toHaveFocus();
  });

  it.each<[string, boolean, string]>([
    ['to the control that opened it', true, 'Open'],
    ['to the screen home field when it opened by itself', false, 'Scan'],
  ])('gives focus back on close %s', async (_, fromButton, back) => {
    const user = userEvent.setup();
    function Screen() {
      const [open, setOpen] = useState(!fromButton);
      return (
        <>
          <input aria-label="Scan" data-focus-home="" />
          <button type="button" onClick={() => setOpen(true)}>
            Open
          </button>
          <Modal open={open} onClose={() => setOpen(false)} title="Start your shift">
            <input aria-label="Cash" />
          </Modal>
        </>
      );
    }
    render(<Screen />);
    if (fromButton) await user.click(screen.getByRole('button', { name: 'Open' }));
    expect(screen.getByRole('textbox', { name: 'Cash' })).toHaveFocus();
    await user.keyboard('{Escape}');
    expect(screen.getByRole(back === 'Open' ? 'button' : 'textbox', { name: back })).toHaveFocus();
  });

  it.each<[string, boolean]>([
    ['a field that takes focus by itself', true],
    ['its first field', false],
  ])('gives focus back to the button it was opened from by Enter, past %s', async (_, autoFocus) => {
    const user = userEvent.setup();
    function Screen() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            New product
          </button>
          <Modal open={open} onClose={() => setOpen(false)} title="New product">
            <input aria-label="Name" autoFocus={autoFocus} />
          </Modal>
        </>
      );
    }
    render(<Screen />);
    const opener = screen.getByRole('button', { name: 'New product' });
    opener.focus();
    await user.keyboard('{Enter}');
    expect(screen.getByRole('textbox', { name: 'Name' })).toHaveFocus();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(opener).toHaveFocus();
  });

  it("gives focus back to a menu's button when the dialog was opened from the menu", async () => {
    const user = userEvent.setup();
    function Account() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <Menu trigger={<button type="button">Signed in: Amaka</button>}>
            <MenuItem onSelect={() => setOpen(true)}>Sign out</MenuItem>
          </Menu>
          <Modal open={open} onClose={() => setOpen(false)} title="Sign out?" footer={<button type="button">Sign out</button>} />
        </>
      );
    }
    render(<Account />);
    // The menu's button is drawn anew as the focus reaches it: find it again each time.
    const trigger = () => screen.getByRole('button', { name: 'Signed in: Amaka' });
    trigger().focus();
    await user.keyboard('{Enter}');
    await user.keyboard('{Enter}');
    expect(await screen.findByRole('dialog', { name: 'Sign out?' })).toBeInTheDocument();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(trigger()).toHaveFocus();
  });

  it('keeps focus on the only control, the close button', async () => {
    const user = userEvent.setup();
    render(
      <>
        <button type="button">Outside</button>
        <Modal open onClose={() => undefined} title="Nothing to do" />
      </>,
    );
    const dialog = screen.getByRole('dialog', { name: 'Nothing to do' });
    expect(dialog).toHaveFocus();
    const close = screen.getByRole('button', { name: 'Close' });
    await user.tab();
    expect(close).toHaveFocus();
    await user.tab();
    expect(close).toHaveFocus();
    await user.tab({ shift: true });
    expect(close).toHaveFocus();
  });

  it('leaves Escape and Tab inside its own-keys parts alone', async () => {
    const onClose = vi.fn();
    const user = userEvent.setup();
    render(
      <Modal open onClose={onClose} title="Edit">
        <div data-own-keys="">
          <input aria-label="Cell" />
        </div>
      </Modal>,
    );
    const cell = screen.getByRole('textbox', { name: 'Cell' });
    expect(cell).toHaveFocus();
    fireEvent.keyDown(cell, { key: 'Escape' });
    const tab = fireEvent.keyDown(cell, { key: 'Tab' });
    expect(onClose).not.toHaveBeenCalled();
    expect(tab).toBe(true);
    expect(cell).toHaveFocus();
  });
});

describe('Modal dismissal', () => {
  const backdropOf = () => document.querySelector('[data-modal-backdrop]') as HTMLElement;

  it('closes on a press and release both on the backdrop, not on a drag out of the box', () => {
    const onClose = vi.fn();
    render(<Modal open onClose={onClose} title="Pick" />);
    const box = screen.getByRole('dialog');
    fireEvent.pointerDown(box);
    fireEvent.pointerUp(backdropOf());
    fireEvent.pointerDown(backdropOf());
    fireEvent.pointerUp(box);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.pointerDown(backdropOf());
    fireEvent.pointerUp(backdropOf());
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('is not dismissed by the backdrop after typing, until it is opened again', async () => {
    const user = userEvent.setup();
    function Harness() {
      const [open, setOpen] = useState(true);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            Open
          </button>
          <Modal open={open} onClose={() => setOpen(false)} title="Form">
            <input aria-label="Name" />
          </Modal>
        </>
      );
    }
    render(<Harness />);
    await user.type(screen.getByRole('textbox', { name: 'Name' }), 'a');
    fireEvent.pointerDown(backdropOf());
    fireEvent.pointerUp(backdropOf());
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Open' }));
    fireEvent.pointerDown(backdropOf());
    fireEvent.pointerUp(backdropOf());
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it('ignores the backdrop when told to', () => {
    const onClose = vi.fn();
    render(<Modal open onClose={onClose} title="Must answer" dismissOnBackdrop={false} />);
    fireEvent.pointerDown(backdropOf());
    fireEvent.pointerUp(backdropOf());
    expect(onClose).not.toHaveBeenCalled();
  });

  it('draws no body for a dialog without children, and names an untitled one "Dialog"', () => {
    render(<Modal open onClose={() => undefined} />);
    expect(screen.getByRole('dialog', { name: 'Dialog' })).toBeInTheDocument();
    expect(document.querySelector('[data-modal-body]')).toBeNull();
  });
});

describe('side panel with a popup over it', () => {
  it('lets Escape close an open menu before the panel', async () => {
    const { Menu, MenuItem } = await import('./menu');
    const user = userEvent.setup();
    const onClose = vi.fn();
    render(
      <SidePanel open onClose={onClose} title="Sale">
        <Menu trigger={<button type="button">More</button>}>
          <MenuItem>Print</MenuItem>
        </Menu>
      </SidePanel>,
    );
    await user.click(screen.getByRole('button', { name: 'More' }));
    expect(screen.getByRole('menu')).toBeInTheDocument();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    await user.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('lets Escape close an open day picker before the panel', async () => {
    const { DayPicker } = await import('./dates');
    const user = userEvent.setup();
    const onClose = vi.fn();
    render(
      <SidePanel open onClose={onClose} title="Sale">
        <DayPicker value="2025-02-03" today="2025-02-03" yesterday="2025-02-02" onChange={() => undefined} />
      </SidePanel>,
    );
    await user.click(screen.getByRole('button', { name: 'Day: Today. Change the day' }));
    expect(screen.getByRole('button', { name: 'Yesterday' })).toBeInTheDocument();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('button', { name: 'Yesterday' })).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
  });
});
