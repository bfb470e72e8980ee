// The autocomplete's options for each trigger: commands, channels, emoji, roles and members.
import { t } from '@lingui/core/macro';
import { matchSorter, rankings } from 'match-sorter';
import { isSafeColor } from '../../lib/colors';
import type { Channel } from '../../lib/records/types';
import { slashCommands } from './commands';
import { emojiIndex, type StandardEmoji } from './emojiIndex';

export interface AutocompleteOption {
  key: string;
  label: string;
  description?: string;
  icon?: string;
  displayText: string;
  actualText?: string;
  group: string;
  channelType?: string;
}

const LIMIT = 10;
const INDEX_LIMIT = 20;
export const DEFAULT_ROLE_COLOUR = '#99AAB5';
const FRECENT_KEY = 'vornel:emoji:frecent';

const TEXT_TYPES = new Set(['text', 'announcement', 'tasks', 'task', 'task_channel', 'calendar', 'calendar_channel', 'event', 'events']);
const VOICE_TYPES = new Set(['voice', 'video', 'stage']);

export function commandOptions(query: string, inServer: boolean): AutocompleteOption[] {
  const all = slashCommands(inServer);
  const ranked = query === '' ? all : matchSorter(all, query, { keys: ['name', 'description'] });
  return ranked.slice(0, LIMIT).map((command) => ({
    key: `command:${command.name}`,
    label: `/${command.name}`,
    description: command.description,
    displayText: `/${command.name}`,
    group: t`Commands`,
  }));
}

export function channelOptions(query: string, channels: readonly Channel[], voice: boolean): AutocompleteOption[] {
  const fitting = channels.filter((channel) => (voice ? VOICE_TYPES : TEXT_TYPES).has(channel.type));
  const ranked = query === '' ? fitting : matchSorter(fitting, query, { keys: ['name'] });
  return ranked.slice(0, LIMIT).map((channel) => ({
    key: `channel:${channel.id}`,
    label: `${voice ? '#!' : '#'}${channel.name}`,
    description: channel.topic,
    displayText: `${voice ? '#!' : '#'}${channel.name}`,
    actualText: `<#${channel.id}>`,
    group: voice ? t`Voice channels` : t`Channels`,
    channelType: channel.type,
  }));
}

type CommonEmoji = Omit<StandardEmoji, 'shortcodes'>;

/** Offered until the emoji index has loaded. */
export const COMMON_EMOJI: readonly CommonEmoji[] = [
  { id: '+1', name: 'Thumbs Up', native: '👍', keywords: ['thumbsup', 'yes', 'agree'] },
  { id: 'heart', name: 'Red Heart', native: '❤️', keywords: ['love', 'like'] },
  { id: 'joy', name: 'Face with Tears of Joy', native: '😂', keywords: ['laugh', 'lol'] },
  { id: 'fire', name: 'Fire', native: '🔥', keywords: ['hot', 'lit', 'flame'] },
  { id: 'rocket', name: 'Rocket', native: '🚀', keywords: ['launch', 'ship'] },
  { id: 'eyes', name: 'Eyes', native: '👀', keywords: ['look', 'see'] },
  { id: 'thinking_face', name: 'Thinking Face', native: '🤔', keywords: ['hmm', 'think'] },
  { id: 'wave', name: 'Waving Hand', native: '👋', keywords: ['hello', 'hi', 'bye'] },
  { id: 'tada', name: 'Party Popper', native: '🎉', keywords: ['party', 'celebrate'] },
  { id: 'sob', name: 'Loudly Crying Face', native: '😭', keywords: ['cry', 'sad'] },
  { id: 'skull', name: 'Skull', native: '💀', keywords: ['dead', 'dying'] },
  { id: 'clap', name: 'Clapping Hands', native: '👏', keywords: ['applause', 'bravo'] },
  { id: '100', name: 'Hundred Points', native: '💯', keywords: ['perfect', 'score'] },
  { id: 'sunglasses', name: 'Smiling Face with Sunglasses', native: '😎', keywords: ['cool'] },
  { id: 'pray', name: 'Folded Hands', native: '🙏', keywords: ['please', 'thanks'] },
  { id: 'white_check_mark', name: 'Check Mark Button', native: '✅', keywords: ['done', 'yes'] },
  { id: 'x', name: 'Cross Mark', native: '❌', keywords: ['no', 'wrong'] },
  { id: 'sparkles', name: 'Sparkles', native: '✨', keywords: ['shiny', 'new'] },
  { id: 'raised_hands', name: 'Raising Hands', native: '🙌', keywords: ['hooray', 'yay'] },
  { id: 'muscle', name: 'Flexed Biceps', native: '💪', keywords: ['strong', 'flex'] },
];

