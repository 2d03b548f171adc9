// The settings of the cloud business: its details, money and tax, the
// online team and its roles.

import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { businessApi, rolesApi } from '../cloud/endpoints';
import type { CloudBusiness } from '../cloud/endpoints';
import { PageLayout } from '../frame/page-frame';
import { ActionButton, Button } from '../ui/buttons';
import { Input, Select, Textarea } from '../ui/fields';
import { Plus } from '../ui/icons';
import { Modal } from '../ui/Modal';
import { Skeleton } from '../ui/page';
import { DangerSection, LogoField, SaveBar, SettingsList, SettingsListRow, SettingsRow, SettingsSkeleton } from '../ui/settings';
import { StatusBadge } from '../ui/status';
import { Switch } from '../ui/Switch';
import { useToast } from '../ui/toast';
import { OnlineRolesEditor } from './OnlineRolesEditor';
import { QueryView, ReadError } from '../ui/read-view';
import { failureText, FormRow, FormStack, useCloudRead } from './shared';
import {
  isMemberFormValid,
  isOperatorActive,
  listUnder,
  memberBody,
  memberRoleLabel,
  operatorId,
  parseRoles,
  plainText,
  resolveRoleId,
  type CloudRole,
  type MemberForm,
} from './team-model';

export type BusinessSection = 'details' | 'money' | 'team' | 'roles';

export const BUSINESS_SECTIONS: Readonly<Record<BusinessSection, string>> = {
  details: 'Business details',
  money: 'Money and tax',
  team: 'Online team',
  roles: 'Roles',
};

export const BUSINESS_CURRENCIES = [
  { value: 'NGN', label: 'Nigerian naira (₦)' },
  { value: 'USD', label: 'US dollar ($)' },
  { value: 'EUR', label: 'Euro (€)' },
  { value: 'GBP', label: 'British pound (£)' },
  { value: 'GHS', label: 'Ghanaian cedi (₵)' },
  { value: 'KES', label: 'Kenyan shilling (KSh)' },
];
export const PRICING_CURRENCY_CHOICES = BUSINESS_CURRENCIES.slice(0, 4);

const TURN_OFF_TEXT =
  'Nobody can sell or sign in to it while it is off. You can turn it back on within 30 days; after that it and its data are deleted for good.';

type Business = CloudBusiness & Record<string, unknown>;
const text = (v: unknown): string => (typeof v === 'string' ? v : '');

export function detailsForm(b: Business | undefined) {
  return {
    name: text(b?.name),
    email: text(b?.email),
    phone_no: text(b?.phone_no),
    address: text(b?.address),
    tax_id: text(b?.tax_id),
    profile_photo_url: text(b?.profile_photo_url),
  };
}

export function moneyForm(b: Business | undefined) {
  return {
    default_currency: text(b?.default_currency) || 'NGN',
    pricing_currency: text(b?.pricing_currency) || 'NGN',
    collects_vat: b?.collects_vat === true,
  };
}

function useBusiness() {
  return useQuery({ queryKey: ['business', 'settings'], queryFn: () => businessApi.get() as Promise<Business> });
}

export function BusinessSettings({ section }: { section: BusinessSection }) {
  const [signal, setSignal] = useState(0);
  const [inviting, setInviting] = useState(false);
  const actions =
    section === 'team' ? (
      <ActionButton onClick={() => setInviting(true)}>
        <Plus size={16} /> Invite someone
      </ActionButton>
    ) : section === 'roles' ? (
      <ActionButton onClick={() => setSignal((n) => n + 1)}>
        <Plus size={16} /> New role
      </ActionButton>
    ) : undefined;
  return (
    <PageLayout title={BUSINESS_SECTIONS[section]} actions={actions}>
      {section === 'details' ? <DetailsSection /> : null}
      {section === 'money' ? <MoneySection /> : null}
      {section === 'team' ? <TeamSection inviting={inviting} onInviteClose={() => setInviting(false)} /> : null}
      {section === 'roles' ? <OnlineRolesEditor newRoleSignal={signal} /> : null}
    </PageLayout>
  );
}

