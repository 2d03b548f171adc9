// Where the start-screen flows get the full-screen restore: the mode choice,
// the sign-in and the store-problem screen all take it from here.

export { RestoreFromBackup, type RestoreFromBackupProps } from '../../store/screens/RestoreFromBackup';
