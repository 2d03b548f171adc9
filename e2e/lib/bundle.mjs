// Bundles a test page module (TypeScript, with its imports) into one ES module
// text that a running page can import from a blob: address.
import { join } from 'node:path';

import { repo } from './harness.mjs';

export async function bundlePage(entry) {
  const { build } = await import('vite');
  const output = await build({
    configFile: false,
    logLevel: 'silent',
    root: repo,
    // A library build leaves process.env alone; React reads it, and a web view has none.
    define: { 'process.env.NODE_ENV': JSON.stringify('production') },
    build: {
      write: false,
      minify: false,
      target: 'safari15',
      lib: { entry: join(repo, entry), formats: ['es'], fileName: 'page' },
    },
  });
  const chunks = (Array.isArray(output) ? output : [output]).flatMap((o) => o.output);
  return chunks.find((chunk) => chunk.type === 'chunk' && chunk.isEntry).code;
}
