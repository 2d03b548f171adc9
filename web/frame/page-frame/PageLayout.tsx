// The frame every page inside the application shell is drawn in: a title row
// with an optional back button and the page's actions over a scrolling body,
// and on settings pages the settings side list at the left.

import { useRef, useState, type ReactNode, type UIEvent } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import styled, { css } from 'styled-components';
import { IconButton } from '../../ui/buttons';
import { ArrowLeft } from '../../ui/icons';
import { useToastClearance } from '../../ui/toast';
import { DISPLAY_FONT } from '../../ui/theme';
import { Tooltip } from '../../ui/tooltip';
import { groupBySection, type SettingsNavItem } from '../app-shell/nav';
import { useSettingsNavItems } from '../app-shell/viewer';
import { pathIsUnder } from '../permissions';
import { useFindOnArrival } from '../settings-search/useFindOnArrival';
import { SettingsNav } from './SettingsNav';

export interface PageLayoutProps {
  title: ReactNode;
  subtitle?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
  showBack?: boolean;
  /** Lifts the width limit of settings pages. */
  wide?: boolean;
}

const PAGE_BG = 'rgba(247, 246, 240, 1)';

const Scroller = styled.div`
  height: 100%;
  overflow-y: auto;
  background: ${PAGE_BG};
`;

const Header = styled.header<{ $sticky: boolean; $scrolled: boolean; $limit: boolean }>`
  display: flex;
  align-items: flex-start;
  gap: 0.75rem;
  padding: 0.75rem 1.5rem 0.5rem;
  background: ${PAGE_BG};
  & > * { min-height: 2.5rem; }
  ${(p) =>
    p.$sticky &&
    css`
      position: sticky;
      top: 0;
      z-index: 5;
      box-shadow: 0 1px 0 ${p.$scrolled ? '#DFDED8' : 'rgba(223, 222, 216, 0)'};
      transition: box-shadow 150ms ease;
    `}
  ${(p) => p.$limit && 'max-width: calc(42.5rem + 3rem);'}
`;

const Titles = styled.div`
  flex: 1;
  min-width: 0;
  display: flex;
  flex-direction: column;
  justify-content: center;
`;

const Title = styled.h1`
  font-family: ${DISPLAY_FONT};
  font-size: 1.5rem;
  font-weight: 500;
  line-height: 1.15;
  letter-spacing: -0.015em;
`;

const Subtitle = styled.p`
  margin-top: 0.25rem;
  font-size: 0.9375rem;
  color: #625849;
`;

const Actions = styled.div`
  display: flex;
  align-items: center;
  gap: 0.75rem;
  flex: none;
`;

const BackButton = styled(IconButton)`
  width: 2.5rem;
  height: 2.5rem;
  border-radius: 50%;
`;

const Body = styled.div<{ $limit: boolean }>`
  padding: 1rem 1.5rem 1.75rem;
  ${(p) => p.$limit && 'max-width: calc(42.5rem + 3rem);'}
`;

const SettingsRow = styled.div`
  display: flex;
  height: 100%;
  background: ${PAGE_BG};
`;

const Column = styled.div`
  flex: 1;
  min-width: 0;
  height: 100%;
  overflow-y: auto;
`;

/** A settings page: a visible settings item's path, or a path under one. */
export function isSettingsPage(path: string, items: readonly Pick<SettingsNavItem, 'to'>[]): boolean {
  return path.startsWith('/settings') && items.some((item) => pathIsUnder(path, item.to));
}

function PageHeader({
  title,
  subtitle,
  actions,
  showBack,
  sticky,
  scrolled,
  limit,
}: PageLayoutProps & { sticky: boolean; scrolled: boolean; limit: boolean }) {
  const navigate = useNavigate();
  const band = useRef<HTMLElement>(null);
  useToastClearance(band);
  return (
    <Header ref={band} $sticky={sticky} $scrolled={scrolled} $limit={limit} data-scrolled={scrolled ? '' : undefined}>
      {showBack && (
        <Tooltip label="Back">
          <BackButton type="button" aria-label="Back" onClick={() => navigate(-1)}>
            <ArrowLeft />
          </BackButton>
        </Tooltip>
      )}
      <Titles>
        <Title>{title}</Title>
        {subtitle ? <Subtitle>{subtitle}</Subtitle> : null}
      </Titles>
      {actions ? <Actions>{actions}</Actions> : null}
    </Header>
  );
}

export function PageLayout(props: PageLayoutProps) {
  useFindOnArrival();
  const { pathname } = useLocation();
  const items = useSettingsNavItems();
  const [scrolled, setScrolled] = useState(false);

  if (isSettingsPage(pathname, items)) {
    const limit = !props.wide;
    return (
      <SettingsRow>
        <SettingsNav groups={groupBySection(items)} />
        <Column>
          <PageHeader {...props} sticky={false} scrolled={false} limit={limit} />
          <Body $limit={limit}>{props.children}</Body>
        </Column>
      </SettingsRow>
    );
  }

  const onScroll = (event: UIEvent<HTMLDivElement>) => setScrolled(event.currentTarget.scrollTop > 0);
  return (
    <Scroller onScroll={onScroll}>
      <PageHeader {...props} sticky scrolled={scrolled} limit={false} />
      <Body $limit={false}>{props.children}</Body>
    </Scroller>
  );
}
