// The message composer under a conversation: the growing field with its autocomplete, slash
// commands, reply and edit bars, attachments and uploads, voice messages, silent sending, drafts
// and the user's typing signals. The host hands in the actual send, edit and upload.
import { t } from '@lingui/core/macro';
import { useLingui } from '@lingui/react/macro';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ClipboardEvent, type DragEvent, type KeyboardEvent } from 'react';
import { toast } from '../../components/Toast';
import { Tooltip } from '../../components/Tooltip';
import { createLogger } from '../../lib/logger';
import { clock } from '../../lib/clock';
import { authState, useAuthStore } from '../auth';
import { parseServerRoles } from '../messages';
import { useServerStore } from '../servers';
import { changeNickname, searchMembers } from './api';
import { commandEffect } from './commands';
import { emojiIndex, loadEmojiIndex } from './emojiIndex';
import { getDraft, setDraft, useDraftsOf } from './drafts';
import { chooseFiles, type Refusal } from './files';
import { FilePreview } from './FilePreview';
import {
  channelOptions,
  commandOptions,
  countEmojiUse,
  emojiOptions,
  friendOptions,
  personOptions,
  roleOptions,
  type AutocompleteOption,
} from './options';
import { composerPorts, type ExpressionPick } from './ports';
import { replyPreview } from './replyPreview';
import { useComposerRights } from './rights';
import { detectTrigger, insertOption, type Trigger } from './triggers';
import { BellOffIcon, CloseIcon, MicIcon, PlusIcon, SendIcon, SmileIcon } from './icons';
import { TypingLine } from './TypingLine';
import { useKeyboardOpen } from './useKeyboardOpen';
import { useTyping } from './useTyping';
import { VoiceRecorder } from './VoiceRecorder';
import './composer.css';

const logger = createLogger('composer');
const MAX_FIELD_PX = 120;
const REPEAT_SEND_MS = 1_000;
const MEMBER_SEARCH_DELAY_MS = 300;
const FILE_GAP_MS = 300;
const WEB_ADDRESS = /https?:\/\/[\w.-]+[^\s]*/i;
const EVERYONE = /(^|\W)@(everyone|here)(?!\w)/i;

export interface ComposerMessage {
  id: string;
  content: string;
  senderName?: string | null;
  attachments?: unknown[];
  stickerItems?: unknown[];
  stickerIds?: unknown[];
  embeds?: Record<string, unknown>[];
}

export interface ComposerChannel {
  id: string;
  name: string;
  serverId: string | null;
}

export interface ComposerProps {
  currentChannel: ComposerChannel;
  /** In a direct conversation: the other user. */
  recipientId?: string | null;
  onSendMessage: (
    text: string,
    replyId: string | null,
    files: File[] | null,
    stickerIds: string[] | null,
    silent: boolean,
    externalStickers?: { id: string; name: string; url: string }[] | null,
  ) => Promise<void>;
  /** Resolves false (or rejects) when the edit did not land. */
  onEditMessage: (messageId: string, text: string) => Promise<boolean>;
  /** Sends one file as a message; the signal aborts an upload in flight. */
  onFileChange?: (file: File, text: string, replyId: string | null, signal: AbortSignal) => Promise<void>;
  replyingToMessage: ComposerMessage | null;
  setReplyingToMessage: (message: ComposerMessage | null) => void;
  editingMessage: ComposerMessage | null;
  setEditingMessage: (message: ComposerMessage | null) => void;
  droppedFiles?: File[] | null;
  setDroppedFiles?: (files: File[] | null) => void;
  onTypingStart?: () => void;
  onTypingStop?: () => void;
  slowmodeRemaining?: number;
}

interface Autocomplete {
  trigger: Trigger;
  options: AutocompleteOption[];
  selectedIndex: number;
}

const refuse = (refusals: readonly Refusal[]) => {
  for (const refusal of refusals) toast.error(`${refusal.title}: ${refusal.message}`);
};

function slowmodeLine(seconds: number): string {
  if (seconds >= 60) {
    const minutes = Math.floor(seconds / 60);
    const rest = String(seconds % 60).padStart(2, '0');
    return t`Slowmode active — wait ${minutes}:${rest} before sending again`;
  }
  return t`Slowmode active — wait ${seconds}s before sending again`;
}

