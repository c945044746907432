import type { HostCommands } from './hostContract';
import type { MonitorInfo, PhysicalPosition, PhysicalSize } from './hostRecords';

/** The object the desktop host installs on `window` before any page script runs. */
export interface QuarrowHost {
  invoke(operation: string, args?: object): Promise<unknown>;
}

declare global {
  interface Window {
    quarrowHost?: QuarrowHost;
  }
}

function detectHost(): QuarrowHost | null {
  const candidate: unknown = window.quarrowHost;
  if (typeof candidate !== 'object' || candidate === null) {
    return null;
  }
  return typeof (candidate as Partial<QuarrowHost>).invoke === 'function'
    ? (candidate as QuarrowHost)
    : null;
}

// Read once at start: a host that appears later does not turn a browser preview into a host page.
const host = detectHost();

/** True when the page runs inside the desktop host; constant for the life of the page. */
export const isInsideHost: boolean = host !== null;

/**
 * Calls a host operation. Resolves with the host's answer and rejects with the host's failure value
 * unchanged; outside the host it rejects without calling anything.
 */
async function callHost(operation: string, args?: object): Promise<unknown> {
  if (host === null) {
    throw new Error('The desktop host is not available');
  }
  return host.invoke(operation, args);
}

export type HostCommand = keyof HostCommands;

type CommandArguments<C extends HostCommand> = HostCommands[C]['args'] extends undefined
  ? []
  : [args: HostCommands[C]['args']];

/** Calls a host command; rejects with the command's failure value unchanged. */
export function invoke<C extends HostCommand>(
  command: C,
  ...args: CommandArguments<C>
): Promise<HostCommands[C]['result']> {
  return callHost(command, args[0]) as Promise<HostCommands[C]['result']>;
}

/**
 * Operations on the page's own window; positions and sizes are whole physical pixels. Moving the
 * window by its title bar needs no call: the host's script handles elements marked `data-drag-region`.
 */
export const hostWindow = {
  outerPosition: () => callHost('window:outer_position') as Promise<PhysicalPosition>,
  innerSize: () => callHost('window:inner_size') as Promise<PhysicalSize>,
  setPosition: ({ x, y }: PhysicalPosition) => callHost('window:set_position', { x, y }),
  setSize: ({ width, height }: PhysicalSize) => callHost('window:set_size', { width, height }),
  setResizable: (resizable: boolean) => callHost('window:set_resizable', { resizable }),
  maximize: () => callHost('window:maximize'),
  unmaximize: () => callHost('window:unmaximize'),
  toggleMaximize: () => callHost('window:toggle_maximize'),
  isMaximized: () => callHost('window:is_maximized') as Promise<boolean>,
  minimize: () => callHost('window:minimize'),
  close: () => callHost('window:close'),
  currentMonitor: () => callHost('window:current_monitor') as Promise<MonitorInfo | null>,
};

/** The running program's version, for example "0.2.8". */
export function appVersion(): Promise<string> {
  return callHost('app:version') as Promise<string>;
}
