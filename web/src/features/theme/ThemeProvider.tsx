import type { ReactNode } from 'react';

/** The mode lives in the theme store and on the root element; the provider only marks the place. */
export function ThemeProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
