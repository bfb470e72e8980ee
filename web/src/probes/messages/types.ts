// What the message buffer probe page offers on window.messagesProbe. Imports nothing of the app,
// so the browser suites and benchmarks can import it.
export interface BufferView {
  ready: boolean;
  ids: string[];
  contents: string[];
  statuses: (string | null)[];
  older: string[];
  newer: string[];
  hasMoreBefore: boolean;
  hasMoreAfter: boolean;
  gapCount: number;
}

/** Per-event times are wall time over batches, each event in a task of its own, hops included. */
export interface IngestFigures {
  /** Each batch's wall time divided by its events, through the store. */
  batchEventMs: number[];
  /** The same for the plain baseline, with the same task hops. */
  plainBatchEventMs: number[];
  /** The longest single dispatch, on the page's coarse clock. */
  longestEventMs: number;
  /** Dispatches of more than 4 ms. */
  slowEvents: number;
  /** The same two for the plain baseline. */
  plainLongestEventMs: number;
  plainSlowEvents: number;
  /** Tasks of 50 ms or more the long-task observer saw during the store's burst, and the longest. */
  longTasks: number;
  longestTaskMs: number;
}

/** A message to send: where it goes and what it says. */
export interface ProbeSend {
  content?: string;
  channelId?: string | null;
  serverId?: string | null;
  isDirect?: boolean;
  receiverId?: string | null;
  replyToId?: string | null;
  [field: string]: unknown;
}

export type ProbeSendResult =
  | { success: true; message: { id: string; content: string } }
  | { success: false; error: string; type?: string; retryAfter?: number };

export interface ProbeHistoryResult {
  success: boolean;
  targetMessageFound?: boolean;
  error?: string;
}

export interface MessagesProbe {
  ready: Promise<void>;
  login(email: string, password: string): Promise<unknown>;
  userId(): string | null;
  connected(): boolean;
  open(key: string, isDM: boolean): Promise<BufferView | null>;
  view(key: string): BufferView | null;
  older(key: string): Promise<ProbeHistoryResult>;
  newer(key: string): Promise<ProbeHistoryResult>;
  jump(key: string, messageId: string, isDM: boolean): Promise<ProbeHistoryResult>;
  /** Starts a send and answers its index; `result` answers its outcome once settled. */
  send(payload: ProbeSend): number;
  result(index: number): ProbeSendResult | null;
  /** Lays out the buffers and the arrivals of the next `benchIngest`. */
  benchPrepare(conversations: number, events: number): void;
  /** `checked` false runs the same processor behind a router that skips the schemas. */
  benchIngest(batch: number, checked?: boolean): Promise<IngestFigures>;
  /** Fills `conversations` buffers of 500 messages: a full window and both side buffers. */
  benchFill(conversations: number): void;
  benchClear(): void;
}

declare global {
  interface Window {
    messagesProbe?: MessagesProbe;
  }
}
