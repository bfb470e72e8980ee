// The renderer's internal markers. They are private-use characters, removed from every input
// before the pre-pass runs, so no message text can forge one.

/** An atomic construct: ATOM_OPEN + index into the token list + ATOM_CLOSE. */
export const ATOM_OPEN = '\uE000';
export const ATOM_CLOSE = '\uE001';
/** Set-aside code and link destinations, put back before the Markdown parse. */
export const STASH_OPEN = '\uE002';
export const STASH_CLOSE = '\uE003';

export type RangeKind = 'spoiler' | 'underline' | 'subtext';

// A range marker is its sentinel plus a middle dot on the inner side: Markdown's emphasis rules
// read the dot as punctuation, so "||**bold!**||" still closes its emphasis.
const RANGE_CHARS: Record<RangeKind, [string, string]> = {
  spoiler: ['\uE004', '\uE005'],
  underline: ['\uE006', '\uE007'],
  subtext: ['\uE008', '\uE009'],
};
const PAD = '\u00B7';

export function rangeOpen(kind: RangeKind): string {
  return RANGE_CHARS[kind][0] + PAD;
}

export function rangeClose(kind: RangeKind): string {
  return PAD + RANGE_CHARS[kind][1];
}

export const RANGE_KINDS = Object.keys(RANGE_CHARS) as RangeKind[];

/** Every sentinel, for stripping user text. */
export const SENTINELS = /[\uE000-\uE00F]/g;

/** An atom or a range marker, as found in a text run after the parse. */
export const MARKER_PATTERN = new RegExp(
  `${ATOM_OPEN}(\\d+)${ATOM_CLOSE}|${RANGE_KINDS.map(
    (kind) => `(${rangeOpen(kind)})|(${rangeClose(kind)})`,
  ).join('|')}`,
  'g',
);

export type CalloutType = 'NOTE' | 'TIP' | 'IMPORTANT' | 'WARNING' | 'CAUTION';

export type Token =
  | { kind: 'link'; raw: string; href: string; text: string }
  | { kind: 'timestamp'; raw: string; seconds: number; style: string }
  | { kind: 'roleMention'; raw: string; id: string }
  | { kind: 'userMention'; raw: string; id: string }
  | { kind: 'wordMention'; raw: string; name: string }
  | { kind: 'channel'; raw: string; id: string }
  | { kind: 'channelName'; raw: string; name: string }
  | { kind: 'customEmoji'; raw: string; name: string; id: string; animated: boolean }
  | { kind: 'emojiName'; raw: string; name: string }
  | { kind: 'callout'; raw: string; type: CalloutType }
  | { kind: 'math'; raw: string; source: string; display: boolean };

export interface Prepared {
  /** The Markdown source with the markers in place. */
  source: string;
  tokens: readonly Token[];
}
