// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  BUILD_ATTRIBUTE,
  cleanCopy,
  firstScreenCommitted,
  forgetStartSnapshot,
  isCopiedView,
  resetFirstScreenForTests,
  START_SNAPSHOT_HOST,
  START_SNAPSHOT_KEY,
  styleRules,
  type FirstScreenWorld,
  type StartSnapshot,
} from './startSnapshot';

const SIGN_IN = `
  <div data-start-view="signin"><h1>Mama Put Provisions</h1>
    <select id="login-user"><option value="u1">Amaka Obi (Owner)</option></select>
    <input id="login-pass" type="password" value="Plantain-Stall-2026" autofocus>
    <textarea>a note</textarea>
    <img src="/images/kavra.svg" onerror="steal()">
    <button type="submit">Sign in</button></div>`;

function world(): FirstScreenWorld & { run(): void; waiting: number } {
  const queued: Array<() => void> = [];
  return {
    doc: document,
    store: localStorage,
    later: (run) => queued.push(run),
    get waiting() {
      return queued.length;
    },
    run: () => queued.splice(0).forEach((run) => run()),
  };
}

const kept = (): StartSnapshot | null => JSON.parse(localStorage.getItem(START_SNAPSHOT_KEY) ?? 'null') as StartSnapshot | null;

function paintCopy() {
  const host = document.createElement('div');
  host.id = START_SNAPSHOT_HOST;
  document.body.appendChild(host);
}

beforeEach(() => {
  resetFirstScreenForTests();
  document.documentElement.setAttribute(BUILD_ATTRIBUTE, '/assets/index-abc.js');
  document.body.innerHTML = `<div id="root">${SIGN_IN}</div>`;
  localStorage.clear();
});

afterEach(() => {
  document.documentElement.removeAttribute(BUILD_ATTRIBUTE);
  document.body.innerHTML = '';
  localStorage.clear();
});

describe('the copy of the first screen', () => {
  it('keeps the layout and the build texts, and no value, list entry or handler', () => {
    const html = cleanCopy(document.getElementById('root') as HTMLElement).innerHTML;
    expect(html).toContain('<h1>Mama Put Provisions</h1>');
    expect(html).toContain('Sign in</button>');
    for (const gone of ['Amaka Obi', 'Plantain-Stall-2026', 'a note', 'onerror', 'steal', 'autofocus']) {
      expect(html).not.toContain(gone);
    }
    // The page's own tree is untouched.
    expect((document.getElementById('login-pass') as HTMLInputElement).getAttribute('value')).toBe('Plantain-Stall-2026');
  });

  it('takes the style rules its elements use, their states and narrow-window forms, and no animation', () => {
    const style = document.createElement('style');
    style.setAttribute('data-styled', 'active');
    document.head.appendChild(style);
    const sheet = style.sheet as CSSStyleSheet;
    for (const rule of [
      'h1 { font-size: 32px; }',
      'button:hover { color: red; }',
      '.frame::before { content: ""; }',
      'input[type="password"]:not(:placeholder-shown) { padding-bottom: 0.2em; }',
      'html, body, #root { height: 100%; }',
      '@media (max-width: 600px) { h1 { font-size: 24px; } .dialog { color: blue; } }',
      '.dialog { color: blue; }',
      'table td { padding: 0; }',
      '@keyframes fadeIn { from { opacity: 0; } to { opacity: 1; } }',
    ]) {
      sheet.insertRule(rule, sheet.cssRules.length);
    }
    document.querySelector('[data-start-view]')?.classList.add('frame');
    const root = document.getElementById('root') as HTMLElement;
    const css = styleRules(document, cleanCopy(root));
    style.remove();
    for (const kept of ['font-size: 32px', 'button:hover', '.frame::before', 'padding-bottom: 0.2em', 'height: 100%', 'font-size: 24px']) {
      expect(css).toContain(kept);
    }
    for (const left of ['.dialog', 'table td', 'fadeIn']) expect(css).not.toContain(left);
  });

  it.each([
    ['choose', true],
    ['signin', true],
    ['register', true],
    ['setup-profile', true],
    ['setup-error', false],
    ['setup-finish', false],
    ['problem', false],
    ['settings-problem', false],
    ['keyring-prompt', false],
    ['crash', false],
    ['forgot', false],
    ['offline-lock', false],
  ])('view %s greets the next start: %s', (view, copied) => {
    expect(isCopiedView(view)).toBe(copied);
  });

  it('is taken of the first screen of a load once it is on the glass, with the build that drew it', () => {
    paintCopy();
    const w = world();
    firstScreenCommitted('signin', w);
    expect(document.getElementById(START_SNAPSHOT_HOST)).toBeNull();
    expect(kept()).toBeNull();
    w.run();
    expect(kept()).toMatchObject({ build: '/assets/index-abc.js' });
    expect(kept()?.html).toContain('data-start-view="signin"');
    // Later screens of the same load change nothing.
    localStorage.clear();
    firstScreenCommitted('choose', w);
    expect(w.waiting).toBe(0);
    expect(kept()).toBeNull();
  });

  it.each([
    ['the application', null],
    ['a problem screen', 'problem'],
  ])('is forgotten when the window opened on %s, and the painted copy leaves', (_what, view) => {
    localStorage.setItem(START_SNAPSHOT_KEY, '{"build":"/assets/index-abc.js","html":"","css":""}');
    paintCopy();
    const w = world();
    firstScreenCommitted(view, w);
    expect(w.waiting).toBe(0);
    expect(kept()).toBeNull();
    expect(document.getElementById(START_SNAPSHOT_HOST)).toBeNull();
  });

  it('is not taken when the screen was left or the settings changed before the capture', () => {
    const left = world();
    firstScreenCommitted('choose', left);
    left.run();
    expect(kept()).toBeNull();

    resetFirstScreenForTests();
    const changed = world();
    firstScreenCommitted('signin', changed);
    forgetStartSnapshot();
    changed.run();
    expect(kept()).toBeNull();
  });

  it('is never kept by a page without a build (development, tests)', () => {
    document.documentElement.removeAttribute(BUILD_ATTRIBUTE);
    const w = world();
    firstScreenCommitted('signin', w);
    w.run();
    expect(w.waiting).toBe(0);
    expect(kept()).toBeNull();
  });
});
