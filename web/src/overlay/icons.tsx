// The overlay's small line icons, drawn in the current colour.
import type { ReactNode } from 'react';

function Icon({ children, filled = false }: { children: ReactNode; filled?: boolean }) {
  return (
    <svg
      className="ov-icon"
      viewBox="0 0 24 24"
      width="14"
      height="14"
      fill={filled ? 'currentColor' : 'none'}
      stroke="currentColor"
      strokeWidth="2"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

export const PinIcon = ({ filled }: { filled: boolean }) => (
  <Icon filled={filled}>
    <path d="M9 3h6l-1 6 4 4H6l4-4z" />
    <path d="M12 13v8" />
  </Icon>
);

export const HideIcon = () => (
  <Icon>
    <path d="M6 6l12 12M18 6L6 18" />
  </Icon>
);

export const MicOffIcon = () => (
  <Icon>
    <path d="M9 9v2a3 3 0 0 0 5 2.2M15 10V5a3 3 0 0 0-6 0" />
    <path d="M19 11a7 7 0 0 1-1.2 3.9M5 11a7 7 0 0 0 11 5.7M12 18v3M3 3l18 18" />
  </Icon>
);

export const HeadphonesOffIcon = () => (
  <Icon>
    <path d="M3 18v-6a9 9 0 0 1 14.5-7.1M21 12v6" />
    <path d="M3 15h3v5H3zM18 15h3v5h-3zM3 3l18 18" />
  </Icon>
);

export const CameraIcon = () => (
  <Icon>
    <path d="M3 7h12v10H3zM15 11l6-4v10l-6-4" />
  </Icon>
);

export const ScreenIcon = () => (
  <Icon>
    <path d="M3 4h18v12H3zM8 20h8M12 16v4" />
  </Icon>
);
