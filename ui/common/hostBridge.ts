import type {
  AuthUser,
  BotSettings,
  ChartData,
  InviteResponse,
  TradingSignals,
  TradingSnapshot,
} from './hostRecords';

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

export interface AuthLoginArgs {
  email: string;
  password: string;
}

export interface AuthRegisterArgs {
  displayName: string;
  email: string;
  password: string;
  inviteCode: string;
}

export interface TradingCandlesArgs {
  botId: string;
  symbol: string;
  timeframe: '1m' | '5m' | '15m' | '1h' | '1d';
  /** Unix seconds of a trade the chart is to show. */
  focusTime?: number | null;
}

export interface BotRunningArgs {
  botId: string;
  running: boolean;
}

export interface BotSettingsArgs {
  botId: string;
  capital?: number | null;
  maxDailyLoss?: number | null;
  maxDailyWin?: number | null;
  riskMultiplier: number;
}

export interface AccountInviteArgs {
  role: string;
}

/**
 * The host's commands: arguments and success values. `auth_restore` fails with a `CommandError`
 * (or a string from the shell itself); every other command fails with a string.
 */
export interface HostCommands {
  auth_login: { args: AuthLoginArgs; result: AuthUser };
  auth_register: { args: AuthRegisterArgs; result: AuthUser };
  auth_restore: { args: undefined; result: AuthUser | null };
  auth_logout: { args: undefined; result: null };
  get_trading_snapshot: { args: undefined; result: TradingSnapshot };
  get_trading_signals: { args: undefined; result: TradingSignals };
  get_trading_candles: { args: TradingCandlesArgs; result: ChartData };
  set_trading_bot_running: { args: BotRunningArgs; result: null };
  set_trading_bot_settings: { args: BotSettingsArgs; result: BotSettings };
  create_account_invite: { args: AccountInviteArgs; result: InviteResponse };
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

/** A point in physical pixels. */
export interface PhysicalPosition {
  x: number;
  y: number;
}

/** A size in physical pixels. */
export interface PhysicalSize {
  width: number;
  height: number;
}

export interface PhysicalBounds {
  position: PhysicalPosition;
  size: PhysicalSize;
}

export interface MonitorInfo {
  name: string | null;
  scaleFactor: number;
  position: PhysicalPosition;
  size: PhysicalSize;
  /** The monitor minus task bars and docks. */
  workArea: PhysicalBounds;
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
