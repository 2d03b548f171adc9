import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { keyboardSettingsRecord, saveTillSettings, tillSettingsRecord } from '../till/settings';
import { dismissToasts, renderWith, toasts } from './test-kit';
import { TillSettingsSection } from './TillSettingsSection';

const stored = (key: string): unknown => JSON.parse(localStorage.getItem(key) ?? 'null');
const openSelect = () => screen.getByRole('combobox', { name: 'Sales open at once' }) as HTMLSelectElement;
const switchNamed = (name: string) => screen.getByRole('switch', { name });

function renderSection(mode: 'offline' | 'linked' = 'linked') {
  return renderWith(<TillSettingsSection />, { session: { mode } });
}

beforeEach(() => {
  localStorage.clear();
  tillSettingsRecord.reset();
  keyboardSettingsRecord.reset();
  dismissToasts();
});

describe('TillSettingsSection', () => {
  it('offers 2 to 10 open sales and stores a choice at once', async () => {
    renderSection();
    expect(Array.from(openSelect().options, (o) => o.value)).toEqual(['2', '3', '4', '5', '6', '7', '8', '9', '10']);
    expect(openSelect().value).toBe('10');
    fireEvent.change(openSelect(), { target: { value: '4' } });
    expect(stored('kavra.till')).toMatchObject({ maxOpen: 4 });
    expect(openSelect().value).toBe('4');
    await waitFor(() => expect(toasts()).toContain('Saved'));
  });

  it('shows a stored value out of range as the till reads it', () => {
    localStorage.setItem('kavra.till', JSON.stringify({ maxOpen: 12, requireCardRef: true }));
    renderSection();
    expect(openSelect().value).toBe('10');
    expect(switchNamed('Ask for the card reference')).toHaveAttribute('aria-checked', 'true');
  });

  it.each([
    ['Clear held sales at the end of the day', 'clearHeldAtDayEnd'],
    ['Match transfers', 'matchTransfers'],
    ['Ask for the card reference', 'requireCardRef'],
  ])('switch %j saves %s in the till record only', (name, field) => {
    renderSection();
    fireEvent.click(switchNamed(name));
    expect(stored('kavra.till')).toMatchObject({ [field]: true });
    expect(localStorage.getItem('kavra.keyboard')).toBeNull();
    expect(switchNamed(name)).toHaveAttribute('aria-checked', 'true');
  });

  it('the on-screen keyboard switch changes the keyboard record only', () => {
    renderSection();
    fireEvent.click(switchNamed('On-screen keyboard for search'));
    expect(stored('kavra.keyboard')).toEqual({ searchKeyboard: true });
    expect(localStorage.getItem('kavra.till')).toBeNull();
  });

  it('hides Match transfers in an offline store and keeps its stored value', () => {
    localStorage.setItem('kavra.till', JSON.stringify({ matchTransfers: true }));
    renderSection('offline');
    expect(screen.queryByText('Match transfers')).toBeNull();
    fireEvent.click(switchNamed('Clear held sales at the end of the day'));
    expect(stored('kavra.till')).toMatchObject({ matchTransfers: true, clearHeldAtDayEnd: true });
  });

  it('follows a change the till makes on the same page', () => {
    renderSection();
    act(() => void saveTillSettings({ maxOpen: 3 }));
    expect(openSelect().value).toBe('3');
  });
});
