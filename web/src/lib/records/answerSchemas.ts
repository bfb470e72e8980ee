// Schemas of the REST answers the stores read, named by the callers that pass them to apiFetch.
// Like the events' schemas, they let unknown fields through and refuse a wrong type whole.
import { z } from 'zod';
import { serverEntrySchema } from './eventSchemas';
import { categorySchema, count, id, memberSchema, messageSchema, open, wireChannelSchema } from './schemas';

const flag = z.boolean().nullable().optional();
const cursor = z.string().max(64).nullable().optional();

/** A page of channel or direct-message history. */
export const historyPageSchema = open({
  messages: z.array(messageSchema).optional(),
  hasMore: flag,
  hasMoreBefore: flag,
  hasMoreAfter: flag,
  before_ts: cursor,
  after_ts: cursor,
});

/** The answer of a server creation or join: the server's id and, when ready, its entry. */
export const serverJoinAnswerSchema = open({
  success: z.boolean().optional(),
  server_id: id.optional(),
  serverId: id.optional(),
  server_ready: serverEntrySchema.optional(),
});

export const channelListAnswerSchema = open({ channels: z.array(wireChannelSchema).optional() });

export const channelAnswerSchema = open({
  success: z.boolean().optional(),
  message: z.string().optional(),
  channel: wireChannelSchema.optional(),
});

export const memberPageAnswerSchema = open({
  success: z.boolean().optional(),
  message: z.string().optional(),
  data: open({
    members: z.array(memberSchema).optional(),
    pagination: open({
      total: count.optional(),
      page: count.optional(),
      totalPages: count.optional(),
      hasNext: z.boolean().optional(),
    }).optional(),
  }).optional(),
});

export const unreadCountAnswerSchema = open({ count: count.optional() });

/** The answer of a category creation or edit, and of the server's category list. */
export const categoryAnswerSchema = open({
  success: z.boolean().optional(),
  message: z.string().max(1000).optional(),
  data: open({ category: categorySchema.optional(), categories: z.array(categorySchema).optional() }).optional(),
});
