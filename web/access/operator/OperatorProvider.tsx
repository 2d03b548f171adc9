// Publishes who is selling through the frame's OperatorContext: the signed-in
// local user of an offline store, or the operator of a linked store.

import { useContext, useMemo, useState, type ReactNode } from 'react';
import {
  DEFAULT_OPERATOR,
  OperatorContext,
  type OperatorContextValue,
} from '../../frame/contracts/operator';
import { useDesktop } from '../../store/desktop-context';
import { defaultOperatorDeps, OperatorDepsContext, type OperatorDeps } from './deps';
import { useLinkedOperator, type BusinessReader } from './linked';
import { offlineOperatorValue } from './offline';

export interface OperatorProviderProps {
  children: ReactNode;
  /** Stand-ins for the settings record, hasher and local storage (tests). */
  deps?: Partial<OperatorDeps>;
  readBusiness?: BusinessReader;
}

export function OperatorProvider({ children, deps: given, readBusiness }: OperatorProviderProps) {
  const runtime = useDesktop();
  // Fixed for the provider's life, so nothing that depends on them re-runs each render.
  const [deps] = useState<OperatorDeps>(() => ({ ...defaultOperatorDeps(), ...given }));
  const offline = runtime.mode === 'offline';
  const linked = useLinkedOperator({ enabled: !offline, deps, readBusiness });
  const { user, accounts, can } = runtime;
  const value = useMemo(
    () => (offline ? offlineOperatorValue({ user, accounts, can }) : linked),
    [offline, user, accounts, can, linked],
  );
  return (
    <OperatorDepsContext.Provider value={deps}>
      <OperatorContext.Provider value={value}>{children}</OperatorContext.Provider>
    </OperatorDepsContext.Provider>
  );
}

/**
 * Who is selling, in both modes. Without the provider an offline store still
 * answers from the runtime; a linked one gets the frame's default, where
 * nobody acts.
 */
export function useOperator(): OperatorContextValue {
  const value = useContext(OperatorContext);
  const runtime = useDesktop();
  const { user, accounts, can } = runtime;
  const bare = value === DEFAULT_OPERATOR && runtime.mode === 'offline';
  return useMemo(() => (bare ? offlineOperatorValue({ user, accounts, can }) : value), [bare, value, user, accounts, can]);
}

/** The permission check of the role in effect. */
export function useCan(): (permission: string) => boolean {
  return useOperator().can;
}
