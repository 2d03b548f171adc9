// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  forgetReceiptSettings,
  LEGACY_AUTO_PRINT_KEY,
  readReceiptSettings,
  RECEIPT_DEFAULTS,
  RECEIPT_SETTINGS_KEY,
  saveReceiptSettings,
  subscribeReceiptSettings,
} from './settings';

beforeEach(() => {
  localStorage.clear();
  forgetReceiptSettings();
});
afterEach(() => vi.restoreAllMocks());

const stored = (value: unknown) => localStorage.setItem(RECEIPT_SETTINGS_KEY, JSON.stringify(value));

describe('loading the receipt settings', () => {
  it('gives the defaults when nothing is stored', () => {
    expect(readReceiptSettings()).toEqual(RECEIPT_DEFAULTS);
  });

  it.each([
    ['a long message is cut to 120 characters', { message: 'm'.repeat(150) }, { message: 'm'.repeat(120) }],
    ['an unknown paper width', { paper: '57' }, { paper: '80' }],
    ['a number for the paper', { paper: 58 }, { paper: '80' }],
    ['an unknown face', { font: 'serif' }, { font: 'sans' }],
    ['a text where a switch belongs', { showCustomer: 'no', customerScreen: 0 }, { showCustomer: true, customerScreen: true }],
    ['a message that is not text', { message: 5, returns: null }, { message: RECEIPT_DEFAULTS.message, returns: '' }],
    ['valid values stay', { font: 'mono', paper: '58', showTaxId: true, returns: '  7 days ' }, { font: 'mono', paper: '58', showTaxId: true, returns: '  7 days ' }],
  ])('%s', (_, record, expected) => {
    stored(record);
    expect(readReceiptSettings()).toEqual({ ...RECEIPT_DEFAULTS, ...expected });
  });

  it.each([
    ['no record, legacy "off"', null, 'off', false],
    ['no record, legacy "off" as JSON', null, '"off"', false],
    ['no record, legacy "on"', null, 'on', true],
    ['a record with autoPrint true wins over the legacy key', { autoPrint: true }, 'off', true],
    ['a record without a valid autoPrint reads the legacy key', { autoPrint: 'yes' }, 'off', false],
  ])('automatic printing: %s', (_, record, legacy, expected) => {
    if (record) stored(record);
    localStorage.setItem(LEGACY_AUTO_PRINT_KEY, legacy);
    expect(readReceiptSettings().autoPrint).toBe(expected);
  });

  it('gives exactly the defaults for unreadable JSON, without reading the legacy key', () => {
    localStorage.setItem(RECEIPT_SETTINGS_KEY, '{"message": ');
    localStorage.setItem(LEGACY_AUTO_PRINT_KEY, 'off');
    expect(readReceiptSettings()).toEqual(RECEIPT_DEFAULTS);
  });

  it('reads the storage once per page', () => {
    stored({ paper: '58' });
    expect(readReceiptSettings().paper).toBe('58');
    stored({ paper: '80' });
    expect(readReceiptSettings().paper).toBe('58');
  });
});

describe('saving the receipt settings', () => {
  it('merges, checks, stores and tells every listener', () => {
    const heard = vi.fn();
    const stop = subscribeReceiptSettings(heard);
    const next = saveReceiptSettings({ paper: '58', message: 'x'.repeat(130) });
    expect(next).toEqual({ ...RECEIPT_DEFAULTS, paper: '58', message: 'x'.repeat(120) });
    expect(JSON.parse(localStorage.getItem(RECEIPT_SETTINGS_KEY) ?? 'null')).toEqual(next);
    expect(readReceiptSettings()).toBe(next);
    expect(heard).toHaveBeenCalledTimes(1);
    stop();
    saveReceiptSettings({ paper: '80' });
    expect(heard).toHaveBeenCalledTimes(1);
    // The legacy key is never written.
    expect(localStorage.getItem(LEGACY_AUTO_PRINT_KEY)).toBeNull();
  });

  it('keeps the new settings for the page when the storage refuses the write', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    expect(saveReceiptSettings({ autoPrint: false }).autoPrint).toBe(false);
    expect(readReceiptSettings().autoPrint).toBe(false);
  });
});
