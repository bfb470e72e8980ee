// What the root view adds while someone is signed in: the upkeep and the connection notices. It
// loads with the signed-in side, so the signed-out start page carries neither.
import { OfflineBanner, ReconnectOverlay, useConnectionStatus } from '../services/connection';
import { useSignedInUpkeep } from './upkeep';

export default function SignedInLayers({ userId, top }: { userId: string; top: number }) {
  useSignedInUpkeep(userId);
  const status = useConnectionStatus();
  return (
    <>
      <OfflineBanner status={status} top={top} />
      <ReconnectOverlay status={status} top={top} />
    </>
  );
}
