import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { hostPath, KavraHost } from './kavra-host';

describe('kavra-host', () => {
  const host = new KavraHost();
  afterAll(() => host.close());

  it('answers app_info and refuses unknown commands with the plain text', async () => {
    const info = await host.invoke<Record<string, string>>('app_info');
    expect(Object.keys(info)).toEqual(['version', 'buildDate', 'platform', 'dataDir']);
    expect(info.version).toBe('0.1.0');
    expect(info.platform).toBe('linux');
    expect(info.dataDir).toBe(host.dataDir);
    await expect(host.invoke('app_inf')).rejects.toBe('Command app_inf not found');
  });
});

// The request-line protocol itself, spoken raw: what goes in on standard
// input, byte for byte, and every line that comes back.
describe('kavra-host request lines', () => {
  function run(input: string): Promise<{ lines: Record<string, unknown>[]; status: number | null }> {
    const dataHome = mkdtempSync(join(tmpdir(), 'kavra-host-lines-'));
    const child = spawn(hostPath(), ['--data-dir', dataHome, '--secrets', 'memory'], { stdio: ['pipe', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk: string) => (out += chunk));
    child.stdin.end(input);
    return new Promise((done) =>
      child.on('close', (status) => {
        rmSync(dataHome, { recursive: true, force: true });
        done({ lines: out.split('\n').filter((line) => line !== '').map((line) => JSON.parse(line)), status });
      }),
    );
  }

  it.each([
    ['a number id', '{"id":7,"cmd":"app_inf"}\n', [{ id: 7, ok: false, error: 'Command app_inf not found' }]],
    ['a text id', '{"id":"a-1","cmd":"app_inf","args":{}}\n', [{ id: 'a-1', ok: false, error: 'Command app_inf not found' }]],
    ['no id', '{"cmd":"app_inf"}\n', [{ id: null, ok: false, error: 'Command app_inf not found' }]],
    ['a line that is not JSON', '{"id":1,"cmd":\n', [{ id: null, ok: false, error: 'Request is not valid JSON' }]],
    ['no command', '{"id":2,"args":{}}\n', [{ id: 2, ok: false, error: 'Request needs a "cmd" text' }]],
    ['a command that is not text', '{"id":3,"cmd":5}\n', [{ id: 3, ok: false, error: 'Request needs a "cmd" text' }]],
    ['a request that is not an object', '[1,2]\n', [{ id: null, ok: false, error: 'Request needs a "cmd" text' }]],
    ['blank lines between requests', '\n\n{"id":4,"cmd":"app_inf"}\n\n', [{ id: 4, ok: false, error: 'Command app_inf not found' }]],
    ['a Windows line end', '{"id":5,"cmd":"app_inf"}\r\n', [{ id: 5, ok: false, error: 'Command app_inf not found' }]],
    ['a last line without its line end', '{"id":6,"cmd":"app_inf"}', [{ id: 6, ok: false, error: 'Command app_inf not found' }]],
  ])('answers %s', async (_what, input, expected) => {
    const { lines, status } = await run(input);
    expect(lines).toEqual(expected);
    expect(status).toBe(0);
  });

  it('answers every request of one write by its id, and ends only once all are answered', async () => {
    const requests = Array.from({ length: 20 }, (_, i) => JSON.stringify({ id: i, cmd: i % 2 ? 'app_info' : 'nope' }));
    const { lines, status } = await run(requests.join('\n') + '\n');
    expect(status).toBe(0);
    expect(lines.map((line) => line.id).sort((a, b) => Number(a) - Number(b))).toEqual(Array.from({ length: 20 }, (_, i) => i));
    for (const line of lines) {
      if (Number(line.id) % 2) expect(line).toMatchObject({ ok: true, value: { platform: 'linux' } });
      else expect(line).toEqual({ id: line.id, ok: false, error: 'Command nope not found' });
    }
  });
});

/** Writes raw lines to a fresh host, closes its input and returns its reply lines. */
async function replyLines(lines: (string | Buffer)[]): Promise<{ replies: string[]; code: number | null }> {
  const dataHome = mkdtempSync(join(tmpdir(), 'kavra-host-raw-'));
  const child = spawn(hostPath(), ['--data-dir', dataHome, '--secrets', 'memory'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const chunks: Buffer[] = [];
  child.stdout.on('data', (chunk: Buffer) => chunks.push(chunk));
  const code = await new Promise<number | null>((done) => {
    child.on('exit', done);
    child.stdin.end(Buffer.concat(lines.flatMap((line) => [Buffer.from(line), Buffer.from('\n')])));
  });
  rmSync(dataHome, { recursive: true, force: true });
  // Split on "\n" only: that alone ends a line of the protocol.
  const replies = Buffer.concat(chunks).toString('utf8').split('\n').filter((line) => line !== '');
  return { replies, code };
}

describe('kavra-host line protocol', () => {
  const deep = (n: number) => '['.repeat(n) + ']'.repeat(n);
  const cases: [what: string, line: string | Buffer, reply: Record<string, unknown>][] = [
    ['not JSON', 'hello', { id: null, ok: false, error: 'Request is not valid JSON' }],
    ['a number beyond a double', '{"id":1e999,"cmd":"app_exit"}', { id: null, ok: false, error: 'Request is not valid JSON' }],
    ['a cut-off request', '{"id":2,"cmd":"app_exit"', { id: null, ok: false, error: 'Request is not valid JSON' }],
    ['invalid UTF-8', Buffer.from('{"id":3,"cmd":"\xff"}', 'latin1'), { id: null, ok: false, error: 'Request is not valid JSON' }],
    ['a raw carriage return inside a text', '{"id":4,"cmd":"app\rinfo"}', { id: null, ok: false, error: 'Request is not valid JSON' }],
    [
      'arguments nested a hundred thousand deep',
      `{"id":5,"cmd":"app_info","args":{"a":${deep(100_000)}}}`,
      { id: null, ok: false, error: 'Request is nested too deeply' },
    ],
    ['an unclosed deep nesting', '['.repeat(200_000), { id: null, ok: false, error: 'Request is nested too deeply' }],
    ['no cmd', '{"id":6}', { id: 6, ok: false, error: 'Request needs a "cmd" text' }],
    ['a cmd that is no text', '{"id":7,"cmd":["app_info"]}', { id: 7, ok: false, error: 'Request needs a "cmd" text' }],
    ['a bare text', '"app_info"', { id: null, ok: false, error: 'Request needs a "cmd" text' }],
    [
      'a raw U+2029 inside a text',
      '{"id":8,"cmd":"x\u2029y"}',
      { id: 8, ok: false, error: 'Command x\u2029y not found' },
    ],
    [
      'arguments that are no object',
      '{"id":9,"cmd":"db_open","args":[1]}',
      { id: 9, ok: false, error: 'invalid args `path` for command `db_open`: command db_open missing required key path' },
    ],
  ];

  it('answers every malformed line once, in order, and keeps serving', async () => {
    const { replies, code } = await replyLines([...cases.map(([, line]) => line), '{"id":"last","cmd":"app_info"}']);
    expect(replies.map((line) => JSON.parse(line))).toEqual([
      ...cases.map(([, , reply]) => reply),
      { id: 'last', ok: true, value: expect.objectContaining({ platform: 'linux' }) },
    ]);
    expect(code).toBe(0);
    // A U+2029 in a reply goes out escaped, so readers that split lines there still get one line.
    expect(replies[cases.findIndex(([what]) => what.includes('U+2029'))]).toContain('\\u2029');
  });
});
