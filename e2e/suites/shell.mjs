// The desktop shell end to end: window, embedded pages, bridge, capability,
// shell services, the held close and the restart.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join, relative } from 'node:path';

import { bundlePage } from '../lib/bundle.mjs';
import { ownLoopbackAddress } from '../lib/cloud.mjs';
import { startDisplayServer } from '../lib/monitors.mjs';
import { shoot } from '../lib/routes.mjs';
import { assert, assertEqual, repo, sleep, waitFor } from '../lib/harness.mjs';

const webDist = process.env.KAVRA_WEB_DIST ?? join(repo, 'web', 'dist');

function pageFiles(dir = webDist) {
  const files = [];
  for (const name of readdirSync(dir)) {
    if (name.startsWith('.')) continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) files.push(...pageFiles(path));
    else files.push('/' + relative(webDist, path));
  }
  return files;
}

function expectedType(path) {
  const ext = path.split('.').pop();
  return (
    {
      html: 'text/html',
      js: 'text/javascript',
      css: 'text/css',
      woff: 'application/font-woff',
      woff2: 'application/font-woff',
      ttf: 'application/font-sfnt',
      svg: 'image/svg+xml',
      jpg: 'image/jpeg',
      jpeg: 'image/jpeg',
      png: 'image/png',
      json: 'application/json',
      txt: 'text/plain',
    }[ext] ?? null
  );
}

// A plain HTTP server on the standard port of a loopback address of its own
// (the scope admits only standard ports), or null when none could be had.
async function standardPortServer() {
  const host = ownLoopbackAddress();
  const server = createServer((request, response) => {
    if (request.url === '/hello') {
      response.writeHead(200, { 'content-type': 'text/plain', 'x-kavra-test': 'yes' });
      response.end('hello from port 80');
    } else if (request.url === '/elsewhere') {
      response.writeHead(302, { location: `http://${host}:8443/` });
      response.end();
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((done) => {
    server.once('error', () => done(null));
    server.listen(80, host, () => done(Object.assign(server, { host })));
  });
}

// A server on a non-standard port of a loopback address of its own that only
// counts the connections made to it: a request the scope refused never comes.
async function countingServer(port) {
  const host = ownLoopbackAddress();
  let connections = 0;
  const server = createServer((request, response) => {
    response.writeHead(200);
    response.end('reached');
  });
  server.on('connection', () => {
    connections += 1;
  });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, done);
  });
  return { host, connections: () => connections, close: () => new Promise((done) => server.close(done)) };
}

// An X server with one screen of the given size, for a window that must fit it.
async function smallScreen(size) {
  const { display, stop } = await startDisplayServer('Xvfb', ['-displayfd', '3', '-screen', '0', `${size}x24`, '-nolisten', 'tcp', '-noreset']);
  return { display, stop };
}

