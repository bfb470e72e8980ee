// The presence store is the authority on whether an update really changed a user's online state;
// it binds itself here. Until it does, counts of users outside the loaded window stay as they are.
export interface MemberPresenceSource {
  /** True when this update changed the user's isOnline in the presence store. */
  onlineChanged(userId: string, isOnline: boolean): boolean;
}

let source: MemberPresenceSource | null = null;

export function bindMemberPresence(next: MemberPresenceSource | null): void {
  source = next;
}

export function memberPresence(): MemberPresenceSource | null {
  return source;
}