/**
 * A form's draft of a record: it starts as the record and starts over whenever
 * the record changes. The draft starts over in the render that brings the new
 * record, not in an effect after it, so no screen ever shows the loaded record
 * with an empty or stale form (and no "Unsaved changes" for it).
 */
function useRecordDraft<T>(record: T): [T, (next: T) => void] {
  const json = JSON.stringify(record);
  const [draft, setDraft] = useState({ json, value: record });
  let current = draft;
  if (draft.json !== json) {
    current = { json, value: JSON.parse(json) as T };
    setDraft(current);
  }
  return [current.value, (value) => setDraft({ json, value })];
}

function DetailsSection() {
  const client = useQueryClient();
  const toast = useToast();
  const business = useBusiness();
  const read = useCloudRead(business, 'the business details');
  const record = detailsForm(business.data);
  const [form, setForm] = useRecordDraft(record);
  const [turningOff, setTurningOff] = useState(false);
  const save = useMutation({
    mutationFn: () => businessApi.update({ ...form }),
    onSuccess: () => {
      toast.success('Business details saved');
      void client.invalidateQueries({ queryKey: ['business'] });
    },
    onError: (error) => toast.error(failureText(error, "Couldn't save. Try again.")),
  });
  const field = (key: keyof typeof form) => ({
    value: form[key],
    onChange: (e: { target: { value: string } }) => setForm({ ...form, [key]: e.target.value }),
  });

  // A form made from a record that could not be read would save empty fields over the real ones.
  if (business.isError && business.data === undefined) return <ReadError read={business} options={read} />;
  if (business.isPending) {
    return (
      <div aria-busy="true">
        <Skeleton $height="14rem" $radius="0.625rem" />
        <DangerSection title="Turn off this business" action={<Button type="button" disabled>Turn off business</Button>} />
      </div>
    );
  }
  return (
    <>
      <FormStack>
        <LogoField value={form.profile_photo_url} name={form.name} onChange={(v) => setForm({ ...form, profile_photo_url: v })} />
        <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: '1rem' }}>
          <div data-find="business-name"><FormRow label="Business name"><Input {...field('name')} /></FormRow></div>
          <FormRow label="Email"><Input type="email" {...field('email')} /></FormRow>
          <div data-find="phone-number"><FormRow label="Phone number"><Input placeholder="0803 123 4567" {...field('phone_no')} /></FormRow></div>
          <div data-find="tax-id-tin"><FormRow label="Tax ID (TIN), optional"><Input placeholder="e.g. 12345678-0001" {...field('tax_id')} /></FormRow></div>
        </div>
        <div data-find="address">
          <FormRow label="Address">
            <Textarea rows={2} placeholder="e.g. 12 Balogun Street, Lagos Island" {...field('address')} />
          </FormRow>
        </div>
      </FormStack>
      <DangerSection
        title="Turn off this business"
        action={
          <Button type="button" $variant="secondary" $tone="destructive" onClick={() => setTurningOff(true)}>
            Turn off business
          </Button>
        }
      >
        {TURN_OFF_TEXT}
      </DangerSection>
      <SaveBar
        show={JSON.stringify(form) !== JSON.stringify(record)}
        busy={save.isPending}
        canSave={form.name.trim() !== '' && form.email.trim() !== ''}
        onSave={() => save.mutate()}
        onDiscard={() => setForm(record)}
      />
      {turningOff ? (
        <TurnOffDialog business={business.data} onClose={() => setTurningOff(false)} />
      ) : null}
    </>
  );
}

/** Only the exact name (spaces around it aside) turns the business off. */
export function turnOffConfirmed(businessName: string | undefined, typed: string): boolean {
  const name = (businessName ?? '').trim();
  return name !== '' && typed.trim() === name;
}

