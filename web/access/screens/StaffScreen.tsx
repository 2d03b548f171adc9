// The staff of this computer's store: who may sign in, with which role, and
// their passwords (offline store) or PINs (linked-store staff).

import { useCallback, useEffect, useState } from 'react';
import { messageOf } from '../../frame/contracts/desktop';
import { useOperator } from '../../frame/contracts/operator';
import { PageLayout } from '../../frame/page-frame/PageLayout';
import { ROLE_DESCRIPTIONS, ROLE_LABELS, ROLES } from '../../frame/permissions';
import { ActionButton, Button } from '../../ui/buttons';
import { formatDate } from '../../ui/format';
import { Plus } from '../../ui/icons';
import { Modal } from '../../ui/Modal';
import { SettingsList, SettingsListRow, SettingsPage, SettingsRow, SettingsSection, SettingsSkeleton } from '../../ui/settings';
import { EmptyState, LoadError, StatusBadge } from '../../ui/status';
import { useToast } from '../../ui/toast';
import { needsPin } from '../linked-staff';
import type { LocalUser } from '../users-repo';
import { StaffEditor, type EditorMode, type StaffAccounts } from './StaffEditor';

function asStaffAccounts(value: unknown): StaffAccounts | null {
  const candidate = value as Partial<StaffAccounts> | null;
  return candidate && typeof candidate.listAll === 'function' ? (candidate as StaffAccounts) : null;
}

export function staffMeta(user: Pick<LocalUser, 'role' | 'username' | 'createdAt'>): string {
  return `${ROLE_LABELS[user.role]} · signs in as ${user.username} · added ${formatDate(user.createdAt)}`;
}

/** Said on a linked computer with no staff yet: local staff belong to one computer each. */
export const NO_STAFF_HERE_TITLE = 'No staff on this computer yet';
export const NO_STAFF_HERE_TEXT =
  'Staff are added on each computer: people added on another till do not show here. Add the people who sell on this computer, each with their own PIN.';

function accessBadge(user: LocalUser, linked: boolean) {
  if (!user.active) return <StatusBadge status="Off" tone="grey" />;
  // Spelled out as children: the badge would lower-case "PIN" in a status word.
  if (linked && needsPin(user)) return <StatusBadge status="" tone="yellow">Needs a PIN</StatusBadge>;
  return <StatusBadge status="Can sign in" tone="green" />;
}

export function StaffScreen() {
  const { mode, operator, locals, accounts: rawAccounts, reload: reloadOperator } = useOperator();
  const accounts = asStaffAccounts(rawAccounts);
  const linked = mode === 'linked';
  const toast = useToast();
  const [users, setUsers] = useState<LocalUser[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [editor, setEditor] = useState<EditorMode | null>(null);
  const [stopping, setStopping] = useState<LocalUser | null>(null);

  const load = useCallback(async () => {
    if (!accounts) return;
    try {
      setUsers(await accounts.listAll());
      setLoadFailed(false);
    } catch {
      setLoadFailed(true);
    }
  }, [accounts]);

  // Read again whenever the staff known to the operator context change.
  useEffect(() => {
    void load();
  }, [load, locals]);

  // The editor follows the list, so a change made from it shows at once.
  const current = (user: LocalUser) => users?.find((u) => u.id === user.id) ?? user;
  const openMode: EditorMode | null = editor && editor.kind !== 'new' ? { ...editor, user: current(editor.user) } : editor;

  const changed = async () => {
    await load();
    await reloadOperator();
  };

  const setAccess = async (user: LocalUser, on: boolean) => {
    if (!accounts) return;
    try {
      await accounts.updateUser(user.id, { active: on });
      toast.success(on ? `${user.name} can sign in again` : `${user.name} can no longer sign in`);
      await changed();
    } catch (failure) {
      toast.error(messageOf(failure));
    }
  };

  const askAccess = (user: LocalUser, on: boolean) => {
    if (on) void setAccess(user, true);
    else setStopping(user);
  };

  let list;
  if (loadFailed && !users) list = <LoadError what="your staff" retry={load} />;
  else if (!users) list = <SettingsSkeleton rows={3} />;
  else if (linked && users.length === 0) {
    list = (
      <EmptyState
        title={NO_STAFF_HERE_TITLE}
        description={NO_STAFF_HERE_TEXT}
        action={
          <Button type="button" onClick={() => setEditor({ kind: 'new' })} disabled={!accounts}>
            Add staff member
          </Button>
        }
      />
    );
  } else {
    list = (
      <SettingsList>
        {users.map((user) => (
          <SettingsListRow
            key={user.id}
            title={operator?.id === user.id ? `${user.name} (you)` : user.name}
            meta={staffMeta(user)}
            state={accessBadge(user, linked)}
            action="Open"
            onClick={() => setEditor({ kind: 'edit', user })}
          />
        ))}
      </SettingsList>
    );
  }

  return (
    <PageLayout
      title="Staff"
      actions={
        <ActionButton onClick={() => setEditor({ kind: 'new' })} disabled={!accounts}>
          <Plus size={16} />
          Add staff member
        </ActionButton>
      }
    >
      <SettingsPage>
        <SettingsSection>{list}</SettingsSection>
        <SettingsSection title="What each role can do">
          {linked ? <SettingsRow id="role-holder" title="Owner" hint="The Kavra account holder." /> : null}
          {ROLES.filter((role) => !(linked && role === 'owner')).map((role) => (
            <SettingsRow key={role} id={`role-${role}`} title={ROLE_LABELS[role]} hint={ROLE_DESCRIPTIONS[role]} />
          ))}
        </SettingsSection>
      </SettingsPage>
      {accounts ? (
        <StaffEditor
          mode={openMode}
          linked={linked}
          accounts={accounts}
          selfId={operator?.id ?? null}
          onClose={() => setEditor(null)}
          onSaved={() => void changed()}
          onAccess={askAccess}
          onReset={(user) => setEditor({ kind: 'reset', user })}
        />
      ) : null}
      <Modal
        open={stopping !== null}
        onClose={() => setStopping(null)}
        width={420}
        title={stopping ? `Stop ${stopping.name} from signing in?` : undefined}
        footer={
          <>
            <Button type="button" $variant="secondary" onClick={() => setStopping(null)}>
              Keep access
            </Button>
            <Button
              type="button"
              $tone="destructive"
              onClick={() => {
                const user = stopping;
                setStopping(null);
                if (user) void setAccess(user, false);
              }}
            >
              Stop access
            </Button>
          </>
        }
      >
        {stopping
          ? `${stopping.name} will not be able to sell or sign in until you allow access again. If they are in the middle of a sale, finish or save that sale first. Their past sales stay on record.`
          : null}
      </Modal>
    </PageLayout>
  );
}
