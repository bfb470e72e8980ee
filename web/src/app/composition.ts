// The composition root: builds and joins every store, service and processor, once, before any
// connection opens: what the signed-out pages need before the first render, the signed-in side
// (signedInParts.ts) when the first session starts, before the gateway connects. Every entry a
// lower layer asks for is filled here; an entry whose feature is not built yet is a notBuilt(...)
// line below, so the list of what is missing is this file.
import { lazy } from 'react';
import { subscribe } from 'valtio';
import { subscribeKey } from 'valtio/utils';
import {
  authState,
  followOtherTabs,
  getJWT,
  getRefreshToken,
  refreshAccessToken,
  resetAuthProfiles,
  sessionServicesPort,
} from '../features/auth';
import { loadActivityDetection } from '../features/activity';
import type { RoomFactory } from '../features/mediaEngine';
import { setMode, themeState } from '../features/theme';
import { registerSession } from '../lib/api/apiFetch';
import { appPort, type AppPort } from '../lib/appPort';
import { createLogger } from '../lib/logger';
import { registerUserScopedReset } from '../lib/userScope';
import type { QueryCache } from '../realtime/eventRouter';
import type { EventName } from '../realtime/events';
import type { Handler, NamedProcessor, ProcessorTable } from '../realtime/processors';
import { showConfirm, showError, showSuccess } from './services/alerts';
import { openModal } from './services/modals';
import { navigateTo, registerServerLookup, resolveChannelForServer, saveLastVisitedChannel } from './services/navigation';
import { own } from '../lib/guards';
import { provideRequestCache } from './boot/requestCache';

const logger = createLogger('composition');

// The channel list is drawn only on a server's page, so it loads with the first one.
const LazyChannelList = lazy(() => import('./frame/channelList/ChannelList').then((module) => ({ default: module.ChannelList })));

/** The signed-in side: the stores, their processors and the realtime client. */
export type SignedInParts = typeof import('./signedInParts');

export interface CompositionOptions {
  /**
   * The request cache the processors invalidate; null for none. Left out: the client's own, built
   * when the signed-in side joins and handed to the root view's provider.
   */
  queryClient?: QueryCache | null;
  /** The test pages' stand-in for the dialogs and navigation; the real ones otherwise. */
  app?: AppPort;
  /** The test pages' media room; the media library's own Room otherwise. */
  createRoom?: RoomFactory;
  /**
   * The signed-in side, already loaded (tests and test pages): joined at once. Without it, that
   * side loads and joins with the first session (or at start when a session is stored).
   */
  signedIn?: SignedInParts;
}

export interface Composition {
  /**
   * What the entries below stand in for, in the order compose() met them; the signed-in side's
   * entries join the list when that side joins.
   */
  notBuilt: readonly string[];
}

type Entries = ReturnType<typeof notBuiltEntries>;

let composed = false;
let loadSignedInSide: (() => Promise<SignedInParts>) | null = null;
let signedInSide: Promise<SignedInParts> | null = null;

/**
 * The signed-in side, loaded and joined once: the gateway connects, and the signed-in views
 * render, only after it. A failed load is tried again by the next caller.
 */
export function joinSignedInSide(): Promise<SignedInParts> {
  if (!loadSignedInSide) return Promise.reject(new Error('compose() has not run'));
  signedInSide ??= loadSignedInSide().catch((error: unknown) => {
    signedInSide = null;
    throw error;
  });
  return signedInSide;
}

/**
 * The root view's start-up: a new browser session starts without the previous one's messages.
 * A message store not loaded yet starts empty anyway.
 */
export function startMessageSession(isNewSession: boolean): void {
  if (isNewSession) void signedInSide?.then(({ clearAllMessages }) => clearAllMessages(), () => undefined);
}

/** Builds the entries of features not built yet: each logs once that it is not built yet. */
function notBuiltEntries() {
  const names: string[] = [];
  const told = new Set<string>();
  function notBuilt<A extends unknown[], R>(what: string, answer: (...args: A) => R) {
    if (!names.includes(what)) names.push(what);
    return (...args: A): R => {
      if (!told.has(what)) {
        told.add(what);
        logger.warn(`${what} is not built yet`);
      }
      return answer(...args);
    };
  }
  /** A processor whose store is not built: its events are taken and dropped. */
  function notBuiltProcessor(
    what: string,
    events: readonly EventName[],
    droppingProcessor: SignedInParts['droppingProcessor'],
  ): ProcessorTable {
    const drop = droppingProcessor(notBuilt(what, () => undefined));
    return Object.fromEntries(events.map((event) => [event, drop]));
  }
  return { names, notBuilt, notBuiltProcessor };
}

