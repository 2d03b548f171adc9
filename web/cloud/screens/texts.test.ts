import type { AxiosResponse } from 'axios';
import { describe, expect, it } from 'vitest';
import { badResponseError, networkError } from '../errors';
import {
  businessCreateErrorText,
  cloudPasswordProblem,
  codeErrorText,
  minutesAndSeconds,
  retrySeconds,
  signUpErrorText,
  tokenFromLink,
} from './texts';

const answered = (status: number, data: unknown = {}) => badResponseError({ status, data, headers: {} } as AxiosResponse);

describe('tokenFromLink', () => {
  it.each([
    ['https://app.example/confirm?lang=en&token=abc%2B1%3D&next=%2Fhome', 'abc+1='],
    ['  https://app.example/confirm?token=xyz#top  ', 'xyz'],
    ['https://app.example/confirm?token=%E0%A4%A', '%E0%A4%A'],
    ['  K7Q2-ZZ91  ', 'K7Q2-ZZ91'],
    ['here is my code 123456', ''],
    ['', ''],
  ])('%j gives %j', (text, token) => {
    expect(tokenFromLink(text)).toBe(token);
  });
});

describe('cloudPasswordProblem', () => {
  it.each([
    ['short1', 'Use at least 8 characters.'],
    ['longenough', 'Use letters and numbers.'],
    ['12345678', 'Use letters and numbers.'],
    ['market24', undefined],
  ])('%j', (password, problem) => {
    expect(cloudPasswordProblem(password)).toBe(problem);
  });
});

describe('error wording', () => {
  it.each<[string, string]>([
    [signUpErrorText(answered(409)), 'An account with this email already exists. Sign in instead.'],
    [signUpErrorText(answered(503)), 'New sign-ups are paused right now. Please try again later.'],
    [signUpErrorText(answered(429)), 'Too many tries. Wait a moment and try again.'],
    [signUpErrorText(answered(422, { detail: 'Email is not valid' })), 'Email is not valid'],
    [signUpErrorText(new Error('boom')), 'Could not create the account.'],
    [codeErrorText(answered(401, { detail: 'Invalid OTP' }), true), 'That code is wrong or has expired. Each wrong try uses the code up, so ask for a new one.'],
    [codeErrorText(answered(401, { detail: 'Wrong email or password' }), false), 'Wrong email or password'],
    [codeErrorText(answered(503), false), 'We could not send the code. Try again in a moment.'],
    [codeErrorText(networkError(''), false), 'Login failed. Please check your credentials.'],
    [codeErrorText(new Error('Signing in needs an internet connection. Check the connection and try again.'), false), 'Signing in needs an internet connection. Check the connection and try again.'],
    [businessCreateErrorText(answered(401, { detail: 'Please verify your email address' })), 'Confirm your email first, then try again.'],
    [businessCreateErrorText(answered(401, { detail: 'Session expired' })), 'Session expired'],
    [businessCreateErrorText(answered(409)), 'A business with this email already exists. Use a different business email.'],
    [businessCreateErrorText(new Error('x')), 'Could not create the business.'],
  ])('%j', (text, expected) => {
    expect(text).toBe(expected);
  });
});

describe('countdowns', () => {
  it.each([
    [42.2, 43],
    [5, 5],
    [undefined, 0],
    [-3, 0],
    ['x', 0],
  ])('retry_after %j waits %i s', (retryAfter, seconds) => {
    expect(retrySeconds(retryAfter)).toBe(seconds);
  });

  it.each([
    [299, '4:59'],
    [60, '1:00'],
    [9, '0:09'],
  ])('%i s reads %s', (seconds, text) => {
    expect(minutesAndSeconds(seconds)).toBe(text);
  });
});
