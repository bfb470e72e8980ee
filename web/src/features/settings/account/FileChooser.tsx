// A hidden file input that hands on the chosen file and is cleared after each choice, so the
// same file can be chosen again.
import type { Ref } from 'react';

export function FileChooser({ ref, accept, testId, onFile }: {
  ref: Ref<HTMLInputElement>;
  accept: string;
  testId: string;
  onFile: (file: File) => void;
}) {
  return (
    <input
      ref={ref}
      type="file"
      accept={accept}
      hidden
      data-testid={testId}
      onChange={(event) => {
        const file = event.target.files?.[0];
        event.target.value = '';
        if (file) onFile(file);
      }}
    />
  );
}
