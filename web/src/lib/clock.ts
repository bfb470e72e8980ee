// The one clock of the stores. Tests move it with fake timers (which replace Date.now) or by
// assigning clock.now.
export const clock = {
  now: (): number => Date.now(),
};
