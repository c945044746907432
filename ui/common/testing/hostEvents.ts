/** The events side of a test host: listeners by event, called in the order they subscribed. */
export class HostEvents {
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();

  listen(event: string, listener: (payload: unknown) => void): () => void {
    const forEvent = this.listeners.get(event) ?? new Set();
    this.listeners.set(event, forEvent);
    // A wrapper per call, as a host would register each call on its own.
    const registered = (payload: unknown) => listener(payload);
    forEvent.add(registered);
    return () => forEvent.delete(registered);
  }

  emit(event: string, payload: unknown): void {
    for (const listener of [...(this.listeners.get(event) ?? [])]) listener(payload);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }
}
