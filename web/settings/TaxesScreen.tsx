// Settings › Taxes: whether prices include tax, the taxes in the order they are
// worked out, and the groups that say which taxes a product carries. The page
// edits a copy, checks it, asks before tax starts reaching existing products,
// and saves through the store's tax settings hook.

import { useEffect, useMemo, useState, type ReactNode } from 'react';
import styled from 'styled-components';
import { useDesktop } from '../frame/contracts/desktop';
import { useCan } from '../frame/contracts/operator';
import { PageLayout } from '../frame/page-frame/PageLayout';
import { Permission, ROLE_REFUSAL } from '../frame/permissions';
import { useTaxConfig } from '../store-api/tax-config';
import { Button } from '../ui/buttons';
import { Field, Input, Label, Select } from '../ui/fields';
import { Modal } from '../ui/Modal';
import { Notice, Skeleton } from '../ui/page';
import { SaveBar, SettingsPage, SettingsSection } from '../ui/settings';
import { Switch } from '../ui/Switch';
import { useToast } from '../ui/toast';
import {
  addGroup,
  addTax,
  changeTaxKind,
  emptyTax,
  emptyTaxForm,
  exampleText,
  moveTax,
  needsPriceModeWarning,
  removeGroup,
  removeTax,
  startsChargingTax,
  startWithVat,
  TAX_KIND_LABELS,
  TAX_TREATMENT_LABELS,
  toggleGroupTax,
  toTaxConfig,
  toTaxForm,
  updateGroup,
  updateTax,
  type TaxForm,
  type TaxFormGroup,
  type TaxFormTax,
  type TaxKind,
  type TaxTreatment,
} from './tax-form';

export const TAXES_SAVED_TEXT = 'Taxes saved';
export const TAXES_SAVE_FAILED_TEXT = "Couldn't save the taxes. Try again.";

const CardBox = styled.div`
  border: 1px solid #dfded8;
  border-radius: 0.75rem;
  background: #faf9f6;
  padding: 1rem 1.125rem;
  display: flex;
  flex-direction: column;
  gap: 0.875rem;
  & + & { margin-top: 0.75rem; }
`;

const FieldsRow = styled.div`
  display: grid;
  grid-template-columns: minmax(0, 1.4fr) minmax(0, 1fr) minmax(0, 1fr);
  gap: 0.75rem;
  @media (max-width: 720px) { grid-template-columns: minmax(0, 1fr); }
`;

const GroupFields = styled.div`
  display: grid;
  grid-template-columns: minmax(0, 1fr) minmax(0, 1fr);
  gap: 0.75rem;
  @media (max-width: 720px) { grid-template-columns: minmax(0, 1fr); }
`;

const CardFoot = styled.div`
  display: flex;
  align-items: center;
  flex-wrap: wrap;
  gap: 0.5rem;
  min-height: 2.75rem;
  & > .grow { flex: 1; display: flex; align-items: center; gap: 0.625rem; font-size: 0.875rem; color: #625849; }
`;

const Check = styled.label`
  display: flex;
  align-items: center;
  gap: 0.625rem;
  min-height: 2.75rem;
  font-size: 0.9375rem;
  cursor: pointer;
  & input { width: 1.125rem; height: 1.125rem; accent-color: #000; flex: none; }
`;

const Choices = styled.fieldset`
  border: 0;
  margin: 0;
  padding: 0;
  display: flex;
  flex-direction: column;
  gap: 0.5rem;
  & legend { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); }
`;

const Choice = styled.label`
  display: flex;
  align-items: flex-start;
  gap: 0.75rem;
  min-height: 2.75rem;
  padding: 0.5rem 0;
  cursor: pointer;
  & input { margin-top: 0.25rem; width: 1.125rem; height: 1.125rem; accent-color: #000; flex: none; }
  & strong { display: block; font-weight: 500; font-size: 0.9375rem; }
  & span span { display: block; font-size: 0.875rem; color: #625849; }
`;

const Muted = styled.p`
  font-size: 0.875rem;
  color: #625849;
`;

const Actions = styled.div`
  display: flex;
  flex-wrap: wrap;
  gap: 0.5rem;
  margin-top: 0.75rem;
`;

