// Settings > Receipt: how receipts look and print on this computer, and the
// customer screen, with a live preview of an example sale printed with the
// settings being edited.

import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import styled from 'styled-components';
import { useBusinessRecord, type BusinessRecord } from '../frame/contracts/business';
import { useDesktop } from '../frame/contracts/desktop';
import { findSlug } from '../frame/settings-search/search';
import { Input, Select } from '../ui/fields';
import { toImageSrc } from '../ui/files';
import { SaveBar, SettingsRow, SettingsSection } from '../ui/settings';
import { Switch } from '../ui/Switch';
import { useToast } from '../ui/toast';
import { closeCustomerDisplay } from './display-window';
import { Receipt } from './Receipt';
import { formatAddress, type ReceiptData } from './receipt-data';
import { tornEdgeBackground } from './torn-edge';
import {
  RECEIPT_DEFAULTS,
  RECEIPT_TEXT_MAX,
  saveReceiptSettings,
  useReceiptSettings,
  type ReceiptFont,
  type ReceiptPaper,
  type ReceiptSettings,
} from './settings';

export const RECEIPT_SAVED_TEXT = 'Receipt saved';
export const SAMPLE_RECEIPT_REFERENCE = '0038658456740';
const SCREEN_HINT =
  'A second monitor plugged into this computer shows the receipt as it prints, the total and how to pay. ' +
  'Turn it off when the second monitor is your own.';
const PREVIEW_WIDTH: Record<ReceiptPaper, number> = { '58': 181, '80': 272 };

interface ReceiptProfile {
  name: string;
  address: string;
  phone: string;
  taxId: string;
  logo: string | null;
}

const trimmed = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

export function receiptProfile(business: BusinessRecord | null | undefined): ReceiptProfile {
  return {
    name: trimmed(business?.name),
    address: formatAddress(business?.address),
    phone: trimmed(business?.phone_no),
    taxId: trimmed(business?.tax_id),
    logo: toImageSrc(business?.profile_photo_url),
  };
}

/** The example sale of the preview, with the business's own heading. */
export function sampleReceipt(profile: ReceiptProfile, now: Date = new Date()): ReceiptData {
  const line = (name: string, quantity: number, unitPrice: number) => ({
    name,
    quantity,
    unitPrice,
    discount: 0,
    total: quantity * unitPrice,
    returned: 0,
    returnedAmount: 0,
  });
  const data: ReceiptData = {
    businessName: profile.name || 'Your store',
    reference: SAMPLE_RECEIPT_REFERENCE,
    date: now.toISOString(),
    servedBy: 'Ngozi',
    customer: { name: 'Tunde Bakare' },
    lines: [
      line('Spaghetti pasta, 500 g pack', 4, 1150),
      line('Powdered milk, 400 g tin', 1, 3800),
      line('Cola soft drink, 50 cl bottle', 6, 400),
    ],
    subtotal: 10_800,
    discount: 0,
    total: 10_800,
    method: 'cash',
    tendered: 15_000,
    change: 4_200,
    returnState: 'none',
    returnedTotal: 0,
    netPaid: 10_800,
  };
  if (profile.address) data.businessAddress = profile.address;
  if (profile.phone) data.businessPhone = profile.phone;
  if (profile.taxId) data.businessTaxId = profile.taxId;
  if (profile.logo) data.businessLogo = profile.logo;
  return data;
}

// ------------------------------------------------------------------ layout

const Layout = styled.div`
  container-type: inline-size;
  padding-bottom: 5rem;
`;

const Halves = styled.div`
  display: grid;
  grid-template-columns: minmax(0, 1fr) auto;
  gap: 2rem;
  align-items: start;
  @container (max-width: 36rem) {
    grid-template-columns: minmax(0, 1fr);
  }
`;

const PreviewSide = styled.aside`
  position: sticky;
  display: flex;
  flex-direction: column;
  align-items: center;
  gap: 0.75rem;
  @container (max-width: 36rem) {
    position: static;
  }
`;

const Roll = styled.div`
  transform: scale(1.05);
  transform-origin: top center;
  margin-bottom: 1rem;
`;

