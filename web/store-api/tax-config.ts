// The tax settings for the screens (the till, the product form and the tax
// settings page): the open store's own while an engine is ready, otherwise the
// cloud's. An offline store keeps them in its engine; a linked store saves them
// to the cloud and then syncs, so the server's settings reach the local copy.
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import type { Engine, TaxConfig } from '../engine';
import { taxConfigFromDoc } from '../engine/tax';
import { isRecord } from '../engine/types';
import { useDesktop } from '../frame/contracts/desktop';
import { useCan } from '../frame/contracts/operator';
import { useStoreSession } from '../frame/contracts/store-session';
import { authorizeWrite, type PermissionCheck } from '../frame/permissions';

/** The cloud's tax settings calls (the cloud client's taxesApi). */
export interface TaxesCloud {
  get(): Promise<unknown>;
  save(config: TaxConfig): Promise<unknown>;
}

let registeredCloud: TaxesCloud | null = null;

/** The cloud client hands in its tax calls here, so this module does not load the cloud client itself. */
export function setTaxesCloud(cloud: TaxesCloud | null): void {
  registeredCloud = cloud;
}

type TaxEngine = Pick<Engine, 'taxConfig' | 'setLocalTaxConfig'>;

export interface TaxSource {
  engine: TaxEngine | null;
  ready: boolean;
  mode: 'offline' | 'linked';
  syncNow: () => Promise<unknown> | unknown;
  can: PermissionCheck;
  cloud: TaxesCloud | null;
}

export const TAX_CONFIG_KEY = 'tax-config';

export const taxConfigKey = (source: Pick<TaxSource, 'engine' | 'ready'>): [string, string] => [
  TAX_CONFIG_KEY,
  source.engine && source.ready ? 'local' : 'server',
];

const asConfig = (value: unknown): TaxConfig | null => (isRecord(value) ? taxConfigFromDoc(value) : null);

/** The settings in effect: the engine's while it is ready, else the cloud's, where a failure reads as none. */
export async function loadTaxConfig(source: TaxSource): Promise<TaxConfig | null> {
  if (source.engine && source.ready) return source.engine.taxConfig();
  if (!source.cloud) return null;
  try {
    return asConfig(await source.cloud.get());
  } catch {
    return null;
  }
}

/** Stores the settings; a refused configuration rejects with the engine's own message. */
export async function storeTaxConfig(source: TaxSource, config: TaxConfig): Promise<TaxConfig> {
  // Checked here, where the write is made, in both modes: the page that edits
  // the settings is not the only way to reach this.
  authorizeWrite('taxes.save', source.can);
  if (source.mode === 'offline' && source.engine) return source.engine.setLocalTaxConfig(config);
  if (!source.cloud) throw new Error('The tax settings cannot be saved right now. Try again in a moment.');
  const saved = await source.cloud.save(config);
  try {
    Promise.resolve(source.syncNow()).catch(() => undefined);
  } catch {
    // The sync is only a nudge; the next scheduled run brings the settings just the same.
  }
  return (asConfig(saved) ?? saved) as TaxConfig;
}

function isTaxEngine(value: unknown): value is TaxEngine {
  return (
    typeof value === 'object' &&
    value !== null &&
    'taxConfig' in value &&
    typeof value.taxConfig === 'function' &&
    'setLocalTaxConfig' in value &&
    typeof value.setLocalTaxConfig === 'function'
  );
}

export interface TaxConfigState {
  config: TaxConfig | null;
  loading: boolean;
  save(config: TaxConfig): Promise<TaxConfig>;
  saving: boolean;
}

export function useTaxConfig(cloud: TaxesCloud | null = registeredCloud): TaxConfigState {
  const session = useStoreSession();
  const desktop = useDesktop();
  const operatorCan = useCan();
  // An offline store's role in effect is the signed-in user's; a linked store's the operator's.
  const can = session.mode === 'offline' ? desktop.can : operatorCan;
  const queryClient = useQueryClient();
  const source: TaxSource = {
    engine: isTaxEngine(session.engine) ? session.engine : null,
    ready: session.ready,
    mode: session.mode,
    syncNow: session.syncNow,
    can,
    cloud,
  };
  const query = useQuery({ queryKey: taxConfigKey(source), queryFn: () => loadTaxConfig(source) });
  const mutation = useMutation({
    mutationFn: (config: TaxConfig) => storeTaxConfig(source, config),
    onSuccess: (saved) => {
      if (source.mode === 'offline' && source.engine) return queryClient.invalidateQueries({ queryKey: [TAX_CONFIG_KEY] });
      // A linked store's copy holds the new settings only once the sync has pulled them; until then
      // its engine still answers the old ones, so the screens take the cloud's answer instead. The
      // sync's change of the tax settings refreshes the query from the engine afterwards.
      queryClient.setQueryData(taxConfigKey(source), saved);
      return undefined;
    },
  });
  return {
    config: query.data ?? null,
    loading: query.isLoading,
    save: mutation.mutateAsync,
    saving: mutation.isPending,
  };
}
