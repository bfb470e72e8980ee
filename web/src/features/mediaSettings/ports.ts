// What the settings need of the media room engine, which builds on them; compose() fills it.
import { definePort } from '../../lib/port';

/** The published microphone: its capture track and the sender that carries it. */
export interface LiveMicrophone {
  track: MediaStreamTrack;
  replaceTrack(track: MediaStreamTrack): Promise<void>;
}

export interface ActiveCall {
  /** A room exists and is connected. */
  isConnected(): boolean;
  /** The user is effectively muted. */
  isMuted(): boolean;
  /** The camera is on (the voice media state's selfVideo). */
  isCameraOn(): boolean;
  isScreenSharing(): boolean;
  /** Sets the output device on every media element; with switchInputs also restarts the inputs. */
  applySelectedDevicesToActiveCall(switchInputs: boolean): Promise<void>;
  /** Restarts the microphone's capture track with the current constraints; voice flags untouched. */
  restartMicrophone(): Promise<void>;
  /** Restarts the screen share's capture with the current settings; voice flags untouched. */
  restartScreenShare(): Promise<void>;
  liveMicrophone(): LiveMicrophone | null;
}

export interface MediaSettingsPorts {
  call: ActiveCall;
}

export const mediaSettingsPorts = definePort<MediaSettingsPorts>('Media settings ports');

export const activeCall = (): ActiveCall => mediaSettingsPorts.get().call;