function WarningNote({ inclusive, example }: { inclusive: boolean; example: string | null }) {
  return (
    <Notice $tone="warning" role="status" style={{ marginTop: '0.75rem' }}>
      <b>Your saved prices keep their numbers. </b>
      {inclusive
        ? 'They will now mean the price with tax already inside it, so the customer pays exactly that price.'
        : 'They will now mean the price before tax, and tax will be added on top at the till.'}
      {example ? ` For a ₦1,000 product: ${example}.` : ''}
      {' Check your prices before you sell.'}
    </Notice>
  );
}

function PricesSection({
  inclusive,
  onChange,
  warning,
}: {
  inclusive: boolean;
  onChange: (inclusive: boolean) => void;
  warning: ReactNode;
}) {
  return (
    <SettingsSection
      title="Prices"
      hint="How the prices you type on your products relate to tax. This applies to new sales only; sales already made keep the tax they were rung up with."
    >
      <Choices role="radiogroup" aria-label="Prices">
        <legend>Prices</legend>
        <Choice>
          <input type="radio" name="prices-include-tax" checked={inclusive} onChange={() => onChange(true)} />
          <span>
            <strong>Prices include tax</strong>
            <span>The price you type is what the customer pays. The tax is worked out from inside it.</span>
          </span>
        </Choice>
        <Choice>
          <input type="radio" name="prices-include-tax" checked={!inclusive} onChange={() => onChange(false)} />
          <span>
            <strong>Tax is added on top</strong>
            <span>The price you type is before tax. The till adds the tax, so ₦1,000 with 7.5% VAT is ₦1,075 at the till.</span>
          </span>
        </Choice>
      </Choices>
      {warning}
    </SettingsSection>
  );
}

interface TaxCardProps {
  tax: TaxFormTax;
  index: number;
  count: number;
  edit: (change: (form: TaxForm) => TaxForm) => void;
}

function TaxCard({ tax, index, count, edit }: TaxCardProps) {
  const percent = tax.kind === 'percent';
  const state = tax.active ? 'In use' : 'Switched off';
  return (
    <CardBox role="group" aria-label={`Tax ${index + 1}`}>
      <FieldsRow>
        <Field>
          <Label>Name</Label>
          <Input
            value={tax.name}
            placeholder="e.g. VAT"
            onChange={(e) => edit((f) => updateTax(f, tax.id, { name: e.target.value }))}
          />
        </Field>
        <Field>
          <Label>Kind</Label>
          <Select value={tax.kind} onChange={(e) => edit((f) => changeTaxKind(f, tax.id, e.target.value as TaxKind))}>
            {(Object.keys(TAX_KIND_LABELS) as TaxKind[]).map((kind) => (
              <option key={kind} value={kind}>
                {TAX_KIND_LABELS[kind]}
              </option>
            ))}
          </Select>
        </Field>
        <Field>
          <Label>{percent ? 'Rate (%)' : 'Amount per item (₦)'}</Label>
          <Input
            inputMode="decimal"
            value={tax.value}
            placeholder={percent ? '7.5' : '50'}
            onChange={(e) => edit((f) => updateTax(f, tax.id, { value: e.target.value }))}
          />
        </Field>
      </FieldsRow>
      {percent && index > 0 ? (
        <Check>
          <input
            type="checkbox"
            checked={tax.compound}
            onChange={(e) => edit((f) => updateTax(f, tax.id, { compound: e.target.checked }))}
          />
          Charged on the price plus the taxes above it
        </Check>
      ) : null}
      <CardFoot>
        <span className="grow">
          <Switch
            checked={tax.active}
            label={state}
            onChange={(active) => edit((f) => updateTax(f, tax.id, { active }))}
          />
          <span aria-hidden="true">{state}</span>
        </span>
        {index > 0 ? (
          <Button type="button" $variant="ghost" $size="compact" onClick={() => edit((f) => moveTax(f, tax.id, -1))}>
            Move up
          </Button>
        ) : null}
        {index < count - 1 ? (
          <Button type="button" $variant="ghost" $size="compact" onClick={() => edit((f) => moveTax(f, tax.id, 1))}>
            Move down
          </Button>
        ) : null}
        <Button
          type="button"
          $variant="ghost"
          $tone="destructive"
          $size="compact"
          onClick={() => edit((f) => removeTax(f, tax.id))}
        >
          Remove
        </Button>
      </CardFoot>
    </CardBox>
  );
}

