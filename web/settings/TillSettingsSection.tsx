// Settings › Till: the till preferences of this computer. Each control saves
// its one field at once into the device-local till or keyboard record, which
// every reader (the till included) sees straight away.

import { useStoreSession } from '../frame/contracts/store-session';
import {
  MIN_OPEN_SALES,
  saveKeyboardSettings,
  saveTillSettings,
  TILL_MAX_OPEN_SALES,
  useKeyboardSettings,
  useTillSettings,
  type TillSettings,
} from '../till/settings';
import { Select } from '../ui/fields';
import { SettingsRow, SettingsSection } from '../ui/settings';
import { Switch } from '../ui/Switch';
import { useToast } from '../ui/toast';

const OPEN_CHOICES = Array.from({ length: TILL_MAX_OPEN_SALES - MIN_OPEN_SALES + 1 }, (_, i) => MIN_OPEN_SALES + i);

type TillFlag = Exclude<keyof TillSettings, 'maxOpen'>;

export function TillSettingsSection() {
  const till = useTillSettings();
  const keyboard = useKeyboardSettings();
  const { mode } = useStoreSession();
  const toast = useToast();

  const saveTill = (patch: Partial<TillSettings>) => {
    saveTillSettings(patch);
    toast.success('Saved');
  };

  const tillSwitch = (id: string, field: TillFlag) => (
    <Switch checked={till[field]} labelledBy={`${id}-title`} onChange={(on) => saveTill({ [field]: on })} />
  );

  return (
    <SettingsSection>
      <SettingsRow
        id="till-open"
        title="Sales open at once"
        hint="The sale on screen and the ones on hold, each in its own tab. When this many are open, one has to be finished before the next customer."
      >
        <Select
          aria-labelledby="till-open-title"
          value={String(till.maxOpen)}
          style={{ width: '6rem' }}
          onChange={(e) => saveTill({ maxOpen: Number(e.target.value) })}
        >
          {OPEN_CHOICES.map((n) => (
            <option key={n} value={n}>
              {n}
            </option>
          ))}
        </Select>
      </SettingsRow>
      <SettingsRow
        id="till-clear"
        title="Clear held sales at the end of the day"
        hint="Sales still on hold from an earlier day leave the till after midnight. A sale waiting on a transfer stays until it is finished."
      >
        {tillSwitch('till-clear', 'clearHeldAtDayEnd')}
      </SettingsRow>
      {mode !== 'offline' ? (
        <SettingsRow
          id="till-match"
          title="Match transfers"
          hint="The cashier picks each transfer from the transfers received before the sale completes, and a sale on hold waits for its money. Needs internet. Off, a transfer completes like cash."
        >
          {tillSwitch('till-match', 'matchTransfers')}
        </SettingsRow>
      ) : null}
      <SettingsRow
        id="till-card-ref"
        title="Ask for the card reference"
        hint="On a card sale the cashier types the reference number and the last 4 digits of the card from the terminal's slip, and cannot finish without them. They are what your bank's statement lists, so card payments can be matched to sales."
      >
        {tillSwitch('till-card-ref', 'requireCardRef')}
      </SettingsRow>
      <SettingsRow
        id="osk"
        title="On-screen keyboard for search"
        hint="For a touch screen with no keyboard: tapping the search box opens a keyboard on the screen. The scanner works either way."
      >
        <Switch
          checked={keyboard.searchKeyboard}
          labelledBy="osk-title"
          onChange={(searchKeyboard) => {
            saveKeyboardSettings({ searchKeyboard });
            toast.success('Saved');
          }}
        />
      </SettingsRow>
      <SettingsRow
        id="till-keypad"
        title="Number keypad"
        hint="Quantity and Cash received always open a number keypad. A keyboard or number pad types into it too."
      >
        Always on
      </SettingsRow>
    </SettingsSection>
  );
}
