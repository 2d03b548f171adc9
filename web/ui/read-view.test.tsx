import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DataTable } from './DataTable';
import { QueryView, readView, type ReadState } from './read-view';
import { RETRY_MIN_MS, RetryButton } from './status';

const read = <T,>(patch: Partial<ReadState<T>>): ReadState<T> => ({
  data: undefined,
  isError: false,
  error: null,
  errorUpdatedAt: 0,
  refetch: () => undefined,
  ...patch,
});

describe('readView', () => {
  it.each([
    ['an answer', read({ data: [1] }), {}, { kind: 'data', data: [1], failed: false }],
    ['an answer whose refresh failed', read({ data: [1], isError: true }), {}, { kind: 'data', data: [1], failed: true }],
    ['an answer kept while offline', read({ data: [1], isError: true }), { offline: 'off' }, { kind: 'data', data: [1], failed: false }],
    ['nothing kept while offline', read({ isError: true }), { offline: 'off' }, { kind: 'offline' }],
    ['a failure with nothing kept', read({ isError: true }), {}, { kind: 'error' }],
    ['no answer yet', read({}), {}, { kind: 'loading' }],
  ])('%s', (_name, state, options, expected) => {
    expect(readView(state, options)).toEqual(expected);
  });
});

describe('QueryView', () => {
  it('reaches its children only with data: a failure shows the load error and its retry instead', () => {
    const children = vi.fn((rows: string[]) => (rows.length ? rows.join(', ') : 'Nothing here yet'));
    const refetch = vi.fn();
    const { rerender } = render(
      <QueryView read={read<string[]>({ isError: true, refetch })} what="the roles">
        {children}
      </QueryView>,
    );
    expect(screen.getByRole('alert')).toHaveTextContent('Could not load the roles');
    expect(screen.queryByText('Nothing here yet')).toBeNull();
    expect(children).not.toHaveBeenCalled();

    rerender(
      <QueryView read={read<string[]>({ data: [] })} what="the roles">
        {children}
      </QueryView>,
    );
    expect(screen.getByText('Nothing here yet')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('keeps rows read before over a failed refresh, says so and words the cause', () => {
    render(
      <QueryView
        read={read({ data: ['Balogun'], isError: true, error: 'silent' })}
        what="your locations"
        describe={() => ({ reason: "Kavra's servers didn't answer." })}
      >
        {(rows) => rows.join()}
      </QueryView>,
    );
    expect(screen.getByText('Balogun')).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent("Could not refresh your locations. Kavra's servers didn't answer.");
    expect(screen.getByRole('button', { name: 'Try again' })).toBeInTheDocument();
  });
});

describe('DataTable with a read', () => {
  const columns = [{ key: 'name', header: 'Name', render: (r: { name: string }) => r.name }];
  const table = (state: ReadState<unknown>, rows: { name: string }[]) => (
    <DataTable columns={columns} data={rows} rowKey={(r) => r.name} emptyState="No orders yet" read={{ query: state, what: 'the orders', offline: undefined }} />
  );

  it.each([
    ['failed', read({ isError: true }), 'Could not load the orders', 'No orders yet'],
    ['answered with no rows', read({ data: { orders: [] } }), 'No orders yet', 'Could not load the orders'],
  ])('%s', (_name, state, shown, hidden) => {
    render(table(state, []));
    expect(screen.getByText(shown)).toBeInTheDocument();
    expect(screen.queryByText(hidden)).toBeNull();
  });

  it('shows the offline note in its body while offline with nothing kept', () => {
    render(<DataTable columns={columns} data={[]} rowKey={(r) => r.name} emptyState="No orders yet" read={{ query: read({}), what: 'the orders', offline: 'Orders need the internet' }} />);
    expect(screen.getByText('Orders need the internet')).toBeInTheDocument();
    expect(screen.queryByText('No orders yet')).toBeNull();
  });
});

describe('RetryButton', () => {
  afterEach(() => vi.useRealTimers());

  it('pressed before the server said to come back, waits until then before asking, and asks once', async () => {
    vi.useFakeTimers({ now: 10_000 });
    const retry = vi.fn(async () => undefined);
    render(<RetryButton retry={retry} notBefore={40_000} />);
    const button = screen.getByRole('button', { name: 'Try again' });
    fireEvent.click(button);
    fireEvent.click(button);
    expect(screen.getByRole('button')).toHaveTextContent('Trying again…');
    expect(screen.getByRole('button')).toBeDisabled();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(29_000);
    });
    expect(retry).not.toHaveBeenCalled();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1_000 + RETRY_MIN_MS);
    });
    expect(retry).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: 'Try again' })).toBeEnabled();
  });

  it('without a wait asks at once and stays busy for the least time', async () => {
    vi.useFakeTimers({ now: 10_000 });
    const retry = vi.fn(async () => Promise.reject(new Error('still failing')));
    render(<RetryButton retry={retry} />);
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(retry).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button')).toHaveTextContent('Trying again…');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(RETRY_MIN_MS);
    });
    expect(screen.getByRole('button', { name: 'Try again' })).toBeEnabled();
  });
});
