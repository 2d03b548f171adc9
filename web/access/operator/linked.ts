// The operator of a linked store. The computer is signed in to a cloud
// account (the holder); local staff from the store's users table take over
// the till with their PIN. The choice is remembered per holder, the engine is
// told who acts, and the local store API checks the role in effect.

import { useQuery } from '@tanstack/react-query';
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import { setLocalApiPermissionCheck } from '../../cloud/local-store';
import { roleFromCloudUser, type BusinessOwnership } from '../../cloud/session/role';
import { AuthContext, type CloudUser } from '../../frame/contracts/auth';
import { messageOf } from '../../frame/contracts/desktop';
import type { OperatorContextValue, Person, SwitchResult } from '../../frame/contracts/operator';
import { useStoreSession } from '../../frame/contracts/store-session';
import { hasPermission, type Role } from '../../frame/permissions';
import { bindEngineOperator } from '../../store/runtime';
import { ensureAppSchema, type AccountsDriver } from '../../store/app-schema';
import { settleLinkedAccounts } from '../linked-staff';
import { checkHolderPin, hasPinHash } from '../lock/pin-lock';
import { LocalUsers } from '../local-users';
import { UsersRepo, type LocalUser } from '../users-repo';
import { readChoice, writeChoice, type OperatorDeps } from './deps';

export const BUSINESS_STALE_MS = 5 * 60_000;
export const SIGN_IN_FIRST = 'Sign in first.';
export const WRONG_PIN = 'Wrong PIN.';
export const STORE_NOT_READY = 'The store is not ready.';
export const PIN_RESET_FAILED = 'Could not reset the PIN.';

export const noHolderPinText = (name: string): string =>
  `${name} has no PIN on this computer. Sign out, then sign in with the account's password.`;

export type BusinessReader = () => Promise<BusinessOwnership>;

// The endpoint groups load with the first read, which only a cloud sign-in makes.
const readCloudBusiness: BusinessReader = async () =>
  (await (await import('../../cloud/endpoints/account')).businessApi.get()) as BusinessOwnership;

interface Locals {
  list: LocalUser[];
  loaded: boolean;
}

interface Choice {
  /** The holder whose stored choice this is; null before it was read. */
  forUser: string | null;
  id: string | null;
}

const NO_LOCALS: Locals = { list: [], loaded: false };

const asPerson = (user: Pick<LocalUser, 'id' | 'name' | 'role'>): Person => ({ id: user.id, name: user.name, role: user.role });

/** The role the holder has, from the business record: undefined while it is unknown. */
function useHolderRole(cloudUser: CloudUser | null, readBusiness: BusinessReader): Role | undefined {
  const query = useQuery({
    queryKey: ['business'],
    queryFn: () => readBusiness(),
    enabled: Boolean(cloudUser?.role),
    staleTime: BUSINESS_STALE_MS,
    retry: 1,
  });
  if (!cloudUser) return undefined;
  // A failed read counts as a missing record; a read still running leaves the role unknown.
  const business = query.data !== undefined ? query.data : query.isError ? null : undefined;
  return roleFromCloudUser(cloudUser, business);
}

export interface LinkedOperatorOptions {
  /** False in an offline store: the cloud user is then nobody. */
  enabled: boolean;
  deps: OperatorDeps;
  readBusiness?: BusinessReader;
}

