// Request errors of the cloud client: how the client makes them, and (from
// request-errors.ts) how the screens tell them apart and word them.

import { AxiosError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import type { RequestError } from './request-errors';

export * from './request-errors';

/** No answer came: the network failed or the request was refused before it was sent. */
export function networkError(message: string, config?: InternalAxiosRequestConfig): RequestError {
  return new AxiosError(message, AxiosError.ERR_NETWORK, config);
}

export function timeoutError(ms: number, config?: InternalAxiosRequestConfig): RequestError {
  return new AxiosError(`timeout of ${ms}ms exceeded`, AxiosError.ECONNABORTED, config);
}

/** The request was refused on this side because it cannot be valid. */
export function badRequestError(message: string, config?: InternalAxiosRequestConfig): RequestError {
  return new AxiosError(message, AxiosError.ERR_BAD_REQUEST, config);
}

/** The server answered with a status outside 200 to 299. */
export function badResponseError(response: AxiosResponse, config?: InternalAxiosRequestConfig): RequestError {
  return new AxiosError(
    `Request failed with status code ${response.status}`,
    AxiosError.ERR_BAD_RESPONSE,
    config,
    undefined,
    response,
  );
}
