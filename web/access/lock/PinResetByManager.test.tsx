import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { AttemptLimiter } from './lock-rules';
import { PinResetByManager } from './PinResetByManager';

const options = (label: string) =>
  within(screen.getByLabelText(label))
    .getAllByRole('option')
    .map((o) => o.textContent);

describe('resetting a PIN from the lock screen', () => {
  it('lists each person with their role, and offers only those who may approve for the chosen one', () => {
    const resetStaffPin = vi.fn(async () => ({ ok: true }));
    render(
      <PinResetByManager
        holder={{ id: 'h', name: 'Ada', role: 'owner' }}
        locals={[
          { id: 'c', name: 'Chi', role: 'cashier', active: true },
          { id: 'm', name: 'Musa', role: 'manager', active: true },
          { id: 'x', name: 'Gone', role: 'manager', active: false },
        ]}
        online
        canUsePassword={false}
        resetStaffPin={resetStaffPin}
        onUsePassword={() => undefined}
        onDone={() => undefined}
        limiter={new AttemptLimiter()}
      />,
    );
    expect(options('Whose PIN is being reset?')).toEqual(['Chi (Cashier)', 'Musa (Manager)']);
    expect(options('Approved by')).toEqual(['Ada (Owner)', 'Musa (Manager)']);

    fireEvent.change(screen.getByLabelText('Whose PIN is being reset?'), { target: { value: 'm' } });
    expect(options('Approved by')).toEqual(['Ada (Owner)']);
  });
});
