// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { crashDetails, currentRoute } from './details';
import { formatIntlPhone, supportContactsFrom, telUrl, whatsappUrl } from './contacts';
import { CRASH_KEY, clearCrashRecord, readCrashRecord, recordCrash } from './record';

const MIN = 60_000;

describe('the crash record', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ['two crashes 4 minutes apart make a run', [0, 4 * MIN], 2],
    ['two crashes 6 minutes apart do not', [0, 6 * MIN], 1],
    ['exactly 5 minutes still counts', [0, 5 * MIN], 2],
    ['a run keeps growing while crashes stay close', [0, 4 * MIN, 8 * MIN, 12 * MIN], 4],
    ['a record from the future proves nothing', [10 * MIN, 0], 1],
  ])('%s', (_name, times, count) => {
    let last = 0;
    for (const t of times) last = recordCrash(t);
    expect(last).toBe(count);
    expect(readCrashRecord()).toEqual({ count, at: times[times.length - 1] });
  });

  it('starts over after a calm minute cleared the record', () => {
    recordCrash(0);
    clearCrashRecord();
    expect(recordCrash(2 * MIN)).toBe(1);
  });

  it.each(['not json', '{"count":"2","at":1}', '[]', 'null', '{"count":2}'])('reads %j as no record', (raw) => {
    localStorage.setItem(CRASH_KEY, raw);
    expect(readCrashRecord()).toBeNull();
    expect(recordCrash(1)).toBe(1);
  });

  it('counts every crash as the first without storage', () => {
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
      removeItem: () => {
        throw new Error('denied');
      },
    } as unknown as Storage;
    expect(recordCrash(0, broken)).toBe(1);
    expect(recordCrash(1, broken)).toBe(1);
    expect(() => clearCrashRecord(broken)).not.toThrow();
  });
});

describe('crashDetails', () => {
  it('names the error, the screen, the time and at most six stack lines', () => {
    const error = new TypeError('x is undefined');
    error.stack = ['TypeError: x is undefined', ...Array.from({ length: 8 }, (_, i) => `    at f${i} (app.js:${i}:1)`), 'noise'].join('\n');
    const text = crashDetails(error, '/sales', new Date(Date.UTC(2025, 0, 2, 3, 4, 5)));
    const lines = text.split('\n');
    expect(lines.slice(0, 4)).toEqual(['TypeError: x is undefined', 'Screen: /sales', 'Time: 2025-01-02T03:04:05.000Z', '']);
    expect(lines.slice(4)).toEqual(Array.from({ length: 6 }, (_, i) => `    at f${i} (app.js:${i}:1)`));
  });

  it('copes with something thrown that is not an error', () => {
    expect(crashDetails('boom', '/', new Date(0)).split('\n')[0]).toBe('Error: boom');
  });

  it.each([
    ['', '/'],
    ['#', '/'],
    ['#/settings/help', '/settings/help'],
  ])('route of hash %j is %s', (hash, route) => {
    expect(currentRoute(hash)).toBe(route);
  });
});

describe('support contacts', () => {
  it.each([
    ['+2348031234567', '+234 803 123 4567'],
    ['+234 803-123-4567', '+234 803 123 4567'],
    ['+234 (803) 123 4567', '+234 803 123 4567'],
    ['+23480312345678', '+23480312345678'],
    ['08031234567', '08031234567'],
    ['+44 20 7946 0958', '+44 20 7946 0958'],
  ])('formatIntlPhone(%j) = %j', (input, shown) => {
    expect(formatIntlPhone(input)).toBe(shown);
  });

  it('builds tel and messaging links from the digits', () => {
    expect(telUrl('+234 803-123-4567')).toBe('tel:+2348031234567');
    expect(whatsappUrl('+234 803 123 4567', 'https://chat.example')).toBe('https://chat.example/2348031234567');
  });

  it.each([
    [{}, { email: null, phone: null, whatsapp: null }],
    [{ VITE_SUPPORT_EMAIL: '  help@shop.test ', VITE_SUPPORT_PHONE: '   ' }, { email: 'help@shop.test', phone: null, whatsapp: null }],
    [{ VITE_SUPPORT_PHONE: '+2348031234567' }, { email: null, phone: '+2348031234567', whatsapp: '+2348031234567' }],
    [
      { VITE_SUPPORT_PHONE: '+2348031234567', VITE_SUPPORT_WHATSAPP: ' +2349000000000 ' },
      { email: null, phone: '+2348031234567', whatsapp: '+2349000000000' },
    ],
  ])('reads the build settings %j with nothing built in', (env, contacts) => {
    expect(supportContactsFrom(env)).toEqual(contacts);
  });
});