function TurnOffDialog({ business, onClose }: { business: Business | undefined; onClose: () => void }) {
  const client = useQueryClient();
  const toast = useToast();
  const [typed, setTyped] = useState('');
  const name = text(business?.name);
  const ok = turnOffConfirmed(name, typed);
  const run = useMutation({
    mutationFn: () => businessApi.delete(String(business?.id ?? '')),
    onSuccess: () => {
      void client.invalidateQueries({ queryKey: ['business'] });
      toast.success('Business turned off');
      onClose();
    },
    onError: (error) => toast.error(failureText(error, "Couldn't turn the business off. Try again.")),
  });
  const confirm = () => {
    if (ok && !run.isPending) run.mutate();
  };
  return (
    <Modal
      open
      onClose={run.isPending ? () => undefined : onClose}
      title={`Turn off ${name || 'this business'}?`}
      width={440}
      footer={
        <>
          <Button type="button" $variant="secondary" disabled={run.isPending} onClick={onClose}>
            Keep it on
          </Button>
          <Button type="button" $tone="destructive" disabled={!ok || run.isPending} onClick={confirm}>
            {run.isPending ? 'Turning off...' : 'Turn off business'}
          </Button>
        </>
      }
    >
      <FormStack>
        <p>{TURN_OFF_TEXT}</p>
        <FormRow label={<>Type <strong>{name}</strong> to confirm</>}>
          <Input
            autoFocus
            autoComplete="off"
            spellCheck={false}
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') confirm();
            }}
          />
        </FormRow>
      </FormStack>
    </Modal>
  );
}

function MoneySection() {
  const client = useQueryClient();
  const toast = useToast();
  const business = useBusiness();
  const read = useCloudRead(business, 'the money settings');
  const record = moneyForm(business.data);
  const [form, setForm] = useRecordDraft(record);
  const save = useMutation({
    mutationFn: (next: ReturnType<typeof moneyForm>) => businessApi.update({ ...next }),
    onSuccess: (_r, next) => {
      void client.invalidateQueries({ queryKey: ['business'] });
      return next;
    },
    onError: (error) => {
      setForm(record);
      toast.error(failureText(error, "Couldn't save. Try again."));
    },
  });
  const change = (patch: Partial<ReturnType<typeof moneyForm>>, done: string) => {
    const next = { ...form, ...patch };
    setForm(next);
    save.mutate(next, { onSuccess: () => toast.success(done) });
  };
  const off = save.isPending || business.isPending;
  // Defaults shown for a record that could not be read would be saved over the real settings.
  if (business.isError && business.data === undefined) return <ReadError read={business} options={read} />;
  return (
    <>
      <SettingsRow id="business-currency" title="Your business's currency" hint="The main currency your business works in.">
        <Select
          aria-labelledby="business-currency-title"
          disabled={off}
          value={form.default_currency}
          onChange={(e) => change({ default_currency: e.target.value }, 'Currency saved')}
        >
          {BUSINESS_CURRENCIES.map((c) => (
            <option key={c.value} value={c.value}>
              {c.label}
            </option>
          ))}
        </Select>
      </SettingsRow>
      <SettingsRow id="pricing-currency" title="Prices are set in" hint="The currency you type product prices in.">
        <Select
          aria-labelledby="pricing-currency-title"
          disabled={off}
          value={form.pricing_currency}
          onChange={(e) => change({ pricing_currency: e.target.value }, 'Saved')}
        >
          {PRICING_CURRENCY_CHOICES.map((c) => (
            <option key={c.value} value={c.value}>
              {c.label}
            </option>
          ))}
        </Select>
      </SettingsRow>
      <SettingsRow id="charge-vat" title="Charge VAT on sales" hint="Turn this on if your business is registered for VAT.">
        <Switch
          checked={form.collects_vat}
          disabled={off}
          labelledBy="charge-vat-title"
          onChange={(next) => change({ collects_vat: next }, next ? 'VAT turned on' : 'VAT turned off')}
        />
      </SettingsRow>
    </>
  );
}

type Member = Record<string, unknown>;

