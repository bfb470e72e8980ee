// What the gateway needs of the authentication session; compose() hands it over at start.

type Token = string | null | undefined;

export interface SessionSnapshot {
  isAuthenticated: boolean;
  /** The signed-in user's `$id`, null when signed out. */
  userId: string | null;
}

export interface RealtimeSession {
  /** A token good for at least a little longer; may refresh first. Read when a connection opens. */
  getJWT(): Token | Promise<Token>;
  /** The access token held right now; every message carries it. */
  currentToken(): Token;
  /** Who is signed in. */
  snapshot(): SessionSnapshot;
  /** Calls the listener on every change of the session; answers the unsubscribe. */
  subscribe(listener: () => void): () => void;
}

const SIGNED_OUT: SessionSnapshot = Object.freeze({ isAuthenticated: false, userId: null });

let session: RealtimeSession | null = null;
const sessionWatchers = new Set<() => void>();

/** Hands the gateway the session's functions; null forgets them (no token, signed out). */
export function registerRealtimeSession(hooks: RealtimeSession | null): void {
  session = hooks;
  for (const watcher of sessionWatchers) watcher();
}

export async function connectionToken(): Promise<string | null> {
  return (await session?.getJWT()) || null;
}

export function messageToken(): string | null {
  return session?.currentToken() || null;
}

let lastSnapshot: SessionSnapshot = SIGNED_OUT;

/** Who is signed in: the same object for as long as that does not change, as React asks. */
export function sessionSnapshot(): SessionSnapshot {
  const next = session?.snapshot() ?? SIGNED_OUT;
  if (
    next.isAuthenticated !== lastSnapshot.isAuthenticated ||
    next.userId !== lastSnapshot.userId
  ) {
    lastSnapshot = { isAuthenticated: next.isAuthenticated, userId: next.userId };
  }
  return lastSnapshot;
}

/** Follows the session across a late registration as well as its own changes. */
export function watchSession(listener: () => void): () => void {
  let inner = session?.subscribe(listener) ?? null;
  const onRegister = () => {
    inner?.();
    inner = session?.subscribe(listener) ?? null;
    listener();
  };
  sessionWatchers.add(onRegister);
  return () => {
    sessionWatchers.delete(onRegister);
    inner?.();
  };
}
