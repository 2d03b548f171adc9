// The product import as the offline store API runs it, loaded with the first
// import rather than with the page: the store API is built when a store opens,
// and most sessions never import.
import type { ProductImportKit } from '../store-api/offline';

type ImportModule = typeof import('./import');

let loaded: ImportModule | null = null;

async function load(): Promise<ImportModule> {
  loaded ??= await import('./import');
  return loaded;
}

export const lazyProductImportKit: ProductImportKit = {
  readFileText: async (file) => (await load()).productImportKit.readFileText(file),
  parseProductsCsv: async (text) => (await load()).productImportKit.parseProductsCsv(text),
  loadImportProducts: async (engine) => (await load()).productImportKit.loadImportProducts(engine),
  planProductImport: async (parse, existing, options) =>
    (await load()).productImportKit.planProductImport(parse as never, existing as never, options),
  runProductImport: async (deps, parse, plan, options) =>
    (await load()).productImportKit.runProductImport(deps, parse as never, plan as never, options),
  // Asked for only with the result of runProductImport, so the module is loaded by then.
  importSummary: (result) => {
    if (!loaded) throw new Error('No import has run yet.');
    return loaded.productImportKit.importSummary(result);
  },
};
