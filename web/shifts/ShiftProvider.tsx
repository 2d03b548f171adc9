// The shift state of the main window and all of its dialogs. It reads the
// open store's shift settings and shifts, asks the person arriving at the
// till to start (or deal with) a shift, tells the till whether it may sell,
// and holds the close of the window while the operator's own shift is open.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { ShiftRecord, ShiftSettings } from '../engine/shift-store';
import { useOperator } from '../frame/contracts/operator';
import { ShiftContext, useShift, type LeaveReason, type OpenShift, type ShiftContextValue } from '../frame/contracts/shift';
import { inDesktopShell, invokeNative, nativeCommands } from '../frame/native';
import { loadShellService } from '../frame/shellServices';
import type { UnlistenFn } from '../frame/shell/event';
import { quitGuard as defaultQuitGuard, type QuitGuard } from '../store/close-quit-guard';
import { useToast } from '../ui/toast';
import { CloseShiftDialog } from './CloseShiftDialog';
import { CashMovementDialog, LeaveShiftDialog, OtherShiftDialog, StaleShiftDialog, StartShiftDialog } from './dialogs';
import { actionErrorText, leaveRules, shiftPrompt, type ShiftUser } from './rules';
import { useShiftEngine, useShiftServices, useStoreName, type ShiftEngine } from './services';
import { FIRST_RUN_SHIFT_SETTINGS } from './shift-guard';

export const CLOSE_REQUESTED_EVENT = 'kavra://close-requested';
export const DEFAULT_SHIFT_SETTINGS: ShiftSettings = Object.freeze({
  requireShift: false,
  sharedTills: false,
  tolerance: 0,
  configured: false,
}) as ShiftSettings;
export const START_TO_SELL = 'Start your shift to sell. Count the cash in your drawer first.';

export const shiftKeys = {
  all: ['shifts'] as const,
  settings: ['shifts', 'settings'] as const,
  current: ['shifts', 'current'] as const,
  open: ['shifts', 'open'] as const,
  lastClosed: ['shifts', 'last-closed'] as const,
};

export type ShiftDialog =
  | { kind: 'start' }
  | { kind: 'stale' }
  | { kind: 'other' }
  | { kind: 'cash'; cash: 'in' | 'out' }
  | { kind: 'close'; shift: ShiftRecord; after?: () => void; cancel?: () => void }
  | { kind: 'leave'; leave: LeaveReason; action: () => void; cancel?: () => void };

/** The full shift context: the frame's contract with the records this subsystem reads. */
export interface ShiftState extends ShiftContextValue {
  shift: (ShiftRecord & OpenShift) | null;
  settings: ShiftSettings;
  openShifts: ShiftRecord[];
}

/** The shift context with this subsystem's records; outside a provider the defaults fill in. */
export function useShiftState(): ShiftState {
  const value = useShift() as Partial<ShiftState> & ShiftContextValue;
  return {
    ...value,
    shift: (value.shift ?? null) as ShiftState['shift'],
    settings: value.settings ?? DEFAULT_SHIFT_SETTINGS,
    openShifts: value.openShifts ?? [],
  };
}

/** The desktop pieces of closing the window; tests hand in fakes. */
export interface ShiftCloseDeps {
  inShell: boolean;
  closeGuardSet: (enabled: boolean) => Promise<unknown>;
  appExit: () => Promise<unknown>;
  listen: (event: string, handler: () => void) => Promise<UnlistenFn>;
  quitGuard: QuitGuard;
}

const native = nativeCommands(invokeNative);
const DEFAULT_CLOSE_DEPS: ShiftCloseDeps = {
  inShell: inDesktopShell,
  closeGuardSet: (enabled) => native.closeGuardSet(enabled),
  appExit: () => native.appExit(),
  listen: async (event, handler) => {
    const events = await loadShellService<typeof import('../frame/shell/event')>('event');
    return events.listen(event, () => handler());
  },
  quitGuard: defaultQuitGuard,
};

const ignore = (work: () => Promise<unknown>): void => {
  try {
    work().catch(() => undefined);
  } catch {
    // A failed call here never stops the window from working.
  }
};

