/** A value or the failure that stands in its place. */
export type Result<T, E = unknown> = { ok: true; value: T } | { ok: false; failure: E };

/** Waits for `call` and gives its value or its failure (a rejection or a synchronous throw) as a value. */
export async function settle<T>(call: () => Promise<T>): Promise<Result<T>> {
  try {
    return { ok: true, value: await call() };
  } catch (failure) {
    return { ok: false, failure };
  }
}
