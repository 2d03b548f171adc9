import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { defineConfig, type Plugin } from 'vite';
import { BUILD_ATTRIBUTE, START_SNAPSHOT_HOST, START_SNAPSHOT_KEY } from './web/ui/startSnapshot';
import { paintStartSnapshot } from './web/ui/startSnapshotPainter';

// The chunks a window fetches before its first screen: the page's entry, the
// window's own tree (a dynamic import of the entry, named by its module),
// what that tree reads at once (the main window's settings record comes
// through the key-value store's module) and every chunk those import statically.
const WINDOW_TREES = {
  'main window': ['frame/mainWindow.tsx', 'frame/shell/store.ts'],
  'customer display': ['frame/customerDisplayWindow.tsx'],
};

interface ChunkLinks {
  fileName: string;
  imports: string[];
  facade: string | null;
}

function startSet(chunks: ChunkLinks[], entry: string, modules: string[]): string[] {
  const byName = new Map(chunks.map((c) => [c.fileName, c]));
  const seen = new Set<string>();
  const visit = (name: string) => {
    if (seen.has(name)) return;
    seen.add(name);
    for (const next of byName.get(name)?.imports ?? []) visit(next);
  };
  visit(entry);
  for (const module of modules) {
    const chunk = chunks.find((c) => c.facade?.endsWith(module));
    if (chunk) visit(chunk.fileName);
  }
  return [...seen];
}

// How the index page starts the page. A script that is still pending holds
// the window's first paint back, so the main window paints its start frame
// (the markup in index.html) first and only then asks for the entry; the
// customer display, which shows no start frame, asks at once. Both fetch the
// chunks of their own window's tree together with the entry (module preloads)
// instead of after the entry has run. The two windows are told apart the way
// the entry tells them (the customer display's address, or the shell's window
// label); the window is named on the root element (data-window), and so is
// the build (by its entry's file name, which changes with its content).
const PAGE_LOADER = `(function () {
  var shell = window.__KAVRA__;
  var display = location.hash.indexOf('#/customer-display') === 0 || (shell && shell.label) === 'customer';
  document.documentElement.setAttribute('data-window', display ? 'customer' : 'main');
  document.documentElement.setAttribute(BUILD_ATTRIBUTE, ENTRY_FILE);
  var files = display ? DISPLAY_FILES : MAIN_FILES;
  var started = false;
  function load() {
    if (started) return;
    started = true;
    var script = document.createElement('script');
    script.type = 'module';
    script.crossOrigin = '';
    script.src = ENTRY_FILE;
    document.head.appendChild(script);
    for (var i = 0; i < files.length; i++) {
      var link = document.createElement('link');
      link.rel = 'modulepreload';
      link.crossOrigin = '';
      link.href = files[i];
      document.head.appendChild(link);
    }
  }
  if (display) return load();
  requestAnimationFrame(function () { setTimeout(load, 0); });
  // A window that is not drawn yet gets no frames: it starts anyway.
  setTimeout(load, 100);
})();`;

// Paints the main window's copy of the screen it opened on last time over
// the start frame as soon as the body is read, so that it is drawn with the
// window's first paint (web/ui/startSnapshotPainter.ts).
const SNAPSHOT_PAINTER = `(${paintStartSnapshot.toString()})(document, (function () {
  try { return localStorage; } catch (e) { return null; }
})(), ${JSON.stringify({ key: START_SNAPSHOT_KEY, host: START_SNAPSHOT_HOST, buildAttribute: BUILD_ATTRIBUTE, giveUpMs: 1500 })});`;

// The faces of the start screens' text ("General Sans" and "Satoshi", their
// basic Latin files), asked for at the top of the index page. The copy's
// first paint waits for the faces of its text: asked for only once the copy
// was laid out, at a cold start of the application they held that paint
// back by about 35 ms. Below the page's stylesheet they were asked for too
// late to help.
const START_FACES = ['inter-latin-wght-normal.woff2', 'plus-jakarta-sans-latin-wght-normal.woff2'];

function emittedFile(bundle: Record<string, { type: string; fileName: string; originalFileNames?: string[] }>, source: string): string {
  const file = Object.values(bundle).find(
    (output) => output.type === 'asset' && (output.originalFileNames ?? []).some((name) => name.endsWith(`/${source}`)),
  );
  if (!file) throw new Error(`the page build has no ${source}`);
  return file.fileName;
}