function TeamSection({ inviting, onInviteClose }: { inviting: boolean; onInviteClose: () => void }) {
  const team = useQuery({ queryKey: ['business', 'operators'], queryFn: async () => listUnder(await businessApi.operators(), ['operators', 'data']) });
  const roles = useQuery({ queryKey: ['roles'], queryFn: async () => parseRoles(await rolesApi.list()) });
  const [open, setOpen] = useState<Member | null>(null);
  const roleList = roles.data ?? [];
  const read = useCloudRead(team, 'your team');
  return (
    <>
      <QueryView {...read} read={team} loading={<SettingsSkeleton rows={3} />}>
        {(members) =>
          members.length === 0 ? (
            <SettingsRow
              id="team-empty"
              title="Nobody else signs in yet"
              hint="Invite someone to give them their own email sign-in, here and on the web dashboard."
            />
          ) : (
            <SettingsList>
              {members.map((m) => (
                <SettingsListRow
                  key={operatorId(m)}
                  title={plainText(m.name) || '—'}
                  meta={[plainText(m.email), memberRoleLabel(m.role, roleList)].filter(Boolean).join(' · ')}
                  state={isOperatorActive(m) ? <StatusBadge status="Active" tone="green" /> : <StatusBadge status="Off" tone="grey" />}
                  onClick={() => setOpen(m)}
                />
              ))}
            </SettingsList>
          )
        }
      </QueryView>
      {inviting ? <InviteDialog roles={roleList} rolesFailed={roles.isError} onClose={onInviteClose} /> : null}
      {open ? <MemberDialogs member={open} roles={roleList} rolesFailed={roles.isError} onClose={() => setOpen(null)} /> : null}
    </>
  );
}

function MemberFields({
  form,
  setForm,
  roles,
  rolesFailed,
}: {
  form: MemberForm;
  setForm: (f: MemberForm) => void;
  roles: CloudRole[];
  rolesFailed: boolean;
}) {
  return (
    <FormStack>
      <FormRow label="Name">
        <Input placeholder="Chidi Okafor" value={form.name} onChange={(e) => setForm({ ...form, name: e.target.value })} />
      </FormRow>
      <FormRow label="Email" hint="They sign in with this email, here and on the web dashboard.">
        <Input type="email" placeholder="chidi@example.com" value={form.email} onChange={(e) => setForm({ ...form, email: e.target.value })} />
      </FormRow>
      <FormRow label="Role" hint="The role decides what they can see and do. Settings › Roles lists them.">
        <Select disabled={roles.length === 0} value={form.role_id} onChange={(e) => setForm({ ...form, role_id: e.target.value })}>
          {roles.length === 0 ? (
            <option value="">{rolesFailed ? "The roles couldn't load" : 'Loading roles...'}</option>
          ) : (
            roles.map((r) => (
              <option key={r.id} value={r.id}>
                {r.name}
              </option>
            ))
          )}
        </Select>
      </FormRow>
    </FormStack>
  );
}

function InviteDialog({ roles, rolesFailed, onClose }: { roles: CloudRole[]; rolesFailed: boolean; onClose: () => void }) {
  const client = useQueryClient();
  const toast = useToast();
  const [form, setForm] = useState<MemberForm>({ name: '', email: '', role_id: roles[0]?.id ?? '' });
  useEffect(() => {
    if (!form.role_id && roles[0]) setForm((f) => ({ ...f, role_id: roles[0].id }));
  }, [roles, form.role_id]);
  const add = useMutation({
    mutationFn: () => businessApi.addOperator(memberBody(form)),
    onSuccess: () => {
      toast.success(`${form.name.trim()} added`);
      void client.invalidateQueries({ queryKey: ['business', 'operators'] });
      onClose();
    },
    onError: (error) => toast.error(failureText(error, "Couldn't add them. Try again.")),
  });
  return (
    <Modal
      open
      onClose={add.isPending ? () => undefined : onClose}
      title="Invite someone"
      width={440}
      footer={
        <Button type="button" disabled={!isMemberFormValid(form) || add.isPending} onClick={() => add.mutate()}>
          {add.isPending ? 'Adding...' : 'Add'}
        </Button>
      }
    >
      <MemberFields form={form} setForm={setForm} roles={roles} rolesFailed={rolesFailed} />
    </Modal>
  );
}

