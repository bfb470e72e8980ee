import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultSettings } from './defaults';
import { enumerateDevices, watchDevices } from './devices';
import { settingsState } from './state';

type Info = Pick<MediaDeviceInfo, 'deviceId' | 'label' | 'kind'>;

const info = (kind: MediaDeviceKind, deviceId: string, label = ''): Info => ({ kind, deviceId, label });

const domError = (name: string) => new DOMException(name, name);

/** A browser whose device list is `before` until a stream was granted, then `after`. */
function browser(before: Info[], after: Info[], grant: (constraints: MediaStreamConstraints) => void = () => undefined) {
  let granted = false;
  const stop = vi.fn();
  const mediaDevices = Object.assign(new EventTarget(), {
    enumerateDevices: vi.fn(async () => (granted ? after : before)),
    getUserMedia: vi.fn(async (constraints: MediaStreamConstraints) => {
      grant(constraints);
      granted = true;
      return { getTracks: () => [{ stop }] };
    }),
  });
  vi.stubGlobal('navigator', { mediaDevices });
  return { mediaDevices, stop };
}

const LABELLED = [
  info('audioinput', 'default', 'Default'),
  info('audioinput', 'mic-1', 'Fake Mic'),
  info('audiooutput', 'default', 'Default'),
  info('videoinput', 'cam-1', 'Fake Camera'),
];

beforeEach(() => {
  Object.assign(settingsState, defaultSettings());
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('enumerateDevices', () => {
  it('asks for a stream when nothing has a label, stops it, and lists the labelled devices', async () => {
    const { mediaDevices, stop } = browser(
      [info('audioinput', ''), info('videoinput', '')],
      LABELLED,
    );
    await enumerateDevices();
    expect(mediaDevices.getUserMedia).toHaveBeenCalledWith({ audio: true, video: true });
    expect(stop).toHaveBeenCalled();
    expect(settingsState.devicePermissions).toEqual({ microphone: 'granted', camera: 'granted', speaker: 'granted' });
    expect(settingsState.audioInputDevices.map((d) => d.label)).toEqual(['Default', 'Fake Mic']);
    expect(settingsState.selectedAudioInput).toBe('default');
    expect(settingsState.selectedVideoInput).toBe('cam-1');
    expect(settingsState.isEnumeratingDevices).toBe(false);
  });

  it('without a camera asks for the microphone alone', async () => {
    const { mediaDevices } = browser([info('audioinput', '')], LABELLED.slice(0, 3));
    await enumerateDevices();
    expect(mediaDevices.getUserMedia).toHaveBeenCalledWith({ audio: true, video: false });
    expect(settingsState.videoInputDevices).toEqual([]);
    expect(settingsState.selectedVideoInput).toBeNull();
  });

  it.each(['NotFoundError', 'OverconstrainedError'])(
    'a joint request failing with %s is asked again for the microphone alone',
    async (name) => {
      const { mediaDevices } = browser([info('audioinput', ''), info('videoinput', '')], LABELLED.slice(0, 3), (c) => {
        if (c.video) throw domError(name);
      });
      await enumerateDevices();
      expect(mediaDevices.getUserMedia.mock.calls.map(([c]) => c)).toEqual([
        { audio: true, video: true },
        { audio: true, video: false },
      ]);
      expect(settingsState.devicePermissions.microphone).toBe('granted');
      expect(settingsState.devicePermissions.camera).toBe('prompt');
      expect(settingsState.selectedAudioInput).toBe('default');
    },
  );

  it.each([
    ['NotAllowedError', 'denied'],
    ['AbortError', 'prompt'],
  ])('a refused request (%s) records %s and keeps the unlabelled list', async (name, word) => {
    browser([info('audioinput', 'x1'), info('videoinput', 'y1')], LABELLED, () => {
      throw domError(name);
    });
    await enumerateDevices();
    expect(settingsState.devicePermissions).toEqual({ microphone: word, camera: word, speaker: 'granted' });
    expect(settingsState.audioInputDevices).toEqual([{ deviceId: 'x1', label: '', kind: 'audioinput' }]);
    expect(settingsState.selectedAudioInput).toBe('x1');
  });

  it('does not ask when told not to', async () => {
    const { mediaDevices } = browser([info('audioinput', 'x1')], LABELLED);
    await enumerateDevices(false);
    expect(mediaDevices.getUserMedia).not.toHaveBeenCalled();
  });

  it('an unplugged selection falls back to default, else to the first device', async () => {
    settingsState.selectedAudioInput = 'usb-mic';
    settingsState.selectedVideoInput = 'usb-cam';
    browser(LABELLED, LABELLED);
    await enumerateDevices();
    expect(settingsState.selectedAudioInput).toBe('default');
    expect(settingsState.selectedVideoInput).toBe('cam-1');
  });

  it('a failing list records the refusal and rethrows', async () => {
    const failure = domError('NotAllowedError');
    vi.stubGlobal('navigator', { mediaDevices: { enumerateDevices: vi.fn().mockRejectedValue(failure) } });
    await expect(enumerateDevices()).rejects.toBe(failure);
    expect(settingsState.devicePermissions.microphone).toBe('denied');
    expect(settingsState.isEnumeratingDevices).toBe(false);
  });

  it('a device change enumerates again until the watch stops', async () => {
    const { mediaDevices } = browser(LABELLED, LABELLED);
    const stop = watchDevices();
    mediaDevices.dispatchEvent(new Event('devicechange'));
    await vi.waitFor(() => expect(mediaDevices.enumerateDevices).toHaveBeenCalledTimes(1));
    expect(settingsState.audioInputDevices).toHaveLength(2);
    stop();
    mediaDevices.dispatchEvent(new Event('devicechange'));
    expect(mediaDevices.enumerateDevices).toHaveBeenCalledTimes(1);
  });
});
