// A channel with a history worth looking at, for the message views: three days, two people, runs
// split by time and by a join, Markdown with code, math, a spoiler, mentions and a callout. Made
// through the platform server's public routes and its control API only.
import type { PlatformServer } from '../../testserver/src/server';
import { createAccount } from './auth';
import { control, getAs, restAs } from './platform';

export interface SeededTimeline {
  owner: Awaited<ReturnType<typeof createAccount>>;
  member: Awaited<ReturnType<typeof createAccount>>;
  serverId: string;
  channelId: string;
  /** The seeded messages' ids, in the order of the script. */
  ids: string[];
}

interface Line {
  daysAgo: number;
  /** Minutes after 10:00 of that day; today's lines are minutes before now instead. */
  minute: number;
  by: 'owner' | 'member';
  content: string;
  join?: true;
}

export const SCRIPT: readonly Line[] = [
  { daysAgo: 2, minute: 0, by: 'member', content: 'Morning all! Who is up for a few rounds tonight?' },
  { daysAgo: 2, minute: 4, by: 'member', content: 'I am **in**, but only after 8.' },
  { daysAgo: 2, minute: 11, by: 'member', content: 'Anyone else getting `ERR_TIMEOUT` on the login queue?' },
  { daysAgo: 2, minute: 12, by: 'owner', content: 'Works here. Try again in a minute.' },
  { daysAgo: 1, minute: 0, by: 'member', content: '', join: true },
  { daysAgo: 1, minute: 1, by: 'member', content: [
      'Overlay setup that fixed my stutter:',
      '```jsx',
      '// cap it just under the refresh rate',
      'const overlay = <Overlay mode="borderless" fps={limit(141)} vsync={false} />;',
      '```',
    ].join('\n'),
  },
  { daysAgo: 1, minute: 2, by: 'member', content: 'Damage falls off as $d(x) = d_0 e^{-kx}$ past the first ring.' },
  { daysAgo: 1, minute: 3, by: 'member', content: '||the boss has a second phase||' },
  { daysAgo: 0, minute: 9, by: 'owner', content: 'Scrim is on for Saturday at 18:00.' },
  { daysAgo: 0, minute: 8, by: 'owner', content: '@everyone same lobby as last time, @Bo has the code.\n> [!IMPORTANT]\n> Warm up in the range first.' },
  { daysAgo: 0, minute: 6, by: 'member', content: 'Count me in 👍' },
  { daysAgo: 0, minute: 5, by: 'member', content: 'Bringing snacks.' },
];

function timeOf(line: Line, now: number): string {
  if (line.daysAgo === 0) return new Date(now - line.minute * 60_000).toISOString();
  const day = new Date(now);
  day.setHours(10, line.minute, 0, 0);
  day.setDate(day.getDate() - line.daysAgo);
  return day.toISOString();
}

export async function seedTimeline(
  platform: PlatformServer,
  script: readonly Line[] = SCRIPT,
  now = Date.now(),
): Promise<SeededTimeline> {
  const owner = await createAccount(platform, { name: 'Ana Reyes' });
  const member = await createAccount(platform, { name: 'Bo Lindqvist' });
  const { server_id: serverId, invite_code } = await restAs<{ server_id: string; invite_code: string }>(
    platform,
    owner.id,
    '/create_server',
    { name: 'Lounge' },
  );
  await restAs(platform, member.id, '/join_server_by_invite', { invite_code, join_type: 'invite_code' });
  const listed = await getAs(platform, owner.id, `/servers/${serverId}/channels`);
  const { channels } = (await listed.json()) as { channels: { id: string; type: string }[] };
  const channelId = channels.find((channel) => channel.type === 'text')?.id as string;
  const authorOf = (line: Line) => (line.by === 'owner' ? owner.id : member.id);
  const messages = script.map((line) => ({
    authorId: authorOf(line),
    content: line.content,
    createdAt: timeOf(line, now),
    ...(line.join ? { messageType: 'system', systemMessageData: { type: 'user_join', userName: 'Bo Lindqvist' } } : {}),
  }));
  const { ids } = await control<{ ids: string[] }>(platform, 'messages/seed', 'POST', { channelId, messages });
  return { owner, member, serverId, channelId, ids };
}
