// The message composer: its field and bars, the rules it applies, drafts and typing indicators.
export { ALLOWED_EXTENSIONS, chooseFiles, MAX_FILE_BYTES } from './files';
export type { Refusal } from './files';
export { commandEffect, slashCommands } from './commands';
export { getDraft, resetDrafts, setDraft, useDraftsOf } from './drafts';
export { resetTyping, setTypingSelf, subscribeTyping, typingProc, typingSentence, typingUsersOf } from './typing';
export type { TypingUser } from './typing';
export { Composer } from './Composer';
export type { ComposerChannel, ComposerMessage, ComposerProps } from './Composer';
export { TypingLine } from './TypingLine';
export { useTyping, useTypingUsers } from './useTyping';
export { composerPorts } from './ports';
export type { ComposerPorts, ExpressionPick, PickerTab } from './ports';
export { uploadFile } from './api';
export type { UploadedFile } from './api';
