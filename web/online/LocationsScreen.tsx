// The shops a business sells from, as the cloud keeps them.

import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { businessApi } from '../cloud/endpoints';
import { PageLayout } from '../frame/page-frame';
import { ActionButton, Button } from '../ui/buttons';
import { Input, Select } from '../ui/fields';
import { Plus } from '../ui/icons';
import { Modal } from '../ui/Modal';
import { SettingsList, SettingsListRow, SettingsRow, SettingsSkeleton } from '../ui/settings';
import { EmptyState, StatusBadge } from '../ui/status';
import { Switch } from '../ui/Switch';
import { useToast } from '../ui/toast';
import { QueryView } from '../ui/read-view';
import { failureText, FormRow, FormStack, useCloudRead } from './shared';
import {
  EMPTY_LOCATION,
  locationBody,
  locationForm,
  parseLocations,
  PRICING_CURRENCIES,
  sameLocationForm,
  type CloudLocation,
  type LocationForm,
} from './team-model';

type Editing = { location: CloudLocation | null; start: LocationForm } | null;

export function LocationsScreen() {
  const client = useQueryClient();
  const toast = useToast();
  const list = useQuery({ queryKey: ['business', 'locations'], queryFn: async () => parseLocations(await businessApi.locations()) });
  const [editing, setEditing] = useState<Editing>(null);
  const [form, setForm] = useState<LocationForm>(EMPTY_LOCATION);
  const [deleting, setDeleting] = useState<CloudLocation | null>(null);
  const refresh = () => void client.invalidateQueries({ queryKey: ['business', 'locations'] });

  const open = (location: CloudLocation | null) => {
    const start = location ? locationForm(location) : EMPTY_LOCATION;
    setEditing({ location, start });
    setForm(start);
  };

  const save = useMutation({
    mutationFn: () =>
      editing?.location
        ? businessApi.updateLocation(editing.location.id, { ...locationBody(form) })
        : businessApi.createLocation({ ...locationBody(form) }),
    onSuccess: () => {
      toast.success(editing?.location ? 'Location saved' : 'Location added');
      refresh();
      setEditing(null);
    },
    onError: (error) =>
      toast.error(failureText(error, editing?.location ? "Couldn't save the location. Try again." : "Couldn't add the location. Try again.")),
  });
  const remove = useMutation({
    mutationFn: (location: CloudLocation) => businessApi.deleteLocation(location.id),
    onSuccess: (_r, location) => {
      toast.success(`${location.name} deleted`);
      refresh();
      setDeleting(null);
    },
    onError: (error) => toast.error(failureText(error, "Couldn't delete the location. Try again.")),
  });

  const existing = Boolean(editing?.location);
  const blocked =
    save.isPending || !form.name.trim() || !form.address.trim() || (existing && editing !== null && sameLocationForm(form, editing.start));
  const read = useCloudRead(list, 'your locations');

  return (
    <PageLayout
      title="Locations"
      actions={
        <ActionButton onClick={() => open(null)}>
          <Plus size={16} /> Add location
        </ActionButton>
      }
    >
      <QueryView {...read} read={list} loading={<SettingsSkeleton rows={3} />}>
        {(rows) =>
          rows.length === 0 ? (
            <EmptyState
              title="No locations yet"
              description="Add each shop or store you sell from, so sales can be reported by location."
              action={<Button type="button" $variant="secondary" onClick={() => open(null)}>Add a location</Button>}
            />
          ) : (
            <SettingsList>
              {rows.map((l) => (
                <SettingsListRow
                  key={l.id}
                  title={l.name}
                  meta={[l.address, `Prices in ${l.pricing_currency}`].filter(Boolean).join(' · ')}
                  state={l.is_active ? <StatusBadge status="On" tone="green" /> : <StatusBadge status="Off" tone="grey" />}
                  disabled={remove.isPending}
                  onClick={() => open(l)}
                />
              ))}
            </SettingsList>
          )
        }
      </QueryView>

      <Modal
        open={editing !== null}
        onClose={save.isPending ? () => undefined : () => setEditing(null)}
        title={editing?.location ? editing.location.name : 'Add a location'}
        width={480}
        dirty={editing !== null && !sameLocationForm(form, editing.start)}
        footerStart={
          editing?.location ? (
            <Button
              type="button"
              $variant="ghost"
              $tone="destructive"
              onClick={() => {
                setDeleting(editing.location);
                setEditing(null);
              }}
            >
              Delete location
            </Button>
          ) : undefined
        }
        footer={
          <Button type="button" disabled={blocked} onClick={() => save.mutate()}>
            {save.isPending ? (existing ? 'Saving...' : 'Adding...') : existing ? 'Save changes' : 'Add location'}
          </Button>
        }
      >
        <FormStack>
          <FormRow label="Name">
            <Input required placeholder="e.g. Balogun shop" value={form.name} onChange={(e) => setForm({ ...form, name: e.target.value })} />
          </FormRow>
          <FormRow label="Address">
            <Input
              required
              placeholder="e.g. 12 Balogun Street, Lagos Island"
              value={form.address}
              onChange={(e) => setForm({ ...form, address: e.target.value })}
            />
          </FormRow>
          <FormRow label="Prices at this location in" hint="Most shops in Nigeria sell in naira.">
            <Select value={form.pricing_currency} onChange={(e) => setForm({ ...form, pricing_currency: e.target.value })}>
              {PRICING_CURRENCIES.map((c) => (
                <option key={c.value} value={c.value}>
                  {c.label}
                </option>
              ))}
            </Select>
          </FormRow>
          <SettingsRow id="location-active" title="Can be picked on the till" hint="Off for a shop that is closed or hasn't opened yet.">
            <Switch
              checked={form.is_active}
              labelledBy="location-active-title"
              onChange={(next) => setForm({ ...form, is_active: next })}
            />
          </SettingsRow>
        </FormStack>
      </Modal>

      <Modal
        open={deleting !== null}
        onClose={remove.isPending ? () => undefined : () => setDeleting(null)}
        title={`Delete ${deleting?.name ?? ''}?`}
        width={420}
        footer={
          <>
            <Button type="button" $variant="secondary" disabled={remove.isPending} onClick={() => setDeleting(null)}>
              Keep it
            </Button>
            <Button type="button" $tone="destructive" disabled={remove.isPending} onClick={() => deleting && remove.mutate(deleting)}>
              {remove.isPending ? 'Deleting...' : 'Delete'}
            </Button>
          </>
        }
      >
        This can&apos;t be undone. To stop selling there for a while, switch it off instead.
      </Modal>
    </PageLayout>
  );
}
