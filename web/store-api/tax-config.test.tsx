import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { TaxConfig } from '../engine';
import { DEFAULT_DESKTOP, DesktopContext } from '../frame/contracts/desktop';
import { DEFAULT_OPERATOR, OperatorContext } from '../frame/contracts/operator';
import { DEFAULT_STORE_SESSION, StoreSessionContext, type StoreSessionValue } from '../frame/contracts/store-session';
import { useTaxConfig, type TaxesCloud } from './tax-config';

const config = (include: boolean): TaxConfig => ({ taxes: [], groups: [], default_group_id: null, prices_include_tax: include });

// The fake engines carry only the tax members these cases call.
type FakeSession = Partial<Omit<StoreSessionValue, 'engine'>> & { engine?: object | null };

function wrapper(
  given: FakeSession,
  can = () => true,
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } }),
) {
  const session = { ...given, engine: (given.engine ?? null) as StoreSessionValue['engine'] };
  return ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>
      <DesktopContext.Provider value={{ ...DEFAULT_DESKTOP, mode: session.mode ?? 'offline', can }}>
        <OperatorContext.Provider value={{ ...DEFAULT_OPERATOR, can }}>
          <StoreSessionContext.Provider value={{ ...DEFAULT_STORE_SESSION, ...session }}>{children}</StoreSessionContext.Provider>
        </OperatorContext.Provider>
      </DesktopContext.Provider>
    </QueryClientProvider>
  );
}

describe('useTaxConfig', () => {
  it("reads and saves an offline store's own settings, then shows the saved ones", async () => {
    let stored: TaxConfig | null = config(false);
    const engine = {
      taxConfig: vi.fn(async () => stored),
      setLocalTaxConfig: vi.fn(async (next: TaxConfig) => (stored = next)),
    };
    const { result } = renderHook(() => useTaxConfig(null), { wrapper: wrapper({ engine, ready: true, mode: 'offline' }) });
    expect(result.current.loading).toBe(true);
    await waitFor(() => expect(result.current.config).toEqual(config(false)));
    await act(async () => {
      await expect(result.current.save(config(true))).resolves.toEqual(config(true));
    });
    await waitFor(() => expect(result.current.config).toEqual(config(true)));
    expect(result.current.saving).toBe(false);
  });

  it.each(['offline', 'linked'] as const)('refuses a %s save without the right to change taxes, before writing', async (mode) => {
    const engine = { taxConfig: vi.fn(async () => null), setLocalTaxConfig: vi.fn() };
    const cloud: TaxesCloud = { get: vi.fn(async () => null), save: vi.fn() };
    const { result } = renderHook(() => useTaxConfig(cloud), {
      wrapper: wrapper({ engine, ready: true, mode }, () => false),
    });
    await act(async () => {
      await expect(result.current.save(config(true))).rejects.toThrow('Your role does not allow this. Ask the owner.');
    });
    expect(engine.setLocalTaxConfig).not.toHaveBeenCalled();
    expect(cloud.save).not.toHaveBeenCalled();
  });

  it("reads the cloud's settings while no store is ready, and saves to the cloud with a sync after", async () => {
    let remote: TaxConfig = config(false);
    const cloud: TaxesCloud = { get: vi.fn(async () => remote), save: vi.fn(async (next: TaxConfig) => (remote = next)) };
    const syncNow = vi.fn(async () => undefined);
    const { result } = renderHook(() => useTaxConfig(cloud), { wrapper: wrapper({ engine: null, ready: false, mode: 'linked', syncNow }) });
    await waitFor(() => expect(result.current.config).toEqual(config(false)));
    await act(async () => {
      await result.current.save(config(true));
    });
    expect(syncNow).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(result.current.config).toEqual(config(true)));
  });

  it("shows a linked store's saved settings at once, before the sync brings them into its copy", async () => {
    let local: TaxConfig = config(false);
    const engine = { taxConfig: vi.fn(async () => local), setLocalTaxConfig: vi.fn() };
    const cloud: TaxesCloud = { get: vi.fn(), save: vi.fn(async (next: TaxConfig) => next) };
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const { result } = renderHook(() => useTaxConfig(cloud), {
      wrapper: wrapper({ engine, ready: true, mode: 'linked', syncNow: async () => undefined }, () => true, client),
    });
    await waitFor(() => expect(result.current.config).toEqual(config(false)));
    await act(async () => {
      await result.current.save(config(true));
    });
    await waitFor(() => expect(result.current.config).toEqual(config(true)));
    // The copy was not read again: it would still have answered the old settings.
    expect(engine.taxConfig).toHaveBeenCalledTimes(1);
    expect(engine.setLocalTaxConfig).not.toHaveBeenCalled();
    // The sync pulls the cloud's settings into the copy; its change notice refreshes the query.
    local = config(true);
    await act(async () => {
      await client.invalidateQueries({ queryKey: ['tax-config'] });
    });
    await waitFor(() => expect(engine.taxConfig).toHaveBeenCalledTimes(2));
    expect(result.current.config).toEqual(config(true));
  });
});
