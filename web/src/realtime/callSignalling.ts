// The call-signalling connection: a second Socket.IO connection to the gateway's address, used only
// for calls. Every server event reaches local listeners through one relay per event name, so a
// listener is called once per event whatever was connected when it was added. The library's own
// reconnection is off: the back-off below is the only one, so its five attempts are real.
import { io, type Socket } from 'socket.io-client';
import { clock, type TimerHandle } from '../lib/clock';
import { config } from '../lib/config';
import { isRecord, nonEmptyText } from '../lib/guards';
import { createLogger } from '../lib/logger';
import { describeError } from '../lib/result';
import { messageToken } from './session';

const logger = createLogger('CallSocketService');

export type CallListener = (payload: unknown) => void;

export interface VoiceServerUpdate {
  callId: string;
  token: string;
  endpoint?: string;
  connectionId?: string | null;
}

export interface VoiceFlags {
  selfMute?: boolean;
  selfDeaf?: boolean;
  selfVideo?: boolean;
  selfStream?: boolean;
}

export interface VoiceContext {
  serverId?: string | null;
  channelId?: string | null;
}

/** A failed voice step: the plain message and the code callers report. */
export class VoiceError extends Error {
  readonly code: string;
  constructor(message: string, code: string) {
    super(message);
    this.name = 'VoiceError';
    this.code = code;
  }
}

export const NOT_CONNECTED = 'Not connected to socket server';
export const VOICE_TIMEOUT = 'Voice connect timed out (10s)';
export const VOICE_CONNECT_TIMEOUT_MS = 10_000;
const CONNECT_TIMEOUT_MS = 10_000;

/** The server events handed to local listeners. */
export const RELAYED_EVENTS = [
  'VOICE_SERVER_UPDATE',
  'voiceError',
  'callJoinSuccess',
  'callJoinError',
  'participantJoined',
  'participantLeft',
  'participantMediaUpdated',
  'CALL_PERMISSION_UPDATE',
  'screenShareViewersUpdated',
  'joinedRoom',
  'leftRoom',
  'authenticated',
  'authenticationError',
  'participantStateUpdated',
  'mediaStateChanged',
  'chatMessage',
  'chatReaction',
  'callEnded',
  'callParticipants',
  'mediaChangeApproved',
  'mediaChangeRejected',
  'participantMediaChanged',
  'participantMediaChangeFailed',
  'participantVideoUpdated',
  'participantNetworkUpdated',
  'participantSpeakingUpdated',
  'participantServerMuted',
  'participantServerDeafened',
  'participantPerformanceAlert',
  'callEvent',
  'screenShareMetadata',
  'error',
] as const;

const RELAYED = new Set<string>(RELAYED_EVENTS);

interface Entry {
  listener: CallListener;
  /** Added by a store: survives a view's cleanup. */
  lasting: boolean;
}

export class CallSocketService {
  socket: Socket | null = null;
  isConnected = false;
  reconnectAttempts = 0;
  readonly maxReconnectAttempts = 5;
  readonly reconnectDelay = 1000;
  readonly eventHandlers = new Map<string, Entry[]>();
  currentRoom: string | null = null;
  userId: string | null = null;
  serverUrl: string = config.realtimeUrl;
  /** Where connect() goes when given no address; the test pages point it at their server. */
  defaultUrl: string = config.realtimeUrl;
  isManualDisconnect = false;

  private opening: Promise<void> | null = null;
  private reconnectTimer: TimerHandle | undefined;
  private relayed = new WeakMap<Socket, Set<string>>();

