// The text pre-pass: code and addresses are set aside first, then the platform's own syntax becomes
// markers (see tokens.ts) that the syntax-tree plug-in turns into nodes after the Markdown parse.
import { SHORTCODES } from './shortcodes';
import {
  ATOM_CLOSE,
  ATOM_OPEN,
  rangeClose,
  rangeOpen,
  SENTINELS,
  STASH_CLOSE,
  STASH_OPEN,
  type CalloutType,
  type Prepared,
  type RangeKind,
  type Token,
} from './tokens';

const ID = '[a-zA-Z0-9_-]{16,}';
const FENCED_CODE = /```[\s\S]*?```/g;
const INLINE_CODE = /`[^`\n]+`/g;
// The destination of an inline link or image, and of a reference definition.
const LINK_DESTINATION = /(\]\(\s*)(<[^<>\n]*>|[^\s()<>]*(?:\([^\s()]*\)[^\s()<>]*)*)/g;
const DEFINITION = /^( {0,3}\[[^\]\n]+\]:[ \t]*)(\S+)/gm;
const ANGLE_AUTOLINK = /<([a-zA-Z][a-zA-Z0-9+.-]{1,31}:[^\s<>]*|[^\s<>@]+@[^\s<>@]+\.[^\s<>@]+)>/g;
const BARE_URL = /\b(?:https?:\/\/|www\.)[^\s<>|`]+/gi;
// Tried only where a run of address characters starts, so a long run costs one scan, not one per position.
const EMAIL = /(?<![\w.%+-])(?:mailto:)?[\w.%+-]+@[a-zA-Z0-9-]+(?:\.[a-zA-Z0-9-]+)*\.[a-zA-Z]{2,}(?![\w-])/g;
const SPOILER = /\|\|([\s\S]+?)\|\|/g;
const UNDERLINE = /__([^_]+?)__/g;
const TIMESTAMP = /<t:(\d+)(?::([tTdDfFR]))?>/g;
const ROLE_MENTION = new RegExp(`<@&(${ID})>`, 'g');
const USER_MENTION = new RegExp(`<@(${ID})>`, 'g');
const CHANNEL = new RegExp(`<#(${ID})>`, 'g');
const CHANNEL_NAME = /(?<!&)#([a-zA-Z][a-zA-Z0-9_-]*)/g;
const WORD_MENTION = /(?<![<\w])@(\w+)/g;
const CUSTOM_EMOJI = /<(a?):([a-zA-Z0-9_]+):([a-zA-Z0-9]+)>/g;
const SHORTCODE = /:([a-zA-Z0-9_+-]+):/g;
const EMOJI_NAME = /:([a-zA-Z0-9_]{2,32}):/g;
const CALLOUT = /^>[ \t]*\[!(NOTE|TIP|IMPORTANT|WARNING|CAUTION)\][^\n]*((?:\n>[^\n]*)*)\n?/gm;
const MULTI_QUOTE = /^>>>\s*/m;
const SUBTEXT = /^-#[ \t]+([^\n]*)/gm;
const BLOCK_MATH = /\$\$([^$]+?)\$\$/g;
const INLINE_MATH = /(?<![\\$])\$([^\s$](?:[^$]*[^\s$])?)\$(?!\$)/g;
// Quote and list markers opening a line; beyond MAX_NESTING the parser's time grows too fast and
// its stack runs out, so the rest stays text.
const MAX_NESTING = 32;
const CONTAINER = String.raw`[ \t]*(?:>|[-*+](?=[ \t])|\d{1,9}[.)](?=[ \t]))`;
const DEEP_NESTING = new RegExp(`^(?:${CONTAINER}){${MAX_NESTING + 1},}`, 'gm');
const ONE_CONTAINER = new RegExp(CONTAINER, 'g');
const STASHED = new RegExp(`${STASH_OPEN}(\\d+)${STASH_CLOSE}`, 'g');
// An address ends before trailing punctuation, and before a ")" that closes nothing inside it.
const TRAILING_PUNCTUATION = /[.,:;!?"'*_~]+$/;

interface Pass {
  text: string;
  tokens: Token[];
  stash: string[];
}

function atom(pass: Pass, token: Token): string {
  pass.tokens.push(token);
  return `${ATOM_OPEN}${pass.tokens.length - 1}${ATOM_CLOSE}`;
}

function stash(pass: Pass, text: string): string {
  pass.stash.push(text);
  return `${STASH_OPEN}${pass.stash.length - 1}${STASH_CLOSE}`;
}

function range(kind: RangeKind, body: string): string {
  return rangeOpen(kind) + body + rangeClose(kind);
}

function trimAddress(match: string): string {
  let address = match.replace(TRAILING_PUNCTUATION, '');
  while (address.endsWith(')')) {
    const opened = address.split('(').length - 1;
    const closed = address.split(')').length - 1;
    if (closed <= opened) break;
    address = address.slice(0, -1).replace(TRAILING_PUNCTUATION, '');
  }
  return address;
}

function capNesting(run: string): string {
  let seen = 0;
  return run.replace(ONE_CONTAINER, (marker) => {
    seen += 1;
    return seen <= MAX_NESTING ? marker : marker.replace(/[>\-*+.)]/, (char) => `\\${char}`);
  });
}