/** Why the till may not sell now, or null. */
export function sellBlockText(
  active: boolean,
  settings: ShiftSettings,
  shift: ShiftRecord | null,
  user: ShiftUser | null,
): string | null {
  if (!active || !settings.requireShift) return null;
  if (!shift) return START_TO_SELL;
  if (!settings.sharedTills && shift.openedBy?.id !== user?.id) {
    return `${shift.openedBy?.name ?? 'Someone else'}'s shift is open on this till. Ask them to end it, or ask a manager to close it.`;
  }
  return null;
}

export function ShiftProvider({ children, closeDeps }: { children: ReactNode; closeDeps?: Partial<ShiftCloseDeps> }) {
  const engine = useShiftEngine();
  const active = engine !== null;
  const { operator, can, pending } = useOperator();
  const user: ShiftUser | null = useMemo(
    () => (operator ? { id: operator.id, name: operator.name, role: operator.role } : null),
    [operator],
  );
  const client = useQueryClient();
  const toast = useToast();
  const services = useShiftServices();
  const storeName = useStoreName();
  const deps = useMemo(() => ({ ...DEFAULT_CLOSE_DEPS, ...closeDeps }), [closeDeps]);

  const settingsQuery = useQuery({
    queryKey: shiftKeys.settings,
    queryFn: () => engine!.shiftSettings(),
    enabled: active,
  });
  const currentQuery = useQuery({
    queryKey: shiftKeys.current,
    queryFn: () => engine!.currentShift(),
    enabled: active,
  });
  const openQuery = useQuery({
    queryKey: shiftKeys.open,
    queryFn: () => engine!.listShifts({ status: 'open', limit: 100 }),
    enabled: active,
  });

  const settings = active && settingsQuery.data ? settingsQuery.data : DEFAULT_SHIFT_SETTINGS;
  const current = active ? (currentQuery.data ?? null) : null;
  const openShifts = useMemo(() => (active ? (openQuery.data ?? []) : []), [active, openQuery.data]);

  const invalidate = useCallback(() => client.invalidateQueries({ queryKey: shiftKeys.all }), [client]);

  // A new store requires shifts until a manager says otherwise.
  const settingsLoaded = active && settingsQuery.isSuccess;
  const configured = settingsQuery.data?.configured;
  useEffect(() => {
    if (!settingsLoaded || configured !== false || !engine) return;
    ignore(() =>
      engine.setShiftSettings({ ...FIRST_RUN_SHIFT_SETTINGS }).then(() => invalidate()),
    );
  }, [settingsLoaded, configured, engine, invalidate]);

  const [dialog, setDialog] = useState<ShiftDialog | null>(null);
  const [atTill, setAtTillState] = useState(false);
  const setAtTill = useCallback((flag: boolean) => setAtTillState(flag), []);

  // The question at the till: once per person arriving, not on every visit.
  const checkedUser = useRef<string | null>(null);
  const ready = active && settingsQuery.isSuccess && currentQuery.isSuccess;
  useEffect(() => {
    if (!user) {
      checkedUser.current = null;
      return;
    }
    if (!ready || !settings.configured || !atTill || user.id === checkedUser.current || !engine) return;
    checkedUser.current = user.id;
    const kind = shiftPrompt(user, current, settings);
    if (kind !== 'none') {
      setDialog({ kind });
      return;
    }
    if (current && current.openedBy?.id === user.id && current.leftOpenAt) {
      ignore(() => engine.setShiftLeftOpen(false, current.id).then(() => invalidate()));
    }
  }, [user, ready, settings, atTill, current, engine, invalidate]);

  // Leaving the till closes an open prompt; other dialogs stay.
  useEffect(() => {
    if (atTill) return;
    setDialog((open) => (open && (open.kind === 'start' || open.kind === 'stale' || open.kind === 'other') ? null : open));
  }, [atTill]);

  const requestStart = useCallback(() => setDialog({ kind: 'start' }), []);
  const requestCash = useCallback((cash: 'in' | 'out') => setDialog({ kind: 'cash', cash }), []);
  const requestEnd = useCallback(
    (shift?: OpenShift) => {
      const target = (shift as ShiftRecord | undefined) ?? current;
      if (target) setDialog({ kind: 'close', shift: target });
    },
    [current],
  );

  const ownOpen = leaveRules(user, current, settings).ask;
  const guardLeave = useCallback(
    (leave: LeaveReason, action: () => void) => {
      if (ownOpen) setDialog({ kind: 'leave', leave, action });
      else action();
    },
    [ownOpen],
  );

  // The quit question reads the state at the moment it is asked.
  const ownOpenRef = useRef(ownOpen);
  ownOpenRef.current = ownOpen;
  const closeDepsRef = useRef(deps);
  closeDepsRef.current = deps;
  useEffect(() => {
    const guard = deps.quitGuard;
    guard.setQuitAsker(() => {
      if (!ownOpenRef.current) return Promise.resolve(true);
      // A held close exits by itself after a while; arming the guard again
      // tells the shell the operator is answering, so the question (and the
      // count it may lead to) is never cut off half-way.
      const close = closeDepsRef.current;
      if (close.inShell) ignore(() => close.closeGuardSet(true));
      return new Promise<boolean>((resolve) => {
        setDialog({ kind: 'leave', leave: 'quit', action: () => resolve(true), cancel: () => resolve(false) });
      });
    });
    return () => guard.setQuitAsker(null);
  }, [deps.quitGuard]);

  useShiftCloseGuard(deps, ownOpen);

  const sellBlock = sellBlockText(active, settings, current, user);
  const value: ShiftState = useMemo(
    () => ({
      active,
      shift: current as (ShiftRecord & OpenShift) | null,
      settings,
      openShifts,
      user,
      sellBlock,
      requestStart,
      requestEnd,
      requestCash,
      guardLeave,
      setAtTill,
    }),
    [active, current, settings, openShifts, user, sellBlock, requestStart, requestEnd, requestCash, guardLeave, setAtTill],
  );

  const close = () => setDialog(null);
  const mayForce = !pending && can('shifts:close_any');
  const leaveOpen = async (shift: ShiftRecord, action: () => void) => {
    close();
    // The mark is written before the action goes ahead, so quitting cannot lose it.
    try {
      await engine?.setShiftLeftOpen(true, shift.id);
      void invalidate();
    } catch (failure) {
      toast.error(actionErrorText(failure));
    }
    action();
  };

  return (
    <ShiftContext.Provider value={value}>
      {children}
      {dialog && (
        <ShiftDialogs
          dialog={dialog}
          engine={engine}
          current={current}
          user={user}
          settings={settings}
          storeName={storeName}
          mayForce={mayForce}
          printHtml={services.printHtml}
          setDialog={setDialog}
          invalidate={invalidate}
          onLeaveOpen={leaveOpen}
          toast={toast}
        />
      )}
    </ShiftContext.Provider>
  );
}

