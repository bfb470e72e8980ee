// Who else is typing here, under the field.
import type { TypingUser } from './typing';
import { typingSentence } from './typing';

export function TypingLine({ users, className = '' }: { users: readonly TypingUser[]; className?: string }) {
  const sentence = typingSentence(users);
  return (
    <div className={`composer-typing ${className}`} aria-live="polite">
      {sentence && (
        <>
          <span className="composer-typing-dots" aria-hidden="true">
            <span />
            <span />
            <span />
          </span>
          <span>{sentence}</span>
        </>
      )}
    </div>
  );
}
