// Which autocomplete the text before the caret asks for, and how a chosen option replaces it.

export type TriggerType = 'command' | 'emoji' | 'voice-channel' | 'channel' | 'mention';

export interface Trigger {
  type: TriggerType;
  query: string;
  /** Where the trigger character starts in the text. */
  start: number;
}

const RULES: readonly [TriggerType, RegExp][] = [
  ['command', /^\/(\S*)$/],
  ['emoji', /(?:^|\s)(:([\w+-]{2,}))$/],
  ['voice-channel', /(?:^|\s)(#!([\w-]{0,32}))$/],
  ['channel', /(?:^|\s)(#([\w-]{0,32}))$/],
  ['mention', /(?:^|\s)(@(\w{0,32}))$/],
];

/** The first rule that matches wins; null hides the list. */
export function detectTrigger(beforeCaret: string): Trigger | null {
  for (const [type, pattern] of RULES) {
    const match = pattern.exec(beforeCaret);
    if (!match) continue;
    if (type === 'command') return { type, query: match[1] ?? '', start: 0 };
    const whole = match[1] ?? '';
    return { type, query: match[2] ?? '', start: beforeCaret.length - whole.length };
  }
  return null;
}

/** The text with the trigger replaced by the inserted text and one space, and the new caret. */
export function insertOption(text: string, trigger: Trigger, caret: number, inserted: string): { text: string; caret: number } {
  const head = `${text.slice(0, trigger.start)}${inserted} `;
  return { text: head + text.slice(caret), caret: head.length };
}
