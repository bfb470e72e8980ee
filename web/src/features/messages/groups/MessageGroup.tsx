// One run of a sender's messages under a header, or a system or call row on its own.
import { useLingui } from '@lingui/react/macro';
import { memo } from 'react';
import { Avatar } from '../../../components/Avatar';
import type { Message } from '../types';
import { useMessageListContext } from './context';
import { isCallRow, isSystemRow, messageKey, messageTypeNumber, type MessageGroupData } from './grouping';
import { MessageRow } from './MessageRow';
import { DEFAULT_TAG_COLOR, isAdmin, isOwner, nameColor, roleBadges, rolesOf, safeHex } from './roles';
import { CallMessageRow, SystemMessageRow } from './SpecialRows';
import './groups.css';

function GroupHeader({ group }: { group: MessageGroupData }) {
  const { t } = useLingui();
  const ctx = useMessageListContext();
  const first = group.messages[0]!;
  const roles = rolesOf(group.senderId, ctx.parsedServerRoles);
  const color = nameColor(roles);
  const name = group.senderName || t`Unknown User`;
  const tagColor = safeHex(group.senderServerTagColor) ?? DEFAULT_TAG_COLOR;
  const openCard = (event: React.MouseEvent) => ctx.showUserProfileCard(group.senderId, { x: event.clientX, y: event.clientY });
  return (
    <div className="message-group-header">
      <button type="button" className="message-group-avatar" aria-label={t`Open the profile of ${name}`} onClick={openCard}>
        <Avatar name={name} src={group.senderAvatar} size={40} />
      </button>
      <div className="message-group-meta">
        <button type="button" className="message-group-name" style={color ? { color } : undefined} onClick={openCard}>
          {name}
        </button>
        {group.senderIsBot && <span className="message-badge">{t`Bot`}</span>}
        {isOwner(ctx.currentServer, group.senderId) && <span className="message-badge">{t`Owner`}</span>}
        {isAdmin(ctx.currentServer, group.senderId) && <span className="message-badge">{t`Admin`}</span>}
        {roleBadges(roles).map((role) => (
          <span key={role.id} className="message-badge message-badge-role" style={{ color: safeHex(role.color)! }}>
            {role.name}
          </span>
        ))}
        {group.senderServerTag && (
          <span className="message-badge message-badge-tag" style={{ color: tagColor, borderColor: tagColor }}>
            {group.senderServerTagEmoji && <span aria-hidden="true">{group.senderServerTagEmoji} </span>}
            {group.senderServerTag}
          </span>
        )}
        <time className="message-group-time" dateTime={first.createdAt}>
          {ctx.formatTimestamp(first)}
        </time>
      </div>
    </div>
  );
}

function MessageGroupView({ group }: { group: MessageGroupData }) {
  const first = group.messages[0]!;
  if (isCallRow(first)) return <CallMessageRow message={first} senderName={group.senderName} />;
  if (isSystemRow(first)) return <SystemMessageRow message={first} kind={messageTypeNumber(first)} />;
  const ids = group.messages.map((message) => message.id);
  return (
    <section className="message-group" aria-label={group.senderName ?? undefined}>
      <GroupHeader group={group} />
      <div className="message-group-body">
        {group.messages.map((message, index) => (
          <MessageRow key={messageKey(message)} message={message} groupIds={ids} showTime={index > 0} />
        ))}
      </div>
    </section>
  );
}

const FIELDS: readonly (keyof Message)[] = ['id', 'content', 'isEdited', '_optimistic', '_status', 'updatedAt', 'reactions'];

/** A group re-renders only when its sender, its size or one of its messages' shown fields change. */
export function sameGroup(a: { group: MessageGroupData }, b: { group: MessageGroupData }): boolean {
  const left = a.group;
  const right = b.group;
  if (left.senderId !== right.senderId || left.messages.length !== right.messages.length) return false;
  return left.messages.every((message, i) => FIELDS.every((field) => message[field] === right.messages[i]![field]));
}

export const MessageGroup = memo(MessageGroupView, sameGroup);
