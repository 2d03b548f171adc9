// Settings › Account: who is signed in, signing out (switching user in an
// offline store), switching business, and the version line.

import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import styled from 'styled-components';
import { authApi } from '../cloud/endpoints/account';
import { useAuth } from '../frame/contracts/auth';
import { messageOf, useDesktop, type SessionBusiness } from '../frame/contracts/desktop';
import { useShift } from '../frame/contracts/shift';
import { useStoreSession } from '../frame/contracts/store-session';
import { Button } from '../ui/buttons';
import { Modal } from '../ui/Modal';
import { DetailGrid, SettingsList, SettingsListRow, SettingsRow, SettingsSection } from '../ui/settings';
import { useToast } from '../ui/toast';
import { roleLabel, switchBusinessText, unsentChangesText } from './account-texts';

interface ListedBusiness extends SessionBusiness {
  email?: string | null;
}

/** Reads the user's businesses; the cloud's list by default. */
export type BusinessesLoader = () => Promise<{ business?: ListedBusiness[] } | null | undefined>;

const defaultLoader: BusinessesLoader = () => authApi.businesses();

const VersionLine = styled.p`
  margin-top: 2.5rem;
  font-size: 0.875rem;
  color: #625849;
`;

const Group = styled.div`
  margin-top: 1.5rem;
`;

function useAppVersion(): string | null {
  const { native } = useDesktop();
  const { data } = useQuery({
    queryKey: ['app', 'info'],
    queryFn: () => (native as NonNullable<typeof native>).appInfo(),
    enabled: native !== null,
    staleTime: Number.POSITIVE_INFINITY,
    retry: false,
  });
  const version = data?.version;
  return typeof version === 'string' && version.trim() !== '' ? version : null;
}

function SignOutQuestion({ pending, onStay, onSignOut }: { pending: number | null; onStay: () => void; onSignOut: () => void }) {
  return (
    <Modal
      open={pending !== null}
      onClose={onStay}
      title="Sign out with unsent changes?"
      width={420}
      footer={
        <>
          <Button type="button" $variant="secondary" onClick={onStay}>
            Stay signed in
          </Button>
          <Button type="button" onClick={onSignOut}>
            Sign out
          </Button>
        </>
      }
    >
      <p>{unsentChangesText(pending ?? 0)}</p>
    </Modal>
  );
}

function BusinessesSection({
  loadBusinesses,
  onChoose,
}: {
  loadBusinesses: BusinessesLoader;
  onChoose: (business: ListedBusiness) => void;
}) {
  const { business } = useAuth();
  const { data } = useQuery({ queryKey: ['businesses', 'list'], queryFn: async () => (await loadBusinesses()) ?? null });
  const list = Array.isArray(data?.business) ? data.business : [];
  if (list.length <= 1) return null;
  return (
    <Group>
      <SettingsSection title="Your businesses" hint="This till shows one business at a time: its sales, stock and settings.">
        <SettingsList>
          {list.map((item) => {
            const current = item.id === business?.id;
            return (
              <SettingsListRow
                key={item.id}
                title={item.name}
                meta={item.email || undefined}
                state={current ? 'Open now' : 'Switch'}
                label={current ? undefined : `Switch to ${item.name}`}
                onClick={current ? undefined : () => onChoose(item)}
              />
            );
          })}
        </SettingsList>
      </SettingsSection>
    </Group>
  );
}

export function AccountSection({ loadBusinesses = defaultLoader }: { loadBusinesses?: BusinessesLoader }) {
  const desktop = useDesktop();
  const auth = useAuth();
  const session = useStoreSession();
  const shift = useShift();
  const client = useQueryClient();
  const toast = useToast();
  const version = useAppVersion();
  const [asking, setAsking] = useState<number | null>(null);
  const [target, setTarget] = useState<ListedBusiness | null>(null);

  const offline = desktop.mode === 'offline';
  const pending = offline ? 0 : session.status.pending;
  const name = (offline ? desktop.user?.name : null) || auth.user?.name || auth.user?.email || '—';
  const role = offline && desktop.user ? roleLabel(desktop.user.role) : roleLabel(auth.user?.role);
  const business = offline ? null : auth.business;

  const signOut = async () => {
    try {
      if (offline) await desktop.signOut();
      else await auth.logout();
      toast.success(offline ? 'Signed out' : 'Signed out. Your unsent changes stay on this computer.');
    } catch (error) {
      toast.error(messageOf(error));
    }
  };

  const leave = () =>
    shift.guardLeave(offline ? 'switch' : 'signout', () => {
      if (pending > 0) setAsking(pending);
      else void signOut();
    });

  const switchBusiness = (chosen: ListedBusiness) => {
    setTarget(null);
    auth.setBusiness(chosen);
    toast.success(`Switched to ${chosen.name}`);
    void client.invalidateQueries();
  };

  const currentName = business?.name?.trim() ? business.name : null;

  return (
    <>
      <DetailGrid>
        <div>
          <dt>Name</dt>
          <dd>{name}</dd>
        </div>
        {role ? (
          <div>
            <dt>Role</dt>
            <dd>{role}</dd>
          </div>
        ) : null}
        {business ? (
          <div>
            <dt>Business</dt>
            <dd>{business.name}</dd>
          </div>
        ) : null}
      </DetailGrid>
      <Group>
        {offline ? (
          <SettingsRow id="account-switch-user" title="Switch user">
            <Button type="button" $variant="secondary" onClick={leave}>
              Switch user
            </Button>
          </SettingsRow>
        ) : (
          <SettingsRow
            id="account-sign-out"
            title="Sign out"
            hint="Unsent changes stay on this computer and are sent after you sign in again."
          >
            <Button type="button" $variant="secondary" onClick={leave}>
              Sign out
            </Button>
          </SettingsRow>
        )}
      </Group>
      {offline ? null : <BusinessesSection loadBusinesses={loadBusinesses} onChoose={setTarget} />}
      {version ? <VersionLine>{`Kavra desktop ${version}`}</VersionLine> : null}
      <SignOutQuestion
        pending={asking}
        onStay={() => setAsking(null)}
        onSignOut={() => {
          setAsking(null);
          void signOut();
        }}
      />
      <Modal
        open={target !== null}
        onClose={() => setTarget(null)}
        title={business ? `Switch to ${target?.name ?? ''}?` : 'Switch business?'}
        width={440}
        footer={
          <>
            <Button type="button" $variant="secondary" onClick={() => setTarget(null)}>
              {`Stay on ${currentName ?? 'this business'}`}
            </Button>
            <Button type="button" onClick={() => target && switchBusiness(target)}>
              Switch
            </Button>
          </>
        }
      >
        <p>
          {target
            ? switchBusinessText({ target: target.name, current: currentName, shiftOpen: shift.shift !== null, pending })
            : null}
        </p>
      </Modal>
    </>
  );
}
