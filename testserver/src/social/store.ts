// The social graph: friend requests, friendships, blocks and each user's private notes on others.
export interface FriendRequestRecord {
  id: string;
  senderId: string;
  receiverId: string;
  message: string;
  createdAt: string;
}

export interface FriendshipRecord {
  id: string;
  userIds: [string, string];
  createdAt: string;
}

export interface BlockRecord {
  id: string;
  blockerId: string;
  blockedId: string;
  createdAt: string;
}

export interface NoteRecord {
  ownerId: string;
  userId: string;
  note: string;
}

export type SocialRecord =
  | ({ kind: 'request' } & FriendRequestRecord)
  | ({ kind: 'friendship' } & FriendshipRecord)
  | ({ kind: 'block' } & BlockRecord)
  | ({ kind: 'note'; id: string } & NoteRecord)
  | { kind: 'hidden'; id: string; lastMessageId: string };

const noteKey = (ownerId: string, userId: string) => `${ownerId}:${userId}`;

export class SocialStore {
  readonly requests = new Map<string, FriendRequestRecord>();
  readonly friendships = new Map<string, FriendshipRecord>();
  readonly blocks = new Map<string, BlockRecord>();
  readonly notes = new Map<string, NoteRecord>();
  /** Conversations a user deleted, by "<user>:<peer>", with the last message they hid. */
  readonly hidden = new Map<string, string>();

  clear(): void {
    this.requests.clear();
    this.friendships.clear();
    this.blocks.clear();
    this.notes.clear();
    this.hidden.clear();
  }

  /** Whether the user deleted the conversation and nothing was said in it since. */
  isHidden(userId: string, peerId: string, lastMessageId: string): boolean {
    return this.hidden.get(`${userId}:${peerId}`) === lastMessageId;
  }

  hide(userId: string, peerId: string, lastMessageId: string): void {
    this.hidden.set(`${userId}:${peerId}`, lastMessageId);
  }

  friendshipOf(a: string, b: string): FriendshipRecord | undefined {
    for (const friendship of this.friendships.values()) {
      if (friendship.userIds.includes(a) && friendship.userIds.includes(b) && a !== b) return friendship;
    }
    return undefined;
  }

  friendsOf(userId: string): string[] {
    return [...this.friendships.values()]
      .filter((friendship) => friendship.userIds.includes(userId))
      .map((friendship) => (friendship.userIds[0] === userId ? friendship.userIds[1] : friendship.userIds[0]));
  }

  requestBetween(senderId: string, receiverId: string): FriendRequestRecord | undefined {
    for (const request of this.requests.values()) {
      if (request.senderId === senderId && request.receiverId === receiverId) return request;
    }
    return undefined;
  }

  blockBy(blockerId: string, blockedId: string): BlockRecord | undefined {
    for (const block of this.blocks.values()) {
      if (block.blockerId === blockerId && block.blockedId === blockedId) return block;
    }
    return undefined;
  }

  /** Whether either of the two blocks the other. */
  blockedEitherWay(a: string, b: string): boolean {
    return this.blockBy(a, b) !== undefined || this.blockBy(b, a) !== undefined;
  }

  noteOf(ownerId: string, userId: string): string | undefined {
    return this.notes.get(noteKey(ownerId, userId))?.note;
  }

  setNote(ownerId: string, userId: string, note: string | null): void {
    if (note === null) this.notes.delete(noteKey(ownerId, userId));
    else this.notes.set(noteKey(ownerId, userId), { ownerId, userId, note });
  }

  notesOf(ownerId: string): Record<string, string> {
    const notes: Record<string, string> = {};
    for (const entry of this.notes.values()) if (entry.ownerId === ownerId) notes[entry.userId] = entry.note;
    return notes;
  }

  *records(): Iterable<SocialRecord> {
    for (const r of this.requests.values()) yield { kind: 'request', ...r };
    for (const r of this.friendships.values()) yield { kind: 'friendship', ...r };
    for (const r of this.blocks.values()) yield { kind: 'block', ...r };
    for (const [id, r] of this.notes) yield { kind: 'note', id, ...r };
    for (const [id, lastMessageId] of this.hidden) yield { kind: 'hidden', id, lastMessageId };
  }

  restore(record: SocialRecord): void {
    const { kind, ...rest } = record;
    if (kind === 'request') this.requests.set(rest.id, rest as FriendRequestRecord);
    else if (kind === 'friendship') this.friendships.set(rest.id, rest as FriendshipRecord);
    else if (kind === 'block') this.blocks.set(rest.id, rest as BlockRecord);
    else if (kind === 'hidden') this.hidden.set(rest.id, (rest as { lastMessageId: string }).lastMessageId);
    else {
      const { id, ...note } = rest as { id: string } & NoteRecord;
      this.notes.set(id, note);
    }
  }
}
