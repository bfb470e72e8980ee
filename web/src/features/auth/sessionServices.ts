// The per-user services a session brings up: the realtime gateway, the voice state, the call
// signalling connection and the notification preferences. compose() hands them over; each step
// runs on its own, so one that fails never keeps the others from starting.
import { createLogger } from '../../lib/logger';
import { definePort } from '../../lib/port';

const logger = createLogger('SessionServices');

type Step = () => void | Promise<void>;

export interface SessionServices {
  connectGateway(userId: string): void | Promise<void>;
  disconnectGateway(): void;
  initializeVoiceState: Step;
  initializeSocket: Step;
  loadPreferences: Step;
}

export const sessionServicesPort = definePort<SessionServices>('Session services');

/** Runs one step: a failure (thrown or rejected) is logged and never passed on. */
function runStep(label: string, step: Step): void {
  try {
    Promise.resolve(step()).catch((error: unknown) => logger.error(label, error));
  } catch (error) {
    logger.error(label, error);
  }
}

const services = () => sessionServicesPort.get();

export const sessionServices = {
  connectGateway: (userId: string) => {
    const { connectGateway } = services();
    runStep('gateway connect:', () => connectGateway(userId));
  },
  disconnectGateway: () => runStep('gateway disconnect:', services().disconnectGateway),
  initializeVoiceState: () => runStep('voiceState init:', services().initializeVoiceState),
  initializeSocket: () => runStep('callState init:', services().initializeSocket),
  loadPreferences: () => runStep('notif init:', services().loadPreferences),
};
