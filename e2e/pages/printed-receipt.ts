// The printed receipt with the largest amounts the store allows, loaded into
// the running application by the end-to-end tests: it is printed the way the
// till prints it (with the print call itself held back), then its print styles
// are applied on screen at the paper's width and the text is measured there.
import { createElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import type { ReceiptData } from '../../web/receipts/receipt-data';
import { Receipt } from '../../web/receipts/Receipt';
import { PRINT_BLOCK_ID, printReceipt } from '../../web/receipts/print';
import { RECEIPT_DEFAULTS, saveReceiptSettings, type ReceiptPaper } from '../../web/receipts/settings';

/** Prices up to ₦99,999,999.99, and a sale up to the largest payment the till takes. */
const LARGEST: ReceiptData = {
  businessName: 'Mama Put Provisions',
  businessAddress: '12 Allen Avenue, Ikeja, Lagos',
  businessPhone: '+234 803 000 1111',
  reference: '20261218000123',
  tillRef: 'T-000123',
  date: '2026-12-18T10:05:33.000Z',
  servedBy: 'Amaka Obi',
  customer: { name: 'Bisi' },
  lines: [
    { name: 'Premium long-grain parboiled rice, 50 kg bag', quantity: 1, unitPrice: 99_999_999.99, discount: 0, total: 99_999_999.99, returned: 0, returnedAmount: 0 },
    { name: 'Generator', quantity: 99, unitPrice: 99_999_999.99, discount: 99_999_999.99, total: 9_799_999_999.03, returned: 1, returnedAmount: 99_999_999.99 },
    { name: 'Zobo 50cl', quantity: 10, unitPrice: 99_999.99, discount: 0, total: 999_999.9, returned: 0, returnedAmount: 0 },
  ],
  subtotal: 9_999_999_998.92,
  discount: 99_999_999.99,
  total: 9_899_999_998.93,
  taxes: [{ label: 'VAT (7.5%)', amount: 690_697_674.34 }],
  method: 'cash',
  tendered: 9_999_999_999.99,
  change: 100_000_001.06,
  returnState: 'partial',
  returnedTotal: 99_999_999.99,
  netPaid: 9_799_999_998.94,
};

interface Measured {
  paperPx: number;
  problems: string[];
  /** Rows whose value went under its label. */
  wrappedRows: number;
  /** The right edges of the rows' values, rounded to a tenth of a pixel. */
  valueEdges: number[];
}

const AMOUNT = /[\u2212-]?₦[\d,]+(\.\d+)?/g;
const WORD = /\S+/g;

function linesOf(node: Text, start: number, end: number): DOMRect[] {
  const range = document.createRange();
  range.setStart(node, start);
  range.setEnd(node, end);
  return [...range.getClientRects()].filter((rect) => rect.width > 0);
}

function measure(block: HTMLElement): Measured {
  const box = block.getBoundingClientRect();
  const problems: string[] = [];
  const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    if (node.parentElement?.closest('style')) continue;
    const text = node.data;
    for (const [pattern, what] of [[AMOUNT, 'amount'], [WORD, 'word']] as const) {
      for (const match of text.matchAll(pattern)) {
        const rects = linesOf(node, match.index, match.index + match[0].length);
        const tops = new Set(rects.map((rect) => Math.round(rect.top)));
        if (tops.size > 1) problems.push(`the ${what} "${match[0]}" is split over ${tops.size} lines`);
        for (const rect of rects) {
          if (rect.right > box.right + 0.5 || rect.left < box.left - 0.5) problems.push(`the ${what} "${match[0]}" goes past the edge`);
        }
      }
    }
  }
  let wrappedRows = 0;
  const valueEdges: number[] = [];
  for (const row of block.querySelectorAll<HTMLElement>('div')) {
    if (getComputedStyle(row).display !== 'flex' || row.children.length !== 2) continue;
    const [label, value] = [...row.children].map((child) => child.getBoundingClientRect());
    if (value.top >= label.bottom - 1) wrappedRows += 1;
    else if (value.left < label.right) problems.push(`the row "${row.innerText.replace(/\s+/g, ' ')}" draws its value over its label`);
    valueEdges.push(Math.round(value.right * 10) / 10);
  }
  for (const edge of valueEdges) {
    if (Math.abs(edge - box.right) > 0.5) problems.push(`a value ends at ${edge}, the paper at ${box.right}`);
  }
  return { paperPx: Math.round(box.width * 10) / 10, problems, wrappedRows, valueEdges };
}

const FACES = ['12px "General Sans"', '500 12px "General Sans"', '500 17px Satoshi'];

/** The print faces with the naira sign, loaded: measuring before they are would measure another face. */
async function facesLoaded(): Promise<void> {
  for (let tries = 0; tries < 50; tries += 1) {
    await Promise.all(FACES.map((face) => document.fonts.load(face, '₦0')));
    await document.fonts.ready;
    if (FACES.every((face) => document.fonts.check(face, '₦0'))) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
}

/** Prints the largest receipt on the given paper and measures the print block with its print styles on screen. */
export async function measurePrintedReceipt(paper: ReceiptPaper, keepOnScreen = false): Promise<Measured> {
  saveReceiptSettings({ ...RECEIPT_DEFAULTS, paper });
  const holder = document.createElement('div');
  const root = createRoot(holder);
  flushSync(() => root.render(createElement(Receipt, { data: LARGEST, settings: { ...RECEIPT_DEFAULTS, paper } })));
  const print = window.print;
  window.print = () => undefined;
  try {
    if (!(await printReceipt(holder.firstElementChild as HTMLElement, 'Receipt e2e'))) throw new Error('the receipt did not print');
  } finally {
    window.print = print;
    root.unmount();
  }
  const block = document.getElementById(PRINT_BLOCK_ID);
  const style = block?.querySelector('style');
  if (!block || !style) throw new Error('no print block');
  // The print rules, applied on screen: the page is hidden and the block is drawn at the paper's width.
  style.textContent = (style.textContent ?? '').replace('@media print', '@media screen');
  await facesLoaded();
  try {
    return measure(block);
  } finally {
    // Kept for a screenshot, the page stays hidden until the caller removes the block.
    if (!keepOnScreen) block.remove();
  }
}
