// Where the start-screen flows show the full-screen restore. The restore
// screen itself is not in the application yet, so this stands in for it with
// the same props; the flows import it only from here.

import { StartLede, StartScreen, StartTitle } from '../../ui/start';

export interface RestoreFromBackupProps {
  /** No store on this computer yet (the start screen); otherwise the current store is replaced. */
  fresh: boolean;
  /** After a successful restore. */
  onDone: () => void;
  /** The back button of the start-screen frame. */
  onBack?: () => void;
}

export function RestoreFromBackup({ fresh, onBack }: RestoreFromBackupProps) {
  return (
    <StartScreen view="restore" onBack={onBack}>
      <StartTitle>{fresh ? 'Bring back a store from a backup' : 'Restore from a backup'}</StartTitle>
      <StartLede>Restoring from a backup is not available yet.</StartLede>
    </StartScreen>
  );
}