  /** Resolves once connected; a connect already in flight is shared. */
  connect(url: string = this.defaultUrl, userId: string | null = null): Promise<void> {
    if (this.isConnected && this.socket?.connected) return Promise.resolve();
    if (this.opening) return this.opening;
    this.serverUrl = url;
    this.userId = userId;
    this.isManualDisconnect = false;
    this.clearReconnect();
    this.dropSocket();
    const socket = io(url, {
      transports: ['websocket', 'polling'],
      upgrade: true,
      rememberUpgrade: true,
      timeout: CONNECT_TIMEOUT_MS,
      forceNew: true,
      reconnection: false,
    });
    this.socket = socket;
    this.installRelays(socket);
    const opening = new Promise<void>((resolve, reject) => {
      socket.on('connect', () => {
        this.isConnected = true;
        this.reconnectAttempts = 0;
        this.clearReconnect();
        if (this.userId) this.send('authenticate', {});
        resolve();
      });
      socket.on('connect_error', (error: Error) => {
        this.isConnected = false;
        reject(error);
        // A failed first connect is the caller's to report; a failed reconnect tries the next step.
        if (this.reconnectAttempts > 0) this.scheduleReconnect();
      });
      socket.on('disconnect', (reason: string) => this.onDisconnect(reason));
    });
    this.opening = opening;
    const settle = () => {
      if (this.opening === opening) this.opening = null;
    };
    opening.then(settle, settle);
    return opening;
  }

  disconnect(): void {
    this.isManualDisconnect = true;
    this.clearReconnect();
    this.dropSocket();
    this.currentRoom = null;
    this.reconnectAttempts = 0;
  }

  /** Removes the listeners views added, then closes the connection; the stores' listeners stay. */
  cleanup(): void {
    for (const [event, entries] of this.eventHandlers) {
      const lasting = entries.filter((entry) => entry.lasting);
      if (lasting.length > 0) this.eventHandlers.set(event, lasting);
      else this.eventHandlers.delete(event);
    }
    this.disconnect();
  }

  /** A view's listener; cleanup() removes it. Answers the remover. */
  on(event: string, listener: CallListener): () => void {
    return this.add(event, listener, false);
  }

  /** A store's listener: kept across cleanup(). */
  onLasting(event: string, listener: CallListener): () => void {
    return this.add(event, listener, true);
  }

  off(event: string, listener: CallListener): void {
    const entries = this.eventHandlers.get(event);
    if (!entries) return;
    const rest = entries.filter((entry) => entry.listener !== listener);
    if (rest.length > 0) this.eventHandlers.set(event, rest);
    else this.eventHandlers.delete(event);
  }

  /** Tells local listeners, then sends the message with the token while connected. */
  emit(event: string, payload?: unknown): void {
    this.deliver(event, payload);
    this.send(event, payload);
  }

  connected(): boolean {
    return this.isConnected && this.socket?.connected === true;
  }

  voiceConnect(
    callId: string,
    context: VoiceContext = {},
    flags: VoiceFlags = {},
  ): Promise<VoiceServerUpdate> {
    if (!this.connected()) return Promise.reject(new VoiceError(NOT_CONNECTED, 'VOICE_NOT_CONNECTED'));
    return new Promise((resolve, reject) => {
      const finish = () => {
        clock.clearTimeout(timer);
        this.off('VOICE_SERVER_UPDATE', onUpdate);
        this.off('voiceError', onError);
      };
      const onUpdate: CallListener = (payload) => {
        if (!isRecord(payload) || payload.callId !== callId) return;
        finish();
        logger.log('VOICE_SERVER_UPDATE for call', callId);
        resolve(payload as unknown as VoiceServerUpdate);
      };
      const onError: CallListener = (payload) => {
        finish();
        const record = isRecord(payload) ? payload : {};
        reject(
          new VoiceError(
            nonEmptyText(record.message) ?? 'Voice connect failed',
            nonEmptyText(record.code) ?? 'VOICE_UNKNOWN_ERROR',
          ),
        );
      };
      const timer = clock.setTimeout(() => {
        finish();
        reject(new VoiceError(VOICE_TIMEOUT, 'VOICE_TIMEOUT'));
      }, VOICE_CONNECT_TIMEOUT_MS);
      this.add('VOICE_SERVER_UPDATE', onUpdate, true);
      this.add('voiceError', onError, true);
      this.send('voiceConnect', {
        callId,
        serverId: context.serverId ?? null,
        channelId: context.channelId ?? null,
        selfMute: flags.selfMute ?? false,
        selfDeaf: flags.selfDeaf ?? false,
        selfVideo: flags.selfVideo ?? false,
        selfStream: flags.selfStream ?? false,
      });
    });
  }