interface GroupCardProps {
  group: TaxFormGroup;
  index: number;
  form: TaxForm;
  edit: (change: (form: TaxForm) => TaxForm) => void;
}

function GroupCard({ group, index, form, edit }: GroupCardProps) {
  const isDefault = form.default_group_id === group.id;
  const groupName = group.name.trim() || 'this group';
  return (
    <CardBox role="group" aria-label={`Tax group ${index + 1}`}>
      <GroupFields>
        <Field>
          <Label>Group name</Label>
          <Input
            value={group.name}
            placeholder="e.g. Standard"
            onChange={(e) => edit((f) => updateGroup(f, group.id, { name: e.target.value }))}
          />
        </Field>
        <Field>
          <Label>Kind</Label>
          <Select
            value={group.treatment}
            onChange={(e) => edit((f) => updateGroup(f, group.id, { treatment: e.target.value as TaxTreatment }))}
          >
            {(Object.keys(TAX_TREATMENT_LABELS) as TaxTreatment[]).map((treatment) => (
              <option key={treatment} value={treatment}>
                {TAX_TREATMENT_LABELS[treatment]}
              </option>
            ))}
          </Select>
        </Field>
      </GroupFields>
      {group.treatment === 'taxable' ? (
        form.taxes.length === 0 ? (
          <Muted>Add a tax above first.</Muted>
        ) : (
          <Choices aria-label={`Taxes in ${groupName}`}>
            <legend>{`Taxes in ${groupName}`}</legend>
            {form.taxes.map((tax) => (
              <Check key={tax.id}>
                <input
                  type="checkbox"
                  checked={group.tax_ids.includes(tax.id)}
                  onChange={(e) => edit((f) => toggleGroupTax(f, group.id, tax.id, e.target.checked))}
                />
                {tax.name.trim() || 'Unnamed tax'}
              </Check>
            ))}
          </Choices>
        )
      ) : null}
      <CardFoot>
        <span className="grow">
          {isDefault ? (
            'Used for products with no group'
          ) : (
            <Button
              type="button"
              $variant="secondary"
              $size="compact"
              onClick={() => edit((f) => ({ ...f, default_group_id: group.id }))}
            >
              Make default
            </Button>
          )}
        </span>
        <Button
          type="button"
          $variant="ghost"
          $tone="destructive"
          $size="compact"
          onClick={() => edit((f) => removeGroup(f, group.id))}
        >
          Remove
        </Button>
      </CardFoot>
    </CardBox>
  );
}

function StartSection({ inclusive, edit }: { inclusive: boolean; edit: (change: (form: TaxForm) => TaxForm) => void }) {
  return (
    <SettingsSection
      title="No taxes set up"
      hint={
        'Your prices stay exactly as they are and no tax is shown on receipts. Start with VAT adds VAT at 7.5% to a Standard group, which every product with no tax group of its own uses, including the products you already have. ' +
        (inclusive
          ? 'Their prices stay the same; the VAT is worked out from inside them.'
          : 'With tax added on top, they will sell for 7.5% more.') +
        ' You can change it before you save.'
      }
    >
      <Actions>
        <Button type="button" onClick={() => edit((f) => startWithVat(f.prices_include_tax))}>
          Start with VAT
        </Button>
        <Button type="button" $variant="secondary" onClick={() => edit((f) => ({ ...f, taxes: [emptyTax()] }))}>
          Add a tax
        </Button>
      </Actions>
    </SettingsSection>
  );
}

