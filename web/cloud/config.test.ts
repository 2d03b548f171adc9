import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  BASE_URL_REFUSAL,
  clientId,
  getApiBaseUrl,
  isAcceptableBaseUrl,
  loadSettings,
  resetApiBaseUrl,
  setApiBaseUrl,
  setSettingsService,
} from './config';
import { api } from './client';
import { memorySettings, TEST_BASE } from './fakes';

beforeEach(() => {
  resetApiBaseUrl(TEST_BASE);
});

afterEach(() => {
  setSettingsService(null);
  vi.restoreAllMocks();
});

describe('the API base address', () => {
  it('loads the settings once for the whole page and takes their address', async () => {
    const settings = memorySettings({ apiBaseUrl: 'https://eu.example.test/api/v1//' });
    const load = vi.spyOn(settings, 'load');
    setSettingsService(settings);
    const [first, second] = await Promise.all([loadSettings(), loadSettings()]);
    expect(first).toBe(second);
    await loadSettings();
    expect(load).toHaveBeenCalledTimes(1);
    expect(getApiBaseUrl()).toBe('https://eu.example.test/api/v1');
    expect(api.defaults.baseURL).toBe('https://eu.example.test/api/v1');
  });

  it('saves a new address without trailing slashes', async () => {
    const settings = memorySettings();
    setSettingsService(settings);
    await setApiBaseUrl('https://eu.example.test/api/v1/ ');
    expect(getApiBaseUrl()).toBe('https://eu.example.test/api/v1');
    expect(settings.get().apiBaseUrl).toBe('https://eu.example.test/api/v1');
  });

  it.each([
    ['https://api.example.test/api/v1', true],
    ['http://127.0.0.1:8787/api/v1', true],
    ['http://localhost:8787/api/v1', true],
    ['http://[::1]:8787/api/v1', true],
    ['http://api.example.test/api/v1', false],
    ['ftp://api.example.test/', false],
    ['not an address', false],
  ])('%s may carry the session: %s', (address, expected) => {
    expect(isAcceptableBaseUrl(address)).toBe(expected);
  });

  it('refuses an address that would send the session in the clear, and ignores a stored one', async () => {
    const settings = memorySettings({ apiBaseUrl: 'http://api.example.test/api/v1' });
    setSettingsService(settings);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(setApiBaseUrl('http://api.example.test/api/v1')).rejects.toThrow(BASE_URL_REFUSAL);
    await loadSettings();
    expect(getApiBaseUrl()).toBe(TEST_BASE);
  });

  it("prefers the settings' client identifier when it has one", () => {
    setSettingsService(memorySettings({ clientId: 'from-settings' }));
    expect(clientId()).toBe('from-settings');
    setSettingsService(memorySettings({ clientId: '' }));
    expect(clientId()).toBe(import.meta.env.VITE_API_CLIENT_ID ?? '');
  });
});
