// Cloud sync: the transport and wire format, the push-and-pull client, device
// identity and tokens, the scheduler that runs it for a linked store, the
// linked store itself, linking an offline store, and the sync screens.
export * from './transport';
export * from './wire';
export * from './client';
export * from './device';
export * from './device-token';
export * from './scheduler';
export * from './link';
export * from './link-wizard';
export * from './linked-store';
export * from './wording';
export * from './activity';
export * from './first-download';
export { LinkedStoreProvider, useSessionQueryScope } from './LinkedStoreProvider';
export { FirstDownloadScreen } from './FirstDownloadScreen';
export { SyncStatusArea, SyncIndicator, OfflineStoreIndicator, SYNC_TONE_COLORS } from './SyncStatusArea';
export { SyncStatusScreen } from './SyncStatusScreen';
export { LinkToCloudScreen } from './LinkToCloudScreen';
export { HistoryWindowSection } from './HistoryWindowSection';