const Caption = styled.p`
  font-size: 0.8125rem;
  color: #625849;
`;

const TextRow = styled.label`
  display: block;
  padding: 0.75rem 0;
`;

const TextTitle = styled.span`
  display: block;
  font-size: 0.9375rem;
  font-weight: 500;
`;

const TextHint = styled.span`
  display: block;
  font-size: 0.875rem;
  color: #625849;
  margin-bottom: 0.5rem;
`;

function TextSetting({
  title,
  hint,
  value,
  placeholder,
  onChange,
}: {
  title: string;
  hint: string;
  value: string;
  placeholder: string;
  onChange: (value: string) => void;
}) {
  return (
    <TextRow data-find={findSlug(title)} data-find-row="">
      <TextTitle>{title}</TextTitle>
      <TextHint>{hint}</TextHint>
      <Input value={value} maxLength={RECEIPT_TEXT_MAX} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
    </TextRow>
  );
}

function SwitchRow({
  id,
  title,
  hint,
  checked,
  disabled,
  onChange,
}: {
  id: string;
  title: string;
  hint: ReactNode;
  checked: boolean;
  disabled?: boolean;
  onChange: (next: boolean) => void;
}) {
  return (
    <SettingsRow id={id} title={title} hint={hint}>
      <Switch id={id} checked={checked} disabled={disabled} labelledBy={`${id}-title`} onChange={onChange} />
    </SettingsRow>
  );
}

function ChoiceRow<T extends string>({
  id,
  title,
  hint,
  value,
  options,
  onChange,
}: {
  id: string;
  title: string;
  hint: string;
  value: T;
  options: Array<[T, string]>;
  onChange: (value: T) => void;
}) {
  return (
    <SettingsRow id={id} title={title} hint={hint}>
      <Select
        id={id}
        aria-labelledby={`${id}-title`}
        value={value}
        style={{ width: '10rem' }}
        onChange={(e) => onChange(e.target.value as T)}
      >
        {options.map(([option, label]) => (
          <option key={option} value={option}>
            {label}
          </option>
        ))}
      </Select>
    </SettingsRow>
  );
}

/** The nearest ancestor that scrolls, or the document's scrolling element. */
function scrollingParent(node: HTMLElement): Element | null {
  for (let at = node.parentElement; at; at = at.parentElement) {
    const { overflowY } = getComputedStyle(at);
    if (overflowY === 'auto' || overflowY === 'scroll') return at;
  }
  return document.scrollingElement;
}

/** The preview stays where it was put while the settings scroll past. */
function useStickyOffset() {
  const ref = useRef<HTMLElement>(null);
  const [top, setTop] = useState(0);
  useLayoutEffect(() => {
    const node = ref.current;
    if (!node) return;
    const container = scrollingParent(node);
    const from = container && container !== document.scrollingElement ? container.getBoundingClientRect().top : 0;
    setTop(Math.max(0, Math.round(node.getBoundingClientRect().top - from)));
  }, []);
  return { ref, top };
}

// ------------------------------------------------------------------ section