function MemberDialogs({ member, roles, rolesFailed, onClose }: { member: Member; roles: CloudRole[]; rolesFailed: boolean; onClose: () => void }) {
  const client = useQueryClient();
  const toast = useToast();
  const id = operatorId(member);
  const name = plainText(member.name);
  const active = isOperatorActive(member);
  const start: MemberForm = { name, email: plainText(member.email), role_id: resolveRoleId(member.role, roles) };
  const [form, setForm] = useState<MemberForm>(start);
  const [step, setStep] = useState<'edit' | 'switch' | 'remove'>('edit');
  const refresh = () => void client.invalidateQueries({ queryKey: ['business', 'operators'] });
  const changed = form.name !== start.name || form.email !== start.email || form.role_id !== start.role_id;

  const save = useMutation({
    mutationFn: () => businessApi.updateOperator(id, memberBody(form)),
    onSuccess: () => {
      toast.success('Saved');
      refresh();
      onClose();
    },
    onError: (error) => toast.error(failureText(error, "Couldn't save. Try again.")),
  });
  const flip = useMutation({
    mutationFn: () => (active ? businessApi.deactivateOperator(id) : businessApi.activateOperator(id)),
    onSuccess: () => {
      toast.success(`${name} switched ${active ? 'off' : 'on'}`);
      refresh();
      onClose();
    },
    onError: (error) => toast.error(failureText(error, "Couldn't change it. Try again.")),
  });
  const remove = useMutation({
    mutationFn: () => businessApi.deleteOperator(id),
    onSuccess: () => {
      toast.success(`${name} removed`);
      refresh();
      onClose();
    },
    onError: (error) => toast.error(failureText(error, "Couldn't remove them. Try again.")),
  });

  if (step === 'switch') {
    return (
      <Modal
        open
        onClose={flip.isPending ? () => undefined : onClose}
        title={`Switch ${active ? 'off' : 'on'} ${name}?`}
        width={420}
        footer={
          <>
            <Button type="button" $variant="secondary" onClick={onClose}>Cancel</Button>
            <Button type="button" disabled={flip.isPending} onClick={() => flip.mutate()}>
              {active ? 'Switch off' : 'Switch on'}
            </Button>
          </>
        }
      >
        {active
          ? "They can't sign in until you switch them on again. Their past sales stay as they are."
          : 'They can sign in again with their email and password.'}
      </Modal>
    );
  }
  if (step === 'remove') {
    return (
      <Modal
        open
        onClose={remove.isPending ? () => undefined : onClose}
        title={`Remove ${name}?`}
        width={420}
        footer={
          <>
            <Button type="button" $variant="secondary" disabled={remove.isPending} onClick={onClose}>Keep them</Button>
            <Button type="button" $tone="destructive" disabled={remove.isPending} onClick={() => remove.mutate()}>
              {remove.isPending ? 'Removing...' : 'Remove'}
            </Button>
          </>
        }
      >
        They can no longer sign in or sell. Their past sales stay as they are. To stop them for a while, switch them off instead.
      </Modal>
    );
  }
  return (
    <Modal
      open
      onClose={save.isPending ? () => undefined : onClose}
      title={name || 'Edit'}
      width={440}
      footerStart={
        <>
          <Button type="button" $variant="secondary" onClick={() => setStep('switch')}>
            {active ? 'Switch off' : 'Switch on'}
          </Button>
          <Button type="button" $variant="ghost" $tone="destructive" onClick={() => setStep('remove')}>
            Remove
          </Button>
        </>
      }
      footer={
        <Button type="button" disabled={!isMemberFormValid(form) || !changed || save.isPending} onClick={() => save.mutate()}>
          {save.isPending ? 'Saving...' : 'Save changes'}
        </Button>
      }
    >
      <MemberFields form={form} setForm={setForm} roles={roles} rolesFailed={rolesFailed} />
    </Modal>
  );
}
