// A copy of the screen the main window opened on, kept so that the next start
// paints it from the index page alone, before a line of the page's code has
// run. The index page's painter (built by vite.config.ts) draws the copy in a
// shadow root over the window, inert and hidden from assistive technology;
// the first screen the page itself commits removes it in the same frame.
//
// Only the ordinary first screens are copied: a problem, a prompt or a wait
// must never greet the next start. What the page showed first decides: when
// it was anything else (the application itself, a problem screen), the old
// copy is forgotten so the next start shows the plain start frame instead.
// So is a copy that a change of the settings record makes stale (a store
// set up, linked, renamed or restored; a session begun or ended).
// The copy holds no form values and no list entries (the sign-in's list of
// people): only the layout and the build's own texts, and the store's name,
// which the settings file keeps in the clear already.

import { pageStorage } from './pageStorage';

/** Where the copy is kept (the page's local storage). */
export const START_SNAPSHOT_KEY = 'kavra.start-snapshot';
/** The element the index page paints the copy into. */
export const START_SNAPSHOT_HOST = 'start-snapshot';
/** The attribute of the root element naming the build, set by the index page's loader. */
export const BUILD_ATTRIBUTE = 'data-build';

/** The attribute of a start screen's frame naming its view. */
export const VIEW_ATTRIBUTE = 'data-start-view';

export interface StartSnapshot {
  /** The build that made the copy: another build's copy is not painted. */
  build: string;
  /** The root element's markup. */
  html: string;
  /** The style rules the markup needs. */
  css: string;
}

// The mode chooser, the two sign-ins (the cloud's also as its registration),
// and the set-up's question steps (its finish step carries on by itself).
const COPIED_VIEWS = new Set(['choose', 'signin', 'register', 'setup-profile', 'setup-owner', 'setup-recovery', 'setup-backup']);

/** Whether a start view may greet the next start. */
export function isCopiedView(view: string): boolean {
  return COPIED_VIEWS.has(view);
}

/** Whether the copy is on the window: the screen that takes over then skips its entrance. */
export function startSnapshotShowing(doc: Document = document): boolean {
  return doc.getElementById(START_SNAPSHOT_HOST) !== null;
}

/** A copy of the root element with every value, list entry and handler taken out. */
export function cleanCopy(root: Element): Element {
  const copy = root.cloneNode(true) as Element;
  for (const element of copy.querySelectorAll('*')) {
    for (const name of element.getAttributeNames()) {
      if (name.startsWith('on') || name === 'value' || name === 'autofocus') element.removeAttribute(name);
    }
  }
  for (const element of copy.querySelectorAll('option, textarea')) element.textContent = '';
  return copy;
}

const STYLE_RULE = 1;
const MEDIA_RULE = 4;
// Pseudo-classes and pseudo-elements, with their arguments: a rule for a
// hover, a focus or a ::before counts when its element is in the copy.
const PSEUDO = /::?[a-z-]+(\([^)]*\))?/gi;

/** Whether one of the rule's selectors picks an element of the copy. */
function selectsIn(copy: Element, selectorText: string): boolean {
  return selectorText.split(',').some((selector) => {
    const bare = selector.replace(PSEUDO, '').trim() || '*';
    try {
      return copy.matches(bare) || copy.querySelector(bare) !== null;
    } catch {
      return true;
    }
  });
}

function rulesFor(copy: Element, rules: CSSRuleList, out: string[]): void {
  for (const rule of Array.from(rules)) {
    if (rule.type === STYLE_RULE) {
      if (selectsIn(copy, (rule as CSSStyleRule).selectorText)) out.push(rule.cssText);
    } else if (rule.type === MEDIA_RULE) {
      const media = rule as CSSMediaRule;
      const inner: string[] = [];
      rulesFor(copy, media.cssRules, inner);
      if (inner.length > 0) out.push(`@media ${media.media.mediaText} {\n${inner.join('\n')}\n}`);
    }
    // Keyframes are left out (the copy is painted still), and so are font
    // faces, which the page's own stylesheet declares for the whole document.
  }
}

/**
 * The style rules of the page's styled components that the copy uses, and
 * the body's face for the copy's root (rules for the body do not reach into
 * the shadow root the copy is painted in).
 */
export function styleRules(doc: Document, copy: Element): string {
  const rules: string[] = [];
  for (const element of doc.querySelectorAll('style[data-styled]')) {
    const sheet = (element as HTMLStyleElement).sheet;
    if (sheet) rulesFor(copy, sheet.cssRules, rules);
  }
  const body = doc.defaultView?.getComputedStyle(doc.body);
  if (body) {
    rules.push(`#root { font-family: ${body.fontFamily}; color: ${body.color}; background: ${body.backgroundColor}; }`);
  }
  return rules.join('\n');
}

export interface FirstScreenWorld {
  doc: Document;
  store: Storage | null;
  /** Runs the copy's capture once the screen is on the glass. */
  later(run: () => void): void;
}

const browserWorld = (): FirstScreenWorld => ({
  doc: document,
  store: pageStorage(),
  later: (run) => requestAnimationFrame(() => setTimeout(run, 0)),
});

let firstScreenSeen = false;
// Counts the copies forgotten: a capture still waiting when one is forgotten is dropped.
let forgotten = 0;

/** The next start must not paint the kept copy: what it shows has changed. */
export function forgetStartSnapshot(store: Storage | null = pageStorage()): void {
  forgotten += 1;
  try {
    store?.removeItem(START_SNAPSHOT_KEY);
  } catch {
    // Nothing is kept without storage.
  }
}

/**
 * The page committed a screen other than a wait. The first time in a load
 * this removes the copy from the window and keeps this screen for the next
 * start (`view` names a start screen's view; null is the application) or
 * forgets the old copy. Only the production page, whose loader names its
 * build, keeps anything.
 */
export function firstScreenCommitted(view: string | null, world: FirstScreenWorld = browserWorld()): void {
  if (firstScreenSeen) return;
  firstScreenSeen = true;
  const { doc, store } = world;
  doc.getElementById(START_SNAPSHOT_HOST)?.remove();
  // For the start-up benchmark: when the page's own first screen was committed.
  globalThis.performance?.mark?.('first-screen');
  const build = doc.documentElement.getAttribute(BUILD_ATTRIBUTE);
  if (!build || !store) return;
  if (view === null || !isCopiedView(view)) {
    forgetStartSnapshot(store);
    return;
  }
  const generation = forgotten;
  world.later(() => {
    if (generation !== forgotten) return;
    const root = doc.getElementById('root');
    // A screen already left behind is not copied: the last copy stays.
    if (!root || root.querySelector(`[${VIEW_ATTRIBUTE}]`)?.getAttribute(VIEW_ATTRIBUTE) !== view) return;
    const copy = cleanCopy(root);
    const snapshot: StartSnapshot = { build, html: copy.innerHTML, css: styleRules(doc, copy) };
    try {
      store.setItem(START_SNAPSHOT_KEY, JSON.stringify(snapshot));
    } catch {
      // A full storage keeps the old copy or none: the next start shows the start frame.
    }
  });
}

/** Lets a test start a fresh load. */
export function resetFirstScreenForTests(): void {
  firstScreenSeen = false;
}
