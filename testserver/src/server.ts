// The local stand-in for the platform's remote services, on loopback only.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { CONTROL_PREFIX, controlRoutes } from './control';
import {
  BodyError,
  corsHeaders,
  failure,
  isAllowedOrigin,
  PREFLIGHT_HEADERS,
  readBody,
  send,
  type Reply,
} from './http';
import { callControlRoutes } from './calls/control';
import { mediaSettings, verifyJoin, type MediaSettings } from './calls/media';
import { roomOf } from './calls/registry';
import { callSignalling, moderationHandlers } from './calls/signalling';
import { openDatabase } from './db/database';
import {
  attachGateway,
  type CallMessageHandler,
  type CallSignalling,
  type ClientMessageHandler,
  type Gateway,
  type GatewayTiming,
} from './gateway/gateway';
import { gatewayControlRoutes } from './gateway/control';
import { restRoutes } from './rest';
import { memberControlRoutes, memberListHandlers } from './members/memberList';
import { messageControlRoutes } from './messages/control';
import { serverControlRoutes } from './servers/routes';
import { findRoute, type Route } from './routes';
import { updateControlRoutes } from './update/control';
import { createTokenSigner, type TokenSigner } from './tokens';
import { typingHandlers } from './typing/relay';
import { answerFile, answerUpload, isUploadPath, isUploadRequest } from './uploads/routes';
import { UploadStore } from './uploads/store';
import { World, type AuthSeen, type Fault, type ReceivedRequest } from './world';
import { vpnControlRoutes } from './vpn/control';
import { answerVpn, isVpnPath, VPN_SECRET_FIELDS } from './vpn/routes';
import { VpnService } from './vpn/service';
import { endActivity } from './users/activity';

export interface PlatformServer {
  /** Base address, e.g. http://127.0.0.1:8787 (no trailing slash). */
  url: string;
  port: number;
  world: World;
  tokens: TokenSigner;
  gateway: Gateway;
  vpn: VpnService;
  close(): Promise<void>;
}

export interface PlatformServerOptions {
  /** 0 picks a free port. */
  port?: number;
  /** The world's database file; without it (and without `world`) a fresh one in memory. */
  database?: string;
  /** An in-process restart keeps the world and the token key of the server it replaces. */
  world?: World;
  tokens?: TokenSigner;
  gatewayTiming?: Partial<GatewayTiming>;
  /** Where uploads are kept; by default beside the database file, else a temporary folder of this server. */
  uploadsDir?: string;
  /** Where mailed links lead (no trailing slash); by default the run command's web client. */
  webClientUrl?: string;
  /** The media server and the key its tokens are signed with (calls/media.ts). */
  media?: Partial<MediaSettings>;
  /** The key the VPN service signs device tokens with; drawn at random when absent. */
  vpnKey?: Buffer;
}

interface Services {
  world: World;
  tokens: TokenSigner;
  gatewayRoutes: readonly Route[];
  uploads: UploadStore;
  baseUrl: string;
  vpn: VpnService;
}

interface Authenticated {
  seen: AuthSeen;
  userId: string | null;
  sessionId: string | null;
}

const NO_AUTH: Authenticated = { seen: 'none', userId: null, sessionId: null };
const LOOPBACK = '127.0.0.1';
const BEARER = /^Bearer\s+(\S+)$/i;

function authenticate(header: string | undefined, { world, tokens }: Services): Authenticated {
  if (header === undefined) return NO_AUTH;
  const token = BEARER.exec(header)?.[1];
  const verified = token === undefined ? null : tokens.verify(token);
  if (
    !verified?.ok ||
    !world.users.has(verified.claims.uid) ||
    !world.auth.acceptsAccessToken(verified.claims)
  ) {
    return { seen: 'invalid', userId: null, sessionId: null };
  }
  return { seen: 'valid', userId: verified.claims.uid, sessionId: verified.claims.sid ?? null };
}

const SECRET_FIELDS = ['password', 'currentPassword', 'newPassword', 'totpCode', 'code', ...VPN_SECRET_FIELDS];

/** The request log keeps the latest requests, each body up to this size. */
export const MAX_LOGGED_REQUESTS = 1_000;
export const MAX_LOGGED_BODY_CHARS = 16 * 1024;

/** The request body as the request log keeps it: passwords and one-time codes masked. */
function withoutSecrets(body: unknown): unknown {
  if (typeof body !== 'object' || body === null || Array.isArray(body)) return body;
  const copy: Record<string, unknown> = { ...body };
  for (const key of SECRET_FIELDS) if (Object.hasOwn(copy, key)) copy[key] = '[REDACTED]';
  return copy;
}

/** What the log keeps of a body: a large one only as its size. */
function loggedBody(body: unknown): unknown {
  const kept = withoutSecrets(body);
  const length = typeof kept === 'string' ? kept.length : JSON.stringify(kept).length;
  return length > MAX_LOGGED_BODY_CHARS ? { omitted: `${length} characters` } : kept;
}

