// Types of the cloud stand-in for TypeScript tests.

export declare const CHALLENGE_PREFIX: string;
export declare const API_PATH: string;

export interface StandinAccount {
  email: string;
  password: string;
  user?: Record<string, unknown>;
  businesses?: Array<{ name: string; id?: string; [field: string]: unknown }>;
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
  challengePrefix?: string;
  /** Replaces the server's verdict: undefined keeps it, null gives no verdict at all. */
  verdict?: (command: StandinCommand, business: StandinBusiness) => StandinVerdict | null | undefined;
}

export interface StandinBusiness {
  record: Record<string, unknown> & { id: string; name: string };
  devices: Map<string, { name: string; platform: string; publicKey: string }>;
  seq: number;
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
  failNext(method: string, path: string, status: number, body?: unknown, times?: number, headers?: Record<string, string>): void;
  close(): Promise<void>;
}

export declare function startCloudStandin(options?: StandinOptions): Promise<CloudStandin>;
