// The sales-history section's content: how much history a linked store keeps
// on this computer. Its settings belong to the sync side of the app; until
// that section is available here the page says so instead of showing nothing.

import { SettingsRow } from '../ui/settings';

export function HistorySection() {
  return (
    <SettingsRow
      id="history-window"
      title="Keep on this computer"
      hint="How much sales history this computer keeps is not available in this version yet."
    />
  );
}