function StartChargingQuestion({
  open,
  inclusive,
  example,
  saving,
  onCancel,
  onConfirm,
}: {
  open: boolean;
  inclusive: boolean;
  example: string | null;
  saving: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  return (
    <Modal
      open={open}
      onClose={onCancel}
      title="Start charging tax?"
      description="This reaches every product with no tax group of its own, including the ones you already have."
      footer={
        <>
          <Button type="button" $variant="secondary" onClick={onCancel}>
            Go back
          </Button>
          <Button type="button" disabled={saving} onClick={onConfirm}>
            Start charging tax
          </Button>
        </>
      }
    >
      <p>
        {inclusive
          ? 'Your prices stay the same and the tax is worked out from inside them.'
          : 'Tax will be added on top of your prices.'}
        {example ? ` For a ₦1,000 product: ${example}.` : ''}
        {' Products you set to Zero-rated or Exempt are not taxed.'}
      </p>
    </Modal>
  );
}

export function TaxesScreen() {
  const { config, loading, save, saving } = useTaxConfig();
  const { mode } = useDesktop();
  const can = useCan();
  const toast = useToast();
  const saved = useMemo(() => (config ? toTaxForm(config) : emptyTaxForm()), [config]);
  const [edits, setEdits] = useState<TaxForm | null>(null);
  const [asking, setAsking] = useState(false);
  // A newly saved or synced configuration replaces the copy, unsaved edits and all.
  useEffect(() => setEdits(null), [config]);

  const form = edits ?? saved;
  const dirty = edits !== null && JSON.stringify(edits) !== JSON.stringify(saved);
  const edit = (change: (form: TaxForm) => TaxForm) => setEdits((current) => change(current ?? saved));

  const checked = toTaxConfig(form);
  const editedConfig = checked.ok ? checked.config : null;
  const example = exampleText(editedConfig);

  const store = async () => {
    const result = toTaxConfig(form);
    if (!result.ok) {
      toast.error(result.problem);
      return;
    }
    // An offline store's hook checks the role itself; the cloud path is checked here as well, before anything is sent.
    if (mode !== 'offline' && !can(Permission.BUSINESS_UPDATE)) {
      toast.error(ROLE_REFUSAL);
      return;
    }
    try {
      await save(result.config);
      setEdits(null);
      toast.success(TAXES_SAVED_TEXT);
    } catch (error) {
      const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
      toast.error(message.trim() ? message : TAXES_SAVE_FAILED_TEXT);
    }
  };

  const onSave = () => {
    const result = toTaxConfig(form);
    if (!result.ok) {
      toast.error(result.problem);
      return;
    }
    if (startsChargingTax(saved, result.config)) {
      setAsking(true);
      return;
    }
    void store();
  };

  const empty = form.taxes.length === 0 && form.groups.length === 0;
  const inclusive = form.prices_include_tax;

  return (
    <PageLayout title="Taxes">
      <SettingsPage>
        {loading ? (
          <Skeleton $width="100%" $height="8rem" $radius="0.75rem" aria-hidden="true" />
        ) : (
          <>
            <PricesSection
              inclusive={inclusive}
              onChange={(value) => edit((f) => ({ ...f, prices_include_tax: value }))}
              warning={needsPriceModeWarning(saved, form) ? <WarningNote inclusive={inclusive} example={example} /> : null}
            />
            {empty ? (
              <StartSection inclusive={inclusive} edit={edit} />
            ) : (
              <>
                <SettingsSection
                  title="Taxes"
                  hint={
                    inclusive
                      ? 'Your prices already include these. A receipt lists what is inside the total, like VAT (7.5%). They are worked out in the order shown.'
                      : 'These are added on top of your prices. A receipt lists each one, like VAT (7.5%), then the total. They are worked out in the order shown.'
                  }
                >
                  {form.taxes.map((tax, index) => (
                    <TaxCard key={tax.id} tax={tax} index={index} count={form.taxes.length} edit={edit} />
                  ))}
                  <Actions>
                    <Button type="button" $variant="secondary" onClick={() => edit(addTax)}>
                      Add a tax
                    </Button>
                  </Actions>
                </SettingsSection>
                <SettingsSection
                  title="Tax groups"
                  hint="Every product belongs to one group, which says which taxes it carries. Most products use the default."
                >
                  {form.groups.map((group, index) => (
                    <GroupCard key={group.id} group={group} index={index} form={form} edit={edit} />
                  ))}
                  <Actions>
                    <Button type="button" $variant="secondary" onClick={() => edit(addGroup)}>
                      Add a group
                    </Button>
                  </Actions>
                </SettingsSection>
              </>
            )}
          </>
        )}
      </SettingsPage>
      <SaveBar show={dirty && !loading} busy={saving} onSave={onSave} onDiscard={() => setEdits(null)} />
      <StartChargingQuestion
        open={asking}
        inclusive={inclusive}
        example={example}
        saving={saving}
        onCancel={() => setAsking(false)}
        onConfirm={() => {
          setAsking(false);
          void store();
        }}
      />
    </PageLayout>
  );
}