export function ReceiptSettingsSection() {
  const stored = useReceiptSettings();
  const [edits, setEdits] = useState<ReceiptSettings | null>(null);
  const draft = edits ?? stored;
  const dirty = edits !== null && JSON.stringify(edits) !== JSON.stringify(stored);
  const toast = useToast();
  const { mode } = useDesktop();
  const business = useBusinessRecord();
  const profile = receiptProfile(business);
  const hasLogo = profile.logo !== null;
  const hasTaxId = profile.taxId !== '';
  const sticky = useStickyOffset();
  const [now] = useState(() => new Date());

  const change = (patch: Partial<ReceiptSettings>) => setEdits({ ...draft, ...patch });

  const save = () => {
    const saved = saveReceiptSettings(draft);
    setEdits(null);
    if (!saved.customerScreen) void closeCustomerDisplay();
    toast.success(RECEIPT_SAVED_TEXT);
  };

  const logoHint = hasLogo
    ? "Over the store's name, in black and white, as receipt printers print it."
    : mode === 'offline'
      ? 'Add your logo in Store details first.'
      : 'Add your logo in Business details first.';
  const taxHint = hasTaxId ? `Under your address: TIN ${profile.taxId}.` : 'Add your Tax ID in Business details first.';

  return (
    <Layout>
      <Halves>
        <div>
          <SettingsSection title="At the foot" hint="Your own words, printed under the payment. Leave one empty to leave it out.">
            <TextSetting
              title="Message"
              hint="A thank-you, a promotion, your opening hours."
              value={draft.message}
              placeholder={RECEIPT_DEFAULTS.message}
              onChange={(message) => change({ message })}
            />
            <TextSetting
              title="Returns"
              hint="How long goods can come back, and on what terms."
              value={draft.returns}
              placeholder="e.g. Returns within 7 days with this receipt"
              onChange={(returns) => change({ returns })}
            />
          </SettingsSection>
          <SettingsSection
            title="On the receipt"
            hint="The store, the receipt number, the date, the cashier, the items, the total and the payment are always printed."
          >
            <SwitchRow
              id="rc-logo"
              title="Your logo"
              hint={logoHint}
              checked={hasLogo && draft.showLogo}
              disabled={!hasLogo}
              onChange={(showLogo) => change({ showLogo })}
            />
            <SwitchRow
              id="rc-customer"
              title="The customer's name"
              hint="When the sale has a customer."
              checked={draft.showCustomer}
              onChange={(showCustomer) => change({ showCustomer })}
            />
            <SwitchRow
              id="rc-count"
              title="How many items"
              hint="The number of items, over the total."
              checked={draft.showItemCount}
              onChange={(showItemCount) => change({ showItemCount })}
            />
            <SwitchRow
              id="rc-tin"
              title="Tax ID (TIN)"
              hint={taxHint}
              checked={hasTaxId && draft.showTaxId}
              disabled={!hasTaxId}
              onChange={(showTaxId) => change({ showTaxId })}
            />
          </SettingsSection>
          <SettingsSection title="Printing" hint="For the printer on this computer.">
            <ChoiceRow<ReceiptFont>
              id="rc-font"
              title="Type"
              hint="Kavra's own letters, or the typewriter look of a classic till. Both print on any receipt printer."
              value={draft.font}
              options={[
                ['sans', 'Kavra'],
                ['mono', 'Typewriter'],
              ]}
              onChange={(font) => change({ font })}
            />
            <ChoiceRow<ReceiptPaper>
              id="rc-paper"
              title="Paper"
              hint="The width of the till roll in your printer."
              value={draft.paper}
              options={[
                ['80', '80mm roll'],
                ['58', '58mm roll'],
              ]}
              onChange={(paper) => change({ paper })}
            />
            <SwitchRow
              id="rc-auto"
              title="Print after every sale"
              hint="Complete sale prints the receipt straight away. The same switch is on the till."
              checked={draft.autoPrint}
              onChange={(autoPrint) => change({ autoPrint })}
            />
          </SettingsSection>
          <SettingsSection title="Customer screen" hint="For a second monitor at the till, facing the customer.">
            <SwitchRow
              id="rc-screen"
              title="Show the sale to the customer"
              hint={SCREEN_HINT}
              checked={draft.customerScreen}
              onChange={(customerScreen) => change({ customerScreen })}
            />
          </SettingsSection>
        </div>
        <PreviewSide ref={sticky.ref} aria-label="How the receipt prints" style={{ top: sticky.top }}>
          <Roll style={{ width: PREVIEW_WIDTH[draft.paper] }} data-preview-roll="">
            <Receipt data={sampleReceipt(profile, now)} settings={{ ...draft, showLogo: draft.showLogo && hasLogo }} />
            <div aria-hidden="true" style={{ height: 8, background: tornEdgeBackground('12px', '8px') }} />
          </Roll>
          <Caption>{`An example sale, printed on ${draft.paper}mm paper`}</Caption>
        </PreviewSide>
      </Halves>
      <SaveBar show={dirty} onSave={save} onDiscard={() => setEdits(null)} />
    </Layout>
  );
}
