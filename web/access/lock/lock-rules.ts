// The idle lock's rules, without React: how many minutes, when idle has been
// reached, and the throttle of the PIN and password screens that do not keep
// their counts in the users table.

export const DEFAULT_LOCK_MINUTES = 15;
export const MAX_LOCK_MINUTES = 1440;
export const LOCK_MINUTE_CHOICES = [1, 5, 10, 15, 30, 60] as const;
export const IDLE_CHECK_MS = 10_000;
export const LOCK_POLL_MS = 500;

/** What counts as somebody being at the counter. */
export const ACTIVITY_EVENTS = ['mousemove', 'mousedown', 'keydown', 'wheel', 'touchstart', 'pointerdown'] as const;

/** Stored minutes, whatever their shape, as whole minutes 1 to 1440; anything unusable is 15. */
export function clampLockMinutes(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  if (!Number.isFinite(n) || n < 1) return DEFAULT_LOCK_MINUTES;
  return Math.min(Math.floor(n), MAX_LOCK_MINUTES);
}

export interface IdleTimerDeps {
  now: () => number;
  onIdle: () => void;
  setInterval: (fn: () => void, ms: number) => unknown;
  clearInterval: (handle: unknown) => void;
}

export class IdleTimer {
  last = 0;
  fired = false;
  private handle: unknown = null;

  constructor(
    public minutes: number,
    private readonly deps: IdleTimerDeps,
    private readonly checkEveryMs = IDLE_CHECK_MS,
  ) {}

  start(): void {
    if (this.handle !== null) return;
    this.last = this.deps.now();
    this.fired = false;
    this.handle = this.deps.setInterval(() => this.check(), this.checkEveryMs);
  }

  stop(): void {
    if (this.handle === null) return;
    this.deps.clearInterval(this.handle);
    this.handle = null;
  }

  setMinutes(minutes: number): void {
    this.minutes = minutes;
  }

  touch(): void {
    this.last = this.deps.now();
    this.fired = false;
  }

  /** Fires once per idle spell: after firing it stays quiet until the next touch. */
  check(): void {
    if (this.fired || this.deps.now() - this.last < this.minutes * 60_000) return;
    this.fired = true;
    this.deps.onIdle();
  }
}

const LIMITER_FIRST_WAIT_MS = 30_000;
const LIMITER_LONGEST_WAIT_MS = 600_000;

/** What a limiter keeps between tries. */
export interface AttemptRecord {
  failures: number;
  blockedUntil: number;
}

/** Where a limiter keeps its record, when a restart must not clear it. */
export interface AttemptStore {
  read(): unknown;
  write(record: AttemptRecord | undefined): void;
}

function asAttemptRecord(value: unknown): AttemptRecord {
  const record = (value ?? {}) as Partial<Record<keyof AttemptRecord, unknown>>;
  const whole = (n: unknown) => (typeof n === 'number' && Number.isFinite(n) && n > 0 ? Math.floor(n) : 0);
  return { failures: whole(record.failures), blockedUntil: whole(record.blockedUntil) };
}

/**
 * Wrong tries: from the fifth, a wait of 30 s doubling up to 10 minutes. Kept
 * in memory, or in a store that outlives the page when one is given.
 */
export class AttemptLimiter {
  private own: AttemptRecord = { failures: 0, blockedUntil: 0 };

  constructor(
    private readonly now: () => number = () => Date.now(),
    private readonly freeAttempts = 5,
    private readonly store?: AttemptStore,
  ) {}

  get failures(): number {
    return this.record().failures;
  }

  get blockedUntil(): number {
    return this.record().blockedUntil;
  }

  recordFailure(): void {
    const failures = this.failures + 1;
    const blockedUntil =
      failures < this.freeAttempts
        ? this.blockedUntil
        : this.now() + Math.min(LIMITER_FIRST_WAIT_MS * 2 ** (failures - this.freeAttempts), LIMITER_LONGEST_WAIT_MS);
    this.keep({ failures, blockedUntil });
  }

  /** Never longer than the longest wait, so a clock set back cannot lock for days. */
  waitMs(): number {
    return Math.min(Math.max(0, this.blockedUntil - this.now()), LIMITER_LONGEST_WAIT_MS);
  }

  recordSuccess(): void {
    this.keep({ failures: 0, blockedUntil: 0 });
  }

  private record(): AttemptRecord {
    return this.store ? asAttemptRecord(this.store.read()) : this.own;
  }

  private keep(record: AttemptRecord): void {
    if (!this.store) this.own = record;
    else this.store.write(record.failures === 0 && record.blockedUntil === 0 ? undefined : record);
  }
}

/** The refusal while a limiter makes the screen wait, in whole seconds rounded up. */
export function tooManyTriesText(waitMs: number): string {
  return `Too many wrong tries. Wait ${Math.ceil(waitMs / 1000)} s.`;
}

let sessionUnlocked = false;

/** A fresh cloud sign-in has just proved who this is; the next PIN lock start is skipped once. */
export function markSessionUnlocked(): void {
  sessionUnlocked = true;
}

/** Reads the flag without spending it, for a render that must stay pure. */
export function isSessionUnlocked(): boolean {
  return sessionUnlocked;
}

export function takeSessionUnlocked(): boolean {
  const was = sessionUnlocked;
  sessionUnlocked = false;
  return was;
}
