// What a person sees wrong on a screen, measured in the real window: a table
// column narrower than its title, an amount of money cut or broken over two
// lines, something past the window's edge that no scrolling reaches, and two
// texts drawn over each other. `layoutProblems` gives one line per fault.

const MEASURE = String.raw`
  const W = window.innerWidth;
  const H = window.innerHeight;
  const problems = [];
  const shown = (el) => el.checkVisibility({ opacityProperty: true, visibilityProperty: true });
  const name = (el) => {
    const text = (el.innerText || el.value || el.getAttribute('aria-label') || '').replace(/\s+/g, ' ').trim().slice(0, 40);
    return el.tagName.toLowerCase() + (text ? ' "' + text + '"' : '');
  };
  const clips = (el) => getComputedStyle(el).overflowX !== 'visible' || getComputedStyle(el).overflowY !== 'visible';
  const scrolls = (el) => {
    const s = getComputedStyle(el);
    return (/auto|scroll/.test(s.overflowX) && el.scrollWidth > el.clientWidth) || (/auto|scroll/.test(s.overflowY) && el.scrollHeight > el.clientHeight);
  };

  // The part of a box that its clipping ancestors let show.
  const clipCache = new Map();
  const clipOf = (el) => {
    if (!el || el === document.body || el === document.documentElement) return { left: 0, top: 0, right: W, bottom: H };
    if (clipCache.has(el)) return clipCache.get(el);
    const outer = getComputedStyle(el).position === 'fixed' ? { left: 0, top: 0, right: W, bottom: H } : clipOf(el.parentElement);
    let clip = outer;
    if (clips(el)) {
      const r = el.getBoundingClientRect();
      clip = { left: Math.max(outer.left, r.left), top: Math.max(outer.top, r.top), right: Math.min(outer.right, r.right), bottom: Math.min(outer.bottom, r.bottom) };
    }
    clipCache.set(el, clip);
    return clip;
  };
  const cut = (r, c) => ({ left: Math.max(r.left, c.left), top: Math.max(r.top, c.top), right: Math.min(r.right, c.right), bottom: Math.min(r.bottom, c.bottom) });

  // 1. Table columns narrower than their titles.
  for (const th of document.querySelectorAll('th')) {
    if (!shown(th)) continue;
    if (th.scrollWidth > th.clientWidth + 1) problems.push('column ' + name(th) + ' is ' + th.clientWidth + ' px, narrower than its title (' + th.scrollWidth + ' px)');
  }

  // 2. Amounts of money cut by their box or broken over two lines.
  const MONEY = /[−-]?₦\s?\d[\d,]*(?:\.\d+)?/g;
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const texts = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!node.textContent.trim() || !el || !shown(el)) continue;
    texts.push(node);
    for (const match of node.textContent.matchAll(MONEY)) {
      const range = document.createRange();
      range.setStart(node, match.index);
      range.setEnd(node, match.index + match[0].length);
      const rects = [...range.getClientRects()].filter((r) => r.width > 0);
      if (!rects.length) continue;
      const lines = new Set(rects.map((r) => Math.round(r.top)));
      if (lines.size > 1) problems.push('amount "' + match[0] + '" is broken over ' + lines.size + ' lines');
      const whole = range.getBoundingClientRect();
      const c = clipOf(el);
      if (whole.right > c.right + 1 || whole.left < c.left - 1) {
        // Cut, unless a box that scrolls sideways holds it.
        let scroller = el;
        while (scroller && !(scroller !== document.body && /auto|scroll/.test(getComputedStyle(scroller).overflowX))) scroller = scroller.parentElement;
        const reachable = scroller && whole.right <= scroller.getBoundingClientRect().left + scroller.scrollWidth + 1;
        if (!reachable) problems.push('amount "' + match[0] + '" is cut in ' + name(el));
      }
    }
  }

  // 3. Things past the window's edge that no scrolling reaches.
  const past = [];
  for (const el of document.body.querySelectorAll('*')) {
    const r = el.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) continue;
    if (r.right <= W + 1 && r.bottom <= H + 1 && r.left >= -1 && r.top >= -1) continue;
    if (!shown(el) || past.some((p) => p.contains(el))) continue;
    // Within reach when a box that scrolls holds it, or out of sight when a
    // box that clips it lies wholly inside the window and it lies wholly outside that box.
    let ok = false;
    let fixed = getComputedStyle(el).position === 'fixed';
    for (let a = el.parentElement; a && a !== document.body && !ok && !fixed; a = a.parentElement) {
      if (scrolls(a)) ok = true;
      else if (clips(a)) {
        const c = a.getBoundingClientRect();
        const hidden = r.left >= c.right || r.right <= c.left || r.top >= c.bottom || r.bottom <= c.top;
        const within = r.left >= c.left - 1 && r.right <= c.right + 1 && r.top >= c.top - 1 && r.bottom <= c.bottom + 1;
        if (hidden || within) ok = c.right <= W + 1 && c.bottom <= H + 1 && c.left >= -1 && c.top >= -1;
      }
      if (getComputedStyle(a).position === 'fixed') fixed = true;
    }
    if (!ok) {
      const root = document.scrollingElement;
      const pageScrolls = getComputedStyle(document.body).overflow !== 'hidden' && getComputedStyle(document.documentElement).overflow !== 'hidden';
      ok = !fixed && pageScrolls && r.right <= root.scrollWidth - root.scrollLeft + 1 && r.bottom <= root.scrollHeight - root.scrollTop + 1 && r.left >= -1 && r.top >= -1 && getComputedStyle(el).position !== 'fixed';
    }
    if (!ok) {
      past.push(el);
      problems.push(name(el) + ' reaches past the window (' + [r.left, r.top, r.right, r.bottom].map(Math.round).join(', ') + ') where no scrolling reaches');
    }
  }

  // 4. Texts drawn over each other: every line of text as the clipping lets
  // it show, and the typed text of fields that show one.
  // With a dialog open, what lies under it is covered: only the dialog's texts count.
  const dialogs = [...document.querySelectorAll('[role="dialog"][aria-modal="true"]')].filter(shown);
  const front = dialogs[dialogs.length - 1] ?? document.body;
  const boxes = [];
  for (const node of texts) {
    if (!front.contains(node)) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const c = clipOf(node.parentElement);
    for (const r of range.getClientRects()) {
      const b = cut(r, c);
      if (b.right - b.left > 2 && b.bottom - b.top > 2) boxes.push({ b, el: node.parentElement, text: node.textContent.trim().slice(0, 30) });
    }
  }
  const pen = document.createElement('canvas').getContext('2d');
  for (const input of document.querySelectorAll('input:not([type=hidden]):not([type=checkbox]):not([type=radio]), textarea')) {
    const s = getComputedStyle(input);
    const shownText = input.value || input.placeholder || (input.type === 'date' ? 'mm/dd/yyyy' : '');
    if (!front.contains(input) || !shownText || !shown(input) || s.color === 'rgba(0, 0, 0, 0)' || input.type === 'password') continue;
    pen.font = s.fontWeight + ' ' + s.fontSize + ' ' + s.fontFamily;
    const r = input.getBoundingClientRect();
    const left = r.left + parseFloat(s.borderLeftWidth) + parseFloat(s.paddingLeft);
    const width = Math.min(pen.measureText(shownText).width, r.right - parseFloat(s.paddingRight) - left);
    const top = r.top + parseFloat(s.paddingTop);
    const b = cut({ left, top, right: left + width, bottom: r.bottom - parseFloat(s.paddingBottom) }, clipOf(input.parentElement));
    if (b.right - b.left > 2 && b.bottom - b.top > 2) boxes.push({ b, el: input, text: shownText.slice(0, 30) });
  }
  const seen = new Set();
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i], z = boxes[j];
      if (a.el === z.el) continue;
      const w = Math.min(a.b.right, z.b.right) - Math.max(a.b.left, z.b.left);
      const h = Math.min(a.b.bottom, z.b.bottom) - Math.max(a.b.top, z.b.top);
      if (w <= 3 || h <= 3) continue;
      const line = '"' + a.text + '" and "' + z.text + '" are drawn over each other';
      if (!seen.has(line)) { seen.add(line); problems.push(line); }
    }
  }
  return problems;
`;

/** The layout faults of the screen the window shows now, one line each. */
export function layoutProblems(session) {
  return session.execute(MEASURE);
}

/** Sets the size of the page's viewport by resizing the window around it. */
export async function setViewport(session, width, height) {
  for (let attempt = 0; attempt < 3; attempt += 1) {
    const inner = await session.execute('return [window.innerWidth, window.innerHeight]');
    if (inner[0] === width && inner[1] === height) return;
    const rect = await session.call('GET', '/window/rect');
    await session.call('POST', '/window/rect', { width: rect.width + width - inner[0], height: rect.height + height - inner[1] });
    await new Promise((done) => setTimeout(done, 300));
  }
  const inner = await session.execute('return [window.innerWidth, window.innerHeight]');
  if (inner[0] !== width || inner[1] !== height) throw new Error(`the page is ${inner.join(' x ')}, not ${width} x ${height}`);
}
