import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import { useVoiceConnection } from './hooks';
import { connectionState, reconnectState } from './state';

function Panel() {
  const voice = useVoiceConnection();
  return (
    <p>
      {voice.phase} connecting={String(voice.isConnecting)} connected={String(voice.isConnected)}{' '}
      error={String(voice.hasError)} {voice.error ?? voice.reconnectError ?? ''}
    </p>
  );
}

afterEach(() => {
  cleanup();
  Object.assign(connectionState, { phase: 'idle', error: null });
  Object.assign(reconnectState, { isReconnecting: false, hasFailed: false, error: null });
});

test.each([
  ['awaiting_credentials', null, false, 'awaiting_credentials connecting=true connected=false error=false'],
  ['connected', null, false, 'connected connecting=false connected=true error=false'],
  ['error', 'Connection lost', false, 'error connecting=false connected=false error=true Connection lost'],
  ['idle', null, true, 'idle connecting=false connected=false error=true gone'],
] as const)('phase %s, error %s, failed fallback %s', async (phase, error, failed, text) => {
  render(<Panel />);
  await act(async () => {
    Object.assign(connectionState, { phase, error });
    Object.assign(reconnectState, { hasFailed: failed, error: failed ? 'gone' : null });
  });
  expect(screen.getByText(text)).toBeTruthy();
});
