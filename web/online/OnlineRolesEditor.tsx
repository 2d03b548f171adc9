// The cloud business's roles: named sets of cloud permissions given to the
// people who sign in to the business with their own e-mail.

import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import styled from 'styled-components';
import { rolesApi } from '../cloud/endpoints';
import { Button, TextButton } from '../ui/buttons';
import { Input } from '../ui/fields';
import { ArrowLeft, Plus } from '../ui/icons';
import { Modal } from '../ui/Modal';
import { SaveBar, SettingsList, SettingsListRow, SettingsRow, SettingsSection, SettingsSkeleton } from '../ui/settings';
import { EmptyState } from '../ui/status';
import { useToast } from '../ui/toast';
import { QueryView } from '../ui/read-view';
import { failureText, FormRow, useCloudRead } from './shared';
import { parseRoles, peopleCount, permissionGroups, roleSummary, sameSelection, type CloudRole } from './team-model';

const Grid = styled.div`
  display: grid;
  grid-template-columns: repeat(auto-fill, minmax(14rem, 1fr));
  gap: 0.5rem 1rem;
  & label { display: flex; align-items: center; gap: 0.5rem; min-height: 44px; font-size: 0.9375rem; }
`;

interface Draft {
  role: CloudRole | null;
  name: string;
  permissions: string[];
  saved: { name: string; permissions: string[] };
}

const NEW_ROLE: Omit<Draft, 'role'> = { name: '', permissions: ['business:view'], saved: { name: '', permissions: ['business:view'] } };

export function OnlineRolesEditor({ newRoleSignal = 0 }: { newRoleSignal?: number }) {
  const client = useQueryClient();
  const toast = useToast();
  const roles = useQuery({ queryKey: ['roles'], queryFn: async () => parseRoles(await rolesApi.list()) });
  const catalogue = useQuery({ queryKey: ['permissions'], queryFn: () => rolesApi.permissions() });
  const read = useCloudRead(roles, 'the roles');
  const [draft, setDraft] = useState<Draft | null>(null);
  const [confirming, setConfirming] = useState(false);
  const firstSignal = useRef(newRoleSignal);

  useEffect(() => {
    if (newRoleSignal !== firstSignal.current) setDraft({ role: null, ...NEW_ROLE });
  }, [newRoleSignal]);

  const refresh = () => void client.invalidateQueries({ queryKey: ['roles'] });
  const body = (d: Draft) => ({ name: d.name.trim(), permission_ids: d.permissions, permissions: d.permissions });
  const save = useMutation({
    mutationFn: (d: Draft) => (d.role ? rolesApi.update(d.role.id, body(d)) : rolesApi.create(body(d))),
    onSuccess: (_r, d) => {
      toast.success(d.role ? 'Role saved' : 'Role created');
      refresh();
      setDraft(null);
    },
    onError: (error, d) => toast.error(failureText(error, d.role ? "Couldn't save the role. Try again." : "Couldn't create the role. Try again.")),
  });
  const remove = useMutation({
    mutationFn: (role: CloudRole) => rolesApi.delete(role.id),
    onSuccess: () => {
      toast.success('Role deleted');
      refresh();
      setConfirming(false);
      setDraft(null);
    },
    onError: (error) => toast.error(failureText(error, "Couldn't delete the role. Try again.")),
  });

  if (draft) {
    const groups = permissionGroups(catalogue.data);
    const changed = !draft.role || draft.name !== draft.saved.name || !sameSelection(draft.permissions, draft.saved.permissions);
    const toggle = (id: string, on: boolean) =>
      setDraft({ ...draft, permissions: on ? [...draft.permissions.filter((p) => p !== id), id] : draft.permissions.filter((p) => p !== id) });
    return (
      <div>
        <TextButton type="button" onClick={() => setDraft(null)} style={{ textDecoration: 'none', marginBottom: '1rem' }}>
          <ArrowLeft size={16} /> Roles
        </TextButton>
        <FormRow label="Role name">
          <Input
            required
            autoFocus={!draft.role}
            placeholder="e.g. Inventory manager"
            value={draft.name}
            onChange={(e) => setDraft({ ...draft, name: e.target.value })}
          />
        </FormRow>
        {groups.map((group) => {
          const ids = group.permissions.map((p) => p.id);
          const all = ids.every((id) => draft.permissions.includes(id));
          return (
            <SettingsSection key={group.area} title={group.title}>
              <TextButton
                type="button"
                onClick={() =>
                  setDraft({
                    ...draft,
                    permissions: all
                      ? draft.permissions.filter((p) => !ids.includes(p))
                      : [...draft.permissions, ...ids.filter((id) => !draft.permissions.includes(id))],
                  })
                }
              >
                {all ? 'Clear all' : 'Select all'}
              </TextButton>
              <Grid>
                {group.permissions.map((p) => (
                  <label key={p.id}>
                    <input type="checkbox" checked={draft.permissions.includes(p.id)} onChange={(e) => toggle(p.id, e.target.checked)} />
                    {p.label}
                  </label>
                ))}
              </Grid>
            </SettingsSection>
          );
        })}
        {draft.role ? (
          <SettingsSection>
            <SettingsRow id="delete-role" title="Delete this role" hint="People with this role lose what it lets them do.">
              <Button type="button" $variant="secondary" $tone="destructive" onClick={() => setConfirming(true)}>
                Delete role
              </Button>
            </SettingsRow>
          </SettingsSection>
        ) : null}
        <SaveBar
          show={changed}
          busy={save.isPending}
          canSave={draft.name.trim() !== ''}
          onSave={() => save.mutate(draft)}
          onDiscard={() => (draft.role ? setDraft({ ...draft, name: draft.saved.name, permissions: draft.saved.permissions }) : setDraft(null))}
        />
        <Modal
          open={confirming}
          onClose={remove.isPending ? () => undefined : () => setConfirming(false)}
          title="Delete this role?"
          width={400}
          footer={
            <>
              <Button type="button" $variant="secondary" disabled={remove.isPending} onClick={() => setConfirming(false)}>
                Keep it
              </Button>
              <Button type="button" $tone="destructive" disabled={remove.isPending} onClick={() => draft.role && remove.mutate(draft.role)}>
                {remove.isPending ? 'Deleting...' : 'Delete role'}
              </Button>
            </>
          }
        >
          People with this role lose what it lets them do.
        </Modal>
      </div>
    );
  }

  return (
    <QueryView {...read} read={roles} loading={<SettingsSkeleton rows={3} />}>
      {(list) =>
        list.length === 0 ? (
          <EmptyState
            title="No roles yet"
            description="Add a role to decide what cashiers and managers can do."
            action={
              <Button type="button" $variant="secondary" onClick={() => setDraft({ role: null, ...NEW_ROLE })}>
                <Plus size={16} /> New role
              </Button>
            }
          />
        ) : (
          <SettingsList>
            {list.map((role) => (
              <SettingsListRow
                key={role.id}
                title={role.name}
                meta={roleSummary(role)}
                state={peopleCount(role.assigned_operators)}
                onClick={() =>
                  setDraft({ role, name: role.name, permissions: role.permissions, saved: { name: role.name, permissions: role.permissions } })
                }
              />
            ))}
          </SettingsList>
        )
      }
    </QueryView>
  );
}
