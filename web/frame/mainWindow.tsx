// The main window's tree: the provider stack around the routes. It is loaded
// apart from the customer display's, which shares none of it.

import type { QueryClient } from '@tanstack/react-query';
import { taxesApi } from '../cloud/endpoints/commerce';
import { setTaxesCloud } from '../store-api';
import { App } from './App';
import { AppProviders } from './AppProviders';

export { createQueryClient } from './query';

// A linked store reads and saves its tax settings in the cloud.
setTaxesCloud(taxesApi);

export function MainWindow({ client }: { client: QueryClient }) {
  return (
    <AppProviders client={client}>
      <App />
    </AppProviders>
  );
}
