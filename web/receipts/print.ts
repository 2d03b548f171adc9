// Printing a rendered receipt. Inside the desktop shell a copy of its markup
// goes into a block that only print media shows, and the web view prints the
// page; in a plain browser (development) a hidden frame prints a document of
// its own. Printing never throws: every failure resolves false, and callers
// offer saving the receipt as a file instead.

import { hasShell } from '../frame/shell/transport';
import { printInHiddenFrame, standalonePrintDocument } from '../ui/print-frame';
import { printFaceRules } from './print-faces';
import { RECEIPT_BODY_FACES } from './Receipt';
import { readReceiptSettings, type ReceiptSettings } from './settings';

export const PRINT_BLOCK_ID = 'kavra-print';
export const PRINT_FAILED_TEXT = 'This computer could not open the printer. Use Save as a file instead.';

/** How long a print waits for pictures and faces before it goes ahead anyway. */
const READY_WAIT_MS = 1000;
const TITLE_BACK_MS = 1500;

const paperWidth = (settings: Pick<ReceiptSettings, 'paper'>): string => (settings.paper === '58' ? '48mm' : '72mm');

/** The receipt's face from the settings, at printer size, as wide as the roll prints. */
function paperText(settings: Pick<ReceiptSettings, 'font' | 'paper'>): string {
  const face = RECEIPT_BODY_FACES[settings.font];
  return `font-family: ${face}; font-size: 12px; line-height: 1.4; color: #000; width: ${paperWidth(settings)};`;
}

/** The style sheet of the in-page print block: hidden on screen, alone on paper. */
export function inPagePrintStyles(settings: Pick<ReceiptSettings, 'font' | 'paper'>, base: string): string {
  return `#${PRINT_BLOCK_ID} { display: none; }
@media print {
${printFaceRules(base)}
@page { margin: 4mm; }
html, body { height: auto !important; min-height: 0 !important; overflow: visible !important; background: #fff !important; }
body > *:not(#${PRINT_BLOCK_ID}) { display: none !important; }
#${PRINT_BLOCK_ID} { display: block !important; ${paperText(settings)} }
#${PRINT_BLOCK_ID} > * { padding: 0 !important; }
#${PRINT_BLOCK_ID}, #${PRINT_BLOCK_ID} *, #${PRINT_BLOCK_ID} *::before, #${PRINT_BLOCK_ID} *::after { box-sizing: border-box; }
}`;
}

/** The style sheet of a receipt printed as a document of its own. */
export function standalonePrintStyles(settings: Pick<ReceiptSettings, 'font' | 'paper'>, base: string): string {
  return `${printFaceRules(base)}
@page { margin: 4mm; }
body { ${paperText(settings)} margin: 0; }
body > * { padding: 0 !important; }
*, *::before, *::after { box-sizing: border-box; }`;
}

// A receipt printed as a document of its own is built like any other printout.
export { standalonePrintDocument };

function within<T>(work: Promise<T>, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    work.then(
      () => {
        clearTimeout(timer);
        resolve();
      },
      () => {
        clearTimeout(timer);
        resolve();
      },
    );
  });
}

function fontsReady(doc: Document): Promise<unknown> {
  const fonts = (doc as Document & { fonts?: { ready?: Promise<unknown> } }).fonts;
  return fonts?.ready ?? Promise.resolve();
}

function imagesSettled(root: ParentNode): Promise<unknown> {
  const waiting = [...root.querySelectorAll('img')]
    .filter((img) => !img.complete)
    .map(
      (img) =>
        new Promise<void>((resolve) => {
          img.addEventListener('load', () => resolve(), { once: true });
          img.addEventListener('error', () => resolve(), { once: true });
        }),
    );
  return Promise.all(waiting);
}

async function printInPage(element: HTMLElement, title: string): Promise<boolean> {
  try {
    document.getElementById(PRINT_BLOCK_ID)?.remove();
    const block = document.createElement('div');
    block.id = PRINT_BLOCK_ID;
    block.setAttribute('aria-hidden', 'true');
    const style = document.createElement('style');
    style.textContent = inPagePrintStyles(readReceiptSettings(), document.baseURI);
    block.appendChild(style);
    block.insertAdjacentHTML('beforeend', element.outerHTML);
    document.body.appendChild(block);
    await within(Promise.all([imagesSettled(block), fontsReady(document)]), READY_WAIT_MS);
  } catch {
    return false;
  }
  // The print dialog and a saved PDF take their name from the title.
  borrowTitle(title);
  let printed: boolean;
  try {
    window.print();
    printed = true;
  } catch {
    printed = false;
  }
  returnTitleLater();
  return printed;
}

// The page's own title while a print has borrowed it. A second print before
// the first gave it back must not take the receipt's title for the page's.
let pageTitle: string | null = null;
let titleTimer: ReturnType<typeof setTimeout> | null = null;

function borrowTitle(title: string): void {
  pageTitle ??= document.title;
  if (titleTimer !== null) clearTimeout(titleTimer);
  titleTimer = null;
  document.title = title;
}

function returnTitleLater(): void {
  titleTimer = setTimeout(() => {
    if (pageTitle !== null) document.title = pageTitle;
    pageTitle = null;
    titleTimer = null;
  }, TITLE_BACK_MS);
}

async function printInFrame(element: HTMLElement, title: string): Promise<boolean> {
  let html: string;
  try {
    const styles = standalonePrintStyles(readReceiptSettings(), document.baseURI);
    html = standalonePrintDocument(title, element.outerHTML, styles);
  } catch {
    return false;
  }
  return printInHiddenFrame(html, {
    ready: (frame) => within(frame.contentDocument ? fontsReady(frame.contentDocument) : Promise.resolve(), READY_WAIT_MS),
  });
}

/**
 * Prints a rendered receipt under the given title ("Receipt " and the
 * reference). True when the print function was called without failing; a
 * print dialog the user cancels still counts as printed.
 */
export async function printReceipt(element: HTMLElement | null | undefined, title: string): Promise<boolean> {
  if (!element) return false;
  return hasShell() ? printInPage(element, title) : printInFrame(element, title);
}
