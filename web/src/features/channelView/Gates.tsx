// What stands in front of a server or channel: the screening view, the age or terms gate, and
// the preview banner in the composer's place.
import { Trans, useLingui } from '@lingui/react/macro';
import { useState } from 'react';
import { Button } from '../../components/Button';
import { toast } from '../../components/Toast';
import { app } from '../../lib/appPort';
import { pathSegment } from '../../lib/paths';
import type { Channel, Server } from '../../lib/records/types';
import { serverActions } from '../servers';
import { acceptChannel } from './memory';
import { ports, type ScreeningStatus } from './ports';
import { screeningLines, type GateKind } from './rules';

export function ScreeningView({ server, status }: { server: Server; status: ScreeningStatus }) {
  const { t } = useLingui();
  const [agreed, setAgreed] = useState(false);
  const leave = async () => {
    const result = await serverActions.leaveServer(server.id);
    if (!result.success) {
      toast.error(t`Failed to leave server`);
      return;
    }
    app().navigateTo('/');
    toast.success(t`Left the server`);
  };
  const accept = async () => {
    try {
      const answer = await ports().screening.accept(server.id);
      if (answer === 'accepted') toast.success(t`Welcome to ${server.name}!`);
    } catch {
      toast.error(t`Failed to accept rules. Please try again.`);
    }
  };
  return (
    <div className="screening-view" data-testid="screening-view">
      <div className="screening-icon" aria-hidden="true">
        {server.icon ? <img src={server.icon} alt="" /> : server.name.slice(0, 1)}
      </div>
      <h2>{server.name}</h2>
      <p>
        <Trans>Please review and accept the server rules to continue</Trans>
      </p>
      {status === 'pending_approval' ? (
        <>
          <h3>
            <Trans>Pending Approval</Trans>
          </h3>
          <p>
            <Trans>You've accepted the rules. An admin needs to approve your membership before you can access this server.</Trans>
          </p>
        </>
      ) : (
        <>
          <h3>
            <Trans>Server Rules</Trans>
          </h3>
          <ol>
            {screeningLines(server.screeningRules).map((line, index) => (
              <li key={index}>{line}</li>
            ))}
          </ol>
          {server.screeningTerms ? (
            <>
              <h3>
                <Trans>Terms & Conditions</Trans>
              </h3>
              <p>{server.screeningTerms}</p>
            </>
          ) : null}
          <label>
            <input type="checkbox" checked={agreed} onChange={(event) => setAgreed(event.target.checked)} />{' '}
            <Trans>I have read and agree to the server rules and terms</Trans>
          </label>
          <Button variant="primary" disabled={!agreed} onClick={() => void accept()}>
            <Trans>Accept</Trans>
          </Button>
        </>
      )}
      <Button variant="danger" onClick={() => void leave()}>
        <Trans>Leave Server</Trans>
      </Button>
    </div>
  );
}

export function ChannelGate({ channel, kind, onAccept }: { channel: Channel; kind: GateKind; onAccept: () => void }) {
  return (
    <div className="channel-gate" data-testid="channel-gate">
      <h2># {channel.name}</h2>
      <p>
        {kind === 'nsfw' ? (
          <Trans>This channel is marked as age-restricted (NSFW)</Trans>
        ) : (
          <Trans>This channel requires you to accept terms before viewing</Trans>
        )}
      </p>
      {channel.termsText ? (
        <>
          <h3>
            <Trans>Channel Terms</Trans>
          </h3>
          <p>{channel.termsText}</p>
        </>
      ) : null}
      <p>
        <Trans>You must agree to continue viewing this channel.</Trans>
      </p>
      <Button
        variant="primary"
        onClick={() => {
          acceptChannel(channel.id);
          onAccept();
        }}
      >
        <Trans>I Agree</Trans>
      </Button>
      <Button onClick={() => window.history.back()}>
        <Trans>Go Back</Trans>
      </Button>
    </div>
  );
}

export function GuestBanner({ serverId, serverName, forced }: { serverId: string; serverName: string | null; forced: boolean }) {
  const { t } = useLingui();
  const [busy, setBusy] = useState(false);
  if (forced) {
    const fullChat = () => {
      const query = new URLSearchParams(window.location.search);
      query.delete('ispreview');
      const rest = query.toString();
      app().navigateTo(`${window.location.pathname}${rest ? `?${rest}` : ''}`);
    };
    return (
      <div className="preview-banner" data-testid="preview-banner">
        <p>
          <Trans>You're viewing this server in preview mode.</Trans>
        </p>
        <Button variant="primary" onClick={fullChat}>
          <Trans>Switch to full chat</Trans>
        </Button>
      </div>
    );
  }
  const join = async () => {
    setBusy(true);
    try {
      const result = await serverActions.joinServerByInvite(serverId, true);
      if (result.success) {
        toast.success(t`Joined!`);
        app().navigateTo(`/servers/${pathSegment(serverId)}`);
      } else toast.error(result.error || t`Couldn't join. Try again.`);
    } catch {
      toast.error(t`Couldn't join. Try again.`);
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="preview-banner" data-testid="preview-banner">
      <p>
        <Trans>You're viewing as a guest.</Trans>
      </p>
      <p>
        {serverName ? (
          <Trans>Join {serverName} to send messages, react, and join voice channels.</Trans>
        ) : (
          <Trans>Join the server to send messages, react, and join voice channels.</Trans>
        )}
      </p>
      <Button variant="primary" busy={busy} onClick={() => void join()}>
        {busy ? <Trans>Joining…</Trans> : <Trans>Join Server</Trans>}
      </Button>
    </div>
  );
}
