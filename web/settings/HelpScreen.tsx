// Settings › Help and support: how to reach support, and the facts about this
// computer and store that help them help you.

import type { MouseEvent } from 'react';
import styled from 'styled-components';
import { SUPPORT_CONTACTS, type SupportContacts } from '../frame/crash/contacts';
import { openExternal } from '../frame/crash/openExternal';
import { Card, CardHeader } from '../frame/page-frame/Card';
import { PageLayout } from '../frame/page-frame/PageLayout';
import { SettingsSection } from '../ui/settings';
import { useToast } from '../ui/toast';
import { CopySupportDetails } from './CopySupportDetails';
import { capitalise, contactMethods, contactSeparators, type ContactMethod } from './support-contacts';
import { useSupportDetails } from './useSupportDetails';

const Paragraph = styled.p`
  font-size: 0.9375rem;
  line-height: 1.55;
  max-width: 36rem;
  & + & { margin-top: 0.75rem; }
  & a { color: #000; text-decoration: underline; text-underline-offset: 3px; }
`;

const DetailsHeading = styled.h2`
  font-size: 1.0625rem;
  font-weight: 500;
  margin: 2.25rem 0 0.75rem;
`;

const Cards = styled.div`
  display: grid;
  grid-template-columns: repeat(auto-fill, minmax(22rem, 1fr));
  gap: 1rem;
`;

const Rows = styled.dl`
  display: grid;
  grid-template-columns: minmax(7rem, auto) minmax(0, 1fr);
  gap: 0.5rem 1rem;
  padding: 0.875rem 1.125rem 1rem;
  font-size: 0.875rem;
  & dt { color: #625849; }
  & dd { overflow-wrap: anywhere; font-variant-numeric: tabular-nums; }
`;

export function HelpScreen({ contacts = SUPPORT_CONTACTS }: { contacts?: SupportContacts }) {
  const details = useSupportDetails();
  const toast = useToast();
  const methods = contactMethods(contacts);
  const separators = contactSeparators(methods.length);

  const open = (method: ContactMethod) => (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    let target: string;
    try {
      target = method.target(() => details.text(new Date()));
    } catch {
      toast.error(method.failure);
      return;
    }
    openExternal(target).catch(() => toast.error(method.failure));
  };

  return (
    <PageLayout title="Help and support">
      <SettingsSection title="Get help from Kavra support">
        <Paragraph>
          Something not working, or a question?
          {methods.map((method, i) => (
            <span key={method.key}>
              {' '}
              {i === 0 ? capitalise(method.verb) : method.verb}{' '}
              <a href={method.href} onClick={open(method)}>
                {method.text}
              </a>
              {separators[i].trimEnd()}
            </span>
          ))}
        </Paragraph>
        <Paragraph>
          Writing from this computer puts your details for support in the email for you. On a call or a chat?{' '}
          <CopySupportDetails look="text" label="Copy details" pointToSettings={false} />
        </Paragraph>
      </SettingsSection>
      <DetailsHeading>Details for support</DetailsHeading>
      <Cards>
        {details.groups.map((group) => (
          <Card key={group.title} as="section" aria-label={group.title}>
            <CardHeader title={group.title} />
            <Rows>
              {group.rows.map((row) => (
                <div key={row.label} style={{ display: 'contents' }}>
                  <dt>{row.label}</dt>
                  <dd>{row.value}</dd>
                </div>
              ))}
            </Rows>
          </Card>
        ))}
      </Cards>
    </PageLayout>
  );
}
