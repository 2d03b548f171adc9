// One question to the operator before the application quits, shared by the
// desktop runtime's close handler and the shift provider: the provider
// registers the asker (its leave-with-an-open-shift dialog), and every caller
// that wants to quit asks here, so two closes never open two dialogs.

export type QuitAsker = () => Promise<boolean>;

export class QuitGuard {
  private asker: QuitAsker | null = null;
  private pending: Promise<boolean> | null = null;
  private externalHandler = false;
  private readonly externalListeners = new Set<() => void>();

  setQuitAsker(asker: QuitAsker | null): void {
    this.asker = asker;
  }

  /**
   * True when the application may quit. A question already on screen is
   * shared; a question that fails counts as yes, so a broken dialog never
   * keeps the application from closing.
   */
  mayQuit(): Promise<boolean> {
    if (!this.asker) return Promise.resolve(true);
    if (this.pending) return this.pending;
    let question: Promise<boolean>;
    try {
      question = this.asker();
    } catch {
      return Promise.resolve(true);
    }
    const answer = Promise.resolve(question).then(
      (value) => value !== false,
      () => true,
    );
    this.pending = answer;
    void answer.then(() => {
      if (this.pending === answer) this.pending = null;
    });
    return answer;
  }

  /** Set while the desktop runtime handles the close event itself; the shift provider then arms no guard of its own. */
  setExternalCloseHandler(flag: boolean): void {
    if (this.externalHandler === flag) return;
    this.externalHandler = flag;
    for (const listener of [...this.externalListeners]) listener();
  }

  /** Calls `listener` whenever the external close handler comes or goes; returns the unsubscribe. */
  subscribeExternalCloseHandler(listener: () => void): () => void {
    this.externalListeners.add(listener);
    return () => this.externalListeners.delete(listener);
  }

  hasExternalCloseHandler(): boolean {
    return this.externalHandler;
  }
}

export const quitGuard = new QuitGuard();