function protectAddresses(pass: Pass): void {
  pass.text = pass.text
    .replace(LINK_DESTINATION, (_all, lead: string, destination: string) => lead + stash(pass, destination))
    .replace(DEFINITION, (_all, lead: string, destination: string) => lead + stash(pass, destination))
    .replace(ANGLE_AUTOLINK, (raw, address: string) => {
      const href = address.includes(':') ? address : `mailto:${address}`;
      return atom(pass, { kind: 'link', raw, href, text: address });
    })
    .replace(BARE_URL, (match) => {
      const raw = trimAddress(match);
      const href = /^www\./i.test(raw) ? `http://${raw}` : raw;
      return atom(pass, { kind: 'link', raw, href, text: raw }) + match.slice(raw.length);
    })
    .replace(EMAIL, (raw) => {
      const href = raw.toLowerCase().startsWith('mailto:') ? raw : `mailto:${raw}`;
      return atom(pass, { kind: 'link', raw, href, text: raw });
    });
}

function rewriteSyntax(pass: Pass): void {
  pass.text = pass.text
    .replace(SPOILER, (_all, body: string) => range('spoiler', body))
    .replace(UNDERLINE, (_all, body: string) => range('underline', body))
    .replace(TIMESTAMP, (raw, seconds: string, style: string | undefined) =>
      atom(pass, { kind: 'timestamp', raw, seconds: Number(seconds), style: style ?? 'R' }),
    )
    .replace(ROLE_MENTION, (raw, id: string) => atom(pass, { kind: 'roleMention', raw, id }))
    .replace(USER_MENTION, (raw, id: string) => atom(pass, { kind: 'userMention', raw, id }))
    .replace(CHANNEL, (raw, id: string) => atom(pass, { kind: 'channel', raw, id }))
    .replace(CHANNEL_NAME, (raw, name: string) => atom(pass, { kind: 'channelName', raw, name }))
    .replace(WORD_MENTION, (raw, name: string) => atom(pass, { kind: 'wordMention', raw, name }))
    .replace(CUSTOM_EMOJI, (raw, animated: string, name: string, id: string) =>
      atom(pass, { kind: 'customEmoji', raw, name, id, animated: animated === 'a' }),
    )
    .replace(SHORTCODE, (raw, name: string) => SHORTCODES[name] ?? raw)
    .replace(EMOJI_NAME, (raw, name: string) => atom(pass, { kind: 'emojiName', raw, name }));
}

// A callout stays a block quote for the parse, its header line replaced by a callout atom; a blank
// line after it keeps a following unquoted line out of the quote.
function rewriteBlocks(pass: Pass): void {
  pass.text = pass.text
    .replace(CALLOUT, (raw, type: CalloutType, body: string) => {
      const header = atom(pass, { kind: 'callout', raw, type });
      return `> ${header}${body}\n\n`;
    })
    .replace(MULTI_QUOTE, '')
    .replace(SUBTEXT, (_all, rest: string) => range('subtext', rest));
}

// Math is taken out before every other rule, so its body keeps its underscores, bars and escapes.
function extractMath(pass: Pass): void {
  const math = (raw: string, source: string, display: boolean) =>
    atom(pass, { kind: 'math', raw: unstash(raw, pass), source: unstash(source, pass), display });
  pass.text = pass.text
    .replace(BLOCK_MATH, (raw, source: string) => math(raw, source, true))
    .replace(INLINE_MATH, (raw, source: string) => math(raw, source, false));
}

// A stashed link destination may itself hold stashed code, hence two rounds.
function unstash(text: string, pass: Pass): string {
  const once = (value: string) => value.replace(STASHED, (_all, index: string) => pass.stash[Number(index)] ?? '');
  return once(once(text));
}

/** The Markdown source and token list for one message text. */
export function prepare(content: string): Prepared {
  const pass: Pass = { text: content.replace(SENTINELS, ''), tokens: [], stash: [] };
  pass.text = pass.text
    .replace(FENCED_CODE, (code) => stash(pass, code))
    .replace(INLINE_CODE, (code) => stash(pass, code))
    .replace(DEEP_NESTING, capNesting);
  protectAddresses(pass);
  extractMath(pass);
  rewriteSyntax(pass);
  rewriteBlocks(pass);
  return { source: unstash(pass.text, pass), tokens: pass.tokens };
}

const cache = new Map<string, Prepared>();
const CACHE_LIMIT = 2000;

/** prepare() once per distinct text. */
export function prepareCached(content: string): Prepared {
  const hit = cache.get(content);
  if (hit) return hit;
  const prepared = prepare(content);
  if (cache.size >= CACHE_LIMIT) cache.delete(cache.keys().next().value as string);
  cache.set(content, prepared);
  return prepared;
}
