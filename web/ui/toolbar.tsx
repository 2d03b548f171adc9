import { forwardRef, type ButtonHTMLAttributes, type ReactNode } from 'react';
import styled, { css } from 'styled-components';
import { ChevronDown, Columns3, SlidersHorizontal } from './icons';
import { Menu, MenuCheckboxItem, MenuItem, MenuLabel, MenuRadioGroup, MenuRadioItem, MenuSeparator, SubMenu } from './menu';
import { EASE } from './theme';

const countFormat = new Intl.NumberFormat('en-NG');
export const groupCount = (n: number): string => countFormat.format(n);

const ToolbarRow = styled.div`
  display: flex;
  flex-wrap: wrap;
  align-items: center;
  gap: 0.5rem;
  margin-bottom: 0.75rem;
`;

// Wide enough for the longest list placeholder ("Search receipt, customer or
// seller") at the field's 16 px text.
const SearchBox = styled.div`
  width: 24rem;
  max-width: 100%;
`;

const Group = styled.div<{ $push?: boolean }>`
  display: flex;
  flex-wrap: wrap;
  align-items: center;
  gap: 0.375rem;
  ${(p) => (p.$push ? 'margin-left: auto;' : '')}
`;

/** Search at the left, then the tools and the actions pushed right. */
export function ListToolbar({ search, tools, actions }: { search?: ReactNode; tools?: ReactNode; actions?: ReactNode }) {
  return (
    <ToolbarRow>
      {search ? <SearchBox>{search}</SearchBox> : null}
      {tools ? <Group $push>{tools}</Group> : null}
      {actions ? <Group $push={!tools}>{actions}</Group> : null}
    </ToolbarRow>
  );
}

const ToolbarButtonBase = styled.button<{ $on?: boolean; $icon?: boolean }>`
  position: relative;
  display: inline-flex;
  align-items: center;
  justify-content: center;
  gap: 0.375rem;
  height: 2.5rem;
  ${(p) => (p.$icon ? 'width: 2.5rem; padding: 0;' : 'padding: 0 0.625rem 0 0.75rem;')}
  border-radius: 0.5rem;
  border: 1px solid ${(p) => (p.$on ? 'rgba(0, 0, 0, 0.4)' : '#DFDED8')};
  background: #fff;
  font-size: 0.875rem;
  font-weight: 500;
  color: ${(p) => (p.$on ? '#000' : '#625849')};
  white-space: nowrap;
  transition: background-color 120ms ${EASE}, color 120ms ${EASE};
  &::after { content: ''; position: absolute; left: 0; right: 0; top: -3px; bottom: -3px; }
  &:hover:not(:disabled),
  &[data-state='open'] { background: #F4F2EB; color: #000; }
  &:disabled { opacity: 0.4; cursor: not-allowed; }
  &:focus-visible { outline: 2px solid #1A56DB; outline-offset: 2px; }
  ${(p) =>
    p.$on &&
    css`
      &::before {
        content: '';
        position: absolute;
        top: -0.25rem;
        right: -0.25rem;
        width: 0.5rem;
        height: 0.5rem;
        border-radius: 50%;
        background: #000;
        box-shadow: 0 0 0 2px #F7F6F0;
      }
    `}
`;

export interface ToolbarButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  $on?: boolean;
  $icon?: boolean;
}

/** The pill button of toolbars and pagers; `$on` marks an active filter. */
export const ToolbarButton = forwardRef<HTMLButtonElement, ToolbarButtonProps>(function ToolbarButton(props, ref) {
  return <ToolbarButtonBase ref={ref} type="button" {...props} />;
});

export interface FilterOption {
  value: string;
  label: string;
  count?: number;
}

export interface ListFilter {
  label: string;
  anyLabel: string;
  value: string;
  options: FilterOption[];
  onChange: (value: string) => void;
}

const chosenOf = (value: string, options: FilterOption[]) => options.find((o) => o.value === value);

