// The strength meter under a new password: four bars and the same verdict in
// words, so the colour is never the only signal.

import styled from 'styled-components';
import { KIT_COLORS, START_COLORS } from '../ui';
import { passwordStrength } from './credentials';

const Bars = styled.div`
  display: grid;
  grid-template-columns: repeat(4, 1fr);
  gap: 4px;
  margin-top: 2px;
`;

const Bar = styled.span<{ $colour: string }>`
  height: 4px;
  border-radius: 2px;
  background: ${(p) => p.$colour};
`;

const Words = styled.p`
  font-size: 13px;
  line-height: 1.45;
  color: ${KIT_COLORS.sub};
  & b { font-weight: 500; color: #000; }
`;

function barColour(score: number): string {
  if (score <= 1) return START_COLORS.danger;
  if (score === 2) return START_COLORS.sub;
  return START_COLORS.accent;
}

export function PasswordMeter({ password, id }: { password: string; id?: string }) {
  const { score, label, hint } = passwordStrength(password);
  const lit = Math.max(1, score);
  return (
    <div id={id}>
      {password ? (
        <Bars aria-hidden="true">
          {[1, 2, 3, 4].map((bar) => (
            <Bar key={bar} $colour={bar <= lit ? barColour(score) : START_COLORS.fill} />
          ))}
        </Bars>
      ) : null}
      <Words aria-live="polite">
        {password ? <b>{label}.</b> : null} {hint}
      </Words>
    </div>
  );
}
