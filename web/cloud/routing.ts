// Local-first routing: data that the local engine keeps (sales, products,
// categories, stock, customers and an offline store's profile) is answered by
// the open store's local store API; the cloud answers only when no store is
// open or the local side cannot serve the call while the cloud is reachable.

import { isOfflineUnavailable, isStoreOpening, StoreNotReadyError } from '../frame/native';
import { connectivity } from './connectivity';
import { getLocalStoreApi, type InstalledStoreApi } from './local-store';

export type LocalPath<T> = ((store: InstalledStoreApi) => Promise<T>) | null;

/** Answers from the local store API when one is installed, else from the cloud. */
export async function withLocalStore<T>(local: LocalPath<T>, cloud: () => Promise<T>, isWrite = false): Promise<T> {
  const store = getLocalStoreApi();
  if (!store && local && isStoreOpening()) throw new StoreNotReadyError();
  if (!store || !local) return cloud();
  try {
    return await local(store);
  } catch (error) {
    if (!isOfflineUnavailable(error) || !connectivity.isOnline()) throw error;
  }
  const answer = await cloud();
  if (isWrite) store.syncSoon();
  return answer;
}
