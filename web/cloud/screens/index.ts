// The account screens of the cloud; the store details fields are the set-up
// wizard's own, shared here for the business form.

export { STORE_FIELD_IDS, StoreDetailsFields, focusFirstInvalid } from '../../access/setup/StoreDetailsFields';
export * from './texts';
export { SignInField, type SignInFieldProps } from '../../access/screens/start-fields';
export * from './SignInScreen';
export * from './ForgotPassword';
export * from './OnboardingFlow';
export * from './CloudPasswordSection';
export * from './TwoStepSection';
