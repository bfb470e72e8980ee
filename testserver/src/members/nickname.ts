// A member's nickname in one server: members set their own; changing another's needs Manage Server.
import { forbidden, invalid, isReply, notFound, ok } from '../http';
import { isId } from '../ids';
import { authed, type Route } from '../routes';
import { callerServer, toMembers } from '../servers/access';
import { may } from '../servers/store';

export const MAX_NICKNAME = 32;

export const nicknameRoutes: readonly Route[] = [
  {
    method: 'PATCH',
    path: '/api/servers/:serverId/members/:userId/nickname',
    handle: authed(({ params, body, world, userId }) => {
      const server = callerServer(world, params.serverId, userId);
      if (isReply(server)) return server;
      const target = params.userId;
      if (!isId(target) || !server.members.includes(target)) return notFound('Member');
      if (target !== userId && !may(server, userId, 'MANAGE_SERVER')) {
        return forbidden('You do not have permission to change this nickname');
      }
      if (body.nickname !== null && typeof body.nickname !== 'string') return invalid('nickname must be text');
      const nickname = (body.nickname ?? '').trim();
      if (nickname.length > MAX_NICKNAME) return invalid(`nickname must be at most ${MAX_NICKNAME} characters`);
      if (nickname === '') server.nicknames.delete(target);
      else server.nicknames.set(target, nickname);
      toMembers(world, server, 'SERVER_MEMBER_NICKNAME_UPDATE', { serverId: server.id, userId: target, nickname });
      return ok({ success: true, nickname });
    }),
  },
];
