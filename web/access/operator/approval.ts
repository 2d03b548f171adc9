// Lets somebody whose role holds a permission approve one guarded action for
// the person selling: they prove who they are (password offline, PIN in a
// linked store) and the page-wide one-shot approval is granted.

import { useCallback, useEffect, useState } from 'react';
import { messageOf } from '../../frame/contracts/desktop';
import type { Person } from '../../frame/contracts/operator';
import { grantApproval, hasPermission } from '../../frame/permissions';
import { useDesktop } from '../../store/desktop-context';
import { checkHolderPin, hasPinHash } from '../lock/pin-lock';
import type { LocalUsers } from '../local-users';
import { useOperatorDeps } from './deps';
import { WRONG_PIN } from './linked';
import { useOperator } from './OperatorProvider';

export const PICK_APPROVER = 'Pick who is approving.';
export const WRONG_PASSWORD = 'Wrong password.';
export const STORE_NOT_OPEN_YET = 'The store is not open yet.';
export const NOT_CHECKED = 'That could not be checked.';

export type ApprovalResult = { ok: true; by: Person } | { ok: false; message: string };

export interface Approval {
  approvers: Person[];
  approve(id: string, secret: string): Promise<ApprovalResult>;
  secretWord: 'password' | 'PIN';
}

const asPerson = ({ id, name, role }: Person): Person => ({ id, name, role });

export function useApproval(permission: string): Approval {
  const runtime = useDesktop();
  const op = useOperator();
  const deps = useOperatorDeps();
  const offline = runtime.mode === 'offline';
  const offlineAccounts = runtime.accounts;
  const staffAccounts = op.accounts as LocalUsers | null;
  const { holder, locals, operator } = op;
  const [approvers, setApprovers] = useState<Person[]>([]);

  useEffect(() => {
    let cancelled = false;
    const keep = (people: Person[]) => {
      if (cancelled) return;
      // Nobody approves for themself, and only a role that holds the permission approves at all.
      setApprovers(people.filter((p) => p.id !== operator?.id && hasPermission(p.role, permission)).map(asPerson));
    };
    if (offline) {
      if (!offlineAccounts) keep([]);
      else offlineAccounts.listSignInChoices().then(keep, () => keep([]));
    } else {
      const people: Person[] = [];
      if (holder && hasPinHash(deps.settings)) people.push({ ...holder, role: 'owner' });
      people.push(...locals.filter((u) => u.active));
      keep(people);
    }
    return () => {
      cancelled = true;
    };
  }, [offline, offlineAccounts, staffAccounts, holder, locals, operator, permission, deps]);

  const approve = useCallback(
    async (id: string, secret: string): Promise<ApprovalResult> => {
      const approver = approvers.find((p) => p.id === id);
      if (!approver) return { ok: false, message: PICK_APPROVER };
      try {
        if (offline) {
          if (!offlineAccounts) return { ok: false, message: STORE_NOT_OPEN_YET };
          const result = await offlineAccounts.signIn(id, secret);
          if (!result.ok) return { ok: false, message: result.reason === 'wrong' ? WRONG_PASSWORD : result.message };
        } else if (holder && id === holder.id) {
          const check = await checkHolderPin(deps, secret, WRONG_PIN);
          if (!check.ok) return check;
        } else {
          if (!staffAccounts) return { ok: false, message: STORE_NOT_OPEN_YET };
          const result = await staffAccounts.signIn(id, secret);
          if (!result.ok) return { ok: false, message: result.reason === 'wrong' ? WRONG_PIN : result.message };
        }
      } catch (error) {
        return { ok: false, message: messageOf(error) || NOT_CHECKED };
      }
      grantApproval(permission, approver);
      return { ok: true, by: approver };
    },
    [approvers, offline, offlineAccounts, holder, staffAccounts, deps, permission],
  );

  return { approvers, approve, secretWord: offline ? 'password' : 'PIN' };
}
