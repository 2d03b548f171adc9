// The local store API and what goes with it: the offline store's API, the
// refund arithmetic, the record mappers, the tax settings hook and the stock
// movement wording.
export * from './types';
export * from './convert';
export * from './catalogue-views';
export * from './refunds';
export * from './sale-views';
export * from './sync-states';
export * from './local-store-api';
export * from './offline';
export * from './tax-config';
export * from './movement-wording';
