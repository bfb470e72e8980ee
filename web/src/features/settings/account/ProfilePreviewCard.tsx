// The live preview of the profile as others will see it.
import { useLingui } from '@lingui/react/macro';
import { useState, type CSSProperties } from 'react';
import { getDefaultAvatar } from '../../../lib/defaultAvatar';
import { safeUrl } from '../../../lib/safeUrl';
import { usePresenceStore } from '../../presence';
import { platformMark, usePlatformLabels } from './platforms';
import { birthdayParts, LIMITS, profileColor, usableLinks, type SocialLink } from './rules';

export interface ProfilePreviewCardProps {
  userId: string;
  name: string;
  username: string;
  avatarUrl: string;
  bannerUrl: string;
  bio: string;
  pronouns: string;
  birthday: string;
  primaryColor: string;
  secondaryColor: string;
  profileEffectUrl: string;
  profileEffectOpacity: number;
  customStatus: string;
  socialLinks: readonly SocialLink[];
  previewAvatar: string | null;
  previewBanner: string | null;
  previewProfileEffect: string | null;
  memberSince?: string;
}

const STATUS_COLORS: Record<string, string> = {
  online: 'var(--theme-color-online)',
  idle: 'var(--theme-color-idle)',
  dnd: 'var(--theme-color-dnd)',
};

/** A picture address the page may load: a local preview (blob:) or an http(s) address; both come
 * normalised, so a quote cannot end the CSS url() it is written into. */
function picture(preview: string | null, saved: string): string | null {
  if (preview?.startsWith('blob:')) return preview;
  return saved ? safeUrl(saved) : null;
}

function monthName(month: number, style: 'long' | 'short'): string {
  return new Date(Date.UTC(2000, month - 1, 1)).toLocaleString('en-US', { month: style, timeZone: 'UTC' });
}

function birthdayText(birthday: string): string | null {
  const { year, month, day } = birthdayParts(birthday);
  if (!month || !day) return null;
  const text = `${monthName(Number(month), 'long')} ${Number(day)}`;
  return year ? `${text}, ${year}` : text;
}

function memberSinceText(value: string | undefined): string {
  const date = value ? new Date(value) : null;
  if (!date || Number.isNaN(date.getTime())) return '—';
  return `${monthName(date.getUTCMonth() + 1, 'short')} ${date.getUTCFullYear()}`;
}

export function ProfilePreviewCard(props: ProfilePreviewCardProps) {
  const { t } = useLingui();
  const labels = usePlatformLabels();
  const [fullBio, setFullBio] = useState(false);
  const presence = usePresenceStore((store) => store.presenceMap[props.userId]);
  const primary = profileColor(props.primaryColor);
  const accent = profileColor(props.secondaryColor);
  const ring = accent ?? primary;

  let background = 'var(--theme-bg-card)';
  if (accent) background = `color-mix(in srgb, ${accent} 35%, var(--theme-bg-card))`;
  else if (primary) background = `color-mix(in srgb, ${primary} 20%, var(--theme-bg-card))`;
  const cardStyle: CSSProperties = { background };
  if (ring) {
    cardStyle.border = `2px solid ${ring}40`;
    cardStyle.boxShadow = `0 0 24px ${ring}40`;
  }

  const banner = picture(props.previewBanner, props.bannerUrl);
  let bannerBackground = 'linear-gradient(135deg, var(--theme-accent), var(--theme-bg-card))';
  if (primary && accent) bannerBackground = `linear-gradient(135deg, ${primary}, ${accent})`;
  else if (primary) bannerBackground = primary;
  const effect = picture(props.previewProfileEffect, props.profileEffectUrl);
  const opacity = (Number.isFinite(props.profileEffectOpacity) ? props.profileEffectOpacity : 50) / 100;
  const avatar = picture(props.previewAvatar, props.avatarUrl) ?? getDefaultAvatar(props.username || props.userId);
  const status = presence?.statusType && STATUS_COLORS[presence.statusType] ? presence.statusType : 'offline';
  const statusLabels: Record<string, string> = { online: t`Online`, idle: t`Idle`, dnd: t`Do Not Disturb` };
  const links = usableLinks(props.socialLinks);
  const birthday = birthdayText(props.birthday);
  const longBio = props.bio.length > LIMITS.bioPreview;

  return (
    <div className="vn-preview-card" style={cardStyle} data-testid="profile-preview">
      {effect && <img className="vn-preview-effect" src={effect} alt="" style={{ opacity }} />}
      <div
        className="vn-preview-banner"
        style={banner ? { backgroundImage: `url("${banner}")` } : { background: bannerBackground }}
      />
      <div className="vn-preview-avatar" style={{ borderColor: ring ? `${ring}60` : 'var(--theme-bg-card)' }}>
        <img src={avatar} alt="" onError={(event) => (event.currentTarget.src = getDefaultAvatar(props.username))} />
        <span
          role="img"
          className={`vn-preview-dot vn-preview-dot-${status}`}
          style={{ background: STATUS_COLORS[status] ?? 'var(--theme-color-offline)' }}
          aria-label={statusLabels[status] ?? t`Offline`}
        />
      </div>
      <div className="vn-preview-body">
        <div className="vn-preview-name">{props.name || t`Display Name`}</div>
        <div className="vn-preview-handle">
          @{props.username || t`username`}
          {props.pronouns && <> · {props.pronouns}</>}
        </div>
        {props.customStatus && <div className="vn-preview-status">{props.customStatus}</div>}
        <hr />
        {props.bio && (
          <section>
            <h4>{t`About Me`}</h4>
            <p className="vn-preview-bio">{longBio && !fullBio ? `${props.bio.slice(0, LIMITS.bioPreview)}…` : props.bio}</p>
            {longBio && !fullBio && (
              <button type="button" className="vn-preview-more" onClick={() => setFullBio(true)}>
                {t`View Full Bio`}
              </button>
            )}
          </section>
        )}
        {birthday && (
          <section>
            <h4>{t`Birthday`}</h4>
            <p>🎂 {birthday}</p>
          </section>
        )}
        <section>
          <h4>{t`Member since`}</h4>
          <p>{memberSinceText(props.memberSince)}</p>
        </section>
        {links.length > 0 && (
          <section>
            <h4>{t`Connections`}</h4>
            <ul className="vn-preview-links">
              {links.map((link, index) => (
                <li key={`${index}-${link.url}`}>
                  <a href={link.url} target="_blank" rel="noopener noreferrer">
                    <span aria-hidden="true">{platformMark(link.platform)}</span>
                    {link.displayName || labels[link.platform] || link.platform}
                  </a>
                </li>
              ))}
            </ul>
          </section>
        )}
        <button
          type="button"
          className="vn-preview-example"
          style={primary ? { background: primary, color: '#fff', textShadow: '0 1px 2px rgba(0,0,0,0.4)' } : undefined}
        >
          {t`Example Button`}
        </button>
      </div>
    </div>
  );
}