const nothing = () => undefined;

function realAppPort(): AppPort {
  return {
    navigateTo,
    showError: (title, message) => void showError(title, message),
    showSuccess: (message) => void showSuccess(undefined, message),
    showConfirm: async ({ title, message, confirmText }) =>
      (await showConfirm(title, message, confirmText)).isConfirmed,
    viewportWidth: () => window.innerWidth,
  };
}

/** What the server store and the frame ask of the call store. */
function callEntries({ callState, clearCallIntent, setCurrentUserId }: SignedInParts) {
  /** The call store answers for the signed-in user, followed across every change of session. */
  function followCallUser(): void {
    const setCallStateUserId = () => setCurrentUserId(authState.user?.$id ?? null);
    setCallStateUserId();
    subscribe(authState, setCallStateUserId);
  }

  function removeCallParticipant(userId: string): void {
    const device = callState.device;
    device.participants = device.participants.filter((entry) => entry.userId !== userId);
    const callId = device.currentCallId;
    const call = callId ? callState.activeCalls[callId] : undefined;
    if (call) delete call.participants[userId];
  }

  /** Leaving the server of the current call drops the call intent. */
  function clearCallIntentOfServer(serverId: string): void {
    const { currentCall, currentCallId } = callState.device;
    const call = currentCall ?? (currentCallId ? callState.activeCalls[currentCallId] : undefined);
    if (call?.serverId === serverId) clearCallIntent();
  }

  function currentCallOfDevice() {
    const { currentCall, currentCallId } = callState.device;
    if (!currentCall && !currentCallId) return null;
    const context = currentCall?.context;
    return {
      callId: currentCallId ?? currentCall?.id ?? null,
      channelId: typeof context?.channelId === 'string' ? context.channelId : null,
    };
  }
  return { followCallUser, removeCallParticipant, clearCallIntentOfServer, currentCallOfDevice };
}

export function compose({ queryClient, app, createRoom, signedIn }: CompositionOptions): Composition {
  if (composed) throw new Error('compose() runs once per page');
  composed = true;
  const entries = notBuiltEntries();
  const { names, notBuilt } = entries;

  appPort.set(app ?? realAppPort());

  // The authentication session, as the REST client reads it; the gateway and the permission
  // store get it when the signed-in side joins.
  registerSession({ getJWT, refreshAccessToken });
  followOtherTabs();

  // What a session brings up. The gateway connects and disconnects here for the auth actions,
  // once the signed-in side (its processors included) has joined.
  sessionServicesPort.set({
    connectGateway: async (userId) => {
      const { socketService } = await joinSignedInSide();
      socketService.connect(userId);
    },
    disconnectGateway: async () => {
      const side = await signedInSide;
      side?.socketService.disconnect();
    },
    initializeVoiceState: notBuilt('Voice state', nothing),
    initializeSocket: async () => {
      const { initializeSocket } = await joinSignedInSide();
      await initializeSocket();
    },
    loadPreferences: notBuilt('Notification preferences store', nothing),
  });

  // Everything of the signed-in user; every sign-out path calls resetUserScopedState().
  registerUserScopedReset('authProfiles', resetAuthProfiles);

  const join = (parts: SignedInParts) => {
    joinSignedIn(parts, { queryClient, createRoom }, entries);
    return parts;
  };
  if (signedIn) {
    join(signedIn);
    loadSignedInSide = () => Promise.resolve(signedIn);
    signedInSide = Promise.resolve(signedIn);
  } else {
    loadSignedInSide = () => import('./signedInParts').then(join);
    // A stored session is about to be restored: load the signed-in side beside the refresh.
    if (getRefreshToken()) void joinSignedInSide().catch(() => undefined);
  }
  return { notBuilt: names };
}

