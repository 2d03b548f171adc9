// Saving through the web view's download mechanism, and image sources made
// out of stored picture data.

const RELEASE_AFTER_MS = 1000;

function clickDownloadLink(href: string, fileName: string, onDone?: () => void): void {
  const link = document.createElement('a');
  link.href = href;
  link.download = fileName;
  link.rel = 'noopener';
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  setTimeout(() => {
    link.remove();
    onDone?.();
  }, RELEASE_AFTER_MS);
}

/** Downloads a blob under a file name; the object address is released a second later. */
export function downloadBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  clickDownloadLink(url, fileName, () => URL.revokeObjectURL(url));
}

export function downloadCsv(text: string, fileName: string, type = 'text/csv;charset=utf-8;'): void {
  downloadBlob(new Blob([text], { type }), fileName);
}

// Addresses a download link may follow. The page has native command access,
// so anything that runs script ("javascript:") or reaches the app's own
// scheme must never be followed from stored picture data.
const DOWNLOADABLE = /^(data|blob|https?):/i;

/**
 * Downloads a picture given as an address or as raw SVG text. Gives false and
 * does nothing for an empty value or an address of any other kind than data:,
 * blob:, http: or https:.
 */
export function downloadImage(source: string | null | undefined, fileName: string): boolean {
  const value = (source ?? '').trim();
  if (!value) return false;
  const href = /^(<svg|<\?xml)/i.test(value) ? `data:image/svg+xml;charset=utf-8,${encodeURIComponent(value)}` : value;
  if (!DOWNLOADABLE.test(href)) return false;
  clickDownloadLink(href, IMAGE_EXTENSION.test(fileName) ? fileName : `${fileName}.png`);
  return true;
}

const IMAGE_EXTENSION = /\.(png|jpe?g|gif|webp|svg)$/i;

/**
 * A user's text made fit to name a file: no folder separators, no characters
 * file systems refuse, no ".." and no dots or spaces at the ends; the
 * fallback when nothing is left.
 */
export function safeFileName(text: string, fallback: string): string {
  const cleaned = text
    .replace(/[\u0000-\u001f\u007f<>:"/\\|?*]+/g, ' ')
    .replace(/\.{2,}/g, '.')
    .replace(/\s+/g, ' ')
    .replace(/^[.\s]+|[.\s]+$/g, '')
    .slice(0, 120)
    .trim();
  return cleaned === '' ? fallback : cleaned;
}

const BASE64_STARTS: ReadonlyArray<[string, string]> = [
  ['iVBORw0KGgo', 'image/png'],
  ['/9j/', 'image/jpeg'],
  ['R0lGOD', 'image/gif'],
  ['UklGR', 'image/webp'],
  ['PHN2Zy', 'image/svg+xml'],
  ['PD94bWw', 'image/svg+xml'],
];

/** An address an image element can show for a stored picture value, or null. */
export function toImageSrc(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  if (Array.isArray(value)) return toImageSrc(value[0]);
  const text = String(value).trim();
  if (!text) return null;
  if (/^(data:|blob:|https?:\/\/)/i.test(text)) return text;
  const data = text.replace(/[\r\n\s"]/g, '');
  for (const [start, type] of BASE64_STARTS) {
    if (data.startsWith(start)) return `data:${type};base64,${data}`;
  }
  if (data.length > 30 && /^[A-Za-z0-9+/=]+$/.test(data)) return `data:image/jpeg;base64,${data}`;
  return text;
}
