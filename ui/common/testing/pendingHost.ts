/** A desktop host for tests: every call waits until the test answers it, and events are sent by the test. */
import { HostEvents } from './hostEvents';
import { createHostBridge, type HostBridge, type QuarrowHost } from '../hostBridge';

export interface PendingCall {
  operation: string;
  args: Record<string, unknown> | undefined;
  resolve(value: unknown): void;
  reject(failure: unknown): void;
}

export class PendingHost implements QuarrowHost {
  readonly calls: PendingCall[] = [];
  private readonly events = new HostEvents();

  invoke(operation: string, args?: object): Promise<unknown> {
    return new Promise((resolve, reject) => {
      this.calls.push({ operation, args: args as Record<string, unknown> | undefined, resolve, reject });
    });
  }

  listen(event: string, listener: (payload: unknown) => void): () => void {
    return this.events.listen(event, listener);
  }

  /** Sends `event` to its listeners in the order they subscribed, as the host's event loop would. */
  emit(event: string, payload: unknown): void {
    this.events.emit(event, payload);
  }

  listenerCount(event: string): number {
    return this.events.listenerCount(event);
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
