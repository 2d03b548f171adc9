// The main window's tree: the provider stack around the routes. It is loaded
// apart from the customer display's, which shares none of it.

import type { QueryClient } from '@tanstack/react-query';
import { loadSettings } from '../cloud/config';
import { setTaxesCloud } from '../store-api/tax-config';
import { App } from './App';
import { AppProviders } from './AppProviders';

export { createQueryClient } from './query';

// The settings record decides the first screen. Its read starts as this tree
// loads, beside React's first render, instead of after the first paint; the
// runtime and the session take the same read (a failed one is tried again).
void loadSettings().catch(() => undefined);

// A linked store reads and saves its tax settings in the cloud; the cloud
// client loads on the first such call, so an offline shop never fetches it.
const taxesApi = () => import('../cloud/endpoints/commerce').then((m) => m.taxesApi);
setTaxesCloud({
  get: async () => (await taxesApi()).get(),
  save: async (config) => (await taxesApi()).save(config),
});

export function MainWindow({ client }: { client: QueryClient }) {
  return (
    <AppProviders client={client}>
      <App />
    </AppProviders>
  );
}
