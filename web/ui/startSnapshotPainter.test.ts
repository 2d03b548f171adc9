// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { paintStartSnapshot } from './startSnapshotPainter';

const NAMES = {
  key: 'kavra.start-snapshot',
  host: 'start-snapshot',
  buildAttribute: 'data-build',
  giveUpMs: 1500,
};
const BUILD = '/assets/index-abc.js';

const keep = (copy: unknown) => localStorage.setItem(NAMES.key, typeof copy === 'string' ? copy : JSON.stringify(copy));
const host = () => document.getElementById(NAMES.host);

beforeEach(() => {
  vi.useFakeTimers();
  document.documentElement.setAttribute('data-window', 'main');
  document.documentElement.setAttribute('data-build', BUILD);
  document.body.innerHTML = '<div id="root"></div>';
  localStorage.clear();
});

afterEach(() => {
  vi.useRealTimers();
  document.documentElement.removeAttribute('data-window');
  document.documentElement.removeAttribute('data-build');
  document.body.innerHTML = '';
  localStorage.clear();
});

describe('the painter of the start copy', () => {
  it('paints a copy of this build inert and hidden in its own shadow root, still, until the page takes over or it gives up', () => {
    keep({ build: BUILD, html: '<div data-start-view="signin"><h1 id="title">Mama Put</h1></div>', css: 'h1 { font-size: 32px; }' });
    expect(paintStartSnapshot(document, localStorage, NAMES)).toBe(true);
    const painted = host() as HTMLElement;
    expect(painted.hasAttribute('inert')).toBe(true);
    expect(painted.getAttribute('aria-hidden')).toBe('true');
    const shadow = painted.shadowRoot as ShadowRoot;
    expect(shadow.querySelector('h1')?.textContent).toBe('Mama Put');
    expect(shadow.querySelector('style')?.textContent).toContain('h1 { font-size: 32px; }');
    expect(shadow.querySelector('style')?.textContent).toContain('animation:none!important');
    // The page's own queries do not meet the copy.
    expect(document.getElementById('title')).toBeNull();
    vi.advanceTimersByTime(NAMES.giveUpMs);
    expect(host()).toBeNull();
  });

  it('shows nothing of a copy that could run or load anything', () => {
    keep({
      build: BUILD,
      html: `<h1>Shop</h1><script>steal()</script><img src="/images/kavra.svg" onerror="steal()">
        <img src="https://elsewhere.example/x.png"><img src="//elsewhere.example/y.png"><a href="javascript:steal()">x</a>
        <iframe src="/"></iframe><svg><a xlink:href="javascript:steal()"><text>t</text></a><foreignObject></foreignObject></svg>
        <form action="https://elsewhere.example"><button formaction="javascript:steal()">go</button></form><style>h1{}</style>`,
      css: '',
    });
    paintStartSnapshot(document, localStorage, NAMES);
    const copy = (host()?.shadowRoot?.querySelector('#root') as HTMLElement).innerHTML;
    expect(copy).toContain('<h1>Shop</h1>');
    expect(copy).toContain('<img src="/images/kavra.svg">');
    for (const gone of ['script', 'steal', 'onerror', 'elsewhere', 'iframe', 'foreignObject', 'javascript', '<style']) {
      expect(copy).not.toContain(gone);
    }
  });

  it.each<[string, () => void]>([
    ['another build', () => keep({ build: '/assets/index-old.js', html: '<h1>x</h1>', css: '' })],
    ['a damaged copy', () => keep('{"build":')],
    ['a copy without its markup', () => keep({ build: BUILD, css: '' })],
    ['no copy', () => undefined],
    ['the customer display', () => {
      keep({ build: BUILD, html: '<h1>x</h1>', css: '' });
      document.documentElement.setAttribute('data-window', 'customer');
    }],
  ])('paints nothing for %s', (_what, arrange) => {
    arrange();
    expect(paintStartSnapshot(document, localStorage, NAMES)).toBe(false);
    expect(host()).toBeNull();
  });
});