function pageLoader(): Plugin {
  return {
    name: 'kavra-page-loader',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        const bundle = ctx.bundle;
        if (!bundle || !ctx.chunk) return html;
        const chunks: ChunkLinks[] = [];
        for (const file of Object.values(bundle)) {
          if (file.type === 'chunk') chunks.push({ fileName: file.fileName, imports: file.imports, facade: file.facadeModuleId });
        }
        const entry = ctx.chunk.fileName;
        const files = (modules: string[]) =>
          startSet(chunks, entry, modules).filter((name) => name !== entry).map((name) => `/${name}`);
        const entryTag = new RegExp(`\\s*<script type="module" crossorigin src="/${entry.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}"></script>`);
        if (!entryTag.test(html)) throw new Error(`the index page has no script tag for ${entry}`);
        const loader = PAGE_LOADER.replaceAll('ENTRY_FILE', JSON.stringify(`/${entry}`))
          .replace('MAIN_FILES', JSON.stringify(files(WINDOW_TREES['main window'])))
          .replace('DISPLAY_FILES', JSON.stringify(files(WINDOW_TREES['customer display'])))
          .replace('BUILD_ATTRIBUTE', JSON.stringify(BUILD_ATTRIBUTE));
        return {
          html: html.replace(entryTag, ''),
          tags: [
            ...START_FACES.map((face) => ({
              tag: 'link',
              attrs: { rel: 'preload', as: 'font', type: 'font/woff2', crossorigin: true, href: `/${emittedFile(bundle, face)}` },
              injectTo: 'head-prepend' as const,
            })),
            { tag: 'script', children: loader, injectTo: 'head' },
            { tag: 'script', children: SNAPSHOT_PAINTER, injectTo: 'body' },
          ],
        };
      },
    },
  };
}

// Prints every file of the page build with its raw and Brotli sizes, the way
// the native build stores them, and what each window fetches before its first
// screen, so the start-up budget shows on every build.
function sizeReport(): Plugin {
  let outDir = '';
  let mainScript = '';
  let chunks: ChunkLinks[] = [];
  return {
    name: 'kavra-size-report',
    apply: 'build',
    configResolved(config) {
      outDir = path.resolve(config.root, config.build.outDir);
    },
    generateBundle(_options, bundle) {
      chunks = [];
      for (const file of Object.values(bundle)) {
        if (file.type !== 'chunk') continue;
        if (file.isEntry) mainScript = file.fileName;
        chunks.push({ fileName: file.fileName, imports: file.imports, facade: file.facadeModuleId });
      }
    },
    closeBundle() {
      const files: string[] = [];
      const walk = (dir: string) => {
        for (const entry of readdirSync(dir, { withFileTypes: true })) {
          const full = path.join(dir, entry.name);
          if (entry.isDirectory()) walk(full);
          else files.push(full);
        }
      };
      walk(outDir);
      const rows = files.map((full) => {
        const bytes = readFileSync(full);
        const brotli = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
        const name = path.relative(outDir, full).split(path.sep).join('/');
        return { name, raw: bytes.length, brotli, main: name === mainScript };
      });
      rows.sort((a, b) => b.raw - a.raw);
      const width = Math.max(5, ...rows.map((r) => r.name.length));
      const kb = (n: number) => `${(n / 1024).toFixed(1)} KB`.padStart(10);
      const lines = rows.map((r) => `  ${r.name.padEnd(width)} ${kb(r.raw)} ${kb(r.brotli)}${r.main ? '  main script' : ''}`);
      const total = rows.reduce((sum, r) => ({ raw: sum.raw + r.raw, brotli: sum.brotli + r.brotli }), { raw: 0, brotli: 0 });
      console.log(`\nPage files (raw, Brotli):\n${lines.join('\n')}\n  ${'total'.padEnd(width)} ${kb(total.raw)} ${kb(total.brotli)}\n`);
      const sizes = new Map(rows.map((r) => [r.name, r]));
      for (const [label, modules] of Object.entries(WINDOW_TREES)) {
        const set = startSet(chunks, mainScript, modules).map((name) => sizes.get(name) ?? { raw: 0, brotli: 0 });
        const sum = set.reduce((acc, r) => ({ raw: acc.raw + r.raw, brotli: acc.brotli + r.brotli }), { raw: 0, brotli: 0 });
        console.log(`  ${`${label} start (${set.length} scripts)`.padEnd(width)} ${kb(sum.raw)} ${kb(sum.brotli)}  ${sum.raw} bytes`);
      }
      console.log('');
    },
  };
}

// The page is built into web/dist, which the native build compresses into the
// executable. Development builds of the shell load it from port 1420.
export default defineConfig({
  root: 'web',
  base: '/',
  publicDir: '../assets/public',
  plugins: [pageLoader(), sizeReport()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'safari15',
    reportCompressedSize: false,
    // Fonts are shipped as files, never inlined into the stylesheet.
    assetsInlineLimit: 0,
    rolldownOptions: {
      // Libraries mark their modules "use client" for server rendering, which
      // a single-page build has no use for.
      onwarn(warning, warn) {
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
    },
  },
  server: { port: 1420, strictPort: true },
});
