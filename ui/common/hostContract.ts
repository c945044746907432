// Generated from contract/bridge.json by tools/generate_contract.mjs; do not edit.
import type { AuthUser, BotSettings, ChartData, CommandError, InviteResponse, MonitorInfo, PhysicalPosition, PhysicalSize, SessionEnded, Timeframe, TradingSignals, TradingSnapshot, UpdateRelease, UpdaterProgress } from './hostRecords';

/** The window's size in logical pixels when it opens and while it shows the sign-in card. */
export const SIGN_IN_WINDOW = { width: 390, height: 330 } as const;

/** The one address a link in the page may open, in the desktop's browser: the chart component's maker. */
export const CHART_ATTRIBUTION_URL = 'https://www.tradingview.com/';

/** The host's commands: arguments, success value and failure value. */
export interface HostCommands {
  'auth_login': { args: { email: string; password: string }; result: AuthUser; failure: string };
  'auth_register': { args: { displayName: string; email: string; password: string; inviteCode: string }; result: AuthUser; failure: string };
  'auth_restore': { args: undefined; result: AuthUser | null; failure: CommandError };
  'auth_logout': { args: undefined; result: null; failure: string };
  'get_trading_snapshot': { args: undefined; result: TradingSnapshot; failure: string };
  'get_trading_signals': { args: undefined; result: TradingSignals; failure: string };
  'get_trading_candles': { args: { botId: string; symbol: string; timeframe: Timeframe; focusTime?: number | null }; result: ChartData; failure: string };
  'set_trading_bot_running': { args: { botId: string; running: boolean }; result: null; failure: string };
  'set_trading_bot_settings': { args: { botId: string; capital?: number | null; maxDailyLoss?: number | null; maxDailyWin?: number | null; riskMultiplier: number }; result: BotSettings; failure: string };
  'create_account_invite': { args: { role: string }; result: InviteResponse; failure: string };
}

/** Operations on the app and the page's own window, in physical pixels. */
export interface HostOperations {
  'app:version': { args: undefined; result: string; failure: string };
  'window:outer_position': { args: undefined; result: PhysicalPosition; failure: string };
  'window:inner_size': { args: undefined; result: PhysicalSize; failure: string };
  'window:is_maximized': { args: undefined; result: boolean; failure: string };
  'window:current_monitor': { args: undefined; result: MonitorInfo | null; failure: string };
  'window:set_position': { args: { x: number; y: number }; result: null; failure: string };
  'window:set_size': { args: { width: number; height: number }; result: null; failure: string };
  'window:set_resizable': { args: { resizable: boolean }; result: null; failure: string };
  'window:maximize': { args: undefined; result: null; failure: string };
  'window:unmaximize': { args: undefined; result: null; failure: string };
  'window:toggle_maximize': { args: undefined; result: null; failure: string };
  'window:minimize': { args: undefined; result: null; failure: string };
  'window:close': { args: undefined; result: null; failure: string };
  'window:start_dragging': { args: undefined; result: null; failure: string };
  'updater:check': { args: { timeout: number }; result: UpdateRelease | null; failure: string };
  'updater:download': { args: { version: string }; result: null; failure: string };
  'updater:install': { args: { version: string }; result: null; failure: string };
  'updater:download_and_install': { args: { version: string }; result: null; failure: string };
  'updater:cancel': { args: undefined; result: null; failure: string };
  'process:restart': { args: undefined; result: null; failure: string };
}

/** Events the host sends to the page, by name, with their payloads. */
export interface HostEvents {
  'updater:progress': UpdaterProgress;
  'session:ended': SessionEnded;
}

export const hostCommandNames = [
  'auth_login',
  'auth_register',
  'auth_restore',
  'auth_logout',
  'get_trading_snapshot',
  'get_trading_signals',
  'get_trading_candles',
  'set_trading_bot_running',
  'set_trading_bot_settings',
  'create_account_invite',
] as const satisfies readonly (keyof HostCommands)[];
