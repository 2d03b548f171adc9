// Product photos and logos: checked, then stored in the first place that
// works: the cloud's upload endpoint, the object store, or the record itself
// as a data address (only when small).

import { api } from '../cloud/client';
import { readAsDataUrl, type PicturePickers } from '../ui/pictures';

export const PRODUCT_PICTURE_FOLDER = 'storefront-product-images';
export const PHOTO_LIMIT = 5 * 1024 * 1024;
export const LOCAL_PHOTO_LIMIT = 1.5 * 1024 * 1024;
export const LOGO_LIMIT = 1024 * 1024;

export interface UploadResult {
  url: string;
  key: string;
}

export interface ObjectStoreSettings {
  endpoint: string;
  bucket: string;
  publicBase?: string;
}

const env = (import.meta.env ?? {}) as Record<string, string | boolean | undefined>;
const setting = (name: string) => {
  const value = env[name];
  return typeof value === 'string' ? value.trim() : '';
};

/** The object store named by the build's configuration; none when endpoint or bucket is missing. */
export function configuredObjectStore(): ObjectStoreSettings | null {
  const endpoint = setting('VITE_OBJECT_STORE_ENDPOINT');
  const bucket = setting('VITE_OBJECT_STORE_BUCKET');
  if (!endpoint || !bucket) return null;
  return { endpoint, bucket, publicBase: setting('VITE_OBJECT_STORE_PUBLIC_BASE') || undefined };
}

const megabytes = (bytes: number) => (bytes / 1024 / 1024).toFixed(1);
const noSlashEnd = (text: string) => text.replace(/\/+$/, '');

export const NOT_A_PICTURE = 'That file is not a picture. Choose a PNG, JPG, WebP or SVG image.';

export function checkPhoto(file: Pick<File, 'type' | 'size'>): string | null {
  if (!file.type.startsWith('image/')) return NOT_A_PICTURE;
  if (file.size > PHOTO_LIMIT) return `That photo is too big (${megabytes(file.size)} MB). The limit is 5 MB.`;
  return null;
}

export function checkLogo(file: Pick<File, 'type' | 'size'>): string | null {
  if (file.type !== 'image/png' && file.type !== 'image/jpeg') return 'Choose a PNG or JPEG picture for the logo.';
  if (file.size > LOGO_LIMIT) return `That picture is too big (${megabytes(file.size)} MB). The logo can be up to 1 MB.`;
  return null;
}

export function keepPhotoLocally(url: string, size: number): { accept: boolean; message: string | null } {
  if (!url.startsWith('data:')) return { accept: true, message: null };
  if (size > LOCAL_PHOTO_LIMIT) {
    return {
      accept: false,
      message: 'Photo not added: this photo is too big to keep on this computer. Pick a smaller photo (under 1.5 MB).',
    };
  }
  return { accept: true, message: 'The photo is saved with the product on this computer.' };
}

export const PHOTO_LATER = 'Photo not added. You can save the product now and add the photo later.';

export function photoErrorText(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  if (!message) return PHOTO_LATER;
  if (/network|timeout|offline|fetch|econn/i.test(message)) {
    return 'Photo not added: there is no internet connection. You can add it later.';
  }
  return `Photo not added: ${message}`;
}

/**
 * The object-store name: time, seven base-36 characters and the file's
 * extension ("jpg" without one). The name goes into the upload address, so
 * only the letters and digits that start the extension are kept: "?", "#" or
 * "/" would change where the picture goes.
 */
export function storageName(fileName: string, now: number, random: () => number = Math.random): string {
  const dot = fileName.lastIndexOf('.');
  const extension = (dot >= 0 ? /^[A-Za-z0-9]{1,10}/.exec(fileName.slice(dot + 1))?.[0] : undefined) ?? 'jpg';
  let tag = '';
  for (let i = 0; i < 7; i += 1) tag += Math.min(35, Math.floor(random() * 36)).toString(36);
  return `${now}-${tag}.${extension}`;
}

