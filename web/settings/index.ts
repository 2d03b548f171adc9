// Settings and preferences: the settings sections page, the till section, the
// taxes editor, and help and support with the support details.

export { SettingsSections, SETTINGS_SECTIONS, sectionTitle, type SettingsSectionName } from './SettingsSections';
export { AccountSection } from './AccountSection';
export { roleLabel } from './account-texts';
export { TillSettingsSection } from './TillSettingsSection';
export { TaxesScreen } from './TaxesScreen';
export {
  emptyTaxForm,
  needsPriceModeWarning,
  parseRateBp,
  startWithVat,
  TAX_KIND_LABELS,
  TAX_TREATMENT_LABELS,
  toTaxConfig,
  toTaxForm,
  type TaxForm,
} from './tax-form';
export { HelpScreen } from './HelpScreen';
export { CopySupportDetails, type CopySupportDetailsProps } from './CopySupportDetails';
export { useSupportDetails, type SupportDetails } from './useSupportDetails';
export { STORE_KINDS, supportGroups, supportText, type SupportFacts, type SupportGroup } from './support-details';