function logRequest(world: World, entry: ReceivedRequest): void {
  world.received.push(entry);
  if (world.received.length > MAX_LOGGED_REQUESTS) {
    world.received.splice(0, world.received.length - MAX_LOGGED_REQUESTS);
  }
}

async function bodyOrFailure(req: IncomingMessage): Promise<{ body: unknown } | { reply: Reply }> {
  try {
    return { body: await readBody(req) };
  } catch (error) {
    if (error instanceof BodyError) {
      return { reply: failure(error.status, error.message, 'invalid_request') };
    }
    throw error;
  }
}

interface Incoming {
  method: string;
  url: URL;
  body: unknown;
  userAgent?: string | null;
}

async function dispatch(
  routes: readonly Route[],
  { method, url, body, userAgent = null }: Incoming,
  auth: Authenticated,
  { world, tokens, uploads, baseUrl }: Services,
): Promise<Reply> {
  const found = findRoute(routes, method, url.pathname);
  if (!found) return failure(404, 'Not found', 'not_found');
  const { route, params } = found;
  const { seen: token, userId, sessionId } = auth;
  return world.store.run(() =>
    route.handle({ method, url, body, token, userId, sessionId, userAgent, params, world, tokens, uploads, baseUrl }));
}

async function answerControl(req: IncomingMessage, url: URL, services: Services) {
  const read = await bodyOrFailure(req);
  if ('reply' in read) return read.reply;
  const incoming = { method: req.method ?? 'GET', url, body: read.body };
  return dispatch(
    [
      ...controlRoutes,
      ...serverControlRoutes,
      ...memberControlRoutes,
      ...messageControlRoutes,
      ...updateControlRoutes,
      ...services.gatewayRoutes,
    ],
    incoming,
    NO_AUTH,
    services,
  );
}

function faultReply(fault: Fault): Reply {
  const headers = fault.retryAfter ? { 'Retry-After': fault.retryAfter } : undefined;
  return failure(fault.status, fault.message, fault.type, headers);
}

/** The request log's entry of a request, its status filled in once it is answered. */
function loggedRequest(
  req: IncomingMessage,
  url: URL,
  read: { body: unknown } | { reply: Reply },
  auth: Authenticated,
): ReceivedRequest {
  return {
    method: req.method ?? 'GET',
    path: url.pathname,
    query: Object.fromEntries(url.searchParams),
    origin: req.headers.origin ?? null,
    auth: auth.seen,
    userId: auth.userId,
    contentType: req.headers['content-type'] ?? null,
    body: 'body' in read ? loggedBody(read.body) : null,
    status: 0,
  };
}

async function answerRest(req: IncomingMessage, url: URL, services: Services) {
  const method = req.method ?? 'GET';
  const auth = authenticate(req.headers.authorization, services);
  const read = await bodyOrFailure(req);
  const entry = loggedRequest(req, url, read, auth);
  logRequest(services.world, entry);
  // A scripted failure stands in for whatever the route would have answered.
  const fault = services.world.takeFault(method, url.pathname);
  let reply: Reply;
  if (fault) reply = faultReply(fault);
  else if ('reply' in read) reply = read.reply;
  else reply = await dispatch(
      restRoutes,
      { method, url, body: read.body, userAgent: req.headers['user-agent'] ?? null },
      auth,
      services,
    );
  entry.status = reply.status;
  return reply;
}

/** The VPN service: its own tokens and failure bodies, logged with the platform's requests. */
async function answerVpnRequest(req: IncomingMessage, url: URL, services: Services): Promise<Reply> {
  const method = req.method ?? 'GET';
  const read = await bodyOrFailure(req);
  const entry = loggedRequest(req, url, read, NO_AUTH);
  logRequest(services.world, entry);
  const reply =
    'reply' in read
      ? read.reply
      : answerVpn(services.vpn, { method, url, body: read.body, authorization: req.headers.authorization });
  entry.status = reply.status;
  if (req.headers.authorization !== undefined) entry.auth = reply.status === 401 ? 'invalid' : 'valid';
  return reply;
}

/** Uploads and files: raw bodies and bytes, outside the JSON routes. */
async function answerFiles(req: IncomingMessage, url: URL, services: Services): Promise<Reply> {
  const method = req.method ?? 'GET';
  if (!isUploadRequest(url.pathname)) return answerFile(method, url.pathname, services.uploads);
  const auth = authenticate(req.headers.authorization, services);
  const reply = await answerUpload(req, auth.userId, services.uploads, services.baseUrl);
  services.world.received.push({
    method,
    path: url.pathname,
    query: Object.fromEntries(url.searchParams),
    origin: req.headers.origin ?? null,
    auth: auth.seen,
    userId: auth.userId,
    contentType: req.headers['content-type'] ?? null,
    body: null,
    status: reply.status,
  });
  return reply;
}

function uploadsFolder(options: PlatformServerOptions): { folder: string; temporary: boolean } {
  if (options.uploadsDir !== undefined) return { folder: options.uploadsDir, temporary: false };
  if (options.database !== undefined) return { folder: join(dirname(options.database), 'uploads'), temporary: false };
  return { folder: mkdtempSync(join(tmpdir(), 'vornel-uploads-')), temporary: true };
}

