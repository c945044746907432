import { HostEvents } from './hostEvents';
import { createHostBridge, type HostBridge, type QuarrowHost } from '../hostBridge';
import type { MonitorInfo, PhysicalPosition, PhysicalSize } from '../hostRecords';

/** One call the page made, with the fake clock's time when it was sent and when it was answered. */
export interface HostCall {
  operation: string;
  args: Record<string, unknown> | undefined;
  sentAt: number;
  answeredAt?: number;
}

type CommandHandler = (args: Record<string, unknown> | undefined) => unknown;

export const WORK_AREA_MONITOR: MonitorInfo = {
  name: 'Fake display',
  scaleFactor: 1,
  position: { x: 0, y: 0 },
  size: { width: 1920, height: 1080 },
  workArea: { position: { x: 0, y: 32 }, size: { width: 1920, height: 1048 } },
};

/**
 * A desktop host with one window: window operations change its state (after `windowLatencyMs` on the
 * page's clock, so fake timers control them); commands answer through handlers set by the test.
 */
export class FakeHost implements QuarrowHost {
  position: PhysicalPosition = { x: 765, y: 375 };
  size: PhysicalSize = { width: 390, height: 330 };
  maximized = false;
  resizable = false;
  monitor: MonitorInfo | null = WORK_AREA_MONITOR;
  windowLatencyMs = 0;
  readonly calls: HostCall[] = [];
  private readonly handlers = new Map<string, CommandHandler>();
  private readonly failures = new Map<string, { remaining: number; failure: string }>();
  private readonly events = new HostEvents();

  /** Answers `command` with `handler`'s value; a thrown value becomes the rejection. */
  handle(command: string, handler: CommandHandler): this {
    this.handlers.set(command, handler);
    return this;
  }

  /** Lets `operation` succeed `successes` more times, then reject with `failure` from then on. */
  failWindowOperation(operation: string, successes: number, failure: string): this {
    this.failures.set(operation, { remaining: successes, failure });
    return this;
  }

  /** The page's bridge over this host. */
  bridge(): HostBridge {
    return createHostBridge(this);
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

  callsOf(operation: string): HostCall[] {
    return this.calls.filter((call) => call.operation === operation);
  }

  invoke(operation: string, args?: object): Promise<unknown> {
    const call: HostCall = { operation, args: args as Record<string, unknown> | undefined, sentAt: performance.now() };
    this.calls.push(call);
    const answered = <T>(value: T): T => {
      call.answeredAt = performance.now();
      return value;
    };
    if (operation.startsWith('window:')) {
      return this.answerWindowOperation(operation, call.args).then(answered, (failure: unknown) => {
        answered(undefined);
        throw failure;
      });
    }
    const handler = this.handlers.get(operation);
    if (handler === undefined) {
      return Promise.reject(`No handler for ${operation}`);
    }
    return Promise.resolve()
      .then(() => handler(call.args))
      .then(answered);
  }

  private async answerWindowOperation(operation: string, args: Record<string, unknown> | undefined) {
    if (this.windowLatencyMs > 0) {
      await new Promise((resolve) => setTimeout(resolve, this.windowLatencyMs));
    }
    const failure = this.failures.get(operation);
    if (failure !== undefined) {
      if (failure.remaining === 0) {
        throw failure.failure;
      }
      failure.remaining -= 1;
    }
    switch (operation) {
      case 'window:outer_position':
        return { ...this.position };
      case 'window:inner_size':
        return { ...this.size };
      case 'window:set_position':
        this.position = { x: args?.x as number, y: args?.y as number };
        return null;
      case 'window:set_size':
        this.size = { width: args?.width as number, height: args?.height as number };
        return null;
      case 'window:set_resizable':
        this.resizable = args?.resizable as boolean;
        return null;
      case 'window:maximize':
        this.maximized = true;
        return null;
      case 'window:unmaximize':
        this.maximized = false;
        return null;
      case 'window:toggle_maximize':
        this.maximized = !this.maximized;
        return null;
      case 'window:is_maximized':
        return this.maximized;
      case 'window:current_monitor':
        return this.monitor;
      case 'window:minimize':
      case 'window:close':
        return null;
      default:
        throw `Unknown window operation ${operation}`;
    }
  }
}
