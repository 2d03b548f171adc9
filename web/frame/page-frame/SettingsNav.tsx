// The settings side list: the visible settings pages by section, with the
// settings search above them.

import { useState, type KeyboardEvent } from 'react';
import { Link, NavLink, useNavigate } from 'react-router-dom';
import styled from 'styled-components';
import { SearchInput } from '../../ui/fields';
import { useViewer } from '../app-shell/viewer';
import type { SettingsNavItem } from '../app-shell/nav';
import { searchSettings, spotLink } from '../settings-search/search';

const Side = styled.nav`
  flex: none;
  width: 15rem;
  height: 100%;
  overflow-y: auto;
  border-right: 1px solid #dfded8;
  padding: 1.25rem 0.75rem 2rem;
`;

const Heading = styled.h2`
  font-size: 1.25rem;
  font-weight: 500;
  padding: 0 0.5rem;
  margin-bottom: 0.75rem;
`;

const Search = styled.div`
  padding: 0 0.25rem 0.75rem;
`;

const SectionName = styled.h3`
  font-size: 0.8125rem;
  font-weight: 400;
  color: #625849;
  padding: 0.75rem 0.5rem 0.25rem;
`;

const PageLink = styled(NavLink)`
  position: relative;
  display: flex;
  align-items: center;
  gap: 0.625rem;
  min-height: 2.5rem;
  padding: 0 0.5rem;
  border-radius: 0.5rem;
  font-size: 0.90625rem;
  color: #625849;
  & svg { width: 16px; height: 16px; flex: none; }
  &:hover { color: #000; background: #edebe4; }
  &.active { color: #000; font-weight: 500; }
  &.active::before {
    content: '';
    position: absolute;
    left: 0;
    top: 0.5rem;
    bottom: 0.5rem;
    width: 2px;
    background: #000;
  }
`;

const SpotLink = styled(Link)`
  display: flex;
  align-items: center;
  min-height: 2.25rem;
  padding: 0 0.5rem 0 2.125rem;
  border-radius: 0.5rem;
  font-size: 0.84375rem;
  color: #625849;
  &:hover { color: #000; background: #edebe4; }
`;

const Nothing = styled.p`
  padding: 0.5rem;
  font-size: 0.875rem;
  color: #625849;
`;

export interface SettingsNavProps {
  groups: ReadonlyArray<{ section: string; items: readonly SettingsNavItem[] }>;
}

export function SettingsNav({ groups }: SettingsNavProps) {
  const [query, setQuery] = useState('');
  const navigate = useNavigate();
  const { offline } = useViewer();
  const result = searchSettings(query, groups, offline ? 'offline' : 'online');
  const searching = query.trim() !== '';

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' && result.target) {
      event.preventDefault();
      setQuery('');
      navigate(result.target);
    } else if (event.key === 'Escape' && query !== '') {
      // Clearing the search is all Escape does here: an enclosing dialog or page must not see it.
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      setQuery('');
    }
  };
  const clear = () => setQuery('');

  return (
    <Side aria-label="Settings">
      <Heading>Settings</Heading>
      <Search>
        <SearchInput
          $size="compact"
          aria-label="Search settings"
          placeholder="Search settings"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={onKeyDown}
        />
      </Search>
      {result.sections.map(({ section, pages }) => (
        <section key={section} aria-label={section}>
          <SectionName>{section}</SectionName>
          {pages.map(({ page, spots }) => {
            const Icon = page.icon;
            return (
              <div key={`${page.to} ${page.label}`}>
                <PageLink to={page.to} onClick={clear}>
                  <Icon aria-hidden />
                  {page.label}
                </PageLink>
                {searching &&
                  spots.map((spot) => (
                    <SpotLink key={`${spot.title} ${spot.mode ?? ''}`} to={spotLink(spot)} onClick={clear}>
                      {spot.title}
                    </SpotLink>
                  ))}
              </div>
            );
          })}
        </section>
      ))}
      {result.nothing && <Nothing role="status">{`No setting matches “${query.trim()}”.`}</Nothing>}
    </Side>
  );
}
