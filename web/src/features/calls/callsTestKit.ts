// The call store's tests: fresh modules per test, ports that record, a fake media room, a fetch that
// answers from a table, and a signalling server played on the fake socket.
import { vi } from 'vitest';
import type { FakeSocket } from '../../realtime/testing/fakeSocket';
import { silentAppPort } from '../../lib/testing/silentApp';

export const ME = 'me';
export const TOKEN = 'jwt-1';

export interface Request {
  method: string;
  path: string;
  body: unknown;
}

/** An answer, sent once `gate` (when given) opens; "hang" never answers. */
export type Answer = { status: number; body: unknown; gate?: Promise<void> } | 'hang';

/** What the signalling server answers to "voiceConnect"; null stays silent. */
export type VoiceAnswer = (payload: Record<string, unknown>) => [event: string, payload: unknown] | null;

export const credentials: VoiceAnswer = (payload) => [
  'VOICE_SERVER_UPDATE',
  { callId: payload.callId, token: 'media-token', endpoint: 'wss://media.example.test', connectionId: 'conn-1' },
];

export interface Kit {
  calls: typeof import('./index');
  actions: typeof import('./actions');
  signalling: typeof import('../../realtime/callSignalling');
  requests: Request[];
  rooms: import('./scriptedRoom').ScriptedRoom[];
  seen: string[];
  navigations: string[];
  answers: Map<string, Answer>;
  voice: { answer: VoiceAnswer };
}

/** Answers the client's messages on every socket the library opens. */
export function playServer(sockets: FakeSocket[], kit: Pick<Kit, 'voice'>): void {
  // The previous test's server lets go of the list.
  delete (sockets as { push?: unknown }).push;
  const push = sockets.push.bind(sockets);
  sockets.push = (...added: FakeSocket[]) => {
    for (const socket of added) {
      const send = socket.emit.bind(socket);
      socket.emit = (event: string, payload?: unknown) => {
        send(event, payload);
        if (event === 'voiceConnect') {
          const reply = kit.voice.answer(payload as Record<string, unknown>);
          if (reply) queueMicrotask(() => socket.fire(reply[0], reply[1]));
        }
        return socket;
      };
      queueMicrotask(() => socket.open());
    }
    return push(...added);
  };
}

export async function loadCalls(sockets: FakeSocket[]): Promise<Kit> {
  sockets.length = 0;
  vi.resetModules();
  const requests: Request[] = [];
  const answers = new Map<string, Answer>();
  vi.stubGlobal('fetch', (url: string, init: RequestInit = {}) => {
    const path = new URL(url).pathname;
    const method = init.method ?? 'GET';
    requests.push({ method, path, body: init.body ? JSON.parse(String(init.body)) : undefined });
    const answer = answers.get(`${method} ${path}`) ?? { status: 200, body: {} };
    if (answer === 'hang') return new Promise<Response>(() => undefined);
    return (answer.gate ?? Promise.resolve()).then(
      () =>
        new Response(JSON.stringify(answer.body), {
          status: answer.status,
          headers: { 'Content-Type': 'application/json' },
        }),
    );
  });
  await (await import('../../i18n/catalogs')).activateEnglish();
  const session = await import('../../realtime/session');
  session.registerRealtimeSession({
    getJWT: () => TOKEN,
    currentToken: () => TOKEN,
    snapshot: () => ({ isAuthenticated: true, userId: ME }),
    subscribe: () => () => {},
  });
  const { registerSession } = await import('../../lib/api/apiFetch');
  registerSession({ getJWT: () => TOKEN, refreshAccessToken: () => null });
  const navigations: string[] = [];
  const { appPort } = await import('../../lib/appPort');
  appPort.set({ ...silentAppPort(), navigateTo: (path) => navigations.push(path) });
  const calls = await import('./index');
  const { ScriptedRoom, scriptedRoomPort } = await import('./scriptedRoom');
  const rooms: InstanceType<typeof ScriptedRoom>[] = [];
  const seen: string[] = [];
  const note = (what: string) => () => void seen.push(what);
  calls.callPorts.set({
    room: scriptedRoomPort(() => {
      const room = new ScriptedRoom();
      rooms.push(room);
      return room;
    }),
    media: {
      flags: () => ({ selfMute: false, selfDeaf: false, selfVideo: false, selfStream: false }),
      setMicrophonePermission: (state) => seen.push(`mic ${state}`),
      stopVideoAndStream: note('stopVideoAndStream'),
      applyServerMute: (on) => seen.push(`serverMute ${on}`),
      applyServerDeafen: (on) => seen.push(`serverDeafen ${on}`),
      resetMediaState: note('resetMediaState'),
    },
    voice: {
      setContext: (context) => seen.push(`setContext ${JSON.stringify(context)}`),
      queueChange: note('queueChange'),
      reset: note('voice reset'),
      startPermissionWatch: (serverId, channelId) => seen.push(`watch ${serverId} ${channelId}`),
      stopPermissionWatch: note('stopPermissionWatch'),
      forgetServerFlags: note('forgetServerFlags'),
    },
  });
  calls.setCurrentUserId(ME);
  const voice = { answer: credentials };
  playServer(sockets, { voice });
  return {
    calls,
    actions: await import('./actions'),
    signalling: await import('../../realtime/callSignalling'),
    requests,
    rooms,
    seen,
    navigations,
    answers,
    voice,
  };
}

/** The REST calls made, as "METHOD path". */
export function restCalls(kit: Kit): string[] {
  return kit.requests.map((request) => `${request.method} ${request.path}`);
}

/** A promise the test opens when it wants. */
export function gate(): { promise: Promise<void>; open: () => void } {
  let open = () => undefined as void;
  const promise = new Promise<void>((resolve) => {
    open = resolve;
  });
  return { promise, open };
}
