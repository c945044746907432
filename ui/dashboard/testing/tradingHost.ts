/** A desktop host for the dashboard's tests: every command call waits until the test answers it. */
import { createHostBridge, type HostBridge, type QuarrowHost } from '../../common/hostBridge';

export interface PendingCall {
  operation: string;
  args: Record<string, unknown> | undefined;
  resolve(value: unknown): void;
  reject(failure: unknown): void;
}

export class TradingHost implements QuarrowHost {
  readonly calls: PendingCall[] = [];

  invoke(operation: string, args?: object): Promise<unknown> {
    return new Promise((resolve, reject) => {
      this.calls.push({ operation, args: args as Record<string, unknown> | undefined, resolve, reject });
    });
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
