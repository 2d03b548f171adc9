import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createDisplayFeed, DONE_SUMMARY_MS, useDoneDisplaySummary } from './display-feed';
import { customerDisplayStore, doneDisplayState, idleDisplayState, type CustomerDisplayState } from './display-state';
import { RECEIPT_DEFAULTS } from './settings';

const store = customerDisplayStore({ name: 'Shop' }, RECEIPT_DEFAULTS);
const record = (over: Partial<CustomerDisplayState> = {}): CustomerDisplayState => ({
  ...idleDisplayState(store),
  at: '2026-12-14T09:05:00.000Z',
  ...over,
});

describe('createDisplayFeed', () => {
  it('sends a record once, again only when it changes, and the latest on hello', () => {
    const send = vi.fn();
    const feed = createDisplayFeed(send);
    feed.update(record());
    feed.update(record());
    feed.update(record({ stage: 'items', count: 1 }));
    feed.resend();
    expect(send.mock.calls.map(([s]) => s.stage)).toEqual(['idle', 'items', 'items']);
  });

  it('leaves the display idle with the last store block when the till closes', () => {
    const send = vi.fn();
    const feed = createDisplayFeed(send);
    feed.close();
    expect(send).not.toHaveBeenCalled();
    feed.update(record({ stage: 'cash', total: 500 }));
    feed.close();
    expect(send.mock.calls[1][0]).toMatchObject({ stage: 'idle', store, total: 0 });
  });
});

describe('useDoneDisplaySummary', () => {
  afterEach(() => vi.useRealTimers());
  const done = doneDisplayState({ lines: [], customer: null, discount: null }, 'cash', null, null);

  it('drops the summary after 8 s even when nothing else changes', () => {
    vi.useFakeTimers();
    const { result } = renderHook(({ lines }) => useDoneDisplaySummary(lines), { initialProps: { lines: false } });
    act(() => result.current[1](done));
    act(() => vi.advanceTimersByTime(DONE_SUMMARY_MS - 1));
    expect(result.current[0]).toBe(done);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current[0]).toBeNull();
  });

  it('drops the summary at once when a line is added', () => {
    vi.useFakeTimers();
    const { result, rerender } = renderHook(({ lines }) => useDoneDisplaySummary(lines), { initialProps: { lines: false } });
    act(() => result.current[1](done));
    rerender({ lines: true });
    expect(result.current[0]).toBeNull();
  });
});
