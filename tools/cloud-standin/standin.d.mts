// Types of the cloud stand-in for TypeScript tests.

export declare const CHALLENGE_PREFIX: string;
export declare const API_PATH: string;

export interface StandinAccount {
  email: string;
  password: string;
  user?: Record<string, unknown>;
  /** Two-step sign-in is on: signing in asks for a code sent by e-mail. */
  twoStep?: boolean;
  businesses?: Array<{ name: string; id?: string; seed?: StandinSeed; [field: string]: unknown }>;
}

/** Records a business starts with, beside its documents. */
export interface StandinSeed {
  wallet?: {
    balances?: Record<string, number>;
    pin?: string;
    deposits?: Record<string, unknown>[];
    taxes?: Record<string, unknown>[];
    payoutAccounts?: Record<string, unknown>[];
    virtualAccount?: Record<string, unknown> | null;
  };
  orders?: Record<string, unknown>[];
  customOrders?: Record<string, unknown>[];
  locations?: Record<string, unknown>[];
  roles?: Array<{ name: string; permissions: string[]; [field: string]: unknown }>;
  operators?: Record<string, unknown>[];
  taxes?: Record<string, unknown> | null;
}

export interface StandinMail {
  to: string;
  purpose: string;
  code?: string;
  token?: string;
  at: string;
  [field: string]: unknown;
}

export interface StandinCommand {
  command_id: string;
  device_seq: number;
  type: string;
  payload: Record<string, unknown>;
  occurred_at: string;
  operator?: { id: string; name: string; role?: string };
  device_id: string;
}

export interface StandinVerdict {
  status: string;
  error?: string;
  adjustments?: Record<string, unknown>[];
  result?: Record<string, unknown>;
}

export interface StandinOptions {
  port?: number;
  host?: string;
  accounts?: StandinAccount[];
  deviceTokenTtlSeconds?: number;
  /** How long a user's access token lasts (3600 s when not given). */
  userTokenTtlSeconds?: number;
  challengePrefix?: string;
  /** How long a device sign-in challenge stays good (120 s when not given). */
  challengeTtlSeconds?: number;
  /** When given, every call but the device sign-in must carry this client id. */
  clientId?: string;
  /** Days of sales a snapshot keeps when the device asks for no window (90 when not given; 0 = all). */
  historyDays?: number;
  /** "empty" answers a device registration without a body. */
  registrationReply?: 'json' | 'empty';
  /** Replaces the server's verdict: undefined keeps it, null gives no verdict at all. */
  verdict?: (command: StandinCommand, business: StandinBusiness) => StandinVerdict | null | undefined;
}

export interface StandinBusiness {
  record: Record<string, unknown> & { id: string; name: string };
  devices: Map<string, { name: string; platform: string; publicKey: string }>;
  seq: number;
  /** Ids the cloud merged into records it had: this computer's id -> the business's. */
  idMoves: Map<string, string>;
}

export interface StandinRequest {
  method: string;
  path: string;
  query: string;
  headers: Record<string, string | string[] | undefined>;
}

export interface CloudStandin {
  url: string;
  origin: string;
  port: number;
  requests: StandinRequest[];
  business(id: string): StandinBusiness | null;
  putDoc(businessId: string, collection: string, id: string, payload: Record<string, unknown>): void;
  deleteDoc(businessId: string, collection: string, id: string): void;
  docs(businessId: string, collection: string): Record<string, Record<string, unknown>>;
  forgetLog(businessId: string): void;
  forgetDevice(businessId: string, deviceId: string): void;
  /** Every user access token handed out so far expires now. */
  expireUserTokens(): void;
  mails: StandinMail[];
  lastMail(email: string, purpose: string): StandinMail | null;
  /** The next `times` requests get this status, body and headers (a 429 with Retry-After, a 5xx). */
  failNext(method: string, path: string, status: number, body?: unknown, times?: number, headers?: Record<string, string>): void;
  /** The work of the next requests is done, then the connection closes without a reply. */
  loseReplyNext(method: string, path: string, times?: number): void;
  /** The connection is reset half-way through the reply (after the work), or before any work when not `applied`. */
  resetNext(method: string, path: string, options?: { applied?: boolean; times?: number }): void;
  /** The work is done, then no head ("head") or only the head and half the body ("body") ever comes. */
  stallNext(method: string, path: string, options?: { phase?: 'head' | 'body'; times?: number; closeAfterMs?: number }): void;
  close(): Promise<void>;
}

export declare function startCloudStandin(options?: StandinOptions): Promise<CloudStandin>;
