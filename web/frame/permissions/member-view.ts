// A view of an object that offers exactly the members a table lists. The
// wrappers that hand screens chosen members of the store or the engine (the
// permission guard, the guarded shift operations) are built on it: their
// tables are typed against the type they wrap, so a member that type gains
// without a line in the table does not compile, and the view is the object
// itself behind a proxy, never a cast.

/** Marks the views made with `marked`, so a guarded API is not guarded twice. */
export const MARKED_VIEW = Symbol('guarded view');

export interface Offered {
  value: unknown;
  /** Whether the value may be kept: a member keeps its identity, a live value is read each time. */
  keep: boolean;
}

function isListed(table: object, key: PropertyKey): key is string {
  return typeof key === 'string' && Object.prototype.hasOwnProperty.call(table, key);
}

/** A member called on its own object, so `this` stays that object. */
export function readCall(target: object, fn: Function): (...args: unknown[]) => unknown {
  return (...args: unknown[]) => Reflect.apply(fn, target, args);
}

/**
 * `target` as only the members of `table`, each as `offer` makes it from the
 * target's own value; anything else reads as absent, and nothing can be set.
 */
export function memberView<T extends object>(
  target: T,
  table: object,
  offer: (key: string, value: unknown) => Offered,
  marked = false,
): T {
  const made = new Map<string, unknown>();
  const member = (key: string): unknown => {
    if (made.has(key)) return made.get(key);
    const offered = offer(key, Reflect.get(target, key, target));
    if (offered.keep) made.set(key, offered.value);
    return offered.value;
  };
  const present = (key: PropertyKey): key is string => isListed(table, key) && member(key) !== undefined;
  return new Proxy(target, {
    get: (_, key) => (key === MARKED_VIEW ? marked : present(key) ? member(key) : undefined),
    has: (_, key) => present(key),
    ownKeys: () => Object.keys(table).filter((key) => present(key)),
    getOwnPropertyDescriptor: (_, key) =>
      present(key) ? { value: member(key), writable: false, enumerable: true, configurable: true } : undefined,
    set: () => false,
    defineProperty: () => false,
    deleteProperty: () => false,
  });
}

/** True for a view made with `marked`. */
export function isMarkedView(value: unknown): boolean {
  return typeof value === 'object' && value !== null && Reflect.get(value, MARKED_VIEW) === true;
}
