// The index page's painter of the start's copy (see startSnapshot.ts). The
// build writes this function's source into the index page as an inline
// script after the root element (vite.config.ts), so that the copy is drawn
// with the window's first paint; it imports nothing: everything it needs is
// an argument and it names nothing outside itself.
//
// Drawn at once, the copy costs the first paint a few milliseconds (its
// text, and at the first start of the computer its fonts), but it puts the
// screen on the glass long before the scripts could: drawn after the start
// frame instead, it would have to wait for the frame and hold the scripts
// back behind its own frame.
//
// The copy is painted in a shadow root, so that neither the page's styles
// and element ids nor a driver's queries meet it; inert, hidden from
// assistive technology, and still (no entrance, no transitions). The page's
// first screen removes it; a start slower than `giveUpMs` shows the page's own
// wait instead of a screen that cannot be used yet.
//
// The copy comes from storage on disk, so it is read as untrusted markup:
// parsed inert in a template, and only then stripped of anything that could
// run or load (script-like elements, handlers, addresses other than the
// page's own paths) before it is shown.

export interface PainterNames {
  key: string;
  host: string;
  buildAttribute: string;
  giveUpMs: number;
}

export function paintStartSnapshot(doc: Document, storage: Storage | null, names: PainterNames): boolean {
  const html = doc.documentElement;
  if (html.getAttribute('data-window') !== 'main' || !storage) return false;
  let copy: { build?: unknown; html?: unknown; css?: unknown } | null = null;
  try {
    copy = JSON.parse(storage.getItem(names.key) || 'null');
  } catch {
    return false;
  }
  if (!copy || copy.build !== html.getAttribute(names.buildAttribute)) return false;
  if (typeof copy.html !== 'string' || typeof copy.css !== 'string') return false;

  const parsed = doc.createElement('template');
  parsed.innerHTML = copy.html;
  const unsafe = ['script', 'iframe', 'frame', 'object', 'embed', 'link', 'meta', 'base', 'style', 'template', 'foreignobject', 'animate', 'set'];
  for (const element of Array.from(parsed.content.querySelectorAll('*'))) {
    if (unsafe.indexOf(element.localName.toLowerCase()) >= 0) {
      element.remove();
      continue;
    }
    for (const name of element.getAttributeNames()) {
      const lower = name.toLowerCase();
      const value = (element.getAttribute(name) || '').trim();
      const address = /(^|:)(href|src|srcset|action|formaction)$/.test(lower);
      if (lower.indexOf('on') === 0 || (address && !/^\/(?!\/)/.test(value))) element.removeAttribute(name);
    }
  }

  const host = doc.createElement('div');
  if (!host.attachShadow) return false;
  host.id = names.host;
  host.setAttribute('inert', '');
  host.setAttribute('aria-hidden', 'true');
  host.style.cssText = 'position:fixed;inset:0;z-index:2147483647';
  const shadow = host.attachShadow({ mode: 'open' });
  const style = doc.createElement('style');
  style.textContent = copy.css + '\n*,*::before,*::after{animation:none!important;transition:none!important}';
  const root = doc.createElement('div');
  root.id = 'root';
  root.style.height = '100%';
  root.appendChild(parsed.content);
  shadow.appendChild(style);
  shadow.appendChild(root);

  doc.body.appendChild(host);
  const view = doc.defaultView;
  // For the start-up benchmark: the copy was on the page from here.
  view?.performance?.mark?.('start-snapshot');
  view?.setTimeout(() => host.remove(), names.giveUpMs);
  return true;
}
