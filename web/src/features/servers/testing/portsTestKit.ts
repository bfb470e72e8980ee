// Stand-ins for the server store's tests: the silent application and later stores that do
// nothing. Each call sets every entry afresh, so no test inherits another's stand-ins.
import { appPort, type AppPort } from '../../../lib/appPort';
import { silentAppPort } from '../../../lib/testing/silentApp';
import { serverPorts, type ServerPorts } from '../ports';

export function silentServerPorts(): ServerPorts {
  const nothing = () => undefined;
  return {
    messages: {
      lastMessageId: () => null,
      activeChannelId: () => null,
      countAfter: () => null,
      updateSenderFields: nothing,
      updateSenderTag: nothing,
    },
    calls: {
      currentCall: () => null,
      leaveCall: nothing,
      joinChannelCall: nothing,
      removeCallParticipant: nothing,
      setVoiceNickname: nothing,
    },
    notificationPrefs: { setUserPrefsFromBulk: nothing, setAdminDefaultsFromBulk: nothing },
    notes: { loadNotes: nothing },
    keyBindings: { hydrateKeybinds: nothing },
    customisation: { setCustomizationsFromBulk: nothing, setCustomization: nothing },
    serverTags: { setTagDefinitions: nothing, applyTagDefinitionEvent: nothing },
    screening: { bulkCheckScreening: async () => undefined, screeningApproved: nothing },
    invites: { formatJoinError: () => null },
    pins: { applyPinsUpdate: nothing },
    presence: { onlineChanged: () => false },
    lastChannel: { rememberLastChannel: nothing },
  };
}

type Overrides = { [K in keyof ServerPorts]?: Partial<ServerPorts[K]> };

/** Sets the silent application and server ports, with the given entries replaced. */
export function setSilentPorts(overrides: Overrides = {}, app: Partial<AppPort> = {}): void {
  appPort.set({ ...silentAppPort(), ...app });
  const base = silentServerPorts();
  const merged = Object.fromEntries(
    Object.entries(base).map(([group, entries]) => [
      group,
      { ...entries, ...overrides[group as keyof ServerPorts] },
    ]),
  ) as unknown as ServerPorts;
  serverPorts.set(merged);
}
