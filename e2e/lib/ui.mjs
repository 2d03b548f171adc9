// Driving the page as a user does: find controls by their visible text or
// label, type into them, press keys. Every lookup waits for the control, so a
// screen that is still rendering is not a failure.
import { sleep, waitFor } from './harness.mjs';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';
const CTRL = '\uE009';

const quoteXPath = (text) =>
  text.includes("'") ? `concat('${text.split("'").join(`', "'", '`)}')` : `'${text}'`;

export class Ui {
  constructor(session) {
    this.session = session;
  }

  async findXPath(xpath, what = xpath, timeout = 10_000) {
    return waitFor(
      async () => {
        try {
          const found = await this.session.call('POST', '/element', { using: 'xpath', value: xpath });
          return Object.values(found)[0];
        } catch {
          return null;
        }
      },
      { timeout, what },
    );
  }

  /**
   * A button (or link styled as one) whose whole text is `text`; `inDialog`
   * looks only in the open dialog, `startsWith` allows a key hint after it.
   */
  button(text, { inDialog = false, startsWith = false } = {}) {
    const t = quoteXPath(text);
    const scope = inDialog ? "//*[@role='dialog' or @role='alertdialog']" : '';
    const named = startsWith ? `starts-with(normalize-space(), ${t})` : `normalize-space()=${t}`;
    return this.findXPath(
      `${scope}//*[(self::button or self::a or @role='button' or @role='menuitem') and ${named} and not(@disabled)]`,
      `an enabled button "${text}"${inDialog ? ' in the dialog' : ''}`,
    );
  }

  async click(text, options) {
    let element = await this.button(text, options);
    await this.settled(element);
    // A screen still moving in can lie over the button for a moment; what
    // still covers it after that is named in the failure.
    for (let attempt = 1; ; attempt += 1) {
      try {
        await this.session.click(element);
        return;
      } catch (error) {
        // The screen drew the button anew between finding and clicking it: a user clicks the one now shown.
        if (String(error.message).includes('stale element') && attempt < 5) {
          element = await this.button(text, options);
          continue;
        }
        if (!String(error.message).includes('intercepted')) throw error;
        if (attempt === 5) {
          const cover = await this.session.execute(
            `const r = arguments[0].getBoundingClientRect();
             const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
             return top ? top.outerHTML.slice(0, 200) : 'nothing';`,
            { [ELEMENT_KEY]: element },
          );
          throw new Error(`"${text}" is covered by ${cover}`);
        }
        // A notice may rest over the button; a user would close it and click again.
        await this.session.execute(
          `const r = arguments[0].getBoundingClientRect();
           const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
           top?.closest('.kavra-toast')?.querySelector('.kavra-toast-close')?.click();`,
          { [ELEMENT_KEY]: element },
        );
        await sleep(300);
      }
    }
  }

  /** Closes the notices on screen, which may lie over the controls a step clicks next. */
  async dismissNotices() {
    await waitFor(
      () =>
        this.session.execute(`
          document.querySelectorAll('.kavra-toast-close').forEach((button) => button.click());
          return document.querySelectorAll('.kavra-toast').length === 0;`),
      { timeout: 10_000, what: 'the notices to close' },
    );
  }

  /**
   * Waits until `element` stays put: a pop-up is placed a frame after its
   * content changes, and a dialog that grows moves everything in it, so a
   * click aimed at where a button was a moment ago can land outside it (and a
   * press outside a pop-up closes it). Gives up quietly after two seconds:
   * the click then reports what it meets.
   */
  async settled(element) {
    await this.session.executeAsync(
      `const [el, done] = arguments;
       const started = Date.now();
       let last = '';
       let same = 0;
       const look = () => {
         const r = el.getBoundingClientRect();
         const place = [r.x, r.y, r.width, r.height].join();
         same = place === last ? same + 1 : 0;
         last = place;
         if (same >= 2 || Date.now() - started > 2000) return done();
         setTimeout(look, 20);
       };
       look();`,
      { [ELEMENT_KEY]: element },
    );
  }

  /** Clicks the element holding exactly this text (cards, list rows). */
  async clickText(text) {
    const t = quoteXPath(text);
    await this.session.click(await this.findXPath(`//*[normalize-space(text())=${t}]`, `text "${text}"`));
  }

  /** The form control labelled `label` (the label's text without any hint). */
  async field(label) {
    return waitFor(
      async () => {
        const found = await this.session.execute(
          `const [label] = arguments;
           for (const l of document.querySelectorAll('label')) {
             const own = [...l.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent).join('').trim();
             const text = own || l.textContent.trim();
             if (text !== label && !text.startsWith(label)) continue;
             const control =
               l.control ||
               (l.htmlFor && document.getElementById(l.htmlFor)) ||
               l.parentElement?.querySelector('input, select, textarea');
             if (control) return control;
           }
           return null;`,
          label,
        );
        return found ? found[ELEMENT_KEY] : null;
      },
      { what: `a field labelled "${label}"` },
    );
  }

