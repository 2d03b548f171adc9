import type { QueryClient } from '@tanstack/react-query';
import { StrictMode, type ReactElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { isCustomerDisplayWindow } from './customerDisplay';

/** The tree of this window, with only the code that window shows. */
async function windowTree(client: QueryClient | undefined): Promise<ReactElement> {
  if (isCustomerDisplayWindow()) {
    const { CustomerDisplayApp } = await import('./customerDisplayWindow');
    return <CustomerDisplayApp />;
  }
  const { MainWindow, createQueryClient } = await import('./mainWindow');
  return <MainWindow client={client ?? createQueryClient()} />;
}

/**
 * Mounts the customer display or the main window's provider tree into an
 * element; the main window uses the given query cache, or the page's own.
 */
export async function mountPage(element: HTMLElement, client?: QueryClient): Promise<Root> {
  const tree = await windowTree(client);
  const root = createRoot(element);
  root.render(<StrictMode>{tree}</StrictMode>);
  return root;
}
