// A plain customer chooser for screens that need a saved customer. It has
// the props of the till's customer picker, so either can be used.

import { useQuery } from '@tanstack/react-query';
import { useState, type ComponentType } from 'react';
import styled from 'styled-components';
import { customersApi } from '../cloud/endpoints';
import { SearchInput } from '../ui/fields';
import { formatPhone } from '../ui/format';
import { Modal } from '../ui/Modal';
import { useDebouncedValue } from '../ui/utils';
import { Muted } from './shared';

export interface ChosenCustomer {
  id?: string;
  name: string;
  phone_no?: string;
  email?: string;
}

export interface CustomerPickerProps {
  open: boolean;
  onClose: () => void;
  onSelect: (customer: ChosenCustomer | null) => void;
  canSave: boolean;
  title?: string;
  allowNone?: boolean;
}

export type CustomerPickerComponent = ComponentType<CustomerPickerProps>;

const Results = styled.ul`
  list-style: none;
  margin-top: 0.75rem;
`;

const Choice = styled.button`
  width: 100%;
  min-height: 44px;
  padding: 0.5rem 0.75rem;
  border-radius: 0.5rem;
  text-align: left;
  &:hover, &:focus-visible { background: #edebe4; }
`;

export function CustomerChooser({ open, onClose, onSelect, title = 'Who is this for?' }: CustomerPickerProps) {
  const [text, setText] = useState('');
  const term = useDebouncedValue(text.trim(), 250);
  const found = useQuery({
    queryKey: ['customers', 'chooser', term],
    queryFn: () => customersApi.list({ search_term: term, page_size: 8 }),
    enabled: open,
  });
  const customers = found.data?.customers ?? [];
  return (
    <Modal open={open} onClose={onClose} title={title} width={440}>
      <SearchInput
        autoFocus
        aria-label="Search customers"
        placeholder="Name, phone or email"
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <Results aria-label="Customers found">
        {found.isPending ? <Muted>Searching...</Muted> : null}
        {!found.isPending && customers.length === 0 ? <Muted>No customers found.</Muted> : null}
        {customers.map((c) => (
          <li key={c.id}>
            <Choice
              type="button"
              onClick={() => {
                onSelect({ id: c.id, name: c.name, phone_no: c.phone_no ?? undefined, email: c.email ?? undefined });
                onClose();
              }}
            >
              <div>{c.name}</div>
              <Muted>{formatPhone(c.phone_no) || c.email || ''}</Muted>
            </Choice>
          </li>
        ))}
      </Results>
    </Modal>
  );
}
