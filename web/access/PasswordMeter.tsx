// The strength meter under a new-password field. The words always say what
// the colour says, so the colour is never the only signal.

import styled from 'styled-components';
import { PALETTE } from '../ui';
import { passwordStrength } from './credentials';

const Bars = styled.div`
  display: grid;
  grid-template-columns: repeat(4, 1fr);
  gap: 4px;
  margin-top: 0.5rem;
`;

const Bar = styled.span<{ $colour: string }>`
  height: 4px;
  border-radius: 2px;
  background: ${(p) => p.$colour};
`;

const Words = styled.p`
  margin-top: 0.375rem;
  font-size: 13px;
  line-height: 1.45;
  color: ${PALETTE.sub};
`;

export function meterColour(score: number): string {
  if (score <= 1) return PALETTE.danger;
  if (score === 2) return PALETTE.sub;
  return PALETTE.accent;
}

export function PasswordMeter({ password }: { password: string }) {
  const { score, label, hint } = passwordStrength(password);
  const lit = Math.max(1, score);
  return (
    <div>
      <Bars aria-hidden="true">
        {[1, 2, 3, 4].map((bar) => (
          <Bar key={bar} data-lit={bar <= lit && password !== '' ? '' : undefined} $colour={bar <= lit && password !== '' ? meterColour(score) : PALETTE.fill} />
        ))}
      </Bars>
      <Words aria-live="polite">
        {password === '' ? (
          hint
        ) : (
          <>
            <strong>{label}.</strong> {hint}
          </>
        )}
      </Words>
    </div>
  );
}
