import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';
import { FOCUSABLE_SELECTOR, isLaidOut, modalStack, newModalToken } from './modalStack';

const insideOwnKeys = (target: EventTarget | null): boolean =>
  target instanceof Element && target.closest('[data-own-keys]') !== null;

function focusables(container: HTMLElement): HTMLElement[] {
  const active = document.activeElement;
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE_SELECTOR)).filter(
    (el) => el === active || isLaidOut(el, container),
  );
}

/** The next index for Tab (or Shift+Tab), wrapping at both ends. */
export function nextFocusIndex(current: number, count: number, back: boolean): number {
  if (current < 0) return back ? count - 1 : 0;
  if (back) return current === 0 ? count - 1 : current - 1;
  return current === count - 1 ? 0 : current + 1;
}

/**
 * Gives focus back to the control that had it when a dialog opened. A dialog
 * that opened by itself (focus was on the page body) or whose opener has gone
 * hands focus to the screen's home field instead, when the screen marks one
 * with `data-focus-home` (the till's scan field), so the keyboard is never
 * left on the body.
 */
export function returnFocus(opener: HTMLElement | null): void {
  if (opener && opener.isConnected && opener !== document.body) {
    opener.focus();
    return;
  }
  document.querySelector<HTMLElement>('[data-focus-home]')?.focus();
}

/**
 * What a dialog opening now should hand focus back to: the focused control,
 * or, for an item of a menu (which is gone by the time the dialog closes),
 * the button that opened the outermost menu.
 */
export function openerOf(active: Element | null): HTMLElement | null {
  let opener = active instanceof HTMLElement ? active : null;
  for (let menu = opener?.closest('[role="menu"]'); menu; menu = opener?.closest('[role="menu"]')) {
    const id = menu.getAttribute('aria-labelledby');
    const trigger = id ? document.getElementById(id) : null;
    if (!trigger || trigger === opener) break;
    opener = trigger;
  }
  return opener;
}

/**
 * The key and focus rules of a dialog: while open and in front, Escape
 * closes it and Tab wraps inside it; focus goes back to the opener on close.
 */
export function useFocusTrap(open: boolean, container: RefObject<HTMLElement | null>, onClose: () => void): void {
  const latestClose = useRef(onClose);
  useLayoutEffect(() => {
    latestClose.current = onClose;
  });

  // The opener is taken while the opening renders: by the time any effect
  // runs, a field of the dialog marked to take focus already has it.
  // (undefined: not taken yet for this opening).
  const opener = useRef<HTMLElement | null | undefined>(undefined);
  if (!open) opener.current = undefined;
  else if (opener.current === undefined) opener.current = openerOf(document.activeElement);

  useEffect(() => {
    if (!open) return;
    const token = newModalToken();
    modalStack.push(token);
    const openedFrom = opener.current ?? null;

    const box = container.current;
    if (box && !box.contains(document.activeElement)) {
      const body = box.querySelector('[data-modal-body]');
      const first = body?.querySelector<HTMLElement>(FOCUSABLE_SELECTOR);
      (first ?? box).focus();
    }

    const onKeyDown = (e: KeyboardEvent) => {
      if (!modalStack.isTop(token) || insideOwnKeys(e.target)) return;
      const el = container.current;
      if (e.key === 'Escape') {
        e.stopPropagation();
        latestClose.current();
        return;
      }
      if (e.key !== 'Tab' || !el) return;
      const list = focusables(el);
      if (list.length === 0) {
        e.preventDefault();
        el.focus();
        return;
      }
      const current = list.indexOf(document.activeElement as HTMLElement);
      const next = nextFocusIndex(current, list.length, e.shiftKey);
      const leaving = current < 0 || (e.shiftKey ? current === 0 : current === list.length - 1);
      if (leaving) {
        e.preventDefault();
        list[next].focus();
      }
    };

    document.addEventListener('keydown', onKeyDown, true);
    return () => {
      document.removeEventListener('keydown', onKeyDown, true);
      modalStack.remove(token);
      returnFocus(openedFrom);
    };
  }, [open, container]);
}
