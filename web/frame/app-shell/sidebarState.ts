// Whether the sidebar is collapsed. The full layout remembers the choice on
// this computer; the cashier's till-only layout starts collapsed every time.

import { useCallback, useEffect, useRef, useState } from 'react';

import { pageStorage } from '../../ui/pageStorage';

export const SIDEBAR_KEY = 'kavra.sidebar.collapsed';
/** Narrower windows start collapsed when nothing is stored. */
export const START_COLLAPSED_BELOW = 1100;
/** Resizing below this collapses the sidebar. */
export const COLLAPSE_BELOW = 900;

function readStored(): string | null {
  try {
    return pageStorage()?.getItem(SIDEBAR_KEY) ?? null;
  } catch {
    return null;
  }
}

function store(collapsed: boolean): void {
  try {
    pageStorage()?.setItem(SIDEBAR_KEY, collapsed ? '1' : '0');
  } catch {
    // The choice is simply not kept.
  }
}

export function initialCollapsed(stored: string | null, windowWidth: number): boolean {
  if (stored !== null) return stored === '1';
  return windowWidth < START_COLLAPSED_BELOW;
}

export interface SidebarState {
  collapsed: boolean;
  setCollapsed(collapsed: boolean): void;
  toggle(): void;
}

/** The full layout's sidebar: stored, and collapsed whenever the window gets narrow. */
export function useStoredSidebar(): SidebarState {
  const [collapsed, setState] = useState(() => initialCollapsed(readStored(), window.innerWidth));
  const setCollapsed = useCallback((next: boolean) => {
    setState(next);
    store(next);
  }, []);
  const latest = useRef(collapsed);
  latest.current = collapsed;
  const toggle = useCallback(() => setCollapsed(!latest.current), [setCollapsed]);

  useEffect(() => {
    const onResize = () => {
      if (window.innerWidth < COLLAPSE_BELOW && !latest.current) setCollapsed(true);
    };
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, [setCollapsed]);

  return { collapsed, setCollapsed, toggle };
}

/** The till-only layout's sidebar: collapsed at the start and whenever the operator changes. */
export function useTillSidebar(operatorId: string | null | undefined): SidebarState {
  const [collapsed, setCollapsed] = useState(true);
  const seen = useRef(operatorId);
  useEffect(() => {
    if (seen.current !== operatorId) {
      seen.current = operatorId;
      setCollapsed(true);
    }
  }, [operatorId]);
  const toggle = useCallback(() => setCollapsed((value) => !value), []);
  return { collapsed, setCollapsed, toggle };
}