export function useLinkedOperator({ enabled, deps, readBusiness = readCloudBusiness }: LinkedOperatorOptions): OperatorContextValue {
  const auth = useContext(AuthContext);
  const session = useStoreSession();
  const cloudUser = enabled ? auth.user : null;
  const userId = cloudUser?.id ?? null;
  const role = useHolderRole(cloudUser, readBusiness);
  const holderName = cloudUser ? cloudUser.name || cloudUser.email || '' : '';
  const holder = useMemo<Person | null>(
    () => (userId && role ? { id: userId, name: holderName, role } : null),
    [userId, holderName, role],
  );

  const driver = enabled && session.mode === 'linked' && session.ready ? (session.driver as AccountsDriver | null) : null;
  const active = Boolean(driver && cloudUser);
  const { hasher, settings } = deps;
  const accounts = useMemo(
    () => (active && driver ? new LocalUsers({ repo: new UsersRepo(driver), hasher, allowPin: true }) : null),
    [active, driver, hasher],
  );

  // ---- the local staff ----------------------------------------------------
  const [locals, setLocals] = useState<Locals>(NO_LOCALS);
  const accountsRef = useRef(accounts);
  accountsRef.current = accounts;
  const reload = useCallback(async () => {
    if (!accounts || !driver) return;
    try {
      await ensureAppSchema(driver);
      await settleLinkedAccounts(driver);
      const list = await accounts.listAll();
      if (accountsRef.current === accounts) setLocals({ list, loaded: true });
    } catch {
      if (accountsRef.current === accounts) setLocals((old) => ({ ...old, loaded: true }));
    }
  }, [accounts, driver]);
  useEffect(() => {
    setLocals(NO_LOCALS);
    if (accounts) void reload();
  }, [accounts, reload]);

  // ---- the stored choice ---------------------------------------------------
  const [choice, setChoice] = useState<Choice>({ forUser: null, id: null });
  useEffect(() => {
    setChoice({ forUser: userId, id: userId ? readChoice(deps, userId) : null });
  }, [userId, session.engine, deps]);
  // The choice of an account that signed out is forgotten with it.
  const previousUser = useRef<string | null>(userId);
  useEffect(() => {
    const before = previousUser.current;
    previousUser.current = userId;
    if (before && before !== userId) writeChoice(deps, before, null);
  }, [userId, deps]);

  const choiceRead = choice.forUser === userId;
  const pending =
    (cloudUser !== null && role === undefined) || (active && (!choiceRead || (choice.id !== null && !locals.loaded)));

  const chosenLocal = choiceRead && choice.id ? locals.list.find((u) => u.id === choice.id && u.active) : undefined;
  const operator = useMemo<Person | null>(() => {
    if (pending || !holder) return null;
    return chosenLocal ? asPerson(chosenLocal) : holder;
  }, [pending, holder, chosenLocal]);

  // A choice naming somebody switched off or deleted gives the till back to the holder.
  useEffect(() => {
    if (!userId || !choiceRead || !choice.id || !locals.loaded || chosenLocal) return;
    writeChoice(deps, userId, null);
    setChoice({ forUser: userId, id: null });
  }, [userId, choiceRead, choice.id, locals.loaded, chosenLocal, deps]);

  const roleInEffect: Role = operator?.role ?? (pending ? 'cashier' : 'owner');

  // ---- who acts, and what the local store API lets through ---------------
  const engine = session.engine;
  const operatorId = operator?.id;
  const operatorName = operator?.name;
  const operatorRole = operator?.role;
  useEffect(() => {
    if (!active) return;
    const acting = operatorId && operatorName !== undefined && operatorRole
      ? { id: operatorId, name: operatorName, role: operatorRole }
      : null;
    bindEngineOperator(engine, acting);
    return () => {
      bindEngineOperator(engine, null);
    };
  }, [active, engine, operatorId, operatorName, operatorRole]);

  const hasOperator = operator !== null;
  useEffect(() => {
    if (!active) return;
    setLocalApiPermissionCheck((permission) => hasOperator && hasPermission(roleInEffect, permission));
    return () => setLocalApiPermissionCheck(null);
  }, [active, hasOperator, roleInEffect]);

  const can = useCallback((permission: string) => !pending && hasPermission(roleInEffect, permission), [pending, roleInEffect]);

  // ---- taking the till ------------------------------------------------------
  const switchTo = useCallback(
    async (id: string, pin: string): Promise<SwitchResult> => {
      if (!holder) return { ok: false, message: SIGN_IN_FIRST };
      try {
        if (id === holder.id) {
          if (!hasPinHash(settings)) return { ok: false, message: noHolderPinText(holder.name) };
          const check = await checkHolderPin(deps, pin, WRONG_PIN);
          if (!check.ok) return check;
          writeChoice(deps, holder.id, null);
          setChoice({ forUser: holder.id, id: null });
          return { ok: true };
        }
        if (!accounts) return { ok: false, message: STORE_NOT_READY };
        const result = await accounts.signIn(id, pin);
        if (!result.ok) return { ok: false, message: result.reason === 'wrong' ? WRONG_PIN : result.message };
        writeChoice(deps, holder.id, id);
        setChoice({ forUser: holder.id, id });
        await reload();
        return { ok: true };
      } catch (error) {
        return { ok: false, message: messageOf(error) || 'That could not be checked.' };
      }
    },
    [holder, accounts, settings, deps, reload],
  );

  const resetStaffPin = useCallback(
    async (approverId: string, approverPin: string, targetId: string, newPin: string): Promise<SwitchResult> => {
      if (!accounts || !holder) return { ok: false, message: STORE_NOT_READY };
      try {
        if (approverId === holder.id) {
          const check = await checkHolderPin(deps, approverPin, WRONG_PIN);
          if (!check.ok) return check;
          await accounts.resetPassword(targetId, newPin);
        } else {
          await accounts.resetByApprover(approverId, approverPin, targetId, newPin);
        }
        await reload();
        return { ok: true };
      } catch (error) {
        return { ok: false, message: messageOf(error) || PIN_RESET_FAILED };
      }
    },
    [accounts, holder, deps, reload],
  );

  return useMemo<OperatorContextValue>(
    () => ({
      mode: 'linked',
      operator,
      holder,
      locals: locals.list,
      accounts,
      can,
      switchTo,
      resetStaffPin,
      reload,
      pending,
    }),
    [operator, holder, locals.list, accounts, can, switchTo, resetStaffPin, reload, pending],
  );
}
