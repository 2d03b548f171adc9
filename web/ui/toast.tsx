import { createContext, useContext, useEffect, useMemo, useRef, type FocusEvent, type KeyboardEvent, type ReactNode, type RefObject } from 'react';
import { Toaster, toast as sonner } from 'sonner';
import { createGlobalStyle } from 'styled-components';
import { CheckCircle2, CircleAlert, Info, X } from './icons';
import { FOCUSABLE_SELECTOR } from './modalStack';
import { EASE } from './theme';
import { TONES } from './tones';

export type ToastType = 'success' | 'error' | 'info' | 'loading';

export interface ToastApi {
  toast: (message: string, type?: ToastType) => void;
  success: (message: string) => void;
  error: (message: string) => void;
  info: (message: string) => void;
}

/** How long a notice stays: errors 10 s, others 4 to 8 s by length, loading until dismissed. */
export function toastDuration(type: ToastType, message: string): number | undefined {
  if (type === 'loading') return undefined;
  if (type === 'error') return 10_000;
  return Math.max(4000, Math.min(8000, 60 * message.length));
}

// Notices on screen, by id, and the alternating bump flag of each one shown
// again while still up. The facility tells us when one starts leaving.
const onScreen = new Set<string>();
const bumps = new Map<string, 'a' | 'b'>();

function leave(id: string): void {
  onScreen.delete(id);
}

/** Shows a notice; the same type and text updates the one on screen and bumps it. */
export function showToast(message: string, type: ToastType = 'info'): void {
  const id = `${type}:${message}`;
  if (onScreen.has(id)) bumps.set(id, bumps.get(id) === 'a' ? 'b' : 'a');
  else bumps.delete(id);
  const flag = bumps.get(id);
  onScreen.add(id);
  const options = {
    id,
    duration: type === 'loading' ? Number.POSITIVE_INFINITY : toastDuration(type, message),
    className: flag ? `kavra-toast-bump-${flag}` : undefined,
    onDismiss: () => leave(id),
    onAutoClose: () => leave(id),
  };
  if (type === 'loading') sonner.loading(message, options);
  else sonner[type](message, options);
}

/** Takes a notice of this type and text off the screen, if it is there. */
export function dismissToast(message: string, type: ToastType = 'info'): void {
  const id = `${type}:${message}`;
  if (!onScreen.has(id)) return;
  sonner.dismiss(id);
  leave(id);
}

const api: ToastApi = {
  toast: showToast,
  success: (m) => showToast(m, 'success'),
  error: (m) => showToast(m, 'error'),
  info: (m) => showToast(m, 'info'),
};

const ToastContext = createContext<ToastApi | null>(null);

export function useToast(): ToastApi {
  const value = useContext(ToastContext);
  if (!value) throw new Error('useToast must be used within ToastProvider');
  return value;
}

const toneRule = (type: keyof typeof TONES) => `
  .kavra-toaster .kavra-toast[data-type='${type}'] {
    background: ${TONES[type].background};
    border-color: ${TONES[type].border};
    color: ${TONES[type].text};
  }
`;

const ToastStyles = createGlobalStyle`
  .kavra-toaster {
    --offset: 16px;
  }
  .kavra-toaster .kavra-toast {
    width: min(25rem, calc(100vw - 2rem));
    display: flex;
    align-items: flex-start;
    gap: 0.625rem;
    padding: 0.6875rem 0.375rem 0.6875rem 0.875rem;
    border-radius: 0.75rem;
    background: #fff;
    border: 1px solid #DFDED8;
    box-shadow: 0 1px 2px rgba(75, 56, 13, 0.06), 0 8px 24px rgba(75, 56, 13, 0.12);
    color: rgba(0, 0, 0, 1);
    font-size: 0.9375rem;
    font-weight: 400;
    line-height: 1.375rem;
    word-break: break-word;
    overflow-wrap: anywhere;
    transition: transform 260ms ${EASE}, opacity 200ms ${EASE};
  }
  .kavra-toaster .kavra-toast[data-swiping='true'] { transition: none; }
  /* A new notice rises a little into its place instead of dropping in from
     above it, and the front notice fades where it stands instead of leaving
     upwards: above the notices are the page header's actions. */
  .kavra-toaster .kavra-toast[data-y-position='top'][data-mounted='false'] { --y: translateY(0.5rem); }
  .kavra-toaster .kavra-toast[data-y-position='top'][data-removed='true'][data-front='true'] { --y: translateY(0); }
  ${toneRule('success')}
  ${toneRule('error')}
  ${toneRule('info')}
  .kavra-toaster .kavra-toast [data-icon] {
    flex: none;
    width: 1.25rem;
    height: 1.375rem;
    display: inline-flex;
    align-items: center;
    justify-content: center;
  }
  .kavra-toaster .kavra-toast [data-content] { flex: 1; min-width: 0; }
  .kavra-toaster .kavra-toast-close {
    order: 99;
    position: relative;
    flex: none;
    width: 32px;
    height: 32px;
    margin: -0.3125rem 0;
    border-radius: 0.5rem;
    background: transparent;
    color: inherit;
    display: inline-flex;
    align-items: center;
    justify-content: center;
    transition: background-color 150ms ease;
  }
  .kavra-toaster .kavra-toast-close::after {
    content: '';
    position: absolute;
    left: 0;
    right: 0;
    top: 50%;
    height: max(100%, 44px);
    transform: translateY(-50%);
  }
  .kavra-toaster .kavra-toast-close:hover { background: rgba(0, 0, 0, 0.06); }
  .kavra-toaster .kavra-toast-close:active { background: rgba(0, 0, 0, 0.1); }
  .kavra-toaster .kavra-toast-close:focus-visible { outline: 2px solid #000; outline-offset: 1px; }
  .kavra-toast-ring {
    width: 1rem;
    height: 1rem;
    border-radius: 50%;
    border: 2px solid #EDEBE4;
    border-top-color: #625849;
    animation: spin 0.7s linear infinite;
  }
  @keyframes kavraToastBumpA { 0%, 100% { scale: 1; } 50% { scale: 1.03; } }
  @keyframes kavraToastBumpB { 0%, 100% { scale: 1; } 50% { scale: 1.03; } }
  .kavra-toast.kavra-toast-bump-a { transform-origin: right center; animation: kavraToastBumpA 150ms ${EASE}; }
  .kavra-toast.kavra-toast-bump-b { transform-origin: right center; animation: kavraToastBumpB 150ms ${EASE}; }
  @media (prefers-reduced-motion: reduce) {
    .kavra-toaster .kavra-toast { transition: opacity 150ms ${EASE}; transform: none !important; }
    .kavra-toast.kavra-toast-bump-a, .kavra-toast.kavra-toast-bump-b { animation: none; }
  }
`;

