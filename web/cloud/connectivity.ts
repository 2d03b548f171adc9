// Whether the cloud can be reached right now. The web view's own online flag
// stays true on a network that does not reach the internet, so the monitor
// also listens to what real requests experience: a request that gets no answer
// makes the cloud "suspected" unreachable, and a cheap probe then runs every
// interval until a request or a probe succeeds.

export type Probe = () => Promise<boolean>;
export type ConnectivityListener = (online: boolean) => void;
type Remover = () => void;

export interface ConnectivityDeps {
  probe: Probe;
  /** The web view's online flag; by default navigator.onLine where there is one. */
  navigatorOnline?: () => boolean;
  probeIntervalMs?: number;
  /** Adds a window listener and returns its remover; by default the window itself. */
  addWindowListener?: (event: 'online' | 'offline', handler: () => void) => Remover;
}

export const PROBE_INTERVAL_MS = 15_000;

/** Work that needs the cloud declines with this while the cloud cannot be reached. */
export class OfflineUnavailableError extends Error {
  readonly offlineUnavailable = true;

  constructor(message = 'This needs an internet connection.') {
    super(message);
    this.name = 'OfflineUnavailableError';
  }
}

function browserOnline(): boolean {
  if (typeof navigator === 'undefined') return true;
  return navigator.onLine !== false;
}

function windowListener(event: 'online' | 'offline', handler: () => void): Remover {
  if (typeof window === 'undefined') return () => {};
  window.addEventListener(event, handler);
  return () => window.removeEventListener(event, handler);
}

export class ConnectivityMonitor {
  private suspected = false;
  private probing = false;
  private timer: ReturnType<typeof setInterval> | null = null;
  private lastEmitted: boolean | null = null;
  private readonly listeners = new Set<ConnectivityListener>();
  private unlisten: Remover[] = [];
  private probeFn: Probe;
  private readonly navigatorOnline: () => boolean;
  private readonly intervalMs: number;

  constructor(private readonly deps: ConnectivityDeps) {
    this.probeFn = deps.probe;
    this.navigatorOnline = deps.navigatorOnline ?? browserOnline;
    this.intervalMs = deps.probeIntervalMs ?? PROBE_INTERVAL_MS;
  }

  setProbe(probe: Probe): void {
    this.probeFn = probe;
  }

  isOnline(): boolean {
    return this.navigatorOnline() && !this.suspected;
  }

  isDefinitelyOffline(): boolean {
    return !this.navigatorOnline();
  }

  /** Follows the web view's online and offline events; a second call does nothing. */
  start(): void {
    if (this.unlisten.length > 0) return;
    const add = this.deps.addWindowListener ?? windowListener;
    this.unlisten = [
      add('online', () => {
        void this.probeNow();
      }),
      add('offline', () => this.reportFailure()),
    ];
    this.lastEmitted = this.isOnline();
  }

  stop(): void {
    for (const remove of this.unlisten) remove();
    this.unlisten = [];
    this.stopTimer();
  }

  subscribe(listener: ConnectivityListener): Remover {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  reportSuccess(): void {
    if (this.suspected) {
      this.suspected = false;
      this.stopTimer();
    }
    this.emitIfChanged();
  }

  reportFailure(): void {
    if (!this.suspected) {
      this.suspected = true;
      this.startTimer();
    }
    this.emitIfChanged();
  }

  /** Probes once; a call while a probe runs answers the current view without a second probe. */
  async probeNow(): Promise<boolean> {
    if (this.probing) return this.isOnline();
    this.probing = true;
    try {
      const reachable = await this.probeFn();
      if (reachable) this.reportSuccess();
      else this.reportFailure();
      return reachable && this.navigatorOnline();
    } catch {
      this.reportFailure();
      return false;
    } finally {
      this.probing = false;
    }
  }

  private startTimer(): void {
    if (this.timer !== null) return;
    this.timer = setInterval(() => {
      // With the web view offline a probe could only fail; wait for the "online" event.
      if (this.navigatorOnline()) void this.probeNow();
    }, this.intervalMs);
  }

  private stopTimer(): void {
    if (this.timer === null) return;
    clearInterval(this.timer);
    this.timer = null;
  }

  private emitIfChanged(): void {
    const online = this.isOnline();
    if (online === this.lastEmitted) return;
    this.lastEmitted = online;
    for (const listener of [...this.listeners]) listener(online);
  }
}

/** The page's one monitor. The cloud client gives it its real probe when it loads. */
export const connectivity = new ConnectivityMonitor({ probe: async () => true });

/**
 * True while this computer is online but the cloud did not answer its last
 * request: the screens then say Kavra's servers are silent, not that the
 * internet is gone.
 */
export function isCloudSilent(monitor: Pick<ConnectivityMonitor, 'isOnline' | 'isDefinitelyOffline'>): boolean {
  return !monitor.isOnline() && !monitor.isDefinitelyOffline();
}
