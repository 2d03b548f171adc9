// The query scope follows the signed-in user and the store or business in use.

import { useQueryClient } from '@tanstack/react-query';
import { useLayoutEffect, useRef } from 'react';
import { setQueryScope } from '../frame/query';

/**
 * Starts a new query scope and empties the cache whenever the signed-in user
 * or the business changes, before the screens paint, so no answer of another
 * account or business is ever shown.
 */
export function useSessionQueryScope(userId: string | null, businessId: string | null): void {
  const queryClient = useQueryClient();
  const last = useRef<string | null>(null);
  useLayoutEffect(() => {
    const pair = JSON.stringify([userId, businessId]);
    if (last.current === pair) return;
    const first = last.current === null;
    last.current = pair;
    setQueryScope({ userId, businessId });
    if (!first) queryClient.clear();
  }, [userId, businessId, queryClient]);
}