export function emojiCounters(): Record<string, number> {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(FRECENT_KEY) ?? '{}');
    return typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, number>) : {};
  } catch {
    return {};
  }
}

export function countEmojiUse(id: string): void {
  const counters = emojiCounters();
  counters[id] = (typeof counters[id] === 'number' ? counters[id] : 0) + 1;
  localStorage.setItem(FRECENT_KEY, JSON.stringify(counters));
}

export interface CustomEmoji {
  id: string;
  name: string;
  url: string;
  animated?: boolean;
}

export function emojiOptions(query: string, custom: readonly CustomEmoji[]): AutocompleteOption[] {
  if (query.length < 2) return [];
  const own = matchSorter(custom, query, { keys: ['name'] })
    .slice(0, LIMIT)
    .map((emoji) => ({
      key: `custom-emoji:${emoji.id}`,
      label: `:${emoji.name}:`,
      icon: emoji.url,
      displayText: `:${emoji.name}:`,
      actualText: `<${emoji.animated ? 'a' : ''}:${emoji.name}:${emoji.id}>`,
      group: t`Custom Emoji`,
    }));
  const counters = emojiCounters();
  const standard = standardEmoji(query)
    .sort((a, b) => (counters[b.id] ?? 0) - (counters[a.id] ?? 0))
    .map((emoji) => ({
      key: `emoji:${emoji.id}`,
      label: `:${emoji.id}:`,
      description: emoji.name,
      icon: emoji.native,
      displayText: emoji.native,
      group: (counters[emoji.id] ?? 0) > 0 ? t`Frequently Used` : t`Emoji`,
    }));
  return [...own, ...standard];
}

function standardEmoji(query: string): CommonEmoji[] {
  const index = emojiIndex();
  if (!index) return matchSorter([...COMMON_EMOJI], query, { keys: ['id', 'name', { key: 'keywords', maxRanking: rankings.CONTAINS }] }).slice(0, LIMIT);
  return matchSorter([...index], query, {
    keys: ['shortcodes', 'name', { key: 'keywords', maxRanking: rankings.CONTAINS }],
  }).slice(0, INDEX_LIMIT);
}

export interface RoleLike {
  id: string;
  name: string;
  color?: string | null;
}

export function roleOptions(query: string, roles: readonly RoleLike[]): AutocompleteOption[] {
  const ranked = query === '' ? [...roles] : matchSorter(roles, query, { keys: ['name'] });
  return ranked.slice(0, LIMIT).map((role) => ({
    key: `role:${role.id}`,
    label: `@${role.name}`,
    icon: isSafeColor(role.color) ? role.color : DEFAULT_ROLE_COLOUR,
    displayText: `@${role.name}`,
    actualText: `<@&${role.id}>`,
    group: t`Roles`,
  }));
}

export interface PersonLike {
  id: string;
  username: string;
  name?: string | null;
  avatarUrl?: string | null;
}

export function personOptions(people: readonly PersonLike[], group: string): AutocompleteOption[] {
  return people.map((person) => ({
    key: `mention:${person.id}`,
    label: `@${person.username}`,
    description: person.name && person.name !== person.username ? person.name : undefined,
    icon: person.avatarUrl ?? undefined,
    displayText: `@${person.username}`,
    actualText: `<@${person.id}>`,
    group,
  }));
}

export function friendOptions(query: string, friends: readonly PersonLike[]): AutocompleteOption[] {
  if (query === '') return [];
  return personOptions(matchSorter(friends, query, { keys: ['username', 'name'] }).slice(0, LIMIT), t`Friends`);
}
