// Gathers the support facts from the live state of the page: the runtime, the
// store session, the session's business and the operator.

import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { useAuth } from '../frame/contracts/auth';
import { useDesktop } from '../frame/contracts/desktop';
import { useOperator } from '../frame/contracts/operator';
import { useStoreSession } from '../frame/contracts/store-session';
import { supportGroups, supportText, type StoreKind, type SupportFacts, type SupportGroup } from './support-details';

interface CursorEngine {
  cursor(): Promise<number | string | null>;
}

const hasCursor = (engine: unknown): engine is CursorEngine =>
  typeof engine === 'object' && engine !== null && 'cursor' in engine && typeof engine.cursor === 'function';

export interface SupportDetails {
  facts: SupportFacts;
  groups: SupportGroup[];
  /** The support text, stamped with the time it is built. */
  text(now?: Date): string;
}

export function useSupportDetails(): SupportDetails {
  const desktop = useDesktop();
  const session = useStoreSession();
  const { business } = useAuth();
  const { operator } = useOperator();

  const kind: StoreKind =
    desktop.mode === 'offline' ? 'offline' : session.supported ? (session.onlineOnly ? 'online-only' : 'linked') : 'browser';

  const native = desktop.native;
  const app = useQuery({
    queryKey: ['support', 'app-info'],
    queryFn: async () => {
      try {
        return await (native as NonNullable<typeof native>).appInfo();
      } catch {
        return null;
      }
    },
    enabled: native !== null,
    staleTime: Number.POSITIVE_INFINITY,
    retry: false,
  });

  const engine = session.engine;
  const cursorOn = kind === 'linked' && hasCursor(engine);
  const cursor = useQuery({
    queryKey: ['sync', 'cursor'],
    queryFn: async () => (hasCursor(engine) ? ((await engine.cursor()) ?? null) : null),
    enabled: cursorOn,
  });

  const install = desktop.install;
  const facts = useMemo<SupportFacts>(
    () => ({
      kind,
      app: app.data ?? null,
      online: session.online,
      storeName: install?.store?.name || business?.name || null,
      storeId: session.storeId ?? install?.storeId ?? business?.id ?? null,
      deviceId: session.deviceId ?? install?.deviceId ?? null,
      signedIn: operator ? { name: operator.name, role: operator.role } : null,
      sync: kind === 'linked' ? { status: session.status, cursor: cursorOn ? (cursor.data ?? null) : null } : null,
      lastGoodBackup: install?.lastSuccessfulBackupAt ?? null,
    }),
    [kind, app.data, session, install, business, operator, cursorOn, cursor.data],
  );

  return useMemo(
    () => ({ facts, groups: supportGroups(facts), text: (now: Date = new Date()) => supportText(facts, now) }),
    [facts],
  );
}
