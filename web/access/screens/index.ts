// The local accounts' screens: the start screen's mode choice, the offline
// store's gate and sign-in, and the staff and store details pages.
export { LocalGate } from './LocalGate';
export { LocalSignIn } from './LocalSignIn';
export { ModeChooser, type ModeChooserProps } from './ModeChooser';
export { OwnerPasswordReset } from './OwnerPasswordReset';
export { RestoreFromBackup, type RestoreFromBackupProps } from './restore-slot';
export { StaffEditor, type EditorMode, type StaffAccounts } from './StaffEditor';
export { StaffPasswordReset } from './StaffPasswordReset';
export { StaffScreen } from './StaffScreen';
export { StoreDetailsScreen } from './StoreDetailsScreen';
export { StoreProblemScreen } from './StoreProblemScreen';