async function answer(req: IncomingMessage, res: ServerResponse, services: Services) {
  // The port the request came in on, so that addresses this server hands out point back at it.
  const url = new URL(req.url ?? '/', `http://${LOOPBACK}:${req.socket.localPort ?? 0}`);
  const isControl = url.pathname.startsWith(CONTROL_PREFIX);
  const origin = req.headers.origin;
  const cors = !isControl && isAllowedOrigin(origin) ? corsHeaders(origin) : {};

  if (req.method === 'OPTIONS') {
    if (isControl || !isAllowedOrigin(origin)) {
      send(res, failure(403, 'Origin not allowed', 'forbidden'), {});
    } else {
      send(res, { status: 204 }, { ...cors, ...PREFLIGHT_HEADERS });
    }
    return;
  }
  let reply: Reply;
  if (isControl) reply = await answerControl(req, url, services);
  else if (isUploadPath(url.pathname)) reply = await answerFiles(req, url, services);
  else if (isVpnPath(url.pathname)) reply = await answerVpnRequest(req, url, services);
  else reply = await answerRest(req, url, services);
  if (reply.hold) await reply.hold;
  if (reply.drop) {
    res.destroy();
    return;
  }
  send(res, reply, cors);
}

function worldIn(database: string | undefined): World {
  if (database === undefined) return new World();
  const opened = openDatabase(database);
  if (!opened.ok) throw new Error(opened.message);
  return new World(opened.db);
}

/** Gateway messages change the world too: each is handled in one transaction. */
function inTransactions(
  world: World,
  handlers: Map<string, ClientMessageHandler>,
): Map<string, ClientMessageHandler> {
  return new Map(
    [...handlers].map(([event, handle]) => [
      event,
      (userId, payload, reply) => world.store.run(() => handle(userId, payload, reply)),
    ]),
  );
}

function callsInTransactions(world: World, calls: CallSignalling): CallSignalling {
  const handlers = new Map<string, CallMessageHandler>(
    [...calls.handlers].map(([event, handle]) => [
      event,
      (connection, payload) => world.store.run(() => handle(connection, payload)),
    ]),
  );
  return { ...calls, handlers };
}

export async function startPlatformServer(
  options: PlatformServerOptions = {},
): Promise<PlatformServer> {
  const world = options.world ?? worldIn(options.database);
  const tokens = options.tokens ?? createTokenSigner();
  if (options.webClientUrl !== undefined) world.mail.webClientUrl = options.webClientUrl;
  const uploadsAt = uploadsFolder(options);
  const vpn = new VpnService(options.vpnKey);
  const services: Services = {
    world,
    tokens,
    gatewayRoutes: [],
    uploads: new UploadStore(uploadsAt.folder),
    baseUrl: '',
    vpn,
  };
  const server = createServer((req, res) => {
    answer(req, res, services).catch((error: unknown) => {
      console.error('[testserver] request failed:', error);
      if (!res.headersSent) send(res, failure(500, 'Internal server error', 'server_error'), {});
      else res.destroy();
    });
  });
  const handlers = new Map([...memberListHandlers(world), ...moderationHandlers(world), ...typingHandlers(world)]);
  const media = mediaSettings(options.media);
  const calls = callSignalling(world, media);
  const gateway = attachGateway(
    server,
    {
      world,
      tokens,
      handlers: inTransactions(world, handlers),
      calls: callsInTransactions(world, calls),
      lastConnectionGone: (userId) => world.store.run(() => endActivity(world, userId)),
    },
    options.gatewayTiming,
  );
  services.gatewayRoutes = [...gatewayControlRoutes(gateway), ...callControlRoutes(gateway), ...vpnControlRoutes(vpn)];
  world.publish = (userId, event, payload) => gateway.inject(userId, event, payload);
  world.calls.verifyMediaJoin = (join) => verifyJoin(media, join);
  world.calls.signal = (callId, event, payload) => {
    gateway.toRoom(roomOf(callId), event, payload);
  };
  world.calls.closeRoom = (callId) => gateway.clearRoom(roomOf(callId));
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 0, LOOPBACK, () => {
      server.off('error', reject);
      resolve();
    });
  });
  const { port } = server.address() as AddressInfo;
  services.baseUrl = `http://${LOOPBACK}:${port}`;
  return {
    url: `http://${LOOPBACK}:${port}`,
    port,
    world,
    tokens,
    gateway,
    vpn,
    close: () =>
      new Promise<void>((resolve, reject) => {
        gateway.close();
        server.closeAllConnections();
        server.close((error) => {
          // A file is closed so its log is folded in; a world in memory may serve a restart.
          if (options.database !== undefined) world.store.db.close();
          if (uploadsAt.temporary) rmSync(uploadsAt.folder, { recursive: true, force: true });
          if (error) reject(error);
          else resolve();
        });
      }),
  };
}