  voiceDisconnect(): void {
    this.send('voiceDisconnect', {});
  }

  joinRoom(roomName: string): void {
    if (!this.connected()) return;
    this.currentRoom = roomName;
    this.send('joinRoom', { roomName });
  }

  private add(event: string, listener: CallListener, lasting: boolean): () => void {
    const entries = this.eventHandlers.get(event) ?? [];
    this.eventHandlers.set(event, [...entries, { listener, lasting }]);
    if (this.socket && !RELAYED.has(event)) this.relay(this.socket, event);
    return () => this.off(event, listener);
  }

  private send(event: string, payload: unknown): void {
    if (!this.connected()) return;
    const jwt = messageToken();
    this.socket?.emit(event, isRecord(payload) ? { ...payload, jwt } : { data: payload, jwt });
  }

  private deliver(event: string, payload: unknown): void {
    for (const { listener } of this.eventHandlers.get(event) ?? []) {
      try {
        listener(payload);
      } catch (error) {
        logger.warn(`Listener of ${event} threw:`, describeError(error));
      }
    }
  }

  private relay(socket: Socket, event: string): void {
    const names = this.relayed.get(socket) ?? new Set<string>();
    this.relayed.set(socket, names);
    if (names.has(event)) return;
    names.add(event);
    socket.on(event, (payload: unknown) => this.deliver(event, payload));
  }

  private installRelays(socket: Socket): void {
    for (const event of RELAYED_EVENTS) this.relay(socket, event);
    for (const event of this.eventHandlers.keys()) this.relay(socket, event);
    socket.on('joinedRoom', (payload: unknown) => {
      if (isRecord(payload)) this.currentRoom = nonEmptyText(payload.roomName) ?? this.currentRoom;
    });
    socket.on('leftRoom', (payload: unknown) => {
      if (isRecord(payload) && payload.roomName === this.currentRoom) this.currentRoom = null;
    });
  }

  private onDisconnect(reason: string): void {
    this.isConnected = false;
    if (this.isManualDisconnect) return;
    if (reason === 'io server disconnect') {
      this.deliver('serverDisconnect', { reason });
      return;
    }
    this.scheduleReconnect();
  }

  private scheduleReconnect(): void {
    if (this.isManualDisconnect || this.reconnectTimer !== undefined) return;
    if (this.reconnectAttempts >= this.maxReconnectAttempts) {
      if (this.reconnectAttempts === this.maxReconnectAttempts) {
        logger.warn('Call signalling: no more reconnect attempts');
      }
      return;
    }
    const delay = this.reconnectDelay * 2 ** this.reconnectAttempts;
    this.reconnectTimer = clock.setTimeout(() => {
      this.reconnectTimer = undefined;
      if (this.connected() || this.isManualDisconnect) return;
      this.reconnectAttempts += 1;
      logger.log(`Reconnect attempt ${this.reconnectAttempts}`);
      if (this.socket) this.socket.connect();
      else void this.connect(this.serverUrl, this.userId).catch(() => undefined);
    }, delay);
  }

  private clearReconnect(): void {
    clock.clearTimeout(this.reconnectTimer);
    this.reconnectTimer = undefined;
  }

  private dropSocket(): void {
    const socket = this.socket;
    this.socket = null;
    this.isConnected = false;
    this.opening = null;
    if (!socket) return;
    socket.removeAllListeners();
    socket.disconnect();
  }
}

/** The one call-signalling connection of the page. */
export const socketService = new CallSocketService();
