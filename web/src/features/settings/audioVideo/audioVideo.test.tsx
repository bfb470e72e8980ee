import { I18nProvider } from '@lingui/react';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { activateEnglish, i18n } from '../../../i18n/catalogs';
import { defaultSettings, mediaSettingsPorts, settingsState, type ActiveCall } from '../../mediaSettings';
import { AudioVideoSettings } from './AudioVideoSettings';

const DEVICES = [
  { kind: 'audioinput', deviceId: 'default', label: 'Default' },
  { kind: 'audioinput', deviceId: '0123456789abcdef', label: '' },
  { kind: 'audiooutput', deviceId: 'out-1', label: 'Desk speakers' },
];

beforeAll(async () => {
  await activateEnglish();
});

beforeEach(() => {
  Object.assign(settingsState, defaultSettings());
  const idle = () => false;
  mediaSettingsPorts.set({
    call: {
      isConnected: idle,
      isMuted: () => true,
      isCameraOn: idle,
      isScreenSharing: idle,
      applySelectedDevicesToActiveCall: async () => undefined,
      restartMicrophone: async () => undefined,
      restartScreenShare: async () => undefined,
      liveMicrophone: () => null,
    } satisfies ActiveCall,
  });
  vi.stubGlobal('navigator', {
    mediaDevices: Object.assign(new EventTarget(), { enumerateDevices: async () => DEVICES }),
  });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const show = () =>
  render(
    <I18nProvider i18n={i18n}>
      <AudioVideoSettings />
    </I18nProvider>,
  );

it('lists the devices on opening, naming an unlabelled one by its id', async () => {
  show();
  const microphones = await screen.findByRole('combobox', { name: 'Microphone' });
  await vi.waitFor(() => expect(within(microphones).getAllByRole('option')).toHaveLength(3));
  expect(within(microphones).getAllByRole('option').map((o) => o.textContent)).toEqual([
    'Select Microphone',
    'Default',
    'Microphone 01234567',
  ]);
  expect((microphones as HTMLSelectElement).value).toBe('default');
  expect(screen.getByRole('combobox', { name: 'Camera' })).toHaveProperty('value', '');
  expect(screen.getAllByRole('button', { name: 'Test' }).map((b) => (b as HTMLButtonElement).disabled)).toEqual([false, true]);
});

it('the four tabs keep their settings, and reset keeps push-to-talk', async () => {
  show();
  fireEvent.click(screen.getByRole('tab', { name: 'Audio' }));
  fireEvent.click(screen.getByRole('switch', { name: /Enable Push to Talk/ }));
  expect(settingsState.pushToTalk.enabled).toBe(true);
  const delay = await screen.findByRole('slider', { name: /Release Delay/ });
  fireEvent.change(delay, { target: { value: '350' } });
  expect(settingsState.pushToTalk.releaseDelay).toBe(350);
  fireEvent.click(screen.getByRole('switch', { name: 'Noise Suppression' }));
  expect(settingsState.audioSettings.noiseSuppression).toBe(false);

  fireEvent.click(screen.getByRole('tab', { name: 'Video' }));
  const frameRates = screen.getByRole('combobox', { name: 'Frame Rate' });
  expect(within(frameRates).getAllByRole('option').map((o) => o.textContent)).toEqual(['15 fps', '30 fps']);

  fireEvent.click(screen.getByRole('tab', { name: 'Info' }));
  expect(screen.getByText('Camera: Max 1920x1080 @ 30fps')).toBeTruthy();

  fireEvent.click(screen.getByRole('button', { name: 'Reset to Defaults' }));
  expect(settingsState.audioSettings.noiseSuppression).toBe(true);
  expect(settingsState.pushToTalk).toEqual({ enabled: true, key: 'KeyT', releaseDelay: 350 });
  expect(screen.getByText('Changes save automatically')).toBeTruthy();
});

it('arrow keys move between the tabs', () => {
  show();
  const devices = screen.getByRole('tab', { name: 'Devices' });
  fireEvent.keyDown(devices, { key: 'ArrowLeft' });
  expect(screen.getByRole('tab', { name: 'Info' }).getAttribute('aria-selected')).toBe('true');
  expect(document.activeElement?.textContent).toBe('Info');
});
