/**
 * The user-facing text of a host failure: a failure record's `message`, or the failure itself when it
 * is a plain string. A failure without usable text (none, blank, or of another type) gives `fallback`.
 */
export function failureText(failure: unknown, fallback: string): string {
  const text =
    typeof failure === 'string'
      ? failure
      : typeof failure === 'object' && failure !== null
        ? (failure as { message?: unknown }).message
        : undefined;
  return typeof text === 'string' && text.trim() !== '' ? text : fallback;
}