export async function shellSuite(t, h) {
  const app = await h.launch();
  const { session } = app;

  await t.test('the window opens on the embedded index page at 1280 x 800, centred', async () => {
    assertEqual(await session.url(), 'kavra://localhost/', 'address');
    assertEqual(await session.title(), 'Kavra Desktop', 'title');
    const rect = await session.windowRect();
    assertEqual([rect.width, rect.height], [1280, 800], 'size');
    const screen = await session.execute('return [screen.width, screen.height]');
    assertEqual([rect.x, rect.y], [(screen[0] - 1280) / 2, (screen[1] - 800) / 2], 'position');
    assert(await session.execute('return window.isSecureContext'), 'the page is not a secure context');
  });

  await t.test('the window carries the desktop entry\'s WM_CLASS and its icon at several sizes', async () => {
    const xprop = (property) =>
      execFileSync('xprop', ['-notype', '-len', '1000000', '-name', 'Kavra Desktop', property], {
        encoding: 'utf8',
        maxBuffer: 64 << 20,
      });
    assertEqual(xprop('WM_CLASS').trim(), 'WM_CLASS = "com.kavra.desktop", "com.kavra.desktop"', 'WM_CLASS');
    const entry = readFileSync(join(repo, 'assets', 'linux', 'com.kavra.desktop.desktop'), 'utf8');
    assert(entry.split('\n').includes('StartupWMClass=com.kavra.desktop'), 'the entry names another WM_CLASS');
    const sizes = xprop('_NET_WM_ICON').match(/Icon \(\d+ x \d+\)/g);
    assertEqual(sizes, ['Icon (32 x 32)', 'Icon (128 x 128)', 'Icon (256 x 256)'], 'window icons');
  });

  await t.test('the page calls app_info through the bridge', async () => {
    const reply = await app.invoke('app_info');
    assert(reply.ok, JSON.stringify(reply));
    assertEqual(await app.memberOrder('app_info'), ['version', 'buildDate', 'platform', 'dataDir'], 'member order');
    assertEqual(reply.value.version, '0.1.0', 'version');
    assertEqual(reply.value.platform, 'linux', 'platform');
    assertEqual(reply.value.dataDir, join(h.dataHome, 'com.kavra.desktop', 'kavra'), 'data folder');
    assert(existsSync(reply.value.dataDir), 'the data folder was not made');
  });

  await t.test('unknown commands and operations outside the capability are refused', async () => {
    const refusals = [
      ['Close_guard_set', 'Command Close_guard_set not found'],
      ['app_info ', 'Command app_info  not found'],
      ['plugin:window|set_size', 'Command plugin:window|set_size not allowed by ACL'],
      ['plugin:window|set_fullscreen', 'Command plugin:window|set_fullscreen not allowed by ACL'],
      ['plugin:window|set_focus', 'Command plugin:window|set_focus not allowed by ACL'],
      ['plugin:dialog|open', 'Command plugin:dialog|open not allowed by ACL'],
      ['plugin:dialog|message', 'Command plugin:dialog|message not allowed by ACL'],
    ];
    for (const [cmd, error] of refusals) assertEqual(await app.invoke(cmd, {}), { ok: false, error }, cmd);
    assertEqual(
      await app.invoke('close_guard_set', { enabled: 'yes' }),
      {
        ok: false,
        error: 'invalid args `enabled` for command `close_guard_set`: invalid type: string, expected a boolean',
      },
      'argument error',
    );
  });

  await t.test('a message without the page key is dropped, with one line that holds no secret', async () => {
    const before = h.log.split('dropped a bridge message').length;
    const marker = 'e2e-marker-7f3a';
    const result = await session.executeAsync(
      `const [marker, done] = arguments;
       window.webkit.messageHandlers.kavra
         .postMessage(JSON.stringify({ key: 'not-the-key-' + marker, cmd: 'app_exit', args: {} }))
         .then((value) => done({ value: value === undefined ? 'undefined' : value }), (e) => done({ error: String(e) }));`,
      marker,
    );
    assertEqual(result, { value: 'undefined' }, 'reply');
    await waitFor(() => h.log.split('dropped a bridge message').length === before + 1, { what: 'the dropped line' });
    const line = h.log.split('\n').filter((l) => l.includes('dropped a bridge message')).pop();
    const key = await session.execute('return window.__KAVRA__.key');
    assert(!line.includes(marker) && !line.includes('app_exit') && !line.includes(key), `line leaks: ${line}`);
    assertEqual((await app.invoke('app_info')).ok, true, 'the application still answers');
  });

  await t.test('the page key and label are fixed for the page', async () => {
    const result = await session.execute(`
      const before = window.__KAVRA__.key;
      try { window.__KAVRA__ = { key: 'x', label: 'main' }; } catch {}
      try { window.__KAVRA__.key = 'x'; } catch {}
      return [window.__KAVRA__.key === before, window.__KAVRA__.label, /^[0-9a-f]{64}$/.test(before)];`);
    assertEqual(result, [true, 'main', true], 'key');
  });

  await t.test('every file of the page build is served byte for byte with its type', async () => {
    for (const path of pageFiles()) {
      const served = await session.executeAsync(
        `const [path, done] = arguments;
         fetch(path).then(async (r) => {
           const digest = await crypto.subtle.digest('SHA-256', await r.arrayBuffer());
           done({ status: r.status, type: r.headers.get('content-type'),
                  cors: r.headers.get('access-control-allow-origin'), csp: r.headers.get('content-security-policy'),
                  sha: [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('') });
         }, (e) => done({ error: String(e) }));`,
        path,
      );
      const sha = createHash('sha256').update(readFileSync(join(webDist, path))).digest('hex');
      assertEqual(served.status, 200, `${path} status`);
      assertEqual(served.sha, sha, `${path} bytes`);
      const type = expectedType(path);
      if (type) assertEqual(served.type, type, `${path} type`);
      assertEqual(served.cors, 'kavra://localhost', `${path} origin header`);
      assertEqual(served.csp, null, `${path} security policy`);
    }
  });

  await t.test('routes, queries, escapes and a trailing slash resolve to the right file', async () => {
    const index = readFileSync(join(webDist, 'index.html'), 'utf8');
    const script = pageFiles().find((p) => p.startsWith('/assets/') && p.endsWith('.js'));
    const escaped = script.replace('-', '%2D');
    const cases = [
      ['/pos', index, 'text/html'],
      ['/settings/receipt', index, 'text/html'],
      ['/INDEX.HTML', index, 'text/html'],
      [`${script}?v=3#top`, readFileSync(join(webDist, script), 'utf8'), 'text/javascript'],
      [escaped, readFileSync(join(webDist, script), 'utf8'), 'text/javascript'],
      [`${script}/`, readFileSync(join(webDist, script), 'utf8'), 'text/javascript'],
    ];
    for (const [path, body, type] of cases) {
      const served = await session.executeAsync(
        `const [path, done] = arguments;
         fetch(path).then(async (r) => done({ status: r.status, type: r.headers.get('content-type'), body: await r.text() }),
                          (e) => done({ error: String(e) }));`,
        path,
      );
      assertEqual([served.status, served.type], [200, type], path);
      assert(served.body === body, `${path}: unexpected body`);
    }
  });

  await t.test('the page has no content security policy: inline script runs', async () => {
    const ran = await session.execute(`
      const s = document.createElement('script');
      s.textContent = 'window.__e2eInline = 42;';
      document.body.appendChild(s);
      return window.__e2eInline;`);
    assertEqual(ran, 42, 'inline script');
  });

  await t.test('navigation away from the application and new windows are refused', async () => {
    await session.execute(`window.__e2eStay = 'still here';`);
    const away = [
      "'https://example.com/'",
      "'about:blank'",
      "URL.createObjectURL(new Blob(['<p>elsewhere</p>'], { type: 'text/html' }))",
      "'data:text/html,<p>elsewhere</p>'",
    ];
    for (const target of away) {
      await session.execute(`location.href = ${target};`);
      await sleep(500);
      assertEqual(await session.url(), 'kavra://localhost/', `address after ${target}`);
      assertEqual(await session.execute('return window.__e2eStay'), 'still here', `document after ${target}`);
    }
    assertEqual((await app.invoke('app_info')).ok, true, 'the bridge still answers');
    // The print frames' documents may load, but never as the window's page:
    // the window is back on its own page, with its bridge, at once.
    await session.execute(`location.href = 'about:srcdoc';`);
    await waitFor(
      async () =>
        (await session.url().catch(() => null)) === 'kavra://localhost/' &&
        (await app.invoke('app_info').catch(() => ({}))).ok === true,
      { what: 'the window back on its own page' },
    );
    assertEqual(await session.execute(`return window.open('kavra://localhost/') === null`), true, 'window.open');
    assertEqual(await session.execute(`return window.open('about:blank') === null`), true, 'window.open about:blank');
  });

  await t.test('a message nested deeper than a request may be is refused and the window lives on', async () => {
    const reply = await session.executeAsync(
      `const done = arguments[0];
       const depth = 100000;
       const text = '{"key":' + JSON.stringify(window.__KAVRA__.key) + ',"cmd":"plugin:event|emit","args":{"event":"kavra:e2e-deep","payload":' +
         '['.repeat(depth) + ']'.repeat(depth) + '}}';
       window.webkit.messageHandlers.kavra.postMessage(text).then((t) => done(JSON.parse(t)), (e) => done({ thrown: String(e) }));`,
    );
    assertEqual(reply, { ok: false, error: 'Request is nested too deeply' }, 'reply');
    assertEqual((await app.invoke('app_info')).ok, true, 'the application still answers');
  });

  await t.test('the HTTP client keeps to its scope and answers data addresses itself', async () => {
    const fetchConfig = (url) => ({ clientConfig: { method: 'GET', url, headers: [], data: null } });
    assertEqual(
      await app.invoke('plugin:http|fetch', fetchConfig('https://api.kavra.example:8443/v1')),
      { ok: false, error: 'url not allowed on the configured scope: https://api.kavra.example:8443/v1' },
      'other port',
    );
    assertEqual(
      await app.invoke('plugin:http|fetch', fetchConfig('file:///etc/passwd')),
      { ok: false, error: 'scheme file not supported' },
      'file address',
    );
    const rid = await app.value('plugin:http|fetch', fetchConfig('data:application/json;base64,eyJhIjoxfQ=='));
    const head = await app.value('plugin:http|fetch_send', { rid });
    assertEqual([head.status, head.headers], [200, [['content-type', 'application/json']]], 'data head');
    const body = await app.value('plugin:http|fetch_read_body', { rid });
    assertEqual([Buffer.from(body.data, 'base64').toString(), body.done], ['{"a":1}', true], 'data body');
  });

  await t.test('an address spelled to slip past the scope is refused and nothing is reached', async () => {
    const target = await countingServer(8080);
    try {
      const host = target.host;
      const invalid = (url) => [url, `invalid URL: ${url}`];
      const spellings = [
        invalid(`http:/${host}:8080/hit`),
        invalid(`http:///${host}:8080/hit`),
        invalid(`http:${host}:8080/hit`),
        invalid(`HTTP:/${host}:8080/hit`),
        invalid(`http:\\\\${host}:8080/hit`),
        invalid(`http://${host}:8080\\@kavra.example/hit`),
        invalid(`http://${host}%3A8080/hit`),
        invalid(`http://a@b@${host}:8080/hit`),
        [`http://kavra.example:80@${host}:8080/hit`, `url not allowed on the configured scope: http://kavra.example:80@${host}:8080/hit`],
        [`http://${host}:8080/hit`, `url not allowed on the configured scope: http://${host}:8080/hit`],
      ];
      for (const [url, error] of spellings) {
        const made = await app.invoke('plugin:http|fetch', { clientConfig: { method: 'GET', url, headers: [], data: null } });
        if (made.ok) {
          // Made means checked: sending must not reach the server either.
          const sent = await app.invoke('plugin:http|fetch_send', { rid: made.value });
          assert(false, `${url} was let through: ${JSON.stringify(sent)}`);
        }
        assertEqual(made, { ok: false, error }, url);
      }
      assertEqual(target.connections(), 0, 'connections made');
      // A control: the server counts what does reach it.
      assertEqual(await (await fetch(`http://${host}:8080/control`)).text(), 'reached', 'control');
      assertEqual(target.connections(), 1, 'connections counted');
    } finally {
      await target.close();
    }
  });

  const server = await standardPortServer();
  if (!server) {
    t.skip('a request over the network on the standard port', 'port 80 is not available here');
  } else {
    await t.test('a request over the network on the standard port, and a redirect out of scope', async () => {
      try {
        const cfg = (url) => ({ clientConfig: { method: 'GET', url, headers: [['Accept', 'text/plain']], data: null } });
        const rid = await app.value('plugin:http|fetch', cfg(`http://${server.host}/hello`));
        const head = await app.value('plugin:http|fetch_send', { rid });
        assertEqual(head.status, 200, 'status');
        assert(head.headers.some(([k, v]) => k.toLowerCase() === 'x-kavra-test' && v === 'yes'), 'header');
        let text = '';
        for (;;) {
          const piece = await app.value('plugin:http|fetch_read_body', { rid });
          text += Buffer.from(piece.data, 'base64').toString();
          if (piece.done) break;
        }
        assertEqual(text, 'hello from port 80', 'body');
        const away = await app.value('plugin:http|fetch', cfg(`http://${server.host}/elsewhere`));
        assertEqual(
          await app.invoke('plugin:http|fetch_send', { rid: away }),
          { ok: false, error: `url not allowed on the configured scope: http://${server.host}:8443/` },
          'redirect',
        );
      } finally {
        server.close();
      }
    });
  }

  await t.test('the URL opener hands allowed addresses to the system and refuses others', async () => {
    assertEqual(
      await app.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' }),
      { ok: false, error: 'Not allowed to open url file:///etc/passwd' },
      'file address',
    );
    assertEqual(await app.invoke('plugin:opener|open_url', { url: 'mailto:help@kavra.example' }), { ok: true, value: null }, 'mailto');
    await waitFor(() => h.opened().includes('mailto:help@kavra.example'), { what: 'the mailto address to be opened' });
  });

  await t.test('a link to another site with target _blank opens in the system browser', async () => {
    await session.execute(`
      const a = document.createElement('a');
      a.id = 'e2e-link'; a.href = 'https://kavra.example/help'; a.target = '_blank'; a.textContent = 'Help';
      a.style.cssText = 'position:fixed;top:10px;left:10px;z-index:99999;font-size:30px;background:#fff';
      document.body.appendChild(a);`);
    await session.click(await session.find('#e2e-link'));
    await waitFor(() => h.opened().includes('https://kavra.example/help'), { what: 'the link to be opened' });
    assertEqual(await session.url(), 'kavra://localhost/', 'the page stays');
    await session.execute(`document.getElementById('e2e-link').remove()`);
  });

  if (!process.env.KAVRA_KEYRING_AVAILABLE) {
    t.skip('secrets live in the system keyring under the application identifier', 'no unlocked keyring here');
  } else {
    await t.test('secrets live in the system keyring under the application identifier', async () => {
      const name = `e2e-secret-${process.pid}`;
      await app.value('secret_set', { name, value: 'kept in the keyring' });
      assertEqual(await app.value('secret_get', { name }), 'kept in the keyring', 'read back');
      const stored = execFileSync('secret-tool', ['lookup', 'service', 'com.kavra.desktop', 'account', name], {
        encoding: 'utf8',
      });
      assertEqual(stored, 'kept in the keyring', 'keyring item');
      await app.value('secret_delete', { name });
      assertEqual(await app.value('secret_get', { name }), null, 'deleted');
    });
  }

  await t.test('the key-value store keeps one file inside the application folder', async () => {
    const rid = await app.value('plugin:store|load', { path: 'kavra-desktop-store.json', autoSave: true });
    assertEqual(await app.value('plugin:store|get', { rid, key: 'settings' }), { value: null, exists: false }, 'empty');
    const settings = { install: { mode: 'offline', setupComplete: false }, lockMinutes: 15 };
    await app.value('plugin:store|set', { rid, key: 'settings', value: settings });
    await app.value('plugin:store|save', { rid });
    const file = join(h.dataHome, 'com.kavra.desktop', 'kavra-desktop-store.json');
    assertEqual(JSON.parse(readFileSync(file, 'utf8')), { settings }, 'file');
    assertEqual((statSync(file).mode & 0o777).toString(8), '600', 'file mode');
    // Nothing of the folder but the store's own settings files can be named,
    // and what is refused is left exactly as it was.
    const folder = join(h.dataHome, 'com.kavra.desktop');
    const kept = {
      'kavra/offline-e2e.db': 'not a settings file',
      'kavra/offline-e2e.db-wal': 'write-ahead log',
      'kavra/offline-e2e.db-shm': 'shared memory',
      'kavra-desktop-store.json.corrupt': 'set aside earlier',
    };
    for (const [name, text] of Object.entries(kept)) writeFileSync(join(folder, name), text);
    mkdirSync(join(folder, 'stores.json'), { recursive: true });
    const refused = [
      ...Object.keys(kept),
      'kavra/instance.lock',
      'instance.lock',
      'kavra',
      'webview',
      '../escape.json',
      '/etc/passwd',
      'kavra/settings.json',
      '.kavra-desktop-store.json.aB12cd',
    ];
    for (const path of refused) {
      assertEqual(
        await app.invoke('plugin:store|load', { path }),
        { ok: false, error: `Store path must be the name of a .json settings file in the app data directory: ${path}` },
        path,
      );
    }
    assertEqual(
      await app.invoke('plugin:store|load', { path: 'stores.json' }),
      { ok: false, error: `Could not read the store file ${join(folder, 'stores.json')}: it is not a plain file` },
      'a folder',
    );
    for (const [name, text] of Object.entries(kept)) assertEqual(readFileSync(join(folder, name), 'utf8'), text, name);
    assert(!existsSync(join(folder, 'kavra/offline-e2e.db.corrupt')), 'the database was set aside');
    assert(existsSync(join(folder, 'instance.lock')), 'the instance lock is gone');
  });

  await t.test('the customer window is made, listed, reached by events and closed', async () => {
    await app.value('plugin:webview|create_webview_window', {
      options: { label: 'customer', url: 'index.html', title: 'Customer display', width: 1024, height: 600, center: true, focus: false },
    });
    assertEqual(await app.value('plugin:window|get_all_windows'), ['customer', 'main'], 'windows');
    assertEqual(
      (await app.invoke('plugin:webview|create_webview_window', { options: { label: 'customer' } })).error,
      'a window with label `customer` already exists',
      'a second one',
    );
    assertEqual(
      (await app.invoke('plugin:webview|create_webview_window', { options: { label: 'x', url: 'https://example.com/' } }))
        .error,
      'url not allowed: https://example.com/',
      'a foreign page',
    );
    const monitors = await app.value('plugin:window|available_monitors');
    assert(monitors.length >= 1 && monitors[0].scaleFactor >= 1, JSON.stringify(monitors));
    const current = await app.value('plugin:window|current_monitor');
    assertEqual(current.size, monitors[0].size, 'current monitor');
    await app.recordEvents();
    await app.value('plugin:event|listen', { event: 'kavra:customer-display' });
    await app.value('plugin:event|emit_to', { target: 'customer', event: 'kavra:customer-display', payload: { n: 1 } });
    await app.value('plugin:event|emit_to', { target: 'main', event: 'kavra:customer-display', payload: { n: 2 } });
    await app.value('plugin:event|emit', { event: 'kavra:customer-display', payload: { n: 3 } });
    await app.value('plugin:event|emit', { event: 'kavra:not-listened', payload: { n: 4 } });
    await sleep(300);
    assertEqual(
      await app.events(),
      [['kavra:customer-display', { n: 2 }], ['kavra:customer-display', { n: 3 }]],
      'events reaching main',
    );
    assertEqual(
      await app.invoke('plugin:event|emit', { event: 'bad name' }),
      { ok: false, error: 'Event name "bad name" must include only alphanumeric characters, `-`, `/`, `:` and `_`' },
      'bad name',
    );
    await app.value('plugin:window|close', { label: 'customer' });
    await waitFor(async () => (await app.value('plugin:window|get_all_windows')).length === 1, { what: 'the close' });
  });

  await t.test("the customer window's page may hear the till but not call the application's commands", async () => {
    await app.value('plugin:webview|create_webview_window', {
      options: { label: 'customer', url: 'index.html', title: 'Customer display', focus: false },
    });
    const main = await session.call('GET', '/window');
    let customer = null;
    await waitFor(
      async () => {
        customer = (await session.windowHandles()).find((handle) => handle !== main) ?? null;
        return customer !== null;
      },
      { what: 'the customer window under automation' },
    );
    await session.call('POST', '/window', { handle: customer });
    try {
      await waitFor(async () => (await session.execute('return window.__KAVRA__?.label ?? null')) === 'customer', {
        what: "the customer page's bridge",
      });
      // The same session now drives the customer window's page.
      for (const cmd of ['secret_get', 'db_open', 'backup_restore', 'app_exit']) {
        assertEqual(
          await app.invoke(cmd, { name: 'db-offline-0000000000000000', path: 'x.db', passphrase: 'p' }),
          { ok: false, error: `Command ${cmd} not allowed by ACL` },
          cmd,
        );
      }
      assertEqual(
        await app.invoke('plugin:store|load', { path: 'kavra-desktop-store.json' }),
        { ok: false, error: 'Command plugin:store|load not allowed by ACL' },
        'the settings file',
      );
      assertEqual(
        (await app.invoke('plugin:event|emit_to', { target: 'main', event: 'kavra:customer-display-hello', payload: null })).ok,
        true,
        'the hello to the till',
      );
      for (const [target, event] of [
        ['main', 'kavra://close-requested'],
        ['main', 'kavra://keychain-prompt'],
        ['main', 'kavra:customer-display'],
        ['customer', 'kavra:customer-display'],
      ]) {
        assertEqual(
          await app.invoke('plugin:event|emit_to', { target, event, payload: null }),
          { ok: false, error: `Event ${event} not allowed from window customer` },
          `${event} to ${target}`,
        );
      }
    } finally {
      await session.call('POST', '/window', { handle: main });
    }
    assertEqual((await app.invoke('app_info')).ok, true, 'the main window still calls commands');
    await app.value('plugin:window|close', { label: 'customer' });
    await waitFor(async () => (await app.value('plugin:window|get_all_windows')).length === 1, { what: 'the close' });
  });

  await t.test('the window cannot be made smaller than 1024 x 560', async () => {
    const rect = await session.call('POST', '/window/rect', { width: 800, height: 400 });
    assertEqual([rect.width, rect.height], [1024, 560], 'size');
    const back = await session.call('POST', '/window/rect', { width: 1280, height: 800 });
    assertEqual([back.width, back.height], [1280, 800], 'size restored');
  });

  await t.test('a native folder dialog shows while its command waits; closing it answers null', async () => {
    await session.execute(`
      window.__e2ePick = window.webkit.messageHandlers.kavra
        .postMessage(JSON.stringify({ key: window.__KAVRA__.key, cmd: 'pick_folder', args: { title: 'E2E folder' } }));`);
    await sleep(300);
    assertEqual((await app.invoke('app_info')).ok, true, 'the window answers while the dialog waits');
    await app.closeWhenShown('E2E folder');
    const reply = await session.executeAsync(`const done = arguments[0]; window.__e2ePick.then(done, (e) => done(String(e)));`);
    assertEqual(JSON.parse(reply), { ok: true, value: null }, 'reply');
  });

  await t.test("the page's print function opens the shell's print dialog", async () => {
    await session.execute('window.print();');
    await sleep(300);
    assertEqual((await app.invoke('app_info')).ok, true, 'the window answers while the dialog is open');
    await app.closeWhenShown('Print');
    await sleep(300);
    assertEqual((await app.invoke('app_info')).ok, true, 'the window answers after the dialog');
  });

  await t.test('the shipped application has no kit page: "#/kit" shows the application', async () => {
    const outcome = await session.executeAsync(`
      const done = arguments[0];
      const errors = [];
      const original = console.error;
      console.error = (...args) => { errors.push(args.map(String).join(' ')); original(...args); };
      window.addEventListener('error', (e) => errors.push(e.message));
      window.addEventListener('unhandledrejection', (e) => errors.push(String(e.reason)));
      location.hash = '#/kit';
      setTimeout(() => {
        const text = document.getElementById('root')?.innerText ?? '';
        const scripts = performance.getEntriesByType('resource').map((r) => r.name).filter((n) => /KitDemo/.test(n));
        done({ errors, kit: text.includes('The kit'), shows: text.length, scripts });
      }, 1500);`);
    assertEqual(outcome.errors, [], 'console errors');
    assertEqual({ kit: outcome.kit, scripts: outcome.scripts }, { kit: false, scripts: [] }, 'the kit page');
    assert(outcome.shows > 20, 'the window shows nothing');
    await session.execute(`location.hash = '';`);
  });

  await t.test('with the guard armed a close is held once, then a second close ends the application', async () => {
    await session.execute(`localStorage.setItem('kavra.e2e', 'kept across restarts'); window.__e2eEvents = [];`);
    await app.value('close_guard_set', { enabled: true });
    await app.value('plugin:event|listen', { event: 'kavra://close-requested' });
    const closes = async () => (await app.events()).filter(([name]) => name === 'kavra://close-requested');
    await app.closeButton();
    await sleep(700);
    assert((await session.url()).startsWith('kavra://localhost/'), 'the window did not stay');
    assertEqual(await closes(), [['kavra://close-requested', null]], 'events after the first close');
    // The page chooses to stay: the next close is held again, with a new event.
    await app.value('close_guard_set', { enabled: true });
    await app.closeButton();
    await sleep(700);
    assertEqual((await closes()).length, 2, 'events after staying');
    await app.closeButton();
    assertEqual(await h.exitStatus(0), 0, 'exit status');
  });

  const again = await h.launch();
  await t.test('after a restart local storage and the store file are still there', async () => {
    assertEqual(await again.session.execute(`return localStorage.getItem('kavra.e2e')`), 'kept across restarts', 'local storage');
    const rid = await again.value('plugin:store|load', { path: 'kavra-desktop-store.json' });
    const found = await again.value('plugin:store|get', { rid, key: 'settings' });
    assertEqual(found.value.lockMinutes, 15, 'settings');
    const rect = await again.session.windowRect();
    assertEqual([rect.width, rect.height], [1280, 800], 'size');
  });

  await t.test('the page-side service modules work in the web view', async () => {
    const code = await bundlePage('e2e/pages/shell-services.ts');
    const outcome = await again.session.executeAsync(
      `const [code, done] = arguments;
       (async () => {
         const url = URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
         const { event, http, store, webviewWindow, window: windows } = await import(url);
         const out = {};
         const response = await http.fetch('data:application/json,%7B%22total%22%3A150000%7D');
         out.data = [response.status, response.headers.get('content-type'), await response.json()];
         try {
           await http.fetch('https://api.kavra.example:8443/');
         } catch (error) {
           out.refused = String(error);
         }
         const seen = [];
         const unlisten = await event.listen('kavra:e2e', (e) => seen.push(e.payload));
         await event.emit('kavra:e2e', { n: 1 });
         await event.emitTo('main', 'kavra:e2e', { n: 2 });
         await new Promise((r) => setTimeout(r, 200));
         unlisten();
         await event.emit('kavra:e2e', { n: 3 });
         await new Promise((r) => setTimeout(r, 200));
         out.events = seen;
         const settings = await store.load('kavra-desktop-store.json');
         await settings.set('e2e', { saved: true });
         await settings.save();
         out.store = [await settings.get('e2e'), await settings.get('missing')];
         out.monitors = (await windows.availableMonitors()).length;
         const display = new webviewWindow.WebviewWindow('customer', { url: 'index.html', title: 'Customer display', focus: false });
         await display.created;
         out.found = (await webviewWindow.WebviewWindow.getByLabel('customer'))?.label ?? null;
         await display.close();
         await new Promise((r) => setTimeout(r, 300));
         out.after = (await windows.getAllWindows()).map((w) => w.label);
         return out;
       })().then(done, (error) => done({ error: String(error) }));`,
      code,
    );
    assertEqual(outcome.error, undefined, 'error');
    assertEqual(outcome.data, [200, 'application/json', { total: 150000 }], 'data fetch');
    assertEqual(outcome.refused, 'url not allowed on the configured scope: https://api.kavra.example:8443/', 'scope');
    assertEqual(outcome.events, [{ n: 1 }, { n: 2 }], 'events');
    assertEqual(outcome.store, [{ saved: true }, null], 'store');
    assert(outcome.monitors >= 1, 'no monitor');
    assertEqual([outcome.found, outcome.after], ['customer', ['main']], 'windows');
    const file = join(h.dataHome, 'com.kavra.desktop', 'kavra-desktop-store.json');
    assertEqual(JSON.parse(readFileSync(file, 'utf8')).e2e, { saved: true }, 'file');
  });

  await t.test('the printed receipt keeps every amount and every word whole on 58 and 80 mm paper', async () => {
    const code = await bundlePage('e2e/pages/printed-receipt.ts');
    // 48 and 72 mm of print at 96 pixels to the inch.
    for (const [paper, width] of [['58', 181.4], ['80', 272.1]]) {
      const measured = await again.session.executeAsync(
        `const [code, paper, keep, done] = arguments;
         (async () => {
           const url = URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
           return (await import(url)).measurePrintedReceipt(paper, keep);
         })().then(done, (error) => done({ error: String(error) }));`,
        code,
        paper,
        Boolean(process.env.KAVRA_E2E_SHOTS),
      );
      if (process.env.KAVRA_E2E_SHOTS) {
        await shoot(again.session, `printed-receipt-${paper}mm`);
        await again.session.execute(`document.getElementById('kavra-print')?.remove()`);
      }
      assertEqual(measured.error, undefined, 'error');
      assertEqual(measured.problems, [], `what is wrong on ${paper} mm paper`);
      assert(Math.abs(measured.paperPx - width) < 0.5, `the receipt on ${paper} mm paper is ${measured.paperPx} px wide, not ${width}`);
      // On the narrow roll the largest amounts do not fit beside their labels: they go under them.
      if (paper === '58') assert(measured.wrappedRows > 0, 'no row on 58 mm paper put its amount under its label');
    }
  });

  await t.test('with the guard off closing main ends the application at once, the customer window with it', async () => {
    await again.value('plugin:webview|create_webview_window', { options: { label: 'customer', url: 'index.html' } });
    assertEqual(await again.value('plugin:window|get_all_windows'), ['customer', 'main'], 'windows');
    const started = Date.now();
    await again.closeButton();
    assertEqual(await h.exitStatus(1, 5000), 0, 'exit status');
    assert(Date.now() - started < 5000, 'the close was held');
  });

  await t.test('a page whose process keeps dying gets a native view with a reload, never a blank window', async () => {
    let crashing = await h.launch();
    const lines = () => h.log.split('\n').filter((line) => line.includes('the web process of window "main" ended'));
    const shown = (app) => async () =>
      (await app.invoke('app_info').catch(() => ({}))).ok === true &&
      (await app.session.execute("return document.getElementById('root')?.innerText ?? ''").catch(() => '')).length > 20;
    const before = lines().length;
    for (let death = 1; death <= 4; death++) {
      // Each time on a page that has loaded: a process ended while WebKit is
      // still starting it takes the whole application down in WebKit itself.
      await waitFor(shown(crashing), { what: `the page before death ${death}` });
      assert(crashing.killWebProcesses() > 0, `no web process to end (${death})`);
      await waitFor(() => lines().length === before + death, { what: `death ${death} to be noticed` });
      if (death < 4) crashing = await h.reattach();
    }
    const said = lines().slice(before);
    assert(said.slice(0, 3).every((line) => line.endsWith('; loading its page again')), said.join('\n'));
    assert(said[3].endsWith('; it keeps ending, so the window says so and offers to reload'), said[3]);
    // The window is still there, with its view; Enter presses its reload.
    await waitFor(() => crashing.pressEnter('Kavra Desktop').then(() => true, () => false), { what: 'the window' });
    const back = await h.reattach();
    await waitFor(shown(back), { what: 'the page back' });
    assertEqual(await back.session.url(), 'kavra://localhost/', 'address');
    await back.invoke('app_exit').catch(() => {});
    assertEqual(await h.exitStatus(h.launches().filter(([kind]) => kind === 'start').length - 1, 10_000), 0, 'exit status');
  });

  // A small screen, and a high-density one whose logical size is smaller than
  // the window's configured smallest size: the whole window is on the screen.
  for (const [size, scale, expected] of [
    ['1024x768', 1, { screen: [1024, 768], rect: [0, 0, 1024, 768] }],
    ['1920x1080', 2, { screen: [960, 540], rect: [0, 0, 960, 540] }],
  ]) {
    await t.test(`on a ${size} screen at scale ${scale} the window opens whole on the screen`, async () => {
      const screen = await smallScreen(size);
      h.launchWith(`export DISPLAY=${screen.display} GDK_SCALE=${scale}`);
      try {
        const small = await h.launch();
        const shown = await small.session.execute('return [screen.width, screen.height]');
        assertEqual(shown, expected.screen, 'screen in logical pixels');
        const rect = await small.session.windowRect();
        assertEqual([rect.x, rect.y, rect.width, rect.height], expected.rect, 'window');
        assert(rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= shown[0] && rect.y + rect.height <= shown[1], 'off screen');
        // The smallest size the desktop is told of is within the screen too.
        const hints = execFileSync('xprop', ['-display', screen.display, '-name', 'Kavra Desktop', 'WM_NORMAL_HINTS'], {
          encoding: 'utf8',
        });
        const least = [Math.min(1024, shown[0]) * scale, Math.min(560, shown[1]) * scale];
        assert(hints.includes(`program specified minimum size: ${least[0]} by ${least[1]}`), hints);
        // The page goes with the application, so the call itself gets no answer.
        await small.invoke('app_exit').catch(() => {});
        assertEqual(await h.exitStatus(h.launches().filter(([kind]) => kind === 'start').length - 1, 10_000), 0, 'exit status');
      } finally {
        h.launchWith('');
        await screen.stop();
      }
    });
  }

  await t.test('without --automation the application accepts no WebDriver session', async () => {
    const refused = await Promise.race([
      h.launch([]).then(
        () => false,
        () => true,
      ),
      sleep(8000).then(() => true),
    ]);
    assert(refused, 'a session started without --automation');
  });
}