/** A filter drop-down: "any" first, then one row per option with its count. */
export function ListFilterMenu({
  label,
  anyLabel,
  anyCount,
  value,
  options,
  onChange,
}: Omit<ListFilter, 'onChange'> & { anyCount?: number; onChange: (value: string) => void }) {
  const chosen = value ? chosenOf(value, options) : undefined;
  return (
    <Menu
      align="end"
      trigger={
        <ToolbarButton $on={Boolean(chosen)} aria-label={chosen ? `${label}: ${chosen.label}. Change` : label}>
          {label}
          <ChevronDown size={16} />
        </ToolbarButton>
      }
    >
      <MenuRadioGroup value={chosen ? value : ''} onValueChange={onChange}>
        <MenuRadioItem value="" hint={anyCount === undefined ? undefined : groupCount(anyCount)}>
          {anyLabel}
        </MenuRadioItem>
        {options.length > 0 ? <MenuSeparator /> : null}
        {options.map((o) => (
          <MenuRadioItem key={o.value} value={o.value} hint={o.count === undefined ? undefined : groupCount(o.count)}>
            {o.label}
          </MenuRadioItem>
        ))}
      </MenuRadioGroup>
    </Menu>
  );
}

const Chosen = styled.span`
  color: #000;
`;

/** "View: <label>" with a radio group of the views. */
export function ViewMenu({ value, options, onChange }: { value: string; options: Array<{ value: string; label: string }>; onChange: (value: string) => void }) {
  const chosen = options.find((o) => o.value === value) ?? options[0];
  return (
    <Menu
      trigger={
        <ToolbarButton aria-label={`View: ${chosen?.label ?? ''}. Change`}>
          View: <Chosen>{chosen?.label}</Chosen>
          <ChevronDown size={16} />
        </ToolbarButton>
      }
    >
      <MenuRadioGroup value={chosen?.value ?? ''} onValueChange={onChange}>
        {options.map((o) => (
          <MenuRadioItem key={o.value} value={o.value}>
            {o.label}
          </MenuRadioItem>
        ))}
      </MenuRadioGroup>
    </Menu>
  );
}

/** Every filter in one menu, each as a sub-menu, and "Clear filters". */
export function FiltersMenu({ filters }: { filters: ListFilter[] }) {
  const set = filters.filter((f) => f.value !== '');
  return (
    <Menu
      trigger={
        <ToolbarButton $on={set.length > 0} aria-label={set.length > 0 ? `Filters: ${set.length} set` : 'Filters'}>
          <SlidersHorizontal size={16} />
          Filters
          <ChevronDown size={16} />
        </ToolbarButton>
      }
    >
      {filters.map((f) => (
        <SubMenu key={f.label} label={f.label} value={chosenOf(f.value, f.options)?.label ?? f.anyLabel}>
          <MenuRadioGroup value={f.value} onValueChange={f.onChange}>
            <MenuRadioItem value="">{f.anyLabel}</MenuRadioItem>
            {f.options.length > 0 ? <MenuSeparator /> : null}
            {f.options.map((o) => (
              <MenuRadioItem key={o.value} value={o.value} hint={o.count === undefined ? undefined : groupCount(o.count)}>
                {o.label}
              </MenuRadioItem>
            ))}
          </MenuRadioGroup>
        </SubMenu>
      ))}
      <MenuSeparator />
      <MenuItem
        disabled={set.length === 0}
        style={{ color: set.length === 0 ? undefined : '#625849' }}
        onClick={() => {
          for (const f of set) f.onChange('');
        }}
      >
        Clear filters
      </MenuItem>
    </Menu>
  );
}

/** The optional columns of a list, ticked on and off. */
export function ColumnsMenu({
  options,
  value,
  onToggle,
}: {
  options: Array<{ value: string; label: string }>;
  value: string[];
  onToggle: (value: string) => void;
}) {
  const shown = value.length;
  const label = shown > 0 ? `Columns: ${shown} more shown` : 'Columns';
  return (
    <Menu
      tip={label}
      trigger={
        <ToolbarButton $icon aria-label={label}>
          <Columns3 size={18} />
        </ToolbarButton>
      }
    >
      <MenuLabel>Show in the list</MenuLabel>
      {options.map((o) => (
        <MenuCheckboxItem key={o.value} checked={value.includes(o.value)} onCheckedChange={() => onToggle(o.value)}>
          {o.label}
        </MenuCheckboxItem>
      ))}
    </Menu>
  );
}
