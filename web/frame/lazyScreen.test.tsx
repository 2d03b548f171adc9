import { act, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { lazyScreen, preloadScreens } from './lazyScreen';

function Counter({ label }: { label: string }) {
  const [count, setCount] = useState(0);
  return (
    <button type="button" onClick={() => setCount((n) => n + 1)}>
      {label} {count}
    </button>
  );
}

describe('lazyScreen', () => {
  it('shows a placeholder while its code arrives, then the screen', async () => {
    const Screen = lazyScreen(async () => Counter);
    render(<Screen label="Sales" />);
    expect(screen.getByRole('status', { name: 'Opening…' })).toBeTruthy();
    expect(await screen.findByRole('button', { name: 'Sales 0' })).toBeTruthy();
  });

  it('renders at once, with no placeholder, once its code was fetched ahead; the code is fetched once', async () => {
    const load = vi.fn(async () => Counter);
    const Screen = lazyScreen(load);
    await preloadScreens([Screen, Counter]);
    render(<Screen label="Reports" />);
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByRole('button', { name: 'Reports 0' })).toBeTruthy();
    render(<Screen label="Again" />);
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('keeps what a screen holds when it renders again after its code arrived', async () => {
    const Screen = lazyScreen(async () => Counter);
    const { rerender } = render(<Screen label="Till" />);
    const button = await screen.findByRole('button', { name: 'Till 0' });
    act(() => button.click());
    rerender(<Screen label="Till" />);
    expect(screen.getByRole('button', { name: 'Till 1' })).toBe(button);
  });

  it('a fetch that failed is tried again, and preloading does not throw for it', async () => {
    let fails = true;
    const Screen = lazyScreen(async () => {
      if (fails) throw new Error('offline');
      return Counter;
    });
    await expect(preloadScreens([Screen])).resolves.toBeUndefined();
    fails = false;
    await preloadScreens([Screen]);
    render(<Screen label="Shifts" />);
    expect(screen.getByRole('button', { name: 'Shifts 0' })).toBeTruthy();
  });
});
