// The run command's first world: a few people, one server with categories, text channels and
// roles, a few hundred messages of varied Markdown and members with presences, so a newcomer signs
// in to a living app. Only the run command seeds, once, when it creates the database.
import { randomBytes } from 'node:crypto';
import { PERMISSIONS } from '../../../web/src/lib/permissions/permissions';
import { newId } from '../ids';
import type { Place } from '../messages/access';
import { newMessage, PLAIN_FIELDS } from '../messages/record';
import type { CategoryRecord, ChannelRecord, RoleRecord, ServerRecord } from '../servers/store';
import type { UserRecord, World } from '../world';

export interface SeededSignIn {
  email: string;
  password: string;
  serverName: string;
}

const PEOPLE: readonly { username: string; name: string; status: string; online: boolean }[] = [
  { username: 'ana', name: 'Ana Reyes', status: 'Tuning the raid comp', online: true },
  { username: 'bo', name: 'Bo Lindqvist', status: 'brb, coffee', online: true },
  { username: 'cyd', name: 'Cyd Okafor', status: '', online: true },
  { username: 'dee', name: 'Dee Marsh', status: 'Ranked grind', online: false },
  { username: 'eli', name: 'Eli Tanaka', status: '', online: true },
  { username: 'fay', name: 'Fay Moreau', status: 'Away until Monday', online: false },
];

const LAYOUT: readonly { category: string; channels: readonly string[] }[] = [
  { category: 'Information', channels: ['announcements', 'rules'] },
  { category: 'Text Channels', channels: ['general', 'off-topic', 'clips-and-screens'] },
  { category: 'Gaming', channels: ['lfg', 'strategy'] },
];

const LINES: readonly string[] = [
  'Morning all! Who is up for a few rounds tonight?',
  'I am **in**, but only after 8.',
  'Patch notes are out: *the new map* looks huge.',
  'Use `/ready` in the lobby so we know who is in.',
  '> the best defence is a good rotation\nstill true',
  'Checklist for tonight:\n- warm up\n- comms check\n- **no** solo pushes',
  'Has anyone tried the new ranked mode yet?',
  '~~I swear that was lag~~ fine, it was me.',
  'Config that fixed my stutter:\n```ini\n[video]\nvsync=off\nfps_cap=141\n```',
  'GG everyone, that last round was ***clean***.',
  'Link to the guide: https://example.test/guides/rotations',
  'Steps that worked for me:\n1. update drivers\n2. clear the shader cache\n3. restart',
  '||spoiler: the boss has a second phase||',
  'Anyone else getting `ERR_TIMEOUT` on the login queue?',
  'Voice in 5, bring snacks.',
  '# Weekly scrim\nSaturday at 18:00, same lobby as last time.',
  'lol',
  'That clip is going straight into **clips-and-screens**.',
  'Remember to *hydrate*.',
  'Who has the spare key for the vault run?',
];

const ROLE_BITS = {
  moderator: [
    'VIEW_CHANNELS', 'SEND_MESSAGES', 'READ_MESSAGE_HISTORY', 'ADD_REACTIONS', 'EMBED_LINKS',
    'ATTACH_FILES', 'MANAGE_MESSAGES', 'KICK_MEMBERS', 'CREATE_INVITE', 'CONNECT', 'SPEAK',
  ],
  member: [
    'VIEW_CHANNELS', 'SEND_MESSAGES', 'READ_MESSAGE_HISTORY', 'ADD_REACTIONS', 'EMBED_LINKS',
    'ATTACH_FILES', 'CREATE_INVITE', 'CONNECT', 'SPEAK',
  ],
} satisfies Record<string, (keyof typeof PERMISSIONS)[]>;

const MESSAGES = 360;
const SPACING_MS = 7 * 60 * 1000;

function bitsOf(names: readonly (keyof typeof PERMISSIONS)[]): string {
  return names.reduce((set, name) => set | PERMISSIONS[name], 0n).toString();
}

function role(name: string, color: string, position: number, bits: string): RoleRecord {
  return { id: newId(), name, color, position, hoist: true, permissions: bits };
}

function addPeople(world: World, password: string): UserRecord[] {
  return PEOPLE.map((person, i) => {
    const user = world.addUser({
      username: person.username,
      email: `${person.username}@example.test`,
      name: person.name,
    });
    user.customStatus = person.status;
    user.isOnline = person.online;
    user.statusType = person.online ? 'online' : 'offline';
    // Only the first person's password is told; the others can be reset through the outbox.
    world.auth.setPassword(user.id, i === 0 ? password : randomBytes(18).toString('base64url'));
    return user;
  });
}

function layOut(server: ServerRecord): ChannelRecord[] {
  const now = new Date().toISOString();
  const general = server.channels[0] as ChannelRecord;
  const channels: ChannelRecord[] = [];
  LAYOUT.forEach(({ category, channels: names }, c) => {
    const record: CategoryRecord = {
      id: newId(),
      serverId: server.id,
      name: category,
      position: c,
      createdAt: now,
    };
    server.categories.push(record);
    for (const name of names) {
      const base =
        name === 'general' ? general : { ...general, id: newId(), createdAt: now, overwrites: [] };
      channels.push({ ...base, name, categoryId: record.id, position: channels.length });
    }
  });
  server.channels = channels;
  server.defaultChannelId = channels.find((channel) => channel.name === 'general')!.id;
  return channels;
}

function talk(
  world: World,
  server: ServerRecord,
  channels: readonly ChannelRecord[],
  people: readonly UserRecord[],
) {
  const now = Date.now();
  const talking = channels.filter((channel) => channel.name !== 'rules');
  for (let i = 0; i < MESSAGES; i += 1) {
    const channel = talking[(i * 7) % talking.length] as ChannelRecord;
    const place: Place = { kind: 'channel', key: channel.id, server, channelId: channel.id };
    const createdAt = world.messages.pastTime(place.key, now - (MESSAGES - i) * SPACING_MS);
    const author = people[(i * 5 + (i >> 2)) % people.length] as UserRecord;
    const content = LINES[(i * 3 + (i >> 3)) % LINES.length] as string;
    const message = newMessage(place, author, createdAt, { ...PLAIN_FIELDS, content });
    if (i % 9 === 0) {
      const fan = people[(i + 1) % people.length] as UserRecord;
      message.reactions = { '👍': [{ userId: fan.id, userName: fan.name }] };
    }
    world.messages.add([message]);
  }
}

/** Seeds the community into an empty world; the sign-in to tell the newcomer. */
export function seedCommunity(world: World): SeededSignIn {
  const password = randomBytes(9).toString('base64url');
  const people = addPeople(world, password);
  const [owner, ...others] = people as [UserRecord, ...UserRecord[]];
  const server = world.servers.create(owner.id, {
    name: 'Vornel Lounge',
    description: 'A small community to try the client in.',
    type: 'public',
    icon: null,
  });
  const moderator = role('Moderator', '#e67e22', 2, bitsOf(ROLE_BITS.moderator));
  const member = role('Member', '#3498db', 1, bitsOf(ROLE_BITS.member));
  server.roles = [moderator, member];
  server.members.push(...others.map((user) => user.id));
  others.forEach((user, i) => {
    server.memberRoles.set(user.id, i === 0 ? [moderator.id, member.id] : [member.id]);
  });
  talk(world, server, layOut(server), people);
  return { email: owner.email, password, serverName: server.name };
}
