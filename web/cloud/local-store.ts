// The local store API of the store open on this computer, which the endpoint
// groups answer from before they reach for the cloud. Only one is installed at
// a time; replacing it starts a new query scope so no cached answer of another
// store or account is shown.

import { setStoreOpening } from '../frame/native';
import { guardLocalStoreApi, type PermissionCheck } from '../frame/permissions';
import { bumpQueryScope } from '../frame/query';
import type { LocalStoreApi } from '../store-api/types';

const allowAll: PermissionCheck = () => true;

let given: LocalStoreApi | null = null;
let installed: LocalStoreApi | null = null;
let permissionCheck: PermissionCheck = allowAll;

/**
 * Installs (or, with null, removes) the local store API of the open store. One
 * without a business part (a linked store's) is wrapped in the permission
 * guard, which asks the current predicate at every call; an offline store's
 * comes guarded already and is installed as it is.
 */
export function setLocalStoreApi(api: LocalStoreApi | null): void {
  const changed = api !== given;
  given = api;
  if (api === null) installed = null;
  else installed = api.business ? api : guardLocalStoreApi(api, (permission) => permissionCheck(permission));
  if (changed) bumpQueryScope();
  if (api !== null) setStoreOpening(false);
}

/** The installed local store API, or null. */
export function getLocalStoreApi(): LocalStoreApi | null {
  return installed;
}

/** The predicate of the role in effect in linked mode; null allows everything again. */
export function setLocalApiPermissionCheck(predicate: PermissionCheck | null): void {
  permissionCheck = predicate ?? allowAll;
}