/** Holds the window's close while the operator's own shift is open and nobody else answers closes. */
function useShiftCloseGuard(deps: ShiftCloseDeps, ownOpen: boolean): void {
  const guard = deps.quitGuard;
  const external = useSyncExternalStore(
    (listener) => guard.subscribeExternalCloseHandler(listener),
    () => guard.hasExternalCloseHandler(),
  );
  const holds = deps.inShell && ownOpen && !external;
  const latest = useRef(deps);
  latest.current = deps;
  useEffect(() => {
    if (!holds) return undefined;
    const current = latest.current;
    let unlisten: UnlistenFn | null = null;
    let stopped = false;
    ignore(() => current.closeGuardSet(true));
    const onClose = () => {
      void current.quitGuard.mayQuit().then((yes) => {
        if (yes) ignore(() => current.appExit());
        else if (!stopped) ignore(() => current.closeGuardSet(true));
      });
    };
    ignore(() =>
      current.listen(CLOSE_REQUESTED_EVENT, onClose).then((stop) => {
        if (stopped) stop();
        else unlisten = stop;
      }),
    );
    return () => {
      stopped = true;
      unlisten?.();
      ignore(() => current.closeGuardSet(false));
    };
  }, [holds]);
}

interface ShiftDialogsProps {
  dialog: ShiftDialog;
  engine: ShiftEngine | null;
  current: ShiftRecord | null;
  user: ShiftUser | null;
  settings: ShiftSettings;
  storeName: string;
  mayForce: boolean;
  printHtml: (title: string, body: string) => Promise<boolean>;
  setDialog: (dialog: ShiftDialog | null) => void;
  invalidate: () => Promise<unknown>;
  onLeaveOpen: (shift: ShiftRecord, action: () => void) => Promise<void>;
  toast: { success: (message: string) => void };
}

