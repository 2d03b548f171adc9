// First-run set-up of an offline store: the wizard's record, its checks and its screens.
export * from './checks';
export * from './wizard';
export * from '../PasswordMeter';
export * from './StoreDetailsFields';
export * from './steps';
export * from './SetupWizard';
