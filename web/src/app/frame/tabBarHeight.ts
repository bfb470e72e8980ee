// The height of the shell's tab bar, which the root view keeps free above the page.
export const TAB_BAR_HEIGHT = 44;
