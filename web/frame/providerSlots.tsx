// Providers of later subsystems, in the places the provider tree keeps for
// them. Until a subsystem lands its slot passes its children through, and
// the screens read that subsystem's context defaults (web/frame/contracts).
// A subsystem plugs in by replacing its slot here.

import type { ReactNode } from 'react';

type Slot = (props: { children: ReactNode }) => ReactNode;

const passThrough: Slot = ({ children }) => children;

/** The desktop runtime: mode, settings record, offline store, backups, close handling. */
export { DesktopProvider } from '../store/DesktopProvider';
/** The cloud session: signed-in user and business. */
export { AuthProvider } from '../cloud/session';
/** The open store's engine, phase, sync status and connectivity; moves the query scope. */
export { StoreSessionProvider } from '../store/StoreSessionProvider';
/** Who is selling and the role in effect. */
export { OperatorProvider } from '../access/operator';
/** The shift context and its dialogs. */
export const ShiftProvider: Slot = passThrough;

/** The customer display's own screen. */
export function CustomerDisplayRoot(): ReactNode {
  return <div data-customer-display="" style={{ height: '100%' }} />;
}
