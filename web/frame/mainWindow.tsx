// The main window's tree: the provider stack around the routes. It is loaded
// apart from the customer display's, which shares none of it.

import type { QueryClient } from '@tanstack/react-query';
import { setTaxesCloud } from '../store-api/tax-config';
import { App } from './App';
import { AppProviders } from './AppProviders';

export { createQueryClient } from './query';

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