function underlined(label: string, query: string) {
  const at = query ? label.toLowerCase().indexOf(query.toLowerCase()) : -1;
  if (at < 0) return label;
  return (
    <>
      {label.slice(0, at)}
      <u>{label.slice(at, at + query.length)}</u>
      {label.slice(at + query.length)}
    </>
  );
}

export function Composer(props: ComposerProps) {
  const { t } = useLingui();
  const { currentChannel, editingMessage, replyingToMessage, setEditingMessage, setReplyingToMessage } = props;
  const channelId = currentChannel.id;
  const serverId = currentChannel.serverId;
  const userId = useAuthStore((store) => store.user?.$id ?? null);
  useDraftsOf(userId);
  const rights = useComposerRights(serverId, channelId);
  const channels = useServerStore((store) => store.channels);
  const server = useServerStore((store) => store.currentServer);
  const [text, setText] = useState(() => getDraft(channelId));
  const [files, setFiles] = useState<File[]>([]);
  const [sending, setSending] = useState(false);
  const [silent, setSilent] = useState(false);
  const [recording, setRecording] = useState(false);
  const [dragOver, setDragOver] = useState(false);
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const [auto, setAuto] = useState<Autocomplete | null>(null);
  const field = useRef<HTMLTextAreaElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const lastSend = useRef(0);
  const memberSearch = useRef<{ timer?: ReturnType<typeof setTimeout>; abort?: AbortController }>({});
  const upload = useRef<AbortController | null>(null);
  const shownChannel = useRef(channelId);
  const typing = useTyping({ key: channelId, isDM: serverId === null, recipientId: props.recipientId ?? null, serverId });
  const { onTypingStart, onTypingStop } = props;
  const keyboard = useKeyboardOpen();
  const root = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const [below, setBelow] = useState(false);

  // The list floats above the field unless the window has no room for it there.
  useLayoutEffect(() => {
    if (!auto || !root.current || !list.current) return;
    setBelow(root.current.getBoundingClientRect().top < list.current.offsetHeight);
  }, [auto]);

  const typingStart = useCallback(() => (onTypingStart ? onTypingStart() : typing.sendTyping()), [onTypingStart, typing]);
  const typingStop = useCallback(() => (onTypingStop ? onTypingStop() : typing.stopTyping()), [onTypingStop, typing]);

  // Switching channels keeps the old channel's text as its draft and brings the new one's back.
  useEffect(() => {
    if (shownChannel.current === channelId) return;
    shownChannel.current = channelId;
    setText(getDraft(channelId));
    setFiles([]);
    setAuto(null);
  }, [channelId]);

  useEffect(() => setText(getDraft(channelId)), [userId, channelId]);

  useEffect(() => {
    if (!editingMessage) return;
    setText(editingMessage.content);
    field.current?.focus();
  }, [editingMessage]);

  useEffect(() => {
    const box = field.current;
    if (!box) return;
    box.style.height = 'auto';
    box.style.height = `${Math.min(MAX_FIELD_PX, box.scrollHeight)}px`;
  }, [text]);

  const addFiles = useCallback(
    (incoming: readonly File[], fromDropZone = false) => {
      const { accepted, refusals } = chooseFiles(incoming, { canAttach: rights.canAttach, selected: files, skipSelected: fromDropZone });
      refuse(refusals);
      if (accepted.length > 0) setFiles((chosen) => [...chosen, ...accepted]);
    },
    [files, rights.canAttach],
  );

  const { droppedFiles, setDroppedFiles } = props;
  useEffect(() => {
    if (!droppedFiles || droppedFiles.length === 0) return;
    addFiles(droppedFiles, true);
    setDroppedFiles?.(null);
  }, [droppedFiles, setDroppedFiles, addFiles]);

  const cancelMemberSearch = () => {
    clock.clearTimeout(memberSearch.current.timer);
    memberSearch.current.abort?.abort();
    memberSearch.current = {};
  };

  const show = (trigger: Trigger, options: AutocompleteOption[]) =>
    setAuto(options.length > 0 ? { trigger, options, selectedIndex: 0 } : null);

  const mentionOptions = (trigger: Trigger) => {
    const roles = parseServerRoles(server).customRoles.map((role) => ({ id: role.id, name: role.name, color: role.color }));
    if (!serverId) {
      if (trigger.query === '') return setAuto(null);
    } else if (trigger.query === '') {
      return show(trigger, roleOptions('', roles));
    }
    const controller = new AbortController();
    memberSearch.current = {
      abort: controller,
      timer: clock.setTimeout(() => {
        if (!serverId) {
          show(trigger, friendOptions(trigger.query, composerPorts.get().friends()));
          return;
        }
        searchMembers(serverId, trigger.query, controller.signal).then(
          (people) => {
            if (!controller.signal.aborted) show(trigger, [...roleOptions(trigger.query, roles), ...personOptions(people, t`Members`)]);
          },
          () => {
            if (!controller.signal.aborted) setAuto(null);
          },
        );
      }, MEMBER_SEARCH_DELAY_MS),
    };
  };

  const refreshWhenEmojiIndexLoads = (value: string) => {
    void loadEmojiIndex().then((loaded) => {
      const box = field.current;
      if (loaded && box && box.value === value) updateAutocomplete(value, box.selectionStart ?? value.length);
    });
  };

  const updateAutocomplete = (value: string, caret: number) => {
    cancelMemberSearch();
    const trigger = detectTrigger(value.slice(0, caret));
    if (!trigger) return setAuto(null);
    const serverChannels = serverId ? channels.filter((channel) => channel.serverId === serverId) : [];
    switch (trigger.type) {
      case 'command':
        return show(trigger, commandOptions(trigger.query, serverId !== null));
      case 'channel':
        return show(trigger, channelOptions(trigger.query, serverChannels, false));
      case 'voice-channel':
        return show(trigger, channelOptions(trigger.query, serverChannels, true));
      case 'emoji':
        if (!emojiIndex()) refreshWhenEmojiIndexLoads(value);
        return show(trigger, emojiOptions(trigger.query, serverId ? composerPorts.get().customEmoji(serverId) : []));
      case 'mention':
        return mentionOptions(trigger);
    }
  };

  const change = (value: string, caret: number) => {
    setText(value);
    if (!editingMessage) setDraft(channelId, value);
    if (value === '') typingStop();
    else typingStart();
    updateAutocomplete(value, caret);
  };

  const choose = (option: AutocompleteOption) => {
    if (!auto) return;
    const box = field.current;
    const caret = box?.selectionStart ?? text.length;
    const next = insertOption(text, auto.trigger, caret, option.actualText ?? option.displayText);
    if (option.key.startsWith('emoji:')) countEmojiUse(option.key.slice('emoji:'.length));
    setAuto(null);
    setText(next.text);
    if (!editingMessage) setDraft(channelId, next.text);
    requestAnimationFrame(() => {
      box?.focus();
      box?.setSelectionRange(next.caret, next.caret);
    });
  };

  const clearAll = () => {
    setText('');
    setDraft(channelId, '');
    setFiles([]);
    setReplyingToMessage(null);
    setAuto(null);
    typingStop();
    if (field.current) field.current.style.height = 'auto';
    if (window.matchMedia?.('(pointer: coarse)').matches) field.current?.blur();
  };

  const openPicker = (tab: 'emoji' | 'gif' | 'sticker') => composerPorts.get().openExpressionPicker(channelId, tab, pick);

  const pick = (chosen: ExpressionPick) => {
    const replyId = replyingToMessage?.id ?? null;
    if (chosen.kind === 'emoji') {
      const box = field.current;
      const at = box?.selectionStart ?? text.length;
      const next = text.slice(0, at) + chosen.native + text.slice(at);
      change(next, at + chosen.native.length);
      clock.setTimeout(() => box?.setSelectionRange(at + chosen.native.length, at + chosen.native.length), 10);
      return;
    }
    if (chosen.kind === 'gif') {
      void props.onSendMessage(chosen.url, replyId, null, null, silent);
    } else if (chosen.serverId) {
      void props.onSendMessage('', replyId, null, [chosen.id], silent);
    } else {
      void props.onSendMessage('', replyId, null, null, silent, [{ id: chosen.id, name: chosen.name, url: chosen.url }]);
    }
    setReplyingToMessage(null);
  };

  const refused = (message: string, title = t`Permission Denied`) => {
    toast.error(`${title}: ${message}`);
    return true;
  };

  const blockedByRights = (value: string, withFiles: boolean): boolean => {
    if (!rights.canSend) return refused(t`You don't have permission to send messages in this channel.`);
    if (withFiles && !rights.canAttach) return refused(t`You don't have permission to attach files in this channel.`);
    if (WEB_ADDRESS.test(value) && !rights.canEmbed) return refused(t`You don't have permission to embed links in this channel.`);
    if (serverId && !rights.isAdmin && EVERYONE.test(value) && composerPorts.get().suppressesEveryone(serverId)) {
      return refused(t`Server has disabled @everyone and @here.`, t`Mention Disabled`);
    }
    return false;
  };

  const runNick = async (nickname: string) => {
    const me = authState.user?.$id;
    if (!serverId || !me) return;
    try {
      await changeNickname(serverId, me, nickname);
      toast.success(nickname ? t`Nickname changed to ${nickname}` : t`Nickname removed`);
    } catch (error) {
      logger.error('Nickname change failed', error);
      toast.error(t`Error: Failed to change nickname`);
    }
  };

  const sendFiles = async (chosen: File[], value: string, replyId: string | null) => {
    const onFileChange = props.onFileChange;
    if (!onFileChange) {
      await props.onSendMessage(value.trim(), replyId, chosen, null, silent);
      return;
    }
    const controller = new AbortController();
    upload.current = controller;
    try {
      for (const [index, file] of chosen.entries()) {
        if (controller.signal.aborted) break;
        setProgress({ done: index + 1, total: chosen.length });
        try {
          await onFileChange(file, index === 0 ? value.trim() : '', replyId, controller.signal);
        } catch (error) {
          // A cancelled upload is the user's choice, not a failure to report.
          if (controller.signal.aborted) break;
          throw error;
        }
        if (index < chosen.length - 1 && !controller.signal.aborted) await new Promise((resolve) => clock.setTimeout(() => resolve(undefined), FILE_GAP_MS));
      }
    } finally {
      upload.current = null;
      setProgress(null);
    }
  };

  const submit = async () => {
    const value = text;
    const chosen = files;
    if ((value.trim() === '' && chosen.length === 0) || sending) return;
    if (blockedByRights(value, chosen.length > 0)) return;
    const now = clock.now();
    if (now - lastSend.current < REPEAT_SEND_MS) return;
    lastSend.current = now;
    const replying = replyingToMessage;
    const replyId = replying?.id ?? null;
    let outgoing = value;
    if (!editingMessage) {
      const effect = commandEffect(value, serverId !== null);
      if (effect?.kind === 'gif') {
        openPicker('gif');
        return;
      }
      if (effect?.kind === 'nick') {
        clearAll();
        await runNick(effect.nickname);
        return;
      }
      if (effect?.kind === 'send') outgoing = effect.text;
      clearAll();
    }
    setSending(true);
    try {
      if (editingMessage) {
        const landed = await props.onEditMessage(editingMessage.id, outgoing).catch((error: unknown) => {
          logger.error('Edit failed', error);
          return false;
        });
        // A failed edit keeps the edit open with the text, so nothing typed is lost.
        if (!landed) {
          toast.error(t`Send Failed: Error sending. Please try again.`);
          return;
        }
        setEditingMessage(null);
        setText('');
      } else if (chosen.length > 0) {
        await sendFiles(chosen, outgoing, replyId);
      } else {
        await props.onSendMessage(outgoing, replyId, null, null, silent);
      }
    } catch (error) {
      logger.error('Send failed', error);
      toast.error(t`Send Failed: Error sending. Please try again.`);
      if (!editingMessage) {
        setText(value);
        setDraft(channelId, value);
        setFiles(chosen);
        setReplyingToMessage(replying);
      }
    } finally {
      setSending(false);
    }
  };

  const keyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (auto) {
      const count = auto.options.length;
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        const step = event.key === 'ArrowDown' ? 1 : -1;
        setAuto({ ...auto, selectedIndex: (auto.selectedIndex + step + count) % count });
        return;
      }
      if (event.key === 'Enter' || event.key === 'Tab') {
        event.preventDefault();
        const option = auto.options[auto.selectedIndex];
        if (option) choose(option);
        return;
      }
      if (event.key === 'Escape') {
        event.preventDefault();
        setAuto(null);
        return;
      }
    }
    if (event.key === 'Escape' && editingMessage) {
      setEditingMessage(null);
      setText('');
      return;
    }
    if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      if (!event.repeat) void submit();
    }
  };

  const paste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const pasted = [...event.clipboardData.files];
    if (pasted.length === 0) return;
    event.preventDefault();
    addFiles(pasted);
  };

  const drop = (event: DragEvent<HTMLDivElement>) => {
    if (!event.dataTransfer.types.includes('Files')) return;
    event.preventDefault();
    setDragOver(false);
    addFiles([...event.dataTransfer.files]);
  };

  const canSend = rights.canSend;
  const placeholder = canSend ? t`Message ${currentChannel.name || '...'}` : t`You don't have permission to send messages in this channel`;
  const showRecord = !keyboard && !editingMessage && canSend && rights.canAttach && props.onFileChange !== undefined;
  const uploadsLine = progress
    ? progress.total === 1
      ? t`Uploading ${progress.done} of ${progress.total} file...`
      : t`Uploading ${progress.done} of ${progress.total} files...`
    : null;
  const listId = `composer-options-${channelId}`;

  return (
    <div
      ref={root}
      className={`composer${dragOver ? ' composer-drag' : ''}`}
      onDragOver={(event) => {
        if (!event.dataTransfer.types.includes('Files')) return;
        event.preventDefault();
        setDragOver(true);
      }}
      onDragLeave={() => setDragOver(false)}
      onDrop={drop}
    >
      {dragOver && <div className="composer-drop">{t`Drop files to attach`}</div>}
      {props.slowmodeRemaining !== undefined && props.slowmodeRemaining > 0 && (
        <div className="composer-slowmode">{slowmodeLine(props.slowmodeRemaining)}</div>
      )}
      {replyingToMessage && !editingMessage && (
        <div className="composer-bar" role="status">
          <span>
            {t`Replying to`} <strong>{replyingToMessage.senderName ?? ''}</strong>
            <span className="composer-bar-preview">{replyPreview(replyingToMessage)}</span>
          </span>
          <button type="button" className="composer-icon" aria-label={t`Cancel reply`} onClick={() => setReplyingToMessage(null)}>
            <CloseIcon />
          </button>
        </div>
      )}
      {editingMessage && (
        <div className="composer-bar" role="status">
          <span>
            {t`Editing message`}
            {(editingMessage.attachments?.length ?? 0) > 0 && (
              <span className="composer-bar-preview">{t`Existing attachments (will be preserved):`} {editingMessage.attachments!.length}</span>
            )}
          </span>
          <button
            type="button"
            className="composer-icon"
            aria-label={t`Cancel edit`}
            onClick={() => {
              setEditingMessage(null);
              setText('');
            }}
          >
            <CloseIcon />
          </button>
        </div>
      )}
      {files.length > 0 && (
        <ul className="composer-files" aria-label={t`Attachments`}>
          {files.map((file, index) => (
            <li key={`${file.name}-${index}`} className="composer-file">
              <FilePreview file={file} />
              <button type="button" className="composer-icon" aria-label={t`Remove ${file.name}`} onClick={() => setFiles(files.filter((_, i) => i !== index))}>
                <CloseIcon />
              </button>
            </li>
          ))}
        </ul>
      )}
      {uploadsLine && (
        <div className="composer-upload" role="status">
          <span>{uploadsLine}</span>
          <button type="button" className="composer-link" onClick={() => upload.current?.abort()}>
            {t`Cancel upload`}
          </button>
        </div>
      )}
      {auto && (
        <ul ref={list} className={`composer-options${below ? ' composer-options-below' : ''}`} id={listId} role="listbox" aria-label={t`Suggestions`}>
          {auto.options.map((option, index) => (
            <li
              key={option.key}
              id={`${listId}-${index}`}
              role="option"
              aria-selected={index === auto.selectedIndex}
              className="composer-option"
              onMouseDown={(event) => {
                event.preventDefault();
                choose(option);
              }}
              ref={(node) => {
                if (node && index === auto.selectedIndex) node.scrollIntoView?.({ block: 'nearest' });
              }}
            >
              {option.key.startsWith('emoji:') && <span className="composer-option-icon">{option.icon}</span>}
              {option.key.startsWith('role:') && <span className="composer-option-swatch" style={{ background: option.icon }} />}
              <span className="composer-option-label" style={option.key.startsWith('role:') ? { color: option.icon } : undefined}>
                {underlined(option.label, auto.trigger.query)}
              </span>
              {option.description && <span className="composer-option-description">{option.description}</span>}
            </li>
          ))}
        </ul>
      )}
      {recording ? (
        <VoiceRecorder
          onError={(message) => toast.error(message)}
          onClose={() => setRecording(false)}
          onSend={async (file) => {
            const replyId = replyingToMessage?.id ?? null;
            try {
              await props.onFileChange?.(file, '', replyId, new AbortController().signal);
              setReplyingToMessage(null);
            } catch (error) {
              logger.error('Voice message failed', error);
              toast.error(t`Send Failed: Failed to send voice message. Please try again.`);
            }
          }}
        />
      ) : (
        <form
          className="composer-row"
          onSubmit={(event) => {
            event.preventDefault();
            void submit();
          }}
        >
          {!keyboard && (
            <Tooltip text={rights.canAttach ? t`Attach files` : t`You don't have permission to attach files`}>
              <button type="button" className="composer-icon" aria-label={t`Attach files`} disabled={!rights.canAttach} onClick={() => fileInput.current?.click()}>
                <PlusIcon />
              </button>
            </Tooltip>
          )}
          <input
            ref={fileInput}
            type="file"
            multiple
            hidden
            aria-hidden="true"
            onChange={(event) => {
              addFiles([...(event.target.files ?? [])]);
              event.target.value = '';
            }}
          />
          <textarea
            ref={field}
            className={`composer-field${keyboard ? ' composer-field-touch' : ''}`}
            rows={1}
            value={text}
            placeholder={placeholder}
            aria-label={placeholder}
            disabled={!canSend}
            role="combobox"
            aria-expanded={auto !== null}
            aria-controls={auto ? listId : undefined}
            aria-autocomplete="list"
            aria-activedescendant={auto ? `${listId}-${auto.selectedIndex}` : undefined}
            onChange={(event) => change(event.target.value, event.target.selectionStart)}
            onKeyDown={keyDown}
            onPaste={paste}
            onBlur={() => typingStop()}
          />
          <Tooltip text={t`Emoji, GIFs & Stickers`}>
            <button type="button" className="composer-icon" aria-label={t`Expression picker`} onClick={() => openPicker('emoji')}>
              <SmileIcon />
            </button>
          </Tooltip>
          <button type="button" className="composer-icon" aria-label={t`Send a GIF`} onClick={() => openPicker('gif')}>
            GIF
          </button>
          <button
            type="button"
            className={`composer-icon${silent ? ' composer-on' : ''}`}
            aria-pressed={silent}
            aria-label={silent ? t`Silent mode on — no notifications` : t`Send silently (no notifications)`}
            onClick={() => setSilent(!silent)}
          >
            <BellOffIcon />
          </button>
          {showRecord && (
            <button type="button" className="composer-icon" aria-label={t`Record voice message`} onClick={() => setRecording(true)}>
              <MicIcon />
            </button>
          )}
          <Tooltip text={canSend ? t`Send message` : t`You don't have permission to send messages`}>
            <button
              type="submit"
              className="composer-icon composer-send"
              aria-label={t`Send message`}
              disabled={sending || !canSend || (text.trim() === '' && files.length === 0)}
            >
              <SendIcon />
            </button>
          </Tooltip>
        </form>
      )}
      <TypingLine users={typing.typingUsers} />
    </div>
  );
}

