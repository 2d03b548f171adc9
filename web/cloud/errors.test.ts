import type { AxiosResponse } from 'axios';
import { describe, expect, it } from 'vitest';
import { StoreNotReadyError } from '../frame/errors';
import { OfflineUnavailableError } from './connectivity';
import {
  apiErrorText,
  badResponseError,
  fieldErrors,
  isNetworkClassError,
  networkError,
  timeoutError,
} from './errors';
import { normalizeTimestamps } from './timestamps';

const answered = (status: number, data: unknown) =>
  badResponseError({ status, statusText: '', data, headers: {}, config: {} } as AxiosResponse);

describe('apiErrorText', () => {
  it.each([
    ['an error that is not a request error', new OfflineUnavailableError(), 'Something went wrong.'],
    ['a store that is still opening', new StoreNotReadyError(), 'Something went wrong.'],
    ['a plain value', 'boom', 'Something went wrong.'],
    ['429, whatever the body says', answered(429, { detail: 'slow down' }), 'Too many requests. Wait a moment and try again.'],
    ['a text detail', answered(400, { detail: 'Email taken', error: 'x' }), 'Email taken'],
    ['a detail list naming a field its message leaves out', answered(422, { detail: [{ loc: ['body', 'pin'], msg: 'must be 4 digits' }] }), 'pin: must be 4 digits'],
    ['a detail list whose message names the field', answered(422, { detail: [{ field: 'email', message: 'Email is invalid' }] }), 'Email is invalid'],
    ['a detail list item without a field', answered(422, { detail: [{ msg: 'Bad input' }] }), 'Bad input'],
    ['an error text', answered(400, { error: 'Insufficient balance', message: 'm' }), 'Insufficient balance'],
    ['a message', answered(400, { error: '', message: 'Closed today' }), 'Closed today'],
    ['an answer without text of its own', answered(502, '<html>bad gateway</html>'), 'Request failed with status code 502'],
    ['no answer', networkError('Network Error: refused'), 'Network Error: refused'],
    ['a time-out', timeoutError(30000), 'timeout of 30000ms exceeded'],
  ])('%s', (_name, error, text) => {
    expect(apiErrorText(error)).toBe(text);
  });

  it('uses the caller fallback for other errors', () => {
    expect(apiErrorText(new Error('x'), 'Could not save.')).toBe('Could not save.');
  });
});

describe('fieldErrors', () => {
  it('maps a 422 detail list by field, the first message of a field winning', () => {
    const error = answered(422, {
      detail: [
        { loc: ['body', 'pin'], msg: 'must be 4 digits' },
        { field: 'email', message: 'taken' },
        { loc: ['body', 'pin'], msg: 'second' },
        'junk',
      ],
    });
    expect(fieldErrors(error)).toEqual({ pin: 'must be 4 digits', email: 'taken' });
  });

  it.each([
    ['another status', answered(400, { detail: [{ field: 'a', msg: 'b' }] })],
    ['a text detail', answered(422, { detail: 'nope' })],
    ['not a request error', new Error('x')],
  ])('is empty for %s', (_name, error) => {
    expect(fieldErrors(error)).toEqual({});
  });
});

describe('isNetworkClassError', () => {
  it.each([
    ['no answer', networkError('Network Error'), true],
    ['a time-out', timeoutError(6000), true],
    ['a server failure', answered(500, {}), true],
    ['a 503', answered(503, {}), true],
    ['a 404', answered(404, {}), false],
    ['a 401', answered(401, {}), false],
    ['an error that is not a request error', new OfflineUnavailableError(), false],
  ])('%s → %s', (_name, error, expected) => {
    expect(isNetworkClassError(error)).toBe(expected);
  });
});

describe('normalizeTimestamps', () => {
  it.each([
    ['2024-05-01 10:15', '2024-05-01T10:15Z'],
    ['2024-05-01 10:15:07', '2024-05-01T10:15:07Z'],
    ['2024-05-01T10:15:07.123456', '2024-05-01T10:15:07.123456Z'],
    ['2024-05-01T10:15:07Z', '2024-05-01T10:15:07Z'],
    ['2024-05-01T10:15:07+01:00', '2024-05-01T10:15:07+01:00'],
    ['2024-05-01', '2024-05-01'],
    ['2024-05-01 10:15 and more', '2024-05-01 10:15 and more'],
  ])('%s → %s', (input, output) => {
    expect(normalizeTimestamps(input)).toBe(output);
  });

  it('fixes arrays and plain objects in place, but leaves values deeper than 32 levels alone', () => {
    const shallow = { sales: [{ created_at: '2024-05-01 10:15:00' }] };
    normalizeTimestamps(shallow);
    expect(shallow.sales[0].created_at).toBe('2024-05-01T10:15:00Z');

    let deep: Record<string, unknown> = { at: '2024-05-01 10:15:00' };
    const innermost = deep;
    for (let i = 0; i < 40; i += 1) deep = { next: deep };
    normalizeTimestamps(deep);
    expect(innermost.at).toBe('2024-05-01 10:15:00');
  });

  it('leaves objects that are not plain alone', () => {
    class Row {
      at = '2024-05-01 10:15:00';
    }
    const row = new Row();
    normalizeTimestamps({ row });
    expect(row.at).toBe('2024-05-01 10:15:00');
  });
});