function ShiftDialogs(props: ShiftDialogsProps) {
  const { dialog, engine, current, user, settings, setDialog, invalidate, toast } = props;
  const close = () => setDialog(null);
  const endCurrent = (extra: { after?: () => void; cancel?: () => void } = {}) => {
    if (current) setDialog({ kind: 'close', shift: current, ...extra });
  };

  switch (dialog.kind) {
    case 'start':
      return engine ? <StartDialog engine={engine} onClose={close} invalidate={invalidate} toast={toast} /> : null;
    case 'stale':
      if (!current) return null;
      return (
        <StaleShiftDialog
          shift={current}
          onKeep={() => {
            close();
            if (current.leftOpenAt && engine) {
              ignore(() => engine.setShiftLeftOpen(false, current.id).then(() => invalidate()));
            }
          }}
          onEnd={() => endCurrent(settings.requireShift ? { after: () => setDialog({ kind: 'start' }) } : {})}
        />
      );
    case 'other':
      if (!current) return null;
      return (
        <OtherShiftDialog
          shift={current}
          mayEnd={props.mayForce}
          onEnd={() => setDialog({ kind: 'close', shift: current })}
          onClose={close}
        />
      );
    case 'cash':
      if (!engine || !current) return null;
      return (
        <CashMovementDialog
          kind={dialog.cash}
          onClose={close}
          onSave={async ({ amount, reason }) => {
            await engine.addCashMovement({ kind: dialog.cash, amount, reason, shiftId: current.id });
            void invalidate();
            close();
            toast.success(dialog.cash === 'in' ? 'Cash added is recorded.' : 'Cash paid out is recorded.');
          }}
        />
      );
    case 'close':
      if (!engine) return null;
      return (
        <CloseShiftDialog
          key={dialog.shift.id}
          engine={engine}
          shift={dialog.shift}
          user={user}
          settings={settings}
          storeName={props.storeName}
          printHtml={props.printHtml}
          onEnded={() => void invalidate()}
          onLeave={(ended) => {
            close();
            if (ended) dialog.after?.();
            else dialog.cancel?.();
          }}
        />
      );
    case 'leave':
      if (!current) return null;
      return (
        <LeaveShiftDialog
          shift={current}
          leave={dialog.leave}
          sharedTills={settings.sharedTills}
          onEnd={() => endCurrent({ after: dialog.action, cancel: dialog.cancel })}
          onKeep={() => void props.onLeaveOpen(current, dialog.action)}
          onCancel={() => {
            close();
            dialog.cancel?.();
          }}
        />
      );
  }
}

function StartDialog({
  engine,
  onClose,
  invalidate,
  toast,
}: {
  engine: ShiftEngine;
  onClose: () => void;
  invalidate: () => Promise<unknown>;
  toast: { success: (message: string) => void };
}) {
  const lastClosed = useQuery({
    queryKey: shiftKeys.lastClosed,
    queryFn: () => engine.listShifts({ status: 'closed_any', limit: 1 }),
  });
  const last = lastClosed.data?.[0];
  return (
    <StartShiftDialog
      lastCounted={last && last.countedCash !== null ? last.countedCash : null}
      onClose={onClose}
      onStart={async (input) => {
        await engine.openShift(input);
        void invalidate();
        onClose();
        toast.success('Your shift has started.');
      }}
    />
  );
}