const icons = {
  success: <CheckCircle2 size={20} aria-hidden="true" />,
  error: <CircleAlert size={20} aria-hidden="true" />,
  info: <Info size={20} aria-hidden="true" />,
  loading: <span className="kavra-toast-ring" aria-hidden="true" />,
  close: <X size={18} aria-hidden="true" />,
};

// The notices keep their top-right corner, but start below the header band of
// the page in view so they never cover its actions ("+ New sale", "Add staff
// member", the shift status). The band reports its bottom edge here.
const HEADER_BOTTOM = '--kavra-header-bottom';
const TOASTER_OFFSET = { top: `max(16px, calc(var(${HEADER_BOTTOM}, 0px) + 8px))`, right: 16 };

// Every band the notices keep below, while it is shown: the page's header,
// and on the till the customer row under it, whose "Add" a notice would cover.
const bands = new Set<HTMLElement>();

function placeNotices(): void {
  let bottom = 0;
  for (const band of bands) bottom = Math.max(bottom, Math.round(band.getBoundingClientRect().bottom));
  document.documentElement.style.setProperty(HEADER_BOTTOM, `${bottom}px`);
}

/** Keeps the notices below this band (a header, a row of controls) while it is shown. */
export function useToastClearance(header: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const element = header.current;
    if (!element) return undefined;
    bands.add(element);
    placeNotices();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(placeNotices) : null;
    observer?.observe(element);
    window.addEventListener('resize', placeNotices);
    // The edge stays when the header goes: the next screen's header is often
    // a moment behind (its code loads first), and dropping the edge meanwhile
    // would move the notices up over where that header's actions appear.
    return () => {
      bands.delete(element);
      observer?.disconnect();
      window.removeEventListener('resize', placeNotices);
    };
  }, [header]);
}

// No key focuses the notices: Alt+T belongs to the till's payment shortcuts.
const NO_HOTKEY: string[] = [];

/**
 * Keeps the notices out of the way of the keyboard. Left to itself the
 * notice list sends focus back to where it came from whenever focus leaves
 * it, so Tab from the last notice lands on the page's last control and Tab
 * cycles between the two for ever. Here focus that leaves the notices stays
 * where it went, and Tab past the last notice goes on to the page's first
 * control, as it would at the end of any page.
 */
function useNoticeFocus() {
  const forward = useRef(false);
  return {
    onKeyDownCapture: (event: KeyboardEvent) => {
      forward.current = event.key === 'Tab' && !event.shiftKey;
    },
    onBlurCapture: (event: FocusEvent<HTMLDivElement>) => {
      const area = event.currentTarget;
      const next = event.relatedTarget as Node | null;
      if (next && area.contains(next)) return;
      event.stopPropagation();
      if (next === null && forward.current) {
        const first = [...document.querySelectorAll<HTMLElement>(FOCUSABLE_SELECTOR)].find((element) => !area.contains(element));
        first?.focus();
      }
      forward.current = false;
    },
  };
}

/** Provides the notices of the main window and mounts their area. */
export function ToastProvider({ children }: { children: ReactNode }) {
  const value = useMemo(() => api, []);
  const noticeFocus = useNoticeFocus();
  return (
    <ToastContext.Provider value={value}>
      {children}
      <ToastStyles />
      <div {...noticeFocus}>
        <Toaster
          position="top-right"
          offset={TOASTER_OFFSET}
          gap={8}
          visibleToasts={3}
          expand
          closeButton
          icons={icons}
          className="kavra-toaster"
          hotkey={NO_HOTKEY}
          customAriaLabel="Notifications"
          toastOptions={{
            unstyled: true,
            closeButtonAriaLabel: 'Dismiss message',
            classNames: { toast: 'kavra-toast', closeButton: 'kavra-toast-close' },
          }}
        />
      </div>
    </ToastContext.Provider>
  );
}
