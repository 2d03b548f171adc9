// The local store API of the store open on this computer, which the endpoint
// groups answer from before they reach for the cloud. Only one is installed at
// a time; replacing it starts a new query scope so no cached answer of another
// store or account is shown.

import { setStoreOpening } from '../frame/native';
import { guardLocalStoreApi, needsGuard, type GuardedStoreApi, type PermissionCheck } from '../frame/permissions';
import { bumpQueryScope } from '../frame/query';
import type { LocalStoreApi } from '../store-api/types';

/** The local store API as the endpoint groups see it: guarded, without the engine. */
export type InstalledStoreApi = GuardedStoreApi;

// Until an operator is acting, the store may be read but not changed.
const readsOnly: PermissionCheck = () => false;

let given: LocalStoreApi | InstalledStoreApi | null = null;
let installed: InstalledStoreApi | null = null;
let permissionCheck: PermissionCheck = readsOnly;

/**
 * Installs (or, with null, removes) the local store API of the open store. One
 * that is not guarded yet (a linked store's) is wrapped in the permission
 * guard, which asks the current predicate at every call; an offline store's
 * comes guarded with the signed-in user's role and is installed as it is.
 */
export function setLocalStoreApi(api: LocalStoreApi | InstalledStoreApi | null): void {
  const changed = api !== given;
  given = api;
  if (api === null) installed = null;
  else if (needsGuard(api)) installed = guardLocalStoreApi(api, (permission) => permissionCheck(permission));
  else installed = api;
  if (changed) bumpQueryScope();
  if (api !== null) setStoreOpening(false);
}

/** The installed local store API, or null. */
export function getLocalStoreApi(): InstalledStoreApi | null {
  return installed;
}

/** The predicate of the role in effect in linked mode; null (nobody acting) allows reads only. */
export function setLocalApiPermissionCheck(predicate: PermissionCheck | null): void {
  permissionCheck = predicate ?? readsOnly;
}
