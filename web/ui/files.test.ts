// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { downloadCsv, downloadImage, safeFileName, toImageSrc } from './files';

describe('toImageSrc', () => {
  it.each([
    [null, null],
    [undefined, null],
    ['   ', null],
    [[], null],
    ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['blob:kavra://localhost/1234', 'blob:kavra://localhost/1234'],
    ['https://cdn.example.com/a.jpg', 'https://cdn.example.com/a.jpg'],
    ['  http://example.com/a.png ', 'http://example.com/a.png'],
    [['https://x.test/1.png', 'https://x.test/2.png'], 'https://x.test/1.png'],
    ['iVBORw0KGgoAAAANSUhEUg', 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUg'],
    ['"/9j/4AAQ\nSkZJRg"', 'data:image/jpeg;base64,/9j/4AAQSkZJRg'],
    ['R0lGODlhAQABAAAAACw=', 'data:image/gif;base64,R0lGODlhAQABAAAAACw='],
    ['UklGRiQAAABXRUJQ', 'data:image/webp;base64,UklGRiQAAABXRUJQ'],
    ['PHN2ZyB4bWxucz0i', 'data:image/svg+xml;base64,PHN2ZyB4bWxucz0i'],
    ['PD94bWwgdmVyc2lvbj0i', 'data:image/svg+xml;base64,PD94bWwgdmVyc2lvbj0i'],
    ['QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=', 'data:image/jpeg;base64,QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo='],
    ['short-text', 'short-text'],
    ['javascript:alert(1)', 'javascript:alert(1)'],
  ])('%j gives %j', (value, expected) => {
    expect(toImageSrc(value)).toBe(expected);
  });
});

describe('downloads', () => {
  let clicked: HTMLAnchorElement[];
  beforeEach(() => {
    vi.useFakeTimers();
    clicked = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it.each([
    ['https://cdn.example.com/p.jpg', 'label', 'https://cdn.example.com/p.jpg', 'label.png'],
    ['data:image/png;base64,AAAA', 'qr.png', 'data:image/png;base64,AAAA', 'qr.png'],
    ['blob:kavra://localhost/x', 'pic', 'blob:kavra://localhost/x', 'pic.png'],
    ['data:image/png;base64,AAAA', 'Malt 0.5L barcode', 'data:image/png;base64,AAAA', 'Malt 0.5L barcode.png'],
    ['<svg xmlns="http://www.w3.org/2000/svg"/>', 'code.svg', 'data:image/svg+xml;charset=utf-8,%3Csvg%20xmlns%3D%22http%3A%2F%2Fwww.w3.org%2F2000%2Fsvg%22%2F%3E', 'code.svg'],
  ])('follows %s', (source, name, href, fileName) => {
    expect(downloadImage(source, name)).toBe(true);
    expect(clicked).toHaveLength(1);
    expect(clicked[0].getAttribute('href')).toBe(href);
    expect(clicked[0].download).toBe(fileName);
    expect(document.body.contains(clicked[0])).toBe(true);
    vi.advanceTimersByTime(1000);
    expect(document.body.contains(clicked[0])).toBe(false);
  });

  // The page holds native command access: a picture value must never become
  // a link that runs script or reaches another scheme.
  it.each(['javascript:alert(1)', ' JavaScript:void(0)', 'vbscript:x', 'kavra://localhost/index.html', 'file:///etc/passwd', '/kavra.jpg', '', null])(
    'refuses %j',
    (source) => {
      expect(downloadImage(source, 'x')).toBe(false);
      expect(clicked).toHaveLength(0);
    },
  );

  it('saves CSV text as a blob and releases its address a second later', () => {
    const revoke = vi.fn();
    const blobs: Blob[] = [];
    vi.stubGlobal('URL', {
      ...URL,
      createObjectURL: (b: Blob) => {
        blobs.push(b);
        return 'blob:test/1';
      },
      revokeObjectURL: revoke,
    });
    downloadCsv('a,b\n1,2\n', 'out.csv');
    expect(clicked[0].download).toBe('out.csv');
    expect(blobs[0].type).toBe('text/csv;charset=utf-8;');
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1000);
    expect(revoke).toHaveBeenCalledWith('blob:test/1');
    vi.unstubAllGlobals();
  });
});

describe('safeFileName', () => {
  it.each([
    ['Café au lait', 'Café au lait'],
    ['Rice 5kg / 10kg', 'Rice 5kg 10kg'],
    ['../../etc/passwd', 'etc passwd'],
    ['a..b', 'a.b'],
    ['C:\\Windows\\x', 'C Windows x'],
    ['what? *yes* <no> "q" |p|', 'what yes no q p'],
    ['tab\tand\nline', 'tab and line'],
    [' .hidden. ', 'hidden'],
    ['///', 'Product'],
    ['', 'Product'],
  ])('%j gives %j', (text, name) => {
    expect(safeFileName(text, 'Product')).toBe(name);
  });

  it('keeps long names to a sensible length', () => {
    expect(safeFileName('x'.repeat(500), 'Product')).toHaveLength(120);
  });
});
