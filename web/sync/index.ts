// Cloud sync: the transport and wire format, the push-and-pull client, device
// identity and tokens, and the scheduler that runs it for a linked store.
export * from './transport';
export * from './wire';
export * from './client';
export * from './device';
export * from './device-token';
export * from './scheduler';