export interface UploadDeps {
  /** POST "/inventory/upload" with the form; the reply body. */
  postUpload(form: FormData): Promise<{ url?: unknown; key?: unknown } | null | undefined>;
  put(url: string, init: { method: 'PUT'; body: Blob; headers: Record<string, string> }): Promise<{ ok: boolean; status: number }>;
  objectStore: ObjectStoreSettings | null;
  now(): number;
  random(): number;
  readDataUrl(file: File): Promise<string>;
  warn(message: string): void;
  /** Whether the file's content draws as a picture: its name and type alone can lie. */
  decodes(file: File): Promise<boolean>;
}

/** Draws the file in an image element: a text file named "notes.jpg" fails here. */
export async function decodesAsPicture(file: Blob): Promise<boolean> {
  const url = URL.createObjectURL(file);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return true;
  } catch {
    return false;
  } finally {
    URL.revokeObjectURL(url);
  }
}

const defaultDeps = (): UploadDeps => ({
  postUpload: async (form) => (await api.post('/inventory/upload', form)).data,
  put: (url, init) => fetch(url, init),
  objectStore: configuredObjectStore(),
  now: () => Date.now(),
  random: Math.random,
  readDataUrl: readAsDataUrl,
  warn: (message) => console.warn(message),
  decodes: decodesAsPicture,
});

/** Stores a picture; fails only when the file cannot be read. */
export async function uploadImage(
  file: File,
  folder = PRODUCT_PICTURE_FOLDER,
  deps: UploadDeps = defaultDeps(),
): Promise<UploadResult> {
  try {
    const form = new FormData();
    form.append('file', file);
    form.append('folder', folder);
    const reply = await deps.postUpload(form);
    if (reply && typeof reply.url === 'string' && reply.url !== '') {
      return { url: reply.url, key: typeof reply.key === 'string' ? reply.key : '' };
    }
  } catch {
    // No account, no connection or an error status: the next way is tried.
  }
  const store = deps.objectStore;
  if (store) {
    const key = `${folder}/${storageName(file.name, deps.now(), deps.random)}`;
    const address = `${noSlashEnd(store.endpoint)}/${store.bucket}/${key}`;
    try {
      const answer = await deps.put(address, {
        method: 'PUT',
        body: file,
        headers: { 'Content-Type': file.type || 'image/jpeg' },
      });
      if (answer.ok) return { url: store.publicBase ? `${noSlashEnd(store.publicBase)}/${key}` : address, key };
      deps.warn(`The object store refused the picture (${answer.status}).`);
    } catch {
      deps.warn('The object store could not be reached.');
    }
  }
  let url: string;
  try {
    url = await deps.readDataUrl(file);
  } catch {
    throw new Error('File reading error');
  }
  if (!url) throw new Error('Failed to read image file');
  return { url, key: file.name };
}

/**
 * A product photo taken all the way: checked, stored, and refused when it
 * would have to live in the record and is too big. Throws the message to show.
 */
export async function takePhoto(
  file: File,
  folder = PRODUCT_PICTURE_FOLDER,
  deps: UploadDeps = defaultDeps(),
): Promise<{ url: string; notice: string | null }> {
  const problem = checkPhoto(file);
  if (problem) throw new Error(problem);
  if (!(await deps.decodes(file))) throw new Error(NOT_A_PICTURE);
  let result: UploadResult;
  try {
    result = await uploadImage(file, folder, deps);
  } catch (error) {
    throw new Error(photoErrorText(error));
  }
  if (!result.url) throw new Error(PHOTO_LATER);
  const kept = keepPhotoLocally(result.url, file.size);
  if (!kept.accept) throw new Error(kept.message ?? PHOTO_LATER);
  return { url: result.url, notice: kept.message };
}

/** A logo kept in the store's own record as a data address. */
export async function takeLogo(file: File, decodes: (file: File) => Promise<boolean> = decodesAsPicture): Promise<string> {
  const problem = checkLogo(file);
  if (problem) throw new Error(problem);
  if (!(await decodes(file))) throw new Error('That picture could not be read. Try another one.');
  try {
    return await readAsDataUrl(file);
  } catch {
    throw new Error('That picture could not be read. Try another one.');
  }
}

/** The pickers the UI kit's logo fields use. */
export const productPicturePickers: PicturePickers = {
  pickLocal: (file) => takeLogo(file),
  upload: async (file, folder) => (await takePhoto(file, folder)).url,
};
