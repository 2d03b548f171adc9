// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../frame/shell/testShell';
import { PRINT_FACES } from './print-faces';
import { inPagePrintStyles, PRINT_BLOCK_ID, printReceipt, standalonePrintDocument } from './print';
import type { ReceiptData } from './receipt-data';
import { receiptText } from './receipt-text';
import { receiptFileName, saveReceiptFile, saveReceiptWithNotice, type SaveReceiptDeps } from './save';
import { forgetReceiptSettings, saveReceiptSettings } from './settings';

const data: ReceiptData = {
  businessName: 'Shop',
  reference: 'A/B 12',
  date: new Date(2026, 0, 2, 3, 4, 5).toISOString(),
  customer: null,
  lines: [],
  subtotal: 0,
  discount: 0,
  total: 0,
  method: 'cash',
  returnState: 'none',
  returnedTotal: 0,
  netPaid: 0,
};

function deps(over: Partial<SaveReceiptDeps> = {}): SaveReceiptDeps {
  return { inShell: true, saveFileText: vi.fn(async () => '/home/ada/Receipt_A_B_12.txt'), download: vi.fn(), ...over };
}

describe('receiptFileName', () => {
  it.each([
    ['A/B 12', 'Receipt_A_B_12.txt'],
    ['KV-001.2_x', 'Receipt_KV-001.2_x.txt'],
    ['a//  b', 'Receipt_a_b.txt'],
    ['../../etc/passwd', 'Receipt_.._.._etc_passwd.txt'],
    ['₦ é', 'Receipt__.txt'],
  ])('%j gives %j', (reference, name) => {
    expect(receiptFileName(reference)).toBe(name);
  });
});

describe('saveReceiptFile', () => {
  it('saves the text receipt through the save dialog in the shell', async () => {
    const d = deps();
    expect(await saveReceiptFile(data, d)).toEqual({ saved: true, where: '/home/ada/Receipt_A_B_12.txt' });
    expect(d.saveFileText).toHaveBeenCalledWith('Receipt_A_B_12.txt', receiptText(data), 'txt');
    expect((vi.mocked(d.saveFileText).mock.calls[0][1] as string).charCodeAt(0)).not.toBe(0xfeff);
  });

  it('reports a cancelled dialog as not saved, and downloads outside the shell', async () => {
    expect(await saveReceiptFile(data, deps({ saveFileText: async () => null }))).toEqual({ saved: false });
    const d = deps({ inShell: false });
    expect(await saveReceiptFile(data, d)).toEqual({ saved: true });
    expect(d.download).toHaveBeenCalledWith(receiptText(data), 'Receipt_A_B_12.txt');
  });

  it.each([
    ['a path', deps(), { success: 'Receipt saved: /home/ada/Receipt_A_B_12.txt' }],
    ['no path outside the shell', deps({ inShell: false }), { success: 'Receipt saved.' }],
    ['a cancelled dialog', deps({ saveFileText: async () => null }), {}],
    ['a native failure', deps({ saveFileText: () => Promise.reject('Could not write the file: disk full') }), { error: 'Could not write the file: disk full' }],
    ['a failure without words', deps({ saveFileText: () => Promise.reject(new Error('')) }), { error: 'The receipt could not be saved.' }],
  ] as Array<[string, SaveReceiptDeps, { success?: string; error?: string }]>)('tells the cashier about %s', async (_, d, expected) => {
    const toast = { success: vi.fn(), error: vi.fn() };
    await saveReceiptWithNotice(data, toast, d);
    expect(toast.success.mock.calls).toEqual(expected.success ? [[expected.success]] : []);
    expect(toast.error.mock.calls).toEqual(expected.error ? [[expected.error]] : []);
  });
});

describe('printReceipt in the shell', () => {
  let shell: FakeShell;
  let receipt: HTMLElement;

  beforeEach(() => {
    vi.useFakeTimers();
    shell = installFakeShell({});
    localStorage.clear();
    forgetReceiptSettings();
    receipt = document.createElement('div');
    receipt.innerHTML = '<b>Receipt body</b>';
    document.body.appendChild(receipt);
    document.title = 'Kavra';
  });
  afterEach(() => {
    shell.remove();
    vi.useRealTimers();
    vi.restoreAllMocks();
    document.body.innerHTML = '';
  });

  it('prints a copy under the receipt title, puts the title back after 1.5 s and keeps one print block', async () => {
    const titles: string[] = [];
    vi.spyOn(window, 'print').mockImplementation(() => titles.push(document.title));
    expect(await printReceipt(receipt, 'Receipt 0001234')).toBe(true);
    expect(await printReceipt(receipt, 'Receipt 0001234')).toBe(true);
    expect(titles).toEqual(['Receipt 0001234', 'Receipt 0001234']);
    expect(document.querySelectorAll(`#${PRINT_BLOCK_ID}`)).toHaveLength(1);
    const block = document.getElementById(PRINT_BLOCK_ID);
    expect(block?.getAttribute('aria-hidden')).toBe('true');
    expect(block?.textContent).toContain('Receipt body');
    vi.advanceTimersByTime(1499);
    expect(document.title).toBe('Receipt 0001234');
    vi.advanceTimersByTime(1);
    expect(document.title).toBe('Kavra');
  });

  it('resolves false when the print function throws, and at once without a receipt', async () => {
    vi.spyOn(window, 'print').mockImplementation(() => {
      throw new Error('no printer');
    });
    expect(await printReceipt(receipt, 'Receipt 1')).toBe(false);
    expect(await printReceipt(null, 'Receipt 1')).toBe(false);
  });

  it('sizes the print to the stored paper at the moment of printing', async () => {
    vi.spyOn(window, 'print').mockImplementation(() => {});
    saveReceiptSettings({ paper: '58', font: 'mono' });
    await printReceipt(receipt, 'Receipt 1');
    const css = document.querySelector(`#${PRINT_BLOCK_ID} style`)?.textContent ?? '';
    expect(css).toContain('width: 48mm');
    expect(css).toContain('"Courier New"');
    saveReceiptSettings({ paper: '80' });
    await printReceipt(receipt, 'Receipt 1');
    expect(document.querySelector(`#${PRINT_BLOCK_ID} style`)?.textContent).toContain('width: 72mm');
  });
});

describe('print documents', () => {
  it('hides the print block on screen and everything else on paper', () => {
    const css = inPagePrintStyles({ font: 'sans', paper: '80' }, 'kavra://localhost/index.html');
    expect(css.startsWith('#kavra-print { display: none; }')).toBe(true);
    expect(css).toContain('body > *:not(#kavra-print) { display: none !important; }');
    // Every face file the printout names is one the build ships.
    const files = [...css.matchAll(/url\("([^"]+)"\)/g)].map((m) => m[1]);
    expect(files).toEqual(PRINT_FACES.map((face) => new URL(face.file, 'kavra://localhost/index.html').href));
    expect(files.every((file) => file.startsWith('kavra://localhost/') && file.endsWith('.woff2'))).toBe(true);
  });

  it('keeps a title from opening markup in the frame document', () => {
    const doc = standalonePrintDocument('Receipt <script>&x', '<div>r</div>', 'body{}');
    expect(doc).toContain('<title>Receipt script>x</title>');
    expect(doc.startsWith('<!doctype html>')).toBe(true);
  });
});
