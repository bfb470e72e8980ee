// The height of the shell's title bar (window controls and tabs), which the root view keeps free
// above the page.
export const TAB_BAR_HEIGHT = 44;
