// Persisted stores: zustand's `persist` middleware writing the store envelope
// {"state": …, "version": N} under the store's name in local storage.
//
// What this adds to the middleware:
// - A write that the storage refuses (full, or disabled for this profile) is
//   logged and dropped; the store keeps working in memory.
// - Stored state is merged field by field, and only fields the store persists
//   whose stored value has the default's type are taken, so a record written by
//   another build (or damaged on disk) can neither add junk fields nor put a
//   text where a number belongs. A field whose default is null takes null or
//   what the store's check for it accepts (`nullable`); without a check, only
//   null. Fields missing from storage keep their defaults.

import type { StateCreator, StoreMutatorIdentifier } from 'zustand';
import { createJSONStorage, persist, type PersistOptions, type StateStorage } from 'zustand/middleware';

/** Local storage whose refused writes are logged instead of thrown. */
export function kioskLocalStorage(): StateStorage {
  const storage = window.localStorage; // throws where the engine refuses local storage
  return {
    getItem: (key) => storage.getItem(key),
    setItem: (key, value) => {
      try {
        storage.setItem(key, value);
      } catch (error) {
        console.warn(`[Storage] Could not save "${key}"; keeping it in memory only:`, error);
      }
    },
    removeItem: (key) => {
      try {
        storage.removeItem(key);
      } catch (error) {
        console.warn(`[Storage] Could not remove "${key}":`, error);
      }
    },
  };
}

/** Whether a stored value has the kind a field holds. */
export type FieldCheck = (value: unknown) => boolean;

export const isText: FieldCheck = (value) => typeof value === 'string';

/** A plain record whose named fields pass their checks (other keys are left to the reader). */
export function recordOf(shape: Record<string, FieldCheck>): FieldCheck {
  return (value) => isPlainObject(value) && Object.entries(shape).every(([key, check]) => check(value[key]));
}

/** Null, or what `check` accepts. */
export function nullOr(check: FieldCheck): FieldCheck {
  return (value) => value === null || check(value);
}

type Data<T> = { [K in keyof T]: T[K] extends (...args: never[]) => unknown ? never : K }[keyof T];

export type NullableChecks<T> = { [K in Data<T>]?: FieldCheck };

export interface PersistedStoreOptions<T> {
  /** Local-storage key. */
  name: string;
  /** Store version written in the envelope; 0 unless the store declares another. */
  version?: number;
  /** Fields written to storage; all data fields when omitted. */
  fields?: readonly Data<T>[];
  /** The kind of each persisted field whose default is null (its stored value is otherwise dropped). */
  nullable?: NullableChecks<T>;
  /** Turns a state stored under another version into this version's state. */
  migrate?: (storedState: unknown, storedVersion: number) => Partial<T>;
  /** Runs after loading with the merged record, or with the failure when the stored text was unreadable. */
  onLoaded?: (state: T | undefined, error?: unknown) => void;
  /** Storage to use instead of local storage (secrets protection, tests). */
  storage?: PersistOptions<T, Partial<T>>['storage'];
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Whether a stored value may replace the default: same kind, or for a field that defaults to null, null or what `check` accepts. */
export function fitsDefault(stored: unknown, initial: unknown, check?: FieldCheck): boolean {
  if (stored === undefined) return false;
  if (initial === null) return stored === null || (check?.(stored) ?? false);
  if (Array.isArray(initial)) return Array.isArray(stored);
  if (typeof initial === 'number') return typeof stored === 'number' && Number.isFinite(stored);
  if (isPlainObject(initial)) return isPlainObject(stored);
  return typeof stored === typeof initial;
}

export function dataFields<T extends object>(record: T): Data<T>[] {
  return (Object.keys(record) as (keyof T)[]).filter((k) => typeof record[k] !== 'function') as Data<T>[];
}

export function persistedSubset<T extends object>(record: T, fields: readonly Data<T>[]): Partial<T> {
  const out: Partial<T> = {};
  for (const field of fields) out[field] = record[field];
  return out;
}

/** Stored state laid over the current record, one level deep, type-checked field by field. */
export function mergeStored<T extends object>(
  stored: unknown,
  current: T,
  fields: readonly Data<T>[],
  nullable: NullableChecks<T> = {},
): T {
  if (!isPlainObject(stored)) return current;
  const merged = { ...current };
  for (const field of fields) {
    const value = stored[field as string];
    if (fitsDefault(value, current[field], nullable[field])) merged[field] = value as T[typeof field];
    else if (value !== undefined) console.warn(`[Storage] Ignoring stored ${String(field)} of the wrong kind:`, value);
  }
  return merged;
}

/**
 * Wraps a store creator in the envelope persistence. Loading from local storage
 * is synchronous: the store holds its stored record as soon as it is created.
 */
export function persisted<T extends object, Mps extends [StoreMutatorIdentifier, unknown][] = []>(
  creator: StateCreator<T, [...Mps, ['zustand/persist', unknown]], []>,
  options: PersistedStoreOptions<T>,
): StateCreator<T, Mps, [['zustand/persist', Partial<T>]]> {
  let fields: readonly Data<T>[] | undefined = options.fields;
  const fieldsOf = (record: T) => (fields ??= dataFields(record));
  return persist(creator, {
    name: options.name,
    version: options.version ?? 0,
    storage: options.storage ?? createJSONStorage<Partial<T>>(kioskLocalStorage),
    partialize: (state) => persistedSubset(state, fieldsOf(state)),
    merge: (stored, current) => mergeStored(stored, current, fieldsOf(current), options.nullable),
    migrate: options.migrate as PersistOptions<T, Partial<T>>['migrate'],
    onRehydrateStorage: () => (state, error) => {
      if (error) console.error(`[Storage] Could not read "${options.name}"; using defaults:`, error);
      options.onLoaded?.(state, error);
    },
  });
}
