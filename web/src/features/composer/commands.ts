// Slash commands: the seven the composer knows and what a typed command turns into.
import { t } from '@lingui/core/macro';

export type CommandName = 'shrug' | 'tableflip' | 'unflip' | 'me' | 'spoiler' | 'gif' | 'nick';

export interface SlashCommand {
  name: CommandName;
  description: string;
  serverOnly: boolean;
}

export function slashCommands(inServer: boolean): SlashCommand[] {
  const all: SlashCommand[] = [
    { name: 'shrug', description: t`Appends ¯\\_(ツ)_/¯ to your message`, serverOnly: false },
    { name: 'tableflip', description: t`Appends (╯°□°)╯︵ ┻━┻ to your message`, serverOnly: false },
    { name: 'unflip', description: t`Appends ┬─┬ ノ( ゜-゜ノ) to your message`, serverOnly: false },
    { name: 'me', description: t`Sends an action message in italics`, serverOnly: false },
    { name: 'spoiler', description: t`Wraps your message in spoiler tags`, serverOnly: false },
    { name: 'gif', description: t`Search for a GIF to send`, serverOnly: false },
    { name: 'nick', description: t`Change your server nickname`, serverOnly: true },
  ];
  return all.filter((command) => inServer || !command.serverOnly);
}

export type CommandEffect =
  | { kind: 'send'; text: string }
  | { kind: 'gif' }
  | { kind: 'nick'; nickname: string };

const TEXT_COMMANDS: Partial<Record<CommandName, (argument: string) => string>> = {
  shrug: (argument) => `${argument} ¯\\_(ツ)_/¯`,
  tableflip: (argument) => `${argument} (╯°□°)╯︵ ┻━┻`,
  unflip: (argument) => `${argument} ┬─┬ ノ( ゜-゜ノ)`,
  me: (argument) => `*${argument}*`,
  spoiler: (argument) => `||${argument}||`,
};

/** What a text beginning with "/" does; null when it names no known command (it is sent as typed). */
export function commandEffect(text: string, inServer: boolean): CommandEffect | null {
  if (!text.startsWith('/')) return null;
  const space = text.indexOf(' ');
  const name = (space === -1 ? text.slice(1) : text.slice(1, space)).toLowerCase();
  const argument = space === -1 ? '' : text.slice(space + 1).trim();
  const known = slashCommands(inServer).find((command) => command.name === name);
  if (!known) return null;
  if (known.name === 'gif') return { kind: 'gif' };
  if (known.name === 'nick') return { kind: 'nick', nickname: argument };
  const make = TEXT_COMMANDS[known.name];
  return make ? { kind: 'send', text: make(argument) } : null;
}
