import { useId, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import styled from 'styled-components';
import { findSlug } from '../frame/settings-search/search';
import { Button } from './buttons';
import { initials } from './format';
import { ChevronRight } from './icons';
import { Skeleton } from './page';
import { usePicturePickers } from './pictures';
import { DISPLAY_FONT, EASE, LAYERS } from './theme';
import { toImageSrc } from './files';
import { useToast } from './toast';

const slugOf = (title: ReactNode): string | undefined => (typeof title === 'string' ? findSlug(title) : undefined);

export const SettingsPage = styled.div`
  max-width: 42.5rem;
  padding-top: 0.25rem;
  padding-bottom: 5rem;
`;

const Section = styled.section`
  & + & { margin-top: 2.25rem; }
`;

const SectionTitle = styled.h2`
  font-family: ${DISPLAY_FONT};
  font-size: 1.0625rem;
  line-height: 1.3;
  font-weight: 500;
  letter-spacing: -0.01em;
`;

const SectionHint = styled.p`
  font-size: 0.875rem;
  color: #625849;
  max-width: 34rem;
  margin-top: 0.25rem;
`;

const SectionRows = styled.div`
  margin-top: 0.5rem;
`;

export function SettingsSection({
  title,
  hint,
  style,
  children,
}: {
  title?: ReactNode;
  hint?: ReactNode;
  style?: CSSProperties;
  children?: ReactNode;
}) {
  return (
    <Section data-find={slugOf(title)} style={style}>
      {title ? <SectionTitle>{title}</SectionTitle> : null}
      {hint ? <SectionHint>{hint}</SectionHint> : null}
      <SectionRows>{children}</SectionRows>
    </Section>
  );
}

const Row = styled.div`
  display: flex;
  align-items: center;
  gap: 2rem;
  min-height: 4rem;
  padding: 0.625rem 0;
`;

const RowText = styled.div`
  flex: 1;
  min-width: 0;
`;

const RowTitle = styled.div`
  font-size: 0.9375rem;
  font-weight: 500;
`;

const RowHint = styled.div`
  font-size: 0.875rem;
  color: #625849;
  max-width: 30rem;
`;

const RowControl = styled.div`
  display: flex;
  align-items: center;
  justify-content: flex-end;
  gap: 0.75rem;
  font-size: 0.9375rem;
  color: #625849;
`;

/** A settings line: title and hint at the left, the control at the right. */
export function SettingsRow({ id, title, hint, children }: { id: string; title: ReactNode; hint?: ReactNode; children?: ReactNode }) {
  const hasControl = children !== undefined && children !== null && children !== false;
  return (
    <Row data-find={slugOf(title)} data-find-row="">
      <RowText>
        <RowTitle id={`${id}-title`}>{title}</RowTitle>
        {hint ? <RowHint id={`${id}-hint`}>{hint}</RowHint> : null}
      </RowText>
      {hasControl ? <RowControl>{children}</RowControl> : null}
    </Row>
  );
}

export const SettingsList = styled.ul`
  list-style: none;
  margin: 0 -0.75rem;
`;

const ListButton = styled.button`
  position: relative;
  width: 100%;
  display: grid;
  grid-template-columns: minmax(0, 1fr) auto 1rem;
  align-items: center;
  gap: 0.75rem;
  min-height: 3.75rem;
  padding: 0.5rem 0.75rem;
  border-radius: 0.625rem;
  text-align: left;
  transition: background-color 120ms ${EASE};
  &:hover:not(:disabled) { background: #EDEBE4; }
  &:disabled { cursor: default; color: inherit; }
  &:focus-visible { outline: 2px solid #000; outline-offset: -2px; }
`;

const Ellipsis = styled.span`
  display: block;
  overflow: hidden;
  text-overflow: ellipsis;
  white-space: nowrap;
`;

/** Text for assistive technology only. */
export const Unseen = styled.span`
  position: absolute;
  width: 1px;
  height: 1px;
  margin: -1px;
  padding: 0;
  overflow: hidden;
  clip: rect(0 0 0 0);
  white-space: nowrap;
  border: 0;
`;

export function SettingsListRow({
  title,
  meta,
  state,
  onClick,
  label,
  action,
  disabled,
}: {
  title: ReactNode;
  meta?: ReactNode;
  state?: ReactNode;
  onClick?: () => void;
  label?: string;
  /** A verb said before the row's own text ("Open"), so the button's name holds what the row shows. */
  action?: string;
  disabled?: boolean;
}) {
  const clickable = Boolean(onClick) && !disabled;
  return (
    <li>
      <ListButton type="button" disabled={!clickable} onClick={clickable ? onClick : undefined} aria-label={label}>
        {action ? <Unseen>{action} </Unseen> : null}
        <span style={{ minWidth: 0 }}>
          <Ellipsis style={{ fontSize: '0.9375rem', fontWeight: 500 }}>{title}</Ellipsis>
          {meta ? <Ellipsis style={{ fontSize: '0.875rem', color: '#625849' }}>{meta}</Ellipsis> : null}
        </span>
        <span style={{ fontSize: '0.875rem', color: '#625849' }}>{state}</span>
        {clickable ? <ChevronRight size={16} style={{ color: '#8C8174', flex: 'none' }} /> : <span />}
      </ListButton>
    </li>
  );
}

export const DetailGrid = styled.dl`
  display: grid;
  grid-template-columns: repeat(3, minmax(0, 1fr));
  gap: 1.25rem 1.5rem;
  @media (max-width: 720px) { grid-template-columns: repeat(2, minmax(0, 1fr)); }
  & dt { font-size: 0.875rem; color: #625849; }
  & dd { font-size: 0.9375rem; font-variant-numeric: tabular-nums; margin-top: 0.25rem; }
`;

const Danger = styled.section`
  margin-top: 3rem;
  display: flex;
  align-items: center;
  gap: 1.5rem;
  border: 1px solid rgba(238, 44, 44, 0.35);
  border-radius: 0.75rem;
  padding: 1.125rem 1.25rem;
  & > div:first-child { flex: 1; min-width: 0; }
  & > div:last-child button { min-height: 2.75rem; }
`;

const DangerTitle = styled.h3`
  font-family: ${DISPLAY_FONT};
  font-size: 1rem;
  font-weight: 500;
  color: #B42020;
`;

const DangerText = styled.div`
  font-size: 0.875rem;
  color: #625849;
  max-width: 30rem;
  margin-top: 0.25rem;
`;

/** A block for destructive actions. */
export function DangerSection({ title, children, action }: { title: string; children?: ReactNode; action?: ReactNode }) {
  const id = useId();
  return (
    <Danger aria-labelledby={id} data-find={findSlug(title)}>
      <div>
        <DangerTitle id={id}>{title}</DangerTitle>
        {children ? <DangerText>{children}</DangerText> : null}
      </div>
      {action ? <div>{action}</div> : null}
    </Danger>
  );
}

const Bar = styled.div`
  position: fixed;
  left: 50%;
  bottom: 1.5rem;
  transform: translateX(-50%);
  z-index: ${LAYERS.saveBar};
  display: flex;
  align-items: center;
  gap: 1rem;
  padding: 0.5rem 0.5rem 0.5rem 1.125rem;
  border-radius: 0.75rem;
  background: #1F1A15;
  color: #fff;
  font-size: 0.875rem;
  box-shadow: 0 8px 24px rgba(0, 0, 0, 0.2);
  animation: kitSaveBarRise 200ms ${EASE};
  @keyframes kitSaveBarRise { from { opacity: 0; transform: translate(-50%, 8px); } to { opacity: 1; transform: translate(-50%, 0); } }
  @media (prefers-reduced-motion: reduce) { animation: none; }
  & button { min-height: 2.5rem; }
`;

const BarDiscard = styled.button`
  padding: 0 1rem;
  border-radius: 0.5rem;
  border: 1px solid rgba(255, 255, 255, 0.6);
  color: #fff;
  font-weight: 500;
  &:disabled { opacity: 0.6; cursor: not-allowed; }
`;

const BarSave = styled.button`
  padding: 0 1rem;
  border-radius: 0.5rem;
  background: #fff;
  color: #000;
  font-weight: 500;
  &:disabled { opacity: 0.6; cursor: not-allowed; }
`;

/** The floating bar of unsaved changes on settings screens. */
export function SaveBar({
  show,
  busy = false,
  onSave,
  onDiscard,
  canSave = true,
}: {
  show: boolean;
  busy?: boolean;
  onSave: () => void;
  onDiscard: () => void;
  canSave?: boolean;
}) {
  if (!show) return null;
  return (
    <Bar role="region" aria-label="Unsaved changes">
      <span>Changes not saved</span>
      <BarDiscard type="button" disabled={busy} onClick={onDiscard}>
        Discard
      </BarDiscard>
      <BarSave type="button" disabled={busy || !canSave} onClick={onSave}>
        {busy ? 'Saving...' : 'Save changes'}
      </BarSave>
    </Bar>
  );
}

const SkeletonRowGrid = styled.div`
  display: grid;
  grid-template-columns: minmax(0, 1fr) auto 1rem;
  align-items: center;
  gap: 0.75rem;
  min-height: 3.75rem;
  padding: 0.5rem 0.75rem;
`;

export function SettingsSkeleton({ rows = 3, state = true }: { rows?: number; state?: boolean }) {
  return (
    <div aria-hidden="true" style={{ margin: '0 -0.75rem' }}>
      {Array.from({ length: rows }, (_, row) => (
        <SkeletonRowGrid key={row}>
          <span style={{ display: 'flex', flexDirection: 'column', gap: '0.375rem' }}>
            <Skeleton $width={`${9 + ((3 * row) % 5)}rem`} $height="0.9375rem" />
            <Skeleton $width={`${13 + ((5 * row) % 6)}rem`} $height="0.875rem" />
          </span>
          {state ? <Skeleton $width="3.5rem" $height="0.875rem" /> : <span />}
          <span />
        </SkeletonRowGrid>
      ))}
    </div>
  );
}

const LogoWrap = styled.div`
  display: flex;
  align-items: center;
  gap: 1rem;
`;

const LogoTile = styled.div`
  width: 4rem;
  height: 4rem;
  flex: none;
  border-radius: 0.75rem;
  background: #EDEBE4;
  overflow: hidden;
  display: flex;
  align-items: center;
  justify-content: center;
  font-family: ${DISPLAY_FONT};
  font-size: 1.375rem;
  font-weight: 500;
  color: #625849;
  & img { width: 100%; height: 100%; object-fit: cover; }
`;

/** A logo picture field: the picture (or the name's initials) and its buttons. */
export function LogoField({
  value,
  name,
  onChange,
  folder = 'storefront-product-images',
  local = false,
}: {
  value: string | null | undefined;
  name?: string | null;
  onChange: (value: string) => void;
  folder?: string;
  local?: boolean;
}) {
  const pickers = usePicturePickers();
  const toast = useToast();
  const input = useRef<HTMLInputElement>(null);
  const [adding, setAdding] = useState(false);
  const src = toImageSrc(value);

  const onFile = async (file: File | undefined) => {
    if (!file) return;
    setAdding(true);
    try {
      onChange(local ? await pickers.pickLocal(file) : await pickers.upload(file, folder));
    } catch (error) {
      toast.error(error instanceof Error && error.message ? error.message : 'Could not add the picture.');
    } finally {
      setAdding(false);
      if (input.current) input.current.value = '';
    }
  };

  return (
    <LogoWrap>
      <LogoTile>{src ? <img src={src} alt="Your logo" /> : <span aria-hidden="true">{initials(name)}</span>}</LogoTile>
      <input
        ref={input}
        type="file"
        accept={local ? 'image/png,image/jpeg' : 'image/*'}
        hidden
        onChange={(e) => void onFile(e.target.files?.[0])}
      />
      <Button type="button" $variant="secondary" $size="compact" disabled={adding} onClick={() => input.current?.click()}>
        {adding ? 'Adding...' : src ? 'Change logo' : 'Add a logo'}
      </Button>
      {src && !adding ? (
        <Button type="button" $variant="ghost" $tone="destructive" $size="compact" onClick={() => onChange('')}>
          Remove
        </Button>
      ) : null}
    </LogoWrap>
  );
}
