// The persistent key-value store: one JSON file inside the application's data
// folder, kept by the shell. Values are any JSON.

import { call } from './transport';

export interface StoreOptions {
  /** Save the file shortly after every set. */
  autoSave?: boolean;
}

export class Store {
  /**
   * The name the shell kept the file under when it found it damaged at
   * opening (it then starts empty); null when the file was read as it was.
   * Known after the first `get`.
   */
  setAside: string | null = null;

  private constructor(private readonly rid: number) {}

  /** Opens (or creates) the store file at `path`, relative to the data folder. */
  static async load(path: string, options: StoreOptions = {}): Promise<Store> {
    const rid = await call<number>('plugin:store|load', { path, autoSave: options.autoSave ?? false });
    return new Store(rid);
  }

  /** The value under `key`, or undefined when there is none. */
  async get<T = unknown>(key: string): Promise<T | undefined> {
    const found = await call<{ value: T; exists: boolean; setAside?: string }>('plugin:store|get', { rid: this.rid, key });
    this.setAside = found.setAside ?? null;
    return found.exists ? found.value : undefined;
  }

  async set(key: string, value: unknown): Promise<void> {
    await call('plugin:store|set', { rid: this.rid, key, value: value === undefined ? null : value });
  }

  /** Writes the file now; resolves when it is on disk. */
  async save(): Promise<void> {
    await call('plugin:store|save', { rid: this.rid });
  }
}

export const load = Store.load;
