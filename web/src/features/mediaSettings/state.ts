// The settings store: devices, selections, capture and playback settings, and the device tests.
import { proxy } from 'valtio';
import { createStoreHook } from '../../lib/storeHook';
import type { SettingsState } from './defaults';
import { loadSettings } from './persist';

export const settingsState = proxy<SettingsState>(loadSettings());

export const useSettingsStore = createStoreHook(settingsState);

/** What the media room engine reads when it builds rooms and tracks. */
export const settingsStoreAdapter = { getState: (): SettingsState => settingsState };
