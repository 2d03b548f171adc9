import { useEffect, useRef, type CSSProperties, type ReactNode } from 'react';
import styled, { css } from 'styled-components';

export type HeldMod = 'ctrl' | 'alt';

/** How long Ctrl or Alt must be held alone before the key caps show. */
export const HOLD_MS = 200;

const markFor = (key: string): HeldMod | null => (key === 'Control' ? 'ctrl' : key === 'Alt' ? 'alt' : null);

/**
 * Sets `data-held` on the root element while Ctrl or Alt is held alone, so
 * stylesheets can show the shortcut key caps. Any other key clears the mark at
 * once, so the caps vanish as a shortcut runs.
 */
export function useHeldModifier(): void {
  useEffect(() => {
    const root = document.documentElement;
    let timer: ReturnType<typeof setTimeout> | null = null;

    const clear = () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      root.removeAttribute('data-held');
    };

    const onKeyDown = (e: KeyboardEvent) => {
      const mark = markFor(e.key);
      if (!mark) {
        clear();
        return;
      }
      const otherDown = e.metaKey || e.shiftKey || (mark === 'ctrl' ? e.altKey : e.ctrlKey);
      if (e.repeat || otherDown) return;
      clear();
      timer = setTimeout(() => {
        timer = null;
        if (document.querySelector('[role="dialog"]')) return;
        root.setAttribute('data-held', mark);
      }, HOLD_MS);
    };
    const onKeyUp = (e: KeyboardEvent) => {
      if (markFor(e.key)) clear();
    };
    const onVisibility = () => {
      if (document.hidden) clear();
    };

    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('keyup', onKeyUp, true);
    window.addEventListener('blur', clear, true);
    window.addEventListener('pointerdown', clear, true);
    document.addEventListener('visibilitychange', onVisibility, true);
    return () => {
      clear();
      window.removeEventListener('keydown', onKeyDown, true);
      window.removeEventListener('keyup', onKeyUp, true);
      window.removeEventListener('blur', clear, true);
      window.removeEventListener('pointerdown', clear, true);
      document.removeEventListener('visibilitychange', onVisibility, true);
    };
  }, []);
}

const shownWhenHeld = (mod: HeldMod) => css`
  opacity: 0;
  transition: opacity 150ms ease;
  :root[data-held='${mod}'] & { opacity: 1; }
  @media (prefers-reduced-motion: reduce) { transition: none; }
`;

const Cap = styled.span<{ $mod: HeldMod; $ink?: string }>`
  position: absolute;
  top: -0.5rem;
  right: -0.4375rem;
  min-width: 1.25rem;
  height: 1.25rem;
  padding: 0 0.25rem;
  display: inline-flex;
  align-items: center;
  justify-content: center;
  font-size: 0.71875rem;
  font-weight: 500;
  line-height: 1;
  color: ${(p) => p.$ink ?? 'currentColor'};
  background: #fff;
  border: 1px solid color-mix(in srgb, currentColor 22%, #DFDED8);
  border-bottom-width: 2px;
  border-radius: 0.3125rem;
  box-shadow: 0 1px 1px rgba(0, 0, 0, 0.04);
  pointer-events: none;
  z-index: 1;
  ${(p) => shownWhenHeld(p.$mod)}
`;

const KEY_NAMES: Readonly<Record<string, string>> = { '↵': 'Enter' };

/** The shortcut a cap shows, as aria-keyshortcuts writes it: "Control+D", "Alt+C". */
export function capShortcut(mod: HeldMod, key: ReactNode): string | null {
  if (typeof key !== 'string' && typeof key !== 'number') return null;
  const name = KEY_NAMES[String(key)] ?? String(key).toUpperCase();
  return `${mod === 'alt' ? 'Alt' : 'Control'}+${name}`;
}

/**
 * A key cap pinned to its positioned parent, shown while its modifier is
 * held. The cap itself is hidden from assistive technology; a button or link
 * it sits in is given the shortcut as aria-keyshortcuts instead.
 */
export function KeyCap({ mod = 'ctrl', ink, children }: { mod?: HeldMod; ink?: string; children: ReactNode }) {
  const cap = useRef<HTMLSpanElement>(null);
  const shortcut = capShortcut(mod, children);
  useEffect(() => {
    const host = cap.current?.parentElement;
    if (!host || !shortcut || !host.matches('button, a[href]')) return;
    host.setAttribute('aria-keyshortcuts', shortcut);
    return () => host.removeAttribute('aria-keyshortcuts');
  }, [shortcut]);
  return (
    <Cap ref={cap} $mod={mod} $ink={ink} aria-hidden="true" data-keycap={mod}>
      {children}
    </Cap>
  );
}

const HintLine = styled.span`
  display: none;
  font-size: 0.875rem;
  color: #625849;
  white-space: nowrap;
  overflow: hidden;
  text-overflow: ellipsis;
  align-items: center;
  gap: 0.375rem;
  :root[data-held='ctrl'] &[data-for='ctrl'],
  :root[data-held='alt'] &[data-for='alt'] {
    display: inline-flex;
  }
`;

const InlineCap = styled.span`
  display: inline-flex;
  align-items: center;
  justify-content: center;
  min-width: 1.25rem;
  height: 1.25rem;
  font-size: 0.71875rem;
  font-weight: 500;
  background: #fff;
  border: 1px solid #DFDED8;
  border-bottom-width: 2px;
  border-radius: 0.3125rem;
`;

/** The muted line that tells what a held modifier does. */
export function HeldKeysHint({ alt, style }: { alt?: string; style?: CSSProperties }) {
  return (
    <>
      <HintLine data-for="ctrl" style={style}>
        Press a key with Ctrl held <span aria-hidden="true">·</span> <InlineCap>?</InlineCap> lists every shortcut
      </HintLine>
      {alt ? (
        <HintLine data-for="alt" style={style}>
          {alt}
        </HintLine>
      ) : null}
    </>
  );
}
