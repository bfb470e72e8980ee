// The per-user services a session brings up: the realtime gateway, the voice state, the call
// signalling connection and the notification preferences. Their modules register themselves
// here when they load; until one has registered, its step does nothing.
import { createLogger } from '../../lib/logger';

const logger = createLogger('SessionServices');

type Step = () => void | Promise<void>;

export interface SessionServices {
  connectGateway(userId: string): void | Promise<void>;
  disconnectGateway(): void;
  initializeVoiceState: Step;
  initializeSocket: Step;
  loadPreferences: Step;
}

const registered: Partial<SessionServices> = {};

/** Called by each service's module with the functions it provides. */
export function registerSessionServices(services: Partial<SessionServices>): void {
  Object.assign(registered, services);
}

/** Runs one step on its own: a failure (thrown or rejected) is logged and never passed on. */
function runStep(label: string, step: (() => void | Promise<void>) | undefined): void {
  if (!step) return;
  try {
    Promise.resolve(step()).catch((error: unknown) => logger.error(label, error));
  } catch (error) {
    logger.error(label, error);
  }
}

export const sessionServices = {
  connectGateway: (userId: string) =>
    runStep('gateway connect:', registered.connectGateway?.bind(null, userId)),
  disconnectGateway: () => runStep('gateway disconnect:', registered.disconnectGateway),
  initializeVoiceState: () => runStep('voiceState init:', registered.initializeVoiceState),
  initializeSocket: () => runStep('callState init:', registered.initializeSocket),
  loadPreferences: () => runStep('notif init:', registered.loadPreferences),
};
