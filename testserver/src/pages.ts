// The platform's public pages that the client links to: the hosted logo and the signed-out server
// preview, which a browser tab shows, so they answer with a page or an image, never with JSON.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Reply } from './http';
import { isId } from './ids';
import type { Route } from './routes';
import type { ServerRecord } from './servers/store';
import type { World } from './world';

const IMAGES = resolve(import.meta.dirname, '../../web/public/images');
const logo = readFileSync(resolve(IMAGES, 'logo.png'));
const icon = readFileSync(resolve(IMAGES, 'icon.png'));
const SAFE_ICON = /^(?:https?:\/\/|data:image\/(?:png|jpeg|gif|webp);base64,)/;

function png(data: Buffer): Reply {
  return { status: 200, content: { type: 'image/png', data } };
}

function escape(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function page(status: number, title: string, body: string): Reply {
  const html = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>${escape(title)}</title>
<style>body{font-family:system-ui,sans-serif;background:#1e1f22;color:#f2f3f5;display:grid;
place-items:center;min-height:100vh;margin:0}main{text-align:center;max-width:28rem}
img{width:96px;height:96px;border-radius:24px}a{color:#fff;background:#5865f2;padding:.6rem 1.2rem;
border-radius:6px;text-decoration:none;display:inline-block;margin:.3rem}p{color:#b5bac1}</style>
</head><body><main>${body}</main></body></html>`;
  return { status, content: { type: 'text/html; charset=utf-8', data: html } };
}

function preview(world: World, server: ServerRecord): Reply {
  const app = world.mail.webClientUrl;
  const image = server.icon && SAFE_ICON.test(server.icon) ? server.icon : '/images/icon.png';
  const members = server.members.length;
  const join = server.inviteCode === '' ? `${app}/login` : `${app}/invite/${server.inviteCode}`;
  return page(
    200,
    server.name,
    `<img src="${escape(image)}" alt="">
<h1>${escape(server.name)}</h1>
<p>${escape(server.description)}</p>
<p>${members} ${members === 1 ? 'member' : 'members'}</p>
<a href="${escape(join)}">Sign in and join</a>`,
  );
}

const missing = () =>
  page(404, 'Server not found', '<h1>Server not found</h1><p>It does not exist, or it is private.</p>');

export const pageRoutes: readonly Route[] = [
  { method: 'GET', path: '/images/logo.png', handle: () => png(logo) },
  { method: 'GET', path: '/images/icon.png', handle: () => png(icon) },
  {
    method: 'GET',
    path: '/preview/server/:serverId',
    handle({ params, world }) {
      const server = isId(params.serverId) ? world.servers.servers.get(params.serverId) : undefined;
      return server?.type === 'public' ? preview(world, server) : missing();
    },
  },
];
