// What each user is playing now and played lately. Live state, kept in memory only: an activity
// ends with its user's last gateway connection, which a restart ends anyway.
export interface Activity {
  name: string;
  type: string;
  appId: string;
  iconHash: string;
  startedAt: string;
}

export interface PastActivity {
  name: string;
  appId: string;
  iconHash: string;
  startedAt: string;
  endedAt: string;
}

const KEPT_PAST = 10;

export class ActivityStore {
  private readonly current = new Map<string, Activity>();
  private readonly past = new Map<string, PastActivity[]>();

  of(userId: string): Activity | undefined {
    return this.current.get(userId);
  }

  /** Sets the user's activity; the same name and type again keeps its start. */
  set(userId: string, next: Omit<Activity, 'startedAt'>, now: string): Activity {
    const before = this.current.get(userId);
    const same = before !== undefined && before.name === next.name && before.type === next.type;
    if (before && !same) this.archive(userId, before, now);
    const activity = { ...next, startedAt: same ? before.startedAt : now };
    this.current.set(userId, activity);
    return activity;
  }

  /** Ends the user's activity; answers whether there was one. */
  end(userId: string, now: string): boolean {
    const before = this.current.get(userId);
    if (!before) return false;
    this.current.delete(userId);
    this.archive(userId, before, now);
    return true;
  }

  /** The running one first (without an end), then the ended ones, newest first. */
  recent(userId: string): (PastActivity | Omit<PastActivity, 'endedAt'>)[] {
    const running = this.current.get(userId);
    const past = this.past.get(userId) ?? [];
    if (!running) return [...past];
    const { name, appId, iconHash, startedAt } = running;
    return [{ name, appId, iconHash, startedAt }, ...past];
  }

  private archive(userId: string, activity: Activity, endedAt: string): void {
    const { name, appId, iconHash, startedAt } = activity;
    const list = [{ name, appId, iconHash, startedAt, endedAt }, ...(this.past.get(userId) ?? [])];
    this.past.set(userId, list.slice(0, KEPT_PAST));
  }
}
