// Printing a document of its own from a hidden frame, so the page itself is
// not what goes to paper. Used by the report and shift printouts and by
// receipts when there is no desktop shell. It never rejects: a frame that does
// not load in time or a print call that fails resolves false.

/** How long a frame may take to load before the print counts as failed. */
export const PRINT_GIVE_UP_MS = 5_000;
/** How long the frame stays after printing, so a slow print spooler still has it. */
export const PRINT_FRAME_KEEP_MS = 60_000;

/** A whole printable document; the title cannot open markup. */
export function standalonePrintDocument(title: string, markup: string, styles: string): string {
  const safeTitle = title.replace(/[<&]/g, '');
  const head = `<meta charset="utf-8"><title>${safeTitle}</title><style>${styles}</style>`;
  return `<!doctype html><html><head>${head}</head><body>${markup}</body></html>`;
}

export interface FramePrintOptions {
  doc?: Document;
  /** Waited for once the frame has loaded (faces, pictures); must settle by itself. */
  ready?: (frame: HTMLIFrameElement) => Promise<unknown>;
}

/** Prints a document from a hidden frame; true once the print dialog was asked for. */
export function printInHiddenFrame(html: string, { doc = document, ready }: FramePrintOptions = {}): Promise<boolean> {
  return new Promise<boolean>((resolve) => {
    let settled = false;
    const settle = (value: boolean) => {
      if (settled) return;
      settled = true;
      resolve(value);
    };
    try {
      const frame = doc.createElement('iframe');
      frame.setAttribute('aria-hidden', 'true');
      frame.tabIndex = -1;
      Object.assign(frame.style, { position: 'fixed', right: '0', bottom: '0', width: '0', height: '0', border: '0' });
      frame.srcdoc = html;
      const print = () => {
        try {
          const view = frame.contentWindow;
          if (!view) throw new Error('no frame window');
          view.focus();
          view.print();
          settle(true);
        } catch {
          settle(false);
        }
        setTimeout(() => frame.remove(), PRINT_FRAME_KEEP_MS);
      };
      frame.addEventListener(
        'load',
        () => {
          if (ready) void ready(frame).then(print, print);
          else print();
        },
        { once: true },
      );
      doc.body.appendChild(frame);
      setTimeout(() => settle(false), PRINT_GIVE_UP_MS);
    } catch {
      settle(false);
    }
  });
}
