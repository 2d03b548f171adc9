// Drives build/kavra-host from Node tests and tools: one JSON request per line
// in, one reply per line out, matched by id. Failures reject with the native
// error text as a plain string, exactly as the page's bridge does.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';

export type Invoke = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

export interface HostOptions {
  /** The per-user application data folder; a fresh temporary one when left out. */
  dataHome?: string;
  secrets?: 'memory' | 'keyring';
  /** Answers for native dialogs, in order: a path, or null for cancel. */
  dialogs?: (string | null)[];
}

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

export class KavraHost {
  readonly dataHome: string;
  readonly events: { event: string; payload: unknown }[] = [];
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly pending = new Map<number, Pending>();
  private readonly ownsDataHome: boolean;
  private nextId = 1;
  private exited: Promise<number | null>;

  constructor(options: HostOptions = {}) {
    this.ownsDataHome = !options.dataHome;
    this.dataHome = options.dataHome ?? mkdtempSync(join(tmpdir(), 'kavra-host-'));
    const args = ['--data-dir', this.dataHome, '--secrets', options.secrets ?? 'memory'];
    if (options.dialogs) {
      const file = join(this.dataHome, 'dialog-answers.json');
      writeFileSync(file, JSON.stringify(options.dialogs));
      args.push('--dialogs', file);
    }
    this.child = spawn(hostPath(), args, { stdio: ['pipe', 'pipe', 'pipe'] });
    this.child.stderr.on('data', (chunk: Buffer) => process.stderr.write(chunk));
    const lines = createInterface({ input: this.child.stdout });
    lines.on('line', (line) => this.onLine(line));
    this.exited = new Promise((done) => this.child.on('exit', (code) => done(code)));
  }

  /** The data folder that database names are relative to. */
  get dataDir(): string {
    return join(this.dataHome, 'com.kavra.desktop', 'kavra');
  }

  invoke: Invoke = <T,>(cmd: string, args: Record<string, unknown> = {}) => {
    const id = this.nextId++;
    return new Promise<T>((resolvePromise, reject) => {
      this.pending.set(id, { resolve: resolvePromise as (v: unknown) => void, reject });
      this.child.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
    });
  };

  /**
   * Ends the process the way a power cut or a crash does (SIGKILL): nothing
   * of its own is flushed or closed. Calls still waiting never get a reply.
   */
  async kill(): Promise<void> {
    this.child.kill('SIGKILL');
    await this.exited;
    this.pending.clear();
  }

  async close(): Promise<void> {
    this.child.stdin.end();
    await this.exited;
    if (this.ownsDataHome) rmSync(this.dataHome, { recursive: true, force: true });
  }

  private onLine(line: string): void {
    const message = JSON.parse(line) as { id?: number; ok?: boolean; value?: unknown; error?: string; event?: string; payload?: unknown };
    if (message.event !== undefined) {
      this.events.push({ event: message.event, payload: message.payload });
      return;
    }
    const waiting = message.id === undefined ? undefined : this.pending.get(message.id);
    if (!waiting) return;
    this.pending.delete(message.id as number);
    if (message.ok) waiting.resolve(message.value ?? null);
    else waiting.reject(message.error);
  }
}

export function hostPath(): string {
  return process.env.KAVRA_HOST ?? resolve(import.meta.dirname, '../../build/kavra-host');
}