/** Joins the signed-in side: every store's ports, resets and processors, in their order. */
function joinSignedIn(
  parts: SignedInParts,
  options: Pick<CompositionOptions, 'queryClient' | 'createRoom'>,
  { notBuilt, notBuiltProcessor: notBuiltProcessorOf }: Entries,
): void {
  const { createRoom } = options;
  const {
    attemptVoiceReconnect,
    callPorts,
    callProc,
    connectionState,
    callVoiceProc,
    createCall,
    installCallWindowListeners,
    joinCall,
    leaveCall,
    resetCallStore,
    VoiceReconnect,
    channelListPorts,
    resetVoiceOccupancy,
    voiceOccupantProc,
    applyEffectiveMute,
    applySelectedDevicesToActiveCall,
    isEffectivelyMuted,
    liveMicrophone,
    livekitState,
    restartMicrophone,
    restartScreenShare,
    applyPermissionMute,
    applyServerDeafen,
    applyServerMute,
    cleanupMediaRoom,
    connectToRoom,
    disconnectFromRoom,
    enginePorts,
    hasLiveRoom,
    initializeRoom,
    persistVoiceMediaState,
    releaseRoom,
    resetMediaEngine,
    resetMediaState,
    setRoomFactory,
    setSelfStream,
    setSelfVideo,
    voiceFlags,
    voiceMediaState,
    framePorts,
    railServersChanged,
    railSessionReady,
    resetRail,
    resetTabs,
    channelViewPorts,
    ForwardMessageModal,
    togglePin,
    dmPorts,
    composerPorts,
    resetDrafts,
    resetTyping,
    setTypingSelf,
    typingProc,
    applyMicrophoneVolume,
    applyVolumeSettings,
    enumerateDevices,
    mediaSettingsPorts,
    persistSettings,
    settingsState,
    settingsStoreAdapter,
    messagePorts,
    fetchNewerOnReconnect,
    flushPendingAcks,
    messageState,
    messageBuffersForServers,
    messageReconnectSources,
    resetMessages,
    messageProc,
    messageTextPorts,
    watchOnlineState,
    onboardingServicesPort,
    onlineChanged,
    presenceProc,
    resetPresence,
    setPresenceBatch,
    deleteDmConversation,
    fetchFriendPresences,
    friendProc,
    friendState,
    getConversations,
    initializeFriendsData,
    loadNotes,
    resetSocialState,
    socialSnapshot,
    subscribeSocial,
    updateConversationLastMessage,
    userProc,
    formatJoinError,
    ServerModal,
    serverModalPorts,
    settingsPorts,
    userPanelPorts,
    installPermissionDiagnostics,
    permissionProc,
    permissionServerHost,
    permissionSession,
    resetPermissionState,
    channelLayoutOf,
    channelProc,
    countProc,
    handleSessionReady,
    isManualUnread,
    leaveMemberList,
    onMemberListScroll,
    showMemberList,
    markChannelAsRead,
    memberProc,
    resetServerDomain,
    serverPorts,
    serverProc,
    serverStoreState,
    setManualUnread,
    droppingProcessor,
    installValidationDiagnostics,
    accepted,
    initRealtime,
    reconnectProc,
    reconnectSources,
    registerRealtimeSession,
    socketService,
    threadProc,
    appUpdateProc,
    wireMessageCatchUp,
  } = parts;
  const { followCallUser, removeCallParticipant, clearCallIntentOfServer, currentCallOfDevice } = callEntries(parts);
  const notBuiltProcessor = (what: string, events: readonly EventName[]) =>
    notBuiltProcessorOf(what, events, droppingProcessor);
  let queryClient = options.queryClient ?? null;
  if (options.queryClient === undefined) {
    const ownCache = parts.createRequestCache();
    provideRequestCache(ownCache);
    queryClient = ownCache;
  }

  // The authentication session, as the gateway and the permission store read it.
  registerRealtimeSession({
    getJWT,
    currentToken: () => authState.jwt,
    snapshot: () => ({
      isAuthenticated: authState.isAuthenticated,
      userId: authState.user?.$id ?? null,
    }),
    subscribe: (listener) => subscribe(authState, listener),
  });
  permissionSession.set(() => authState.user?.$id ?? null);

  const memberListRange = (serverId: string) => serverStoreState.memberListRange[serverId] ?? null;

  registerServerLookup(channelLayoutOf);
  serverPorts.set({
    messages: {
      ...messageBuffersForServers,
      updateSenderTag: notBuilt('Server tag rewrite of loaded messages', nothing),
    },
    calls: {
      currentCall: currentCallOfDevice,
      leaveCall: () => void leaveCall(),
      joinChannelCall: (channel) => {
        const context = { serverId: channel.serverId, channelId: channel.id, channelName: channel.name };
        void createCall('server_channel', context).then(
          (call) => call && joinCall(call.id, { context }),
        );
      },
      removeCallParticipant,
      setVoiceNickname: notBuilt('Voice state', nothing),
    },
    notificationPrefs: {
      setUserPrefsFromBulk: notBuilt('Notification preferences store', nothing),
      setAdminDefaultsFromBulk: notBuilt('Notification preferences store', nothing),
    },
    notes: { loadNotes },
    keyBindings: { hydrateKeybinds: notBuilt('Key bindings store', nothing) },
    customisation: {
      setCustomizationsFromBulk: notBuilt('Customisation store', nothing),
      setCustomization: notBuilt('Customisation store', nothing),
    },
    serverTags: {
      setTagDefinitions: notBuilt('Server tag store', nothing),
      applyTagDefinitionEvent: notBuilt('Server tag store', nothing),
    },
    screening: {
      bulkCheckScreening: notBuilt('Screening store', async () => undefined),
      screeningApproved: notBuilt('Screening store', nothing),
    },
    invites: { formatJoinError: (error) => formatJoinError(error) },
    pins: { applyPinsUpdate: notBuilt('Pin store', nothing) },
    presence: { onlineChanged },
    lastChannel: {
      rememberLastChannel: (serverId, channel) => saveLastVisitedChannel(serverId, channel.id),
    },
  });

  setRoomFactory(createRoom ?? null);
  enginePorts.set({
    settings: {
      getState: settingsStoreAdapter.getState,
      enumerateDevices,
      applyVolumeSettings,
      applyMicrophoneVolume,
    },
    reportVoiceState: (flags) => {
      const { serverId, channelId } = connectionState;
      if (channelId) socketService.emit('voiceStateUpdate', { ...flags, serverId, channelId });
    },
    canUseCameraInCurrentChannel: notBuilt('Voice state', () => true),
    canScreenShareInCurrentChannel: notBuilt('Voice state', () => true),
  });
  persistVoiceMediaState();
  callPorts.set({
    room: { initializeRoom, connectToRoom, disconnectFromRoom, hasLiveRoom, releaseRoom },
    media: {
      flags: voiceFlags,
      setMicrophonePermission: (state) => {
        if (state === 'denied') applyPermissionMute(true);
        else voiceMediaState.micPermissionGranted = state === 'granted' ? true : null;
      },
      stopVideoAndStream: () => {
        setSelfVideo(false);
        setSelfStream(false);
      },
      applyServerMute: (on) => {
        applyServerMute(on);
        void applyEffectiveMute();
      },
      applyServerDeafen,
      resetMediaState: () => {
        resetMediaState();
        void cleanupMediaRoom();
      },
    },
    voice: {
      setContext: notBuilt('Voice state', nothing),
      queueChange: notBuilt('Voice state', nothing),
      reset: notBuilt('Voice state', nothing),
      startPermissionWatch: notBuilt('Voice state', nothing),
      stopPermissionWatch: notBuilt('Voice state', nothing),
      forgetServerFlags: notBuilt('Voice state', nothing),
    },
  });
  mediaSettingsPorts.set({
    call: {
      isConnected: () => livekitState.room !== null && livekitState.connectionState === 'connected',
      isMuted: isEffectivelyMuted,
      isCameraOn: () => voiceMediaState.selfVideo,
      isScreenSharing: () => livekitState.isScreenSharing,
      applySelectedDevicesToActiveCall,
      restartMicrophone,
      restartScreenShare,
      liveMicrophone,
    },
  });
  persistSettings(settingsState);
  VoiceReconnect.setReconnectCallback(attemptVoiceReconnect);
  followCallUser();
  installCallWindowListeners();

  messagePorts.set({
    conversations: {
      updateConversationLastMessage,
    },
    pins: { togglePin: (message, pinned) => void togglePin(message, pinned) },
    saved: {
      isSaved: notBuilt('Saved messages', () => false),
      save: notBuilt('Saved messages', nothing),
      unsave: notBuilt('Saved messages', nothing),
    },
    forwarding: { openForward: (message) => void openModal(ForwardMessageModal, { message }) },
    reports: { openReport: notBuilt('Report dialog', nothing) },
    profiles: {
      showProfileCard: notBuilt('Profile card', nothing),
      showProfileByName: notBuilt('Profile card', nothing),
    },
  });

  messageTextPorts.set({
    emoji: {
      byId: notBuilt('Server emoji store', () => null),
      byName: notBuilt('Server emoji store', () => null),
    },
  });

  composerPorts.set({
    openExpressionPicker: notBuilt('Expression picker', nothing),
    customEmoji: notBuilt('Server emoji store', () => []),
    friends: () =>
      friendState.friends.map((friend) => ({
        id: friend.otherUserId,
        username: friend.details.username,
        name: friend.details.name,
        avatarUrl: friend.details.avatarUrl,
      })),
    suppressesEveryone: notBuilt('Notification preferences store', () => false),
  });

  permissionServerHost.set({
    getCurrentServer: () => serverStoreState.currentServer,
    replaceCurrentServer: (server) => {
      serverStoreState.currentServer = server;
      serverStoreState.servers = serverStoreState.servers.map((entry) =>
        entry.id === server.id ? server : entry,
      );
    },
    getMemberListRange: memberListRange,
    requestMemberList: (serverId, start, end) =>
      void socketService.requestMemberList(serverId, start, end),
  });

  reconnectSources.set({
    ...messageReconnectSources,
    currentServerId: () => serverStoreState.currentServer?.id ?? null,
    memberListRange,
  });

  framePorts.set({
    social: {
      view: socialSnapshot,
      subscribe: subscribeSocial,
      loadFriends: () => void initializeFriendsData(),
      loadConversations: () => void getConversations(1, 20, true),
      deleteConversation: (peerId) => deleteDmConversation(peerId, queryClient),
    },
    setActiveServer: (serverId) => socketService.setActiveServer(serverId),
    openServerDialog: () => void openModal(ServerModal),
    openServerProfile: notBuilt('Server profile dialog', nothing),
    leaveServerCall: clearCallIntentOfServer,
  });
  const serverIds = () => serverStoreState.servers.map((server) => server.id);
  subscribeKey(serverStoreState, 'servers', () => railServersChanged(serverIds()));

  channelListPorts.set({
    notifications: {
      isChannelMuted: notBuilt('Notification preferences store', () => false),
      muteChannel: notBuilt('Notification preferences store', async () => ({
        success: false,
        error: 'Notification preferences are not built yet',
      })),
    },
    dialogs: {
      editChannel: notBuilt('Channel dialogs', nothing),
      channelPermissions: notBuilt('Channel dialogs', nothing),
      channelWebhooks: notBuilt('Channel dialogs', nothing),
      invite: notBuilt('Channel dialogs', nothing),
    },
    showProfile: notBuilt('Profile card', nothing),
    openParticipantMenu: notBuilt('Voice participant menu', nothing),
  });

  channelViewPorts.set({
    resolveChannelForServer,
    ChannelList: LazyChannelList,
    MemberList: notBuilt('Member list view', () => null),
    memberList: { show: showMemberList, scroll: onMemberListScroll, leave: leaveMemberList },
    screening: {
      statusOf: notBuilt('Screening store', () => null),
      accept: notBuilt('Screening store', async () => null),
    },
    loadServerEmojis: notBuilt('Server emoji store', nothing),
    fetchPins: notBuilt('Pin store', nothing),
    showProfileCard: notBuilt('Profile card', nothing),
    openModal: (component, props) => void openModal(component, props),
  });

  dmPorts.set({
    callControls: notBuilt('Direct message calls', () => null),
    prefetchReactions: notBuilt('Reaction batch loader', nothing),
    openUserReport: notBuilt('Report dialog', nothing),
    showProfileCard: notBuilt('Profile card', nothing),
  });

  userPanelPorts.set({ callSection: notBuilt('In-call user panel', () => null) });

  settingsPorts.set({
    loadNotificationSettings: notBuilt('Notification preferences store', nothing),
    setActivityDetectionEnabled: (enabled) =>
      void loadActivityDetection().then(
        (module) => module.setActivityDetectionEnabled(enabled),
        (error: unknown) => logger.error('Could not load activity detection:', error),
      ),
  });

  serverModalPorts.set({
    setScreeningStatus: notBuilt('Screening store', nothing),
  });

  onboardingServicesPort.set({
    loadLanguagePacks: notBuilt('Language packs', async () => []),
    applyLanguagePack: notBuilt('Language packs', async () => ({ success: false })),
    getThemeMode: () => themeState.mode,
    setThemeMode: setMode,
  });

  registerUserScopedReset('permissions', resetPermissionState);
  registerUserScopedReset('servers', resetServerDomain);
  registerUserScopedReset('messages', resetMessages);
  registerUserScopedReset('calls', resetCallStore);
  registerUserScopedReset('mediaEngine', () => void resetMediaEngine());
  registerUserScopedReset('presence', resetPresence);
  registerUserScopedReset('social', resetSocialState);
  registerUserScopedReset('voiceOccupancy', resetVoiceOccupancy);
  registerUserScopedReset('rail', resetRail);
  registerUserScopedReset('tabs', resetTabs);
  registerUserScopedReset('drafts', resetDrafts);
  registerUserScopedReset('typing', resetTyping);
  setTypingSelf(() => authState.user?.$id ?? null);

  watchOnlineState();
  wireMessageCatchUp({
    activeChannelId: () => messageState.activeChannelId,
    fetchNewerOnReconnect,
    flushPendingAcks,
  });
  // The console helpers of the permission store (debugPermissions and its siblings).
  installPermissionDiagnostics();
  // window.debugEventValidation: the gateway events refused, per event name.
  installValidationDiagnostics();

  // The server store's slice of SESSION_READY hands the later stores theirs.
  const readySlices: readonly Handler<'SESSION_READY'>[] = [
    handleSessionReady,
    // After the servers are in: the rail's baseline is this first hydrated list.
    () => {
      const userId = authState.user?.$id;
      if (userId) railSessionReady(userId, serverIds());
    },
    // Presence: what the session brings, then the friends' own after each authentication.
    (payload) => {
      const presences = (payload as { presences?: unknown }).presences;
      if (Array.isArray(presences)) setPresenceBatch(presences.filter((entry) => typeof entry === 'object' && entry !== null));
      void fetchFriendPresences();
    },
  ];
  const readyProc: ProcessorTable = {
    SESSION_READY: accepted('SESSION_READY', (payload, context) => {
      for (const slice of readySlices) slice(payload, context);
    }),
  };

  // Registration order: where two processors take one event, the first runs first.
  const processors: readonly NamedProcessor[] = [
    ['messageProc', messageProc],
    ['channelProc', channelProc],
    ['serverProc', serverProc],
    ['taskProc', notBuiltProcessor('Task store', ['TASK_CREATE', 'TASK_UPDATE', 'TASK_DELETE'])],
    [
      'calendarProc',
      notBuiltProcessor('Calendar store', [
        'CALENDAR_EVENT_CREATE',
        'CALENDAR_EVENT_UPDATE',
        'CALENDAR_EVENT_DELETE',
        'CALENDAR_PARTICIPANT_JOIN',
        'CALENDAR_PARTICIPANT_ADD',
        'CALENDAR_PARTICIPANT_LEAVE',
        'CALENDAR_PARTICIPANT_REMOVE',
        'CALENDAR_RSVP_UPDATE',
      ]),
    ],
    ['friendProc', friendProc],
    ['callProc', callProc],
    [
      'voiceProc',
      {
        ...notBuiltProcessor('Voice state', ['VOICE_STATE_SYNC']),
        ...voiceOccupantProc,
        ...callVoiceProc,
      },
    ],
    ['permissionProc', { PERMISSION_UPDATE: accepted('PERMISSION_UPDATE', permissionProc) }],
    ['readyProc', readyProc],
    ['presenceProc', presenceProc],
    [
      'notificationProc',
      notBuiltProcessor('Notification store', ['PUSH_NOTIFICATION', 'NOTIFICATION_CREATE']),
    ],
    ['countProc', countProc],
    ['typingProc', typingProc],
    ['threadProc', threadProc],
    ['userProc', userProc],
    ['MemberProc', memberProc],
    ['reconnectProc', reconnectProc],
    ['appUpdateProc', appUpdateProc],
  ];

  initRealtime({
    queryClient,
    processors,
    autoAck: {
      subscribe: (listener) => subscribe(serverStoreState, listener),
      currentChannelId: () => serverStoreState.currentChannel?.id ?? null,
      isManualUnread,
      clearManualUnread: (channelId) => setManualUnread(channelId, false),
      unreadCount: (channelId) => own(serverStoreState.unreadCounts, channelId) ?? 0,
      markChannelAsRead,
    },
  });
}
