// How the backup screens write sizes and file names.

const MEGABYTE = 1_048_576;

/** More than a megabyte in MB with one decimal, else whole KB, never less than 1 KB. */
export function backupSizeText(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 0) return '';
  if (bytes > MEGABYTE) return `${(bytes / MEGABYTE).toFixed(1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

/** The last part of a path, with either kind of separator. */
export function fileNameOf(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] || path;
}
