import { afterEach, beforeEach, expect, test, vi } from 'vitest';

const library = vi.hoisted(() => ({ supported: true, loads: 0 }));
vi.mock('livekit-client', () => {
  library.loads += 1;
  return { isBrowserSupported: () => library.supported };
});

beforeEach(() => {
  vi.resetModules();
  library.loads = 0;
});

afterEach(() => {
  vi.unstubAllGlobals();
});

test.each([true, false])("WebRTC is the media library's answer (%s), asked once per page", async (supported) => {
  library.supported = supported;
  const { webRtcSupported, capabilities } = await import('./capabilities');
  await expect(webRtcSupported()).resolves.toBe(supported);
  await expect(capabilities()).resolves.toMatchObject({ webRtc: supported, desktopShell: false });
  expect(library.loads).toBeLessThanOrEqual(1);
});

test('the browser features are read from the objects that carry them', async () => {
  const { browserCapabilities } = await import('./capabilities');
  const before = browserCapabilities();
  vi.stubGlobal('navigator', { ...navigator, getBattery: () => undefined, connection: {}, permissions: {} });
  expect(browserCapabilities()).toMatchObject({ battery: true, networkInformation: true, permissions: true });
  expect(before).toMatchObject({ battery: false, networkInformation: false });
});

test.each([
  ['granted', async () => ({ state: 'granted' })],
  ['unknown', async () => Promise.reject(new TypeError('microphone is not a permission name'))],
])('the microphone permission answers %s', async (answer, query) => {
  vi.stubGlobal('navigator', { ...navigator, permissions: { query } });
  const { microphonePermission } = await import('./capabilities');
  await expect(microphonePermission()).resolves.toBe(answer);
});
