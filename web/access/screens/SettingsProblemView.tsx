// Shown instead of the first-start choice when the settings could not be read:
// a store may well be kept on this computer, so the screen says what could not
// be read and keeps the ways back to it in front, with setting up anew last.

import { SETTINGS_FILE, type SettingsLoadProblem } from '../../store/settings';
import {
  StartButton,
  StartFooter,
  StartLede,
  StartNotice,
  StartScreen,
  StartSmall,
  StartStack,
  StartTextButton,
  StartTitle,
} from '../../ui/start';

export const SETTINGS_PROBLEM_TITLE = 'Kavra could not read its settings';

function explanation(problem: SettingsLoadProblem): { lede: string; notice: string; next: string } {
  if (problem.kind === 'set-aside') {
    return {
      lede: 'So it cannot tell which store this computer uses. If a store was kept here, its sales, products and users are still on this computer: nothing has been deleted.',
      notice: `The settings file "${SETTINGS_FILE}" was damaged. Kavra kept it as "${problem.detail}" in its data folder.`,
      next: 'To carry on with your store, restore your latest backup: it brings the store back, and its file on this computer stays as it is. Kavra support can also help with the damaged file.',
    };
  }
  return {
    lede: 'So it cannot tell whether a store is kept on this computer. Nothing has been deleted.',
    notice: problem.detail,
    next: 'Check that the disk is connected and that you may open that folder, then press Try again.',
  };
}

export interface SettingsProblemViewProps {
  problem: SettingsLoadProblem;
  onRetry: () => void;
  onRestore: () => void;
  onStartAnew: () => void;
}

export function SettingsProblemView({ problem, onRetry, onRestore, onStartAnew }: SettingsProblemViewProps) {
  const { lede, notice, next } = explanation(problem);
  return (
    <StartScreen view="settings-problem">
      <StartTitle>{SETTINGS_PROBLEM_TITLE}</StartTitle>
      <StartLede>{lede}</StartLede>
      <StartStack style={{ marginTop: '2rem' }}>
        <StartNotice $tone="danger" role="alert">
          {notice}
        </StartNotice>
        <StartSmall>{next}</StartSmall>
        <StartButton type="button" $kind="primary" $size="l" onClick={onRestore}>
          Restore from a backup
        </StartButton>
        <StartButton type="button" $kind="plain" $size="l" onClick={onRetry}>
          Try again
        </StartButton>
      </StartStack>
      <StartFooter>
        <span>No store on this computer?</span>
        <StartTextButton onClick={onStartAnew}>Set it up as a new computer</StartTextButton>
      </StartFooter>
    </StartScreen>
  );
}
