// The list of keyboard shortcuts: the till's own keys and the keys that work anywhere.

import styled from 'styled-components';
import { Modal } from '../../ui/Modal';
import { APP_SHORTCUTS, TILL_SHORTCUTS, type ShortcutRow } from './keys';

const Columns = styled.div`
  display: grid;
  grid-template-columns: 1fr 1fr;
  gap: 2rem;
`;

const ColumnTitle = styled.h3`
  font-size: 0.875rem;
  font-weight: 500;
  color: #625849;
  margin-bottom: 0.25rem;
`;

const Row = styled.li`
  display: flex;
  align-items: center;
  justify-content: space-between;
  gap: 1rem;
  min-height: 2.75rem;
  border-bottom: 1px solid #edebe4;
  font-size: 0.9375rem;
`;

const Keys = styled.span`
  display: inline-flex;
  align-items: center;
  gap: 0.25rem;
  flex: none;
`;

const Cap = styled.kbd`
  min-width: 1.75rem;
  height: 1.75rem;
  padding: 0 0.4375rem;
  display: inline-flex;
  align-items: center;
  justify-content: center;
  border: 1px solid #dfded8;
  border-bottom-width: 2px;
  border-radius: 0.375rem;
  background: #fff;
  font-family: inherit;
  font-size: 0.8125rem;
  font-weight: 500;
`;

const Plus = styled.span`
  font-size: 0.75rem;
  color: #625849;
`;

const Foot = styled.p`
  margin-top: 1.25rem;
  padding-top: 1rem;
  border-top: 1px solid #dfded8;
  font-size: 0.875rem;
  color: #625849;
`;

function KeyList({ title, rows }: { title: string; rows: readonly ShortcutRow[] }) {
  return (
    <section aria-label={title}>
      <ColumnTitle>{title}</ColumnTitle>
      <ul style={{ listStyle: 'none' }}>
        {rows.map((row) => (
          <Row key={row.label}>
            <span>{row.label}</span>
            <Keys aria-label={row.keys.join(' + ')} role="img">
              {row.keys.map((key, i) => (
                <span key={key} style={{ display: 'contents' }}>
                  {i > 0 && <Plus aria-hidden>+</Plus>}
                  <Cap aria-hidden>{key}</Cap>
                </span>
              ))}
            </Keys>
          </Row>
        ))}
      </ul>
    </section>
  );
}

export function KeyboardShortcutsDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  return (
    <Modal open={open} onClose={onClose} title="Keyboard shortcuts" width={720}>
      <Columns>
        <KeyList title="On the till" rows={TILL_SHORTCUTS} />
        <KeyList title="Anywhere" rows={APP_SHORTCUTS} />
      </Columns>
      <Foot>On the till, hold Ctrl (or Alt) to see each button's key on it.</Foot>
    </Modal>
  );
}
