// The recovery code: its rules, the runtime's operations on it, and its screens.
export * from './recovery-code';
export * from './recovery-ops';
export * from './RecoveryCodeConfirm';
export * from './LocalSecuritySection';
