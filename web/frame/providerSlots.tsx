// The providers of the application's subsystems, gathered where the provider
// tree (AppProviders.tsx) takes them from, so the tree itself names no
// subsystem.

import type { BusinessSource } from './contracts/business';

/**
 * Where the business record comes from: the open store's profile, else the
 * cloud's. The endpoint groups load on the first read, after the start screen.
 */
export const businessSource: BusinessSource = {
  get: async () => (await import('../cloud/endpoints/account')).businessSource.get(),
};
/** The desktop runtime: mode, settings record, offline store, backups, close handling. */
export { DesktopProvider } from '../store/DesktopProvider';
/** The cloud session: signed-in user and business. */
export { AuthProvider } from '../cloud/session/AuthProvider';
/** The open store's engine, phase, sync status and connectivity; moves the query scope. */
export { StoreSessionProvider } from '../store/StoreSessionProvider';
/** Who is selling and the role in effect. */
export { OperatorProvider } from '../access/operator';
/** The shift context and its dialogs. */
export { ShiftProvider } from '../shifts/ShiftProvider';
