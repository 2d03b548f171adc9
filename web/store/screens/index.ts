// The screens that look after an offline store's data: backups, restores and
// the CSV exports.
export { BackupScreen } from './BackupScreen';
export { ExportDataScreen } from './ExportDataScreen';
export { RestoreDialog, type RestoreDialogProps } from './RestoreDialog';
export { RestoreFromBackup, type RestoreFromBackupProps } from './RestoreFromBackup';
export { useBackupRestore, type BackupRestoreOptions, type BackupRestoreState } from './useBackupRestore';
export { exportDataCsv, EXPORT_PAGE_SIZE, type ExportKind, type ExportRange, type ExportOutcome } from './export-data';
