import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { chartLabel, SimpleBarChart } from './BarChart';
import { Field, Label, PasswordInput } from './fields';
import { LabelledSwitch, Switch } from './Switch';
import { TabStrip, tabForKey } from './TabStrip';
import { Tooltip } from './tooltip';
import { randomHexId, useDebouncedValue } from './utils';

describe('TabStrip', () => {
  it.each([
    ['ArrowRight', 0, 1],
    ['ArrowRight', 2, 0],
    ['ArrowLeft', 0, 2],
    ['ArrowLeft', 2, 1],
    ['Home', 2, 0],
    ['End', 0, 2],
    ['End', 2, 2],
    ['Tab', 1, null],
    ['a', 1, null],
  ])('%s from %i gives %s', (key, from, to) => {
    expect(tabForKey(key, from, 3)).toBe(to);
  });

  it('moves the choice and the focus with the arrows, keeping only the chosen tab in the Tab order', async () => {
    const user = userEvent.setup();
    function Harness() {
      const [value, setValue] = useState('a');
      return (
        <TabStrip
          label="Report"
          value={value}
          onChange={setValue}
          tabs={[
            { id: 'a', label: 'Money' },
            { id: 'b', label: 'Products' },
            { id: 'c', label: 'People' },
          ]}
        />
      );
    }
    render(<Harness />);
    const money = screen.getByRole('tab', { name: 'Money' });
    expect(money).toHaveAttribute('id', 'tab-a');
    expect(screen.getByRole('tab', { name: 'People' })).toHaveAttribute('tabindex', '-1');
    money.focus();
    await user.keyboard('{ArrowLeft}');
    const people = screen.getByRole('tab', { name: 'People' });
    expect(people).toHaveAttribute('aria-selected', 'true');
    expect(people).toHaveFocus();
    await user.keyboard('{End}');
    expect(people).toHaveFocus();
    expect(screen.getByRole('tablist', { name: 'Report' })).toBeInTheDocument();
  });
});


describe('Switch', () => {
  it('asks for the opposite of what it shows, and nothing when disabled', async () => {
    const onChange = vi.fn();
    const { rerender } = render(<Switch checked={false} onChange={onChange} label="Print" />);
    const toggle = screen.getByRole('switch', { name: 'Print' });
    await userEvent.click(toggle);
    await userEvent.click(toggle);
    expect(onChange.mock.calls).toEqual([[true], [true]]);
    rerender(<Switch checked onChange={onChange} label="Print" disabled />);
    await userEvent.click(toggle);
    expect(onChange).toHaveBeenCalledTimes(2);
    expect(toggle).toHaveAttribute('aria-checked', 'true');
  });

  it('shows its label, which names it and flips it once per click', async () => {
    const onChange = vi.fn();
    render(<LabelledSwitch checked={false} onChange={onChange} label="Print the receipt" />);
    const toggle = screen.getByRole('switch', { name: 'Print the receipt' });
    await userEvent.click(screen.getByText('Print the receipt'));
    await userEvent.click(toggle);
    expect(onChange.mock.calls).toEqual([[true], [true]]);
  });
});

describe('useDebouncedValue', () => {
  it('gives the first value at once and the last of a burst 250 ms after it', () => {
    vi.useFakeTimers();
    const { result, rerender } = renderHook(({ v }) => useDebouncedValue(v), { initialProps: { v: 'a' } });
    expect(result.current).toBe('a');
    const seen = new Set<string>();
    for (const v of ['b', 'c', 'd', 'e', 'f']) {
      rerender({ v });
      act(() => {
        vi.advanceTimersByTime(100);
      });
      seen.add(result.current);
    }
    expect([...seen]).toEqual(['a']);
    act(() => {
      vi.advanceTimersByTime(149);
    });
    expect(result.current).toBe('a');
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(result.current).toBe('f');
    vi.useRealTimers();
  });
});

describe('randomHexId', () => {
  it('gives 24 lower-case hexadecimal characters, different each time', () => {
    const ids = Array.from({ length: 50 }, randomHexId);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{24}$/);
    expect(new Set(ids).size).toBe(50);
  });
});

describe('Label', () => {
  it('points at the first unlabelled field of its parent, keeping an id it already has', () => {
    render(
      <Field>
        <Label>Name</Label>
        <input id="name-field" />
        <Label>Phone</Label>
        <input />
      </Field>,
    );
    expect(screen.getByLabelText('Name')).toHaveAttribute('id', 'name-field');
    const phone = screen.getByLabelText('Phone');
    expect(phone.id).toMatch(/^f[^:]+$/);
    expect(phone).not.toBe(screen.getByLabelText('Name'));
  });

  it('keeps an explicit htmlFor', () => {
    render(
      <div>
        <Label htmlFor="other">Other</Label>
        <input />
        <input id="other" />
      </div>,
    );
    expect(screen.getByLabelText('Other')).toHaveAttribute('id', 'other');
  });
});

describe('PasswordInput', () => {
  it('shows and hides the text without taking focus from the field', async () => {
    const user = userEvent.setup();
    render(<PasswordInput aria-label="Password" />);
    const field = screen.getByLabelText('Password');
    await user.click(field);
    await user.click(screen.getByRole('button', { name: 'Show password' }));
    expect(field).toHaveAttribute('type', 'text');
    expect(field).toHaveFocus();
    expect(screen.getByRole('button', { name: 'Hide password' })).toHaveAttribute('aria-pressed', 'true');
  });

  it('tags Caps Lock while a key says it is on, and clears it when the field loses focus', () => {
    render(<PasswordInput aria-label="Password" />);
    const field = screen.getByLabelText('Password');
    // jsdom does not take the Caps Lock state from an event's init: give the event its own.
    const capsOn = new KeyboardEvent('keydown', { key: 'A', bubbles: true });
    Object.defineProperty(capsOn, 'getModifierState', { value: (k: string) => k === 'CapsLock' });
    act(() => {
      field.dispatchEvent(capsOn);
    });
    expect(screen.getByRole('status')).toHaveTextContent('Caps Lock on');
    expect(field.style.paddingRight).toBe('144px');
    fireEvent.blur(field);
    expect(screen.queryByRole('status')).toBeNull();
    expect(field.style.paddingRight).toBe('48px');
  });
});

describe('Tooltip', () => {
  it('draws only its child for an empty label', () => {
    const { container } = render(
      <Tooltip label="">
        <button type="button">Go</button>
      </Tooltip>,
    );
    expect(container.innerHTML).toBe('<button type="button">Go</button>');
  });
});

describe('SimpleBarChart', () => {
  const bars = [
    { key: 'mon', tick: 'M', name: 'Monday', value: 1200 },
    { key: 'tue', tick: 'T', name: 'Tuesday', value: 0 },
  ];
  it('names every bar with its formatted value', () => {
    expect(chartLabel('Sales by day', bars, (v) => `₦${v}`)).toBe('Sales by day: Monday ₦1200, Tuesday ₦0');
    render(<SimpleBarChart bars={bars} label="Sales by day" format={(v) => `₦${v}`} />);
    expect(screen.getByRole('img', { name: 'Sales by day: Monday ₦1200, Tuesday ₦0' })).toBeInTheDocument();
  });

  it('highlights no bar and draws no top label when the highlight matches none', () => {
    const { container } = render(<SimpleBarChart bars={bars} label="x" highlight="sun" topLabel="Best" format={String} />);
    expect(container.querySelector('[data-highlight]')).toBeNull();
    expect(container.textContent).not.toContain('Best');
  });
});
