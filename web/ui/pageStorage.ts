// The page's local storage, for what a device keeps for itself (a panel left
// collapsed, columns picked, the start's copy). Reading it can throw when
// storage is turned off, and there is none outside a window (the engine's and
// store's tests): both give null, and callers then keep nothing.
export function pageStorage(): Storage | null {
  try {
    return typeof window !== 'undefined' ? window.localStorage : null;
  } catch {
    return null;
  }
}