  async fill(label, value) {
    const element = await this.field(label);
    await this.session.call('POST', `/element/${element}/clear`, {});
    await this.session.call('POST', `/element/${element}/value`, { text: value });
  }

  async fillCss(css, value) {
    const element = await waitFor(() => this.session.find(css).catch(() => null), { what: css });
    await this.session.call('POST', `/element/${element}/clear`, {});
    await this.session.call('POST', `/element/${element}/value`, { text: value });
  }

  async selectByCss(css, optionText) {
    await waitFor(
      () =>
        this.session.execute(
          `const [css, text] = arguments;
           const select = document.querySelector(css);
           if (!select) return false;
           const option = [...select.options].find((o) => o.textContent.trim() === text || o.textContent.trim().startsWith(text));
           if (!option) return false;
           const setter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;
           setter.call(select, option.value);
           select.dispatchEvent(new Event('change', { bubbles: true }));
           return true;`,
          css,
          optionText,
        ),
      { what: `option "${optionText}" in ${css}` },
    );
  }

  /** Waits until the page shows this text somewhere. */
  async see(text, timeout = 10_000) {
    await waitFor(() => this.session.execute('return document.body.innerText.includes(arguments[0])', text), {
      timeout,
      what: `the text "${text}"`,
    });
  }

  /**
   * Waits for the element matching `css` and asks the page what a pointer
   * reaches over it (its centre and points near each corner): every point
   * must land on the element or inside it, not on something drawn above it.
   */
  async assertPointerReaches(css, what = css) {
    // Retried for a moment: a pop-up may still be growing into place.
    let misses = null;
    await waitFor(
      async () => {
        misses = await this.session.execute(
          `const el = document.querySelector(arguments[0]);
           if (!el) return null;
           const r = el.getBoundingClientRect();
           if (r.width === 0 || r.height === 0) return null;
           const inset = 6;
           const points = [
             [r.left + r.width / 2, r.top + r.height / 2],
             [r.left + inset, r.top + inset],
             [r.right - inset, r.top + inset],
             [r.left + inset, r.bottom - inset],
             [r.right - inset, r.bottom - inset],
           ];
           return points
             .map(([x, y]) => ({ x: Math.round(x), y: Math.round(y), hit: document.elementFromPoint(x, y) }))
             .filter((p) => !p.hit || !el.contains(p.hit))
             .map((p) => p.x + ',' + p.y + ' reaches ' + (p.hit ? p.hit.tagName + (p.hit.getAttribute('data-modal-backdrop') !== null ? ' (the dialog backdrop)' : '') : 'nothing'));`,
          css,
        );
        return misses !== null && misses.length === 0;
      },
      { what },
    ).catch((error) => {
      if (misses === null) throw error;
    });
    if (misses.length > 0) throw new Error(`a pointer over ${what} does not reach it: ${misses.join('; ')}`);
  }

  /** Closes every message on screen, so none lies over a control the test presses. */
  async dismissToasts() {
    await waitFor(
      () =>
        this.session.execute(
          `const open = [...document.querySelectorAll('button[aria-label="Dismiss message"]')];
           open.forEach((b) => b.click());
           return open.length === 0;`,
        ),
      { what: 'the messages dismissed' },
    );
  }

  bodyText() {
    return this.session.execute('return document.body.innerText');
  }

  /** The hash path the page shows ("/pos"). */
  path() {
    return this.session.execute("return location.hash.replace(/^#/, '') || '/'");
  }

  /** Waits for the page to show `path`; a timeout names the path it shows instead. */
  async waitForPath(path, what, timeout = 10_000) {
    try {
      await waitFor(async () => (await this.path()) === path, { timeout, what });
    } catch (error) {
      const text = (await this.bodyText()).replace(/\s+/g, ' ').slice(0, 300);
      throw new Error(`${error.message} (the page shows ${await this.path()}: "${text}")`);
    }
  }

  async go(path) {
    await this.session.execute('location.hash = arguments[0]', path);
  }

  /** Types into whatever has the focus, key by key, as a real keyboard does (no focus moves). */
  async typeKeys(text) {
    const keys = [...text].flatMap((key) => [
      { type: 'keyDown', value: key },
      { type: 'keyUp', value: key },
    ]);
    await this.session.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: keys }] });
    await this.session.call('DELETE', '/actions').catch(() => {});
  }

  /** Presses Ctrl and a key together, as a real keyboard does. */
  async ctrl(key) {
    await this.session.call('POST', '/actions', {
      actions: [
        {
          type: 'key',
          id: 'keyboard',
          actions: [
            { type: 'keyDown', value: CTRL },
            { type: 'keyDown', value: key },
            { type: 'keyUp', value: key },
            { type: 'keyUp', value: CTRL },
          ],
        },
      ],
    });
    await this.session.call('DELETE', '/actions').catch(() => {});
  }
}
