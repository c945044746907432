import type { Page } from 'playwright-core';

export interface FakeUser {
  id: string;
  email: string;
  displayName: string;
  role: string;
}

/** A scripted answer: resolve with `value` or reject with `failure`. */
export type Answer = { value: unknown } | { failure: unknown };

export interface FakeHostScript {
  /** Answers to `auth_restore`, in order; the last one repeats. */
  restore: Answer[];
  login?: Answer;
  register?: Answer;
  /** How long auth_login and auth_register take to answer. */
  authDelayMs?: number;
  window: { x: number; y: number; width: number; height: number };
  monitor: {
    scaleFactor: number;
    workArea: { position: { x: number; y: number }; size: { width: number; height: number } };
  } | null;
}

export interface RecordedCall {
  operation: string;
  args: Record<string, unknown> | null;
}

export interface FakeHostRecord {
  calls: RecordedCall[];
  /** How many listeners the page holds per event name. */
  listeners: Record<string, number>;
  window: { x: number; y: number; width: number; height: number; maximized: boolean; resizable: boolean };
}

/**
 * Runs in the page before any of its scripts: installs `window.quarrowHost` answering from `script`,
 * with one window whose state the window operations change, and records every call on
 * `window.fakeHostRecord`. Self-contained, since Playwright sends it to the page as source text.
 */
function installFakeHost(script: FakeHostScript): void {
  const record: FakeHostRecord = {
    calls: [],
    listeners: {},
    window: { ...script.window, maximized: false, resizable: false },
  };
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const listen = (event: string, listener: (payload: unknown) => void): (() => void) => {
    const forEvent = listeners.get(event) ?? new Set();
    listeners.set(event, forEvent);
    const registered = (payload: unknown) => listener(payload);
    forEvent.add(registered);
    record.listeners[event] = forEvent.size;
    return () => {
      forEvent.delete(registered);
      record.listeners[event] = forEvent.size;
    };
  };
  // Delivered from a task of its own, as the host's event loop would.
  const emit = (event: string, payload: unknown): number => {
    const receivers = [...(listeners.get(event) ?? [])];
    setTimeout(() => receivers.forEach((listener) => listener(payload)), 0);
    return receivers.length;
  };
  const restoreAnswers = [...script.restore];
  const settle = (answer: Answer | undefined, delayMs = 0): Promise<unknown> =>
    new Promise((resolve, reject) => {
      const finish = () => {
        if (answer === undefined) reject('Nothing scripted');
        else if ('failure' in answer) reject(answer.failure);
        else resolve(answer.value);
      };
      if (delayMs > 0) setTimeout(finish, delayMs);
      else finish();
    });
  const windowOperation = (operation: string, args: Record<string, unknown>): unknown => {
    const state = record.window;
    switch (operation) {
      case 'window:outer_position':
        return { x: state.x, y: state.y };
      case 'window:inner_size':
        return { width: state.width, height: state.height };
      case 'window:set_position':
        state.x = args.x as number;
        state.y = args.y as number;
        return null;
      case 'window:set_size':
        state.width = args.width as number;
        state.height = args.height as number;
        return null;
      case 'window:set_resizable':
        state.resizable = args.resizable as boolean;
        return null;
      case 'window:maximize':
        state.maximized = true;
        return null;
      case 'window:unmaximize':
        state.maximized = false;
        return null;
      case 'window:is_maximized':
        return state.maximized;
      case 'window:current_monitor':
        return script.monitor === null ? null : { name: 'Fake display', position: { x: 0, y: 0 }, size: script.monitor.workArea.size, ...script.monitor };
      default:
        return null;
    }
  };
  const invoke = (operation: string, args?: Record<string, unknown>): Promise<unknown> => {
    record.calls.push({ operation, args: args ?? null });
    switch (operation) {
      case 'auth_restore':
        return settle(restoreAnswers.length > 1 ? restoreAnswers.shift() : restoreAnswers[0]);
      case 'auth_login':
        return settle(script.login, script.authDelayMs);
      case 'auth_register':
        return settle(script.register, script.authDelayMs);
      case 'auth_logout':
        return settle({ value: null });
      case 'app:version':
        return settle({ value: '0.2.8' });
      default:
        return operation.startsWith('window:')
          ? settle({ value: windowOperation(operation, args ?? {}) })
          : settle({ failure: `Command ${operation} not found` });
    }
  };
  Reflect.set(window, 'fakeHostRecord', record);
  Reflect.set(window, 'fakeHostEmit', emit);
  Reflect.set(window, 'quarrowHost', Object.freeze({ invoke, listen }));
}

export async function addFakeHost(page: Page, script: FakeHostScript): Promise<void> {
  await page.addInitScript(installFakeHost, script);
}

export function hostRecord(page: Page): Promise<FakeHostRecord> {
  return page.evaluate(() => Reflect.get(window, 'fakeHostRecord') as FakeHostRecord);
}

/** Sends a host event to the page's listeners; resolves with how many there were. */
export function emitHostEvent(page: Page, event: string, payload: unknown): Promise<number> {
  return page.evaluate(
    ([name, value]) => (Reflect.get(window, 'fakeHostEmit') as (event: string, payload: unknown) => number)(name, value),
    [event, payload] as const,
  );
}

/** The calls of one operation, oldest first. */
export async function callsOf(page: Page, operation: string): Promise<RecordedCall[]> {
  return (await hostRecord(page)).calls.filter((call) => call.operation === operation);
}
