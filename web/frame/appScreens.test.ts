import { describe, expect, it } from 'vitest';
import { APP_SCREENS } from './appScreens';
import { STAND_IN_SCREENS } from './contracts/standInScreens';

// The stand-ins name every screen the frame routes to; the application must
// bring its own for each of them, never a stand-in and never nothing.
describe('the application screens', () => {
  const names = Object.keys(STAND_IN_SCREENS) as (keyof typeof STAND_IN_SCREENS)[];

  it('supplies every screen and gate piece of the frame with a real component', () => {
    const missing = names.filter((name) => typeof APP_SCREENS[name] !== 'function' && typeof APP_SCREENS[name] !== 'object');
    // The loading view is the kit's own in both sets.
    const standIns = names.filter((name) => name !== 'LoadingView' && (APP_SCREENS[name] as unknown) === STAND_IN_SCREENS[name]);
    expect({ missing, standIns }).toEqual({ missing: [], standIns: [] });
  });

  it('supplies nothing the frame does not ask for', () => {
    expect(Object.keys(APP_SCREENS).sort()).toEqual([...names].sort());
  });
});
