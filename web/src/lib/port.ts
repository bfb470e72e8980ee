// A required entry that a lower layer calls and only the composition root fills: the store names
// what it needs, compose() hands it over once at start. Reading an entry nobody set is a wiring
// fault and throws, so it shows in the first test or page load instead of doing nothing.

export interface Port<T> {
  readonly name: string;
  /** Called by the composition root (and by tests with their own stand-ins). */
  set(value: T): void;
  /** The entry; throws when compose() has not set it. */
  get(): T;
  isSet(): boolean;
}

export function definePort<T>(name: string): Port<T> {
  let value: T | undefined;
  let filled = false;
  return {
    name,
    set(next) {
      value = next;
      filled = true;
    },
    get() {
      if (!filled) throw new Error(`${name} is not set: compose() joins it at start`);
      return value as T;
    },
    isSet: () => filled,
  };
}
