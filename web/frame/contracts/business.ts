// Where the business record comes from (the cloud's, or an offline store's
// own profile). The application provides the one source at its frame; every
// screen that names the store (receipts, the customer display, printouts, the
// sidebar) reads the record through `useBusinessRecord`, under one query key.

import { useQuery } from '@tanstack/react-query';
import { createContext, useContext } from 'react';

export interface BusinessRecord {
  id?: string;
  name?: string;
  profile_photo_url?: string | null;
  [key: string]: unknown;
}

export interface BusinessSource {
  get(): Promise<BusinessRecord | null>;
}

export const NO_BUSINESS_SOURCE: BusinessSource = Object.freeze({ get: async () => null });

export const BusinessSourceContext = createContext<BusinessSource>(NO_BUSINESS_SOURCE);
BusinessSourceContext.displayName = 'BusinessSourceContext';

export function useBusinessSource(): BusinessSource {
  return useContext(BusinessSourceContext);
}

export const BUSINESS_QUERY_KEY = ['business'] as const;
const BUSINESS_STALE_MS = 5 * 60_000;

/**
 * The business record, or null while it is unknown. A store that is still
 * opening is asked again by the query cache's rule, so a screen opened right
 * after signing in gets the record as soon as the store can give it.
 */
export function useBusinessRecord(): BusinessRecord | null {
  const source = useBusinessSource();
  const { data } = useQuery({ queryKey: BUSINESS_QUERY_KEY, queryFn: () => source.get(), staleTime: BUSINESS_STALE_MS });
  return data ?? null;
}
