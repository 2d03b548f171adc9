import { describe, expect, it, vi } from 'vitest';
import {
  checkLogo,
  checkPhoto,
  keepPhotoLocally,
  photoErrorText,
  storageName,
  takeLogo,
  takePhoto,
  uploadImage,
  type UploadDeps,
} from './pictures';

const MB = 1024 * 1024;

function picture(size: number, name = 'shoe.png', type = 'image/png'): File {
  const file = new File(['x'], name, { type });
  Object.defineProperty(file, 'size', { value: size });
  return file;
}

function deps(extra: Partial<UploadDeps> = {}): UploadDeps {
  return {
    postUpload: vi.fn(async () => {
      throw new Error('Network Error: no internet connection');
    }),
    put: vi.fn(async () => ({ ok: false, status: 500 })),
    objectStore: null,
    now: () => 1700000000000,
    random: () => 0,
    readDataUrl: vi.fn(async () => 'data:image/png;base64,AAAA'),
    warn: vi.fn(),
    decodes: vi.fn(async () => true),
    ...extra,
  };
}

describe('picture checks', () => {
  it.each([
    [picture(6 * MB), 'That photo is too big (6.0 MB). The limit is 5 MB.'],
    [picture(100, 'notes.txt', 'text/plain'), 'That file is not a picture. Choose a PNG, JPG, WebP or SVG image.'],
    [picture(5 * MB), null],
  ])('photo %#', (file, message) => {
    expect(checkPhoto(file)).toBe(message);
  });

  it.each([
    [picture(100, 'a.webp', 'image/webp'), 'Choose a PNG or JPEG picture for the logo.'],
    [picture(1.5 * MB, 'a.jpg', 'image/jpeg'), 'That picture is too big (1.5 MB). The logo can be up to 1 MB.'],
    [picture(MB, 'a.jpg', 'image/jpeg'), null],
  ])('logo %#', (file, message) => {
    expect(checkLogo(file)).toBe(message);
  });

  it.each([
    ['https://cdn/x.png', 9 * MB, true, null],
    ['data:image/png;base64,AA', MB, true, 'The photo is saved with the product on this computer.'],
    ['data:image/png;base64,AA', 2 * MB, false, expect.stringContaining('under 1.5 MB')],
  ])('keeping %s of %i bytes', (url, size, accept, message) => {
    expect(keepPhotoLocally(url, size)).toEqual({ accept, message });
  });

  it.each([
    [new Error('Request timeout'), 'Photo not added: there is no internet connection. You can add it later.'],
    [new Error('ECONNREFUSED'), 'Photo not added: there is no internet connection. You can add it later.'],
    [new Error('Bucket full'), 'Photo not added: Bucket full'],
    [new Error(''), 'Photo not added. You can save the product now and add the photo later.'],
  ])('error %#', (error, text) => {
    expect(photoErrorText(error)).toBe(text);
  });
});

describe('uploadImage', () => {
  it('uses the cloud upload when it answers an address', async () => {
    const d = deps({ postUpload: vi.fn(async () => ({ url: 'https://cdn/k.png', key: 'k' })) });
    expect(await uploadImage(picture(100), 'logos', d)).toEqual({ url: 'https://cdn/k.png', key: 'k' });
    const form = (d.postUpload as ReturnType<typeof vi.fn>).mock.calls[0][0] as FormData;
    expect(form.get('folder')).toBe('logos');
    expect(d.put).not.toHaveBeenCalled();
  });

  it('puts the file in the object store, served from the public base', async () => {
    const put = vi.fn(async () => ({ ok: true, status: 200 }));
    const d = deps({ put, objectStore: { endpoint: 'https://store.example//', bucket: 'pics', publicBase: 'https://img.example/' } });
    const result = await uploadImage(picture(100, 'noext'), undefined, d);
    expect(result.key).toBe('storefront-product-images/1700000000000-0000000.jpg');
    expect(put).toHaveBeenCalledWith(`https://store.example/pics/${result.key}`, expect.objectContaining({ method: 'PUT' }));
    expect(result.url).toBe(`https://img.example/${result.key}`);
  });

  it('falls back to a data address when the object store refuses', async () => {
    const d = deps({ objectStore: { endpoint: 'https://store.example', bucket: 'pics' } });
    expect(await uploadImage(picture(100), undefined, d)).toEqual({ url: 'data:image/png;base64,AAAA', key: 'shoe.png' });
    expect(d.warn).toHaveBeenCalled();
  });

  it.each([
    [async () => '', 'Failed to read image file'],
    [async () => Promise.reject(new Error('boom')), 'File reading error'],
  ])('fails when the file cannot be read %#', async (readDataUrl, message) => {
    await expect(uploadImage(picture(100), undefined, deps({ readDataUrl }))).rejects.toThrow(message);
  });

  it.each([
    ['a.b.PNG', '5-zzzzzzz.PNG'],
    ['trailing.', '5-zzzzzzz.jpg'],
    ['no-extension', '5-zzzzzzz.jpg'],
    ['photo.png?x=1#top', '5-zzzzzzz.png'],
    ['photo.#x', '5-zzzzzzz.jpg'],
    ['photo.jpeg/../../other', '5-zzzzzzz.jpg'],
    ['photo.averyveryverylongext', '5-zzzzzzz.averyveryv'],
  ])('names the stored file %j by the letters and digits of its extension', (fileName, stored) => {
    expect(storageName(fileName, 5, () => 0.99)).toBe(stored);
  });

  it('keeps the upload address in the folder whatever the file is called', async () => {
    const put = vi.fn(async (_url: string) => ({ ok: true, status: 200 }));
    const file = new File([new Uint8Array(10)], 'x.png?acl=public#/../other', { type: 'image/png' });
    await uploadImage(file, undefined, deps({ put, objectStore: { endpoint: 'https://store.test/', bucket: 'b', publicBase: '' } }));
    expect(put.mock.calls[0][0]).toMatch(/^https:\/\/store\.test\/b\/storefront-product-images\/\d+-[0-9a-z]{7}\.jpg$/);
  });
});

describe('takePhoto offline', () => {
  it('keeps a small photo in the record with a notice, and refuses a large one', async () => {
    expect(await takePhoto(picture(MB), undefined, deps())).toEqual({
      url: 'data:image/png;base64,AAAA',
      notice: 'The photo is saved with the product on this computer.',
    });
    await expect(takePhoto(picture(2 * MB), undefined, deps())).rejects.toThrow(
      'Photo not added: this photo is too big to keep on this computer. Pick a smaller photo (under 1.5 MB).',
    );
  });

  it('checks before any upload', async () => {
    const d = deps();
    await expect(takePhoto(picture(6 * MB), undefined, d)).rejects.toThrow('The limit is 5 MB.');
    expect(d.postUpload).not.toHaveBeenCalled();
  });

  it('refuses a file that does not draw as a picture, whatever its name says, and stores nothing', async () => {
    const d = deps({ decodes: vi.fn(async () => false) });
    await expect(takePhoto(picture(100, 'notes.jpg', 'image/jpeg'), undefined, d)).rejects.toThrow(
      'That file is not a picture. Choose a PNG, JPG, WebP or SVG image.',
    );
    expect(d.postUpload).not.toHaveBeenCalled();
    expect(d.readDataUrl).not.toHaveBeenCalled();
  });
});

describe('takeLogo', () => {
  it('refuses a logo that does not draw as a picture', async () => {
    await expect(takeLogo(picture(100, 'logo.png'), async () => false)).rejects.toThrow(
      'That picture could not be read. Try another one.',
    );
  });
});
