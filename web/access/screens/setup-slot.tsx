// Where the gate shows the first-run set-up. Until the set-up wizard's screen
// is in the application this tells the user so; the gate imports it only from
// here.

import { StartLede, StartScreen, StartTitle } from '../../ui/start';

export function SetupWizard() {
  return (
    <StartScreen view="setup">
      <StartTitle>Setting up your store</StartTitle>
      <StartLede>Setting up a new store is not available yet.</StartLede>
    </StartScreen>
  );
}
