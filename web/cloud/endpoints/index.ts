export * from './account';
export * from './commerce';
export * from './store-data';
export { withValues } from './helpers';
