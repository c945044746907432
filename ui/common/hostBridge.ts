import type { HostCommands, HostEvents, HostOperations } from './hostContract';

/** The object the desktop host installs on `window` before any page script runs. */
export interface QuarrowHost {
  invoke(operation: string, args?: object): Promise<unknown>;
  /** The same call, settling with the result's JSON text. */
  invokeText?(operation: string, args?: object): Promise<string>;
  /** Delivers the host's events named `event` to `listener` until the returned function is called. */
  listen?(event: string, listener: (payload: unknown) => void): () => void;
}

/**
 * The host object on `scope` when it has an `invoke` function; an `invokeText` or `listen` that is
 * not a function is left out.
 */
export function detectHost(scope: object): QuarrowHost | null {
  const candidate: unknown = Reflect.get(scope, 'quarrowHost');
  if (typeof candidate !== 'object' || candidate === null) {
    return null;
  }
  const { invoke, invokeText, listen } = candidate as Record<string, unknown>;
  if (typeof invoke !== 'function') {
    return null;
  }
  return {
    invoke: (operation, args) => Reflect.apply(invoke, candidate, [operation, args]) as Promise<unknown>,
    ...(typeof invokeText === 'function'
      ? { invokeText: (operation, args) => Reflect.apply(invokeText, candidate, [operation, args]) as Promise<string> }
      : {}),
    ...(typeof listen === 'function'
      ? { listen: (event, listener) => Reflect.apply(listen, candidate, [event, listener]) as () => void }
      : {}),
  };
}

/** A call map of the contract: per name, its arguments, success value and failure value. */
type CallMap<M> = { [K in keyof M]: { args: unknown; result: unknown } };

type CallArguments<M extends CallMap<M>, K extends keyof M> = M[K]['args'] extends undefined ? [] : [args: M[K]['args']];

export type HostCommand = keyof HostCommands;
export type HostEvent = keyof HostEvents;

/** A typed call into a part of the contract; rejects with the host's failure value unchanged. */
type Caller<M extends CallMap<M>> = <K extends keyof M & string>(name: K, ...args: CallArguments<M, K>) => Promise<M[K]['result']>;

/**
 * Operations on the page's own window; positions and sizes are whole physical pixels. Moving the
 * window by its title bar needs no call: the host's script handles elements marked `data-drag-region`.
 */
export interface HostWindow {
  outerPosition(): Promise<HostOperations['window:outer_position']['result']>;
  innerSize(): Promise<HostOperations['window:inner_size']['result']>;
  setPosition(position: HostOperations['window:set_position']['args']): Promise<null>;
  setSize(size: HostOperations['window:set_size']['args']): Promise<null>;
  setResizable(resizable: boolean): Promise<null>;
  maximize(): Promise<null>;
  unmaximize(): Promise<null>;
  toggleMaximize(): Promise<null>;
  isMaximized(): Promise<boolean>;
  minimize(): Promise<null>;
  close(): Promise<null>;
  currentMonitor(): Promise<HostOperations['window:current_monitor']['result']>;
}

/** The platform's self-updater; a download reports its progress as `updater:progress` events. */
export interface HostUpdater {
  /** The newer release, or null when the running version is current; fails after `timeoutMs`. */
  check(timeoutMs: number): Promise<HostOperations['updater:check']['result']>;
  /** Downloads, verifies and installs the release `version`; settles once it is installed. */
  downloadAndInstall(version: string): Promise<null>;
  /** Stops the download under way, which then fails; an installation that has begun goes on. */
  cancel(): Promise<null>;
}

/** Everything the page asks of the desktop host, or, in browser preview, the refusals standing in for it. */
export interface HostBridge {
  /** True when the page runs inside the desktop host; constant for the life of the page. */
  readonly isInsideHost: boolean;
  /** Calls a host command; rejects with the command's failure value unchanged. */
  invoke: Caller<HostCommands>;
  /** Calls a host command for its result's JSON text, to be decoded elsewhere; fails as `invoke` does. */
  invokeText: <K extends HostCommand>(name: K, ...args: CallArguments<HostCommands, K>) => Promise<string>;
  readonly window: HostWindow;
  /** The running program's version as dotted numbers. */
  appVersion(): Promise<string>;
  readonly updater: HostUpdater;
  /** Ends this process and starts the installed program. */
  restart(): Promise<null>;
  /**
   * Hands every `event` the host sends to `listener` until the returned function is called. A
   * listener that throws is reported on the console and affects no other listener. Outside the host,
   * or with a host that sends no events, nothing ever arrives.
   */
  subscribe<E extends HostEvent>(event: E, listener: (payload: HostEvents[E]) => void): () => void;
}

const NO_HOST_MESSAGE = 'The desktop host is not available';

/** Subscribes page listeners to host events, keeping a throwing listener away from the host and the others. */
export function createEventChannel<Events>(host: QuarrowHost | null) {
  return function subscribe<E extends keyof Events & string>(
    event: E,
    listener: (payload: Events[E]) => void,
  ): () => void {
    if (host?.listen === undefined) {
      return () => undefined;
    }
    let subscribed = true;
    const unlisten = host.listen(event, (payload) => {
      // The host may still deliver an event it queued before the unsubscribe.
      if (!subscribed) return;
      try {
        // Payloads are trusted as the contract describes them, as command results are.
        listener(payload as Events[E]);
      } catch (error) {
        console.error(`A listener of the host event ${event} failed`, error);
      }
    });
    return () => {
      if (subscribed) {
        subscribed = false;
        unlisten();
      }
    };
  };
}

/** The bridge over `host`, or over nothing in browser preview, where every call rejects without calling anything. */
export function createHostBridge(host: QuarrowHost | null): HostBridge {
  // The one place where the host's untyped answers take the contract's types.
  function caller<M extends CallMap<M>>(): Caller<M> {
    return async (name, ...args) => {
      if (host === null) {
        throw new Error(NO_HOST_MESSAGE);
      }
      return host.invoke(name, args[0] as object | undefined) as Promise<M[typeof name]['result']>;
    };
  }
  const operate = caller<HostOperations>();
  const invoke = caller<HostCommands>();
  return {
    isInsideHost: host !== null,
    invoke,
    invokeText: async (name, ...args) => {
      if (host?.invokeText === undefined) return JSON.stringify(await invoke(name, ...args));
      return host.invokeText(name, args[0] as object | undefined);
    },
    window: {
      outerPosition: () => operate('window:outer_position'),
      innerSize: () => operate('window:inner_size'),
      setPosition: ({ x, y }) => operate('window:set_position', { x, y }),
      setSize: ({ width, height }) => operate('window:set_size', { width, height }),
      setResizable: (resizable) => operate('window:set_resizable', { resizable }),
      maximize: () => operate('window:maximize'),
      unmaximize: () => operate('window:unmaximize'),
      toggleMaximize: () => operate('window:toggle_maximize'),
      isMaximized: () => operate('window:is_maximized'),
      minimize: () => operate('window:minimize'),
      close: () => operate('window:close'),
      currentMonitor: () => operate('window:current_monitor'),
    },
    appVersion: () => operate('app:version'),
    updater: {
      check: (timeout) => operate('updater:check', { timeout }),
      downloadAndInstall: (version) => operate('updater:download_and_install', { version }),
      cancel: () => operate('updater:cancel'),
    },
    restart: () => operate('process:restart'),
    subscribe: createEventChannel<HostEvents>(host),
  };
}
