/** A desktop host for tests: every call waits until the test answers it, and events are sent by the test. */
import { createHostBridge, type HostBridge, type QuarrowHost } from '../hostBridge';

export interface PendingCall {
  operation: string;
  args: Record<string, unknown> | undefined;
  resolve(value: unknown): void;
  reject(failure: unknown): void;
}

export class PendingHost implements QuarrowHost {
  readonly calls: PendingCall[] = [];
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();

  invoke(operation: string, args?: object): Promise<unknown> {
    return new Promise((resolve, reject) => {
      this.calls.push({ operation, args: args as Record<string, unknown> | undefined, resolve, reject });
    });
  }

  listen(event: string, listener: (payload: unknown) => void): () => void {
    const forEvent = this.listeners.get(event) ?? new Set();
    this.listeners.set(event, forEvent);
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

  bridge(): HostBridge {
    return createHostBridge(this);
  }

  callsOf(operation: string): PendingCall[] {
    return this.calls.filter((call) => call.operation === operation);
  }

  /** The newest call of `operation`. */
  last(operation: string): PendingCall {
    const call = this.callsOf(operation).at(-1);
    if (call === undefined) throw new Error(`no ${operation} call`);
    return call;
  }
}

/** Lets every answered call reach its caller. */
export function settled(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
