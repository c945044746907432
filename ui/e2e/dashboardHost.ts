import type { Page } from 'playwright-core';

/** The trading service as the dashboard's browser tests script it, changed from the test through `trading(page, …)`. */
export interface TradingScript {
  snapshot: { bots: Array<Record<string, unknown>>; marketDate?: string };
  /** Failure text of every snapshot load while set. */
  snapshotFailure: string | null;
  /** Candles per symbol; every timeframe answers with the same bars. */
  candles: Record<string, Array<Record<string, unknown>>>;
  chartTrades: Array<Record<string, unknown>>;
  signals: Array<Record<string, unknown>>;
  /** Failure text of the next settings save, used once. */
  settingsFailure: string | null;
  /** Failure text of the next start or stop, used once. */
  runningFailure?: string | null;
}

/**
 * Runs in the page after the fake host: answers the trading commands from `window.tradingScript`,
 * applies start/stop and saved settings to the next snapshot, and records calls on the fake host's record.
 */
function installTradingHost(script: TradingScript): void {
  const base = Reflect.get(window, 'quarrowHost') as { invoke(operation: string, args?: Record<string, unknown>): Promise<unknown>; listen: unknown };
  const record = Reflect.get(window, 'fakeHostRecord') as { calls: Array<{ operation: string; args: unknown }> };
  const state: TradingScript = JSON.parse(JSON.stringify(script)) as TradingScript;
  Reflect.set(window, 'tradingScript', state);
  const botOf = (id: unknown) => state.snapshot.bots.find((bot) => bot.id === id);
  const answer = (value: unknown) => Promise.resolve(JSON.parse(JSON.stringify(value)) as unknown);
  const invoke = (operation: string, args?: Record<string, unknown>): Promise<unknown> => {
    switch (operation) {
      case 'get_trading_snapshot':
        record.calls.push({ operation, args: args ?? null });
        return state.snapshotFailure === null ? answer(state.snapshot) : Promise.reject(state.snapshotFailure);
      case 'get_trading_signals':
        record.calls.push({ operation, args: args ?? null });
        return answer({ signals: state.signals });
      case 'get_trading_candles':
        record.calls.push({ operation, args: args ?? null });
        return answer({ candles: state.candles[args?.symbol as string] ?? [], trades: state.chartTrades, sourceInterval: '1m' });
      case 'set_trading_bot_running': {
        record.calls.push({ operation, args: args ?? null });
        const refusal = state.runningFailure;
        if (typeof refusal === 'string') {
          state.runningFailure = null;
          return Promise.reject(refusal);
        }
        const bot = botOf(args?.botId);
        if (bot !== undefined) bot.status = args?.running === true ? 'Live' : 'Paused';
        return answer(null);
      }
      case 'set_trading_bot_settings': {
        record.calls.push({ operation, args: args ?? null });
        const failure = state.settingsFailure;
        if (failure !== null) {
          state.settingsFailure = null;
          return Promise.reject(failure);
        }
        const { capital, maxDailyLoss, maxDailyWin, riskMultiplier } = args ?? {};
        const settings = { capital, maxDailyLoss, maxDailyWin, riskMultiplier };
        const bot = botOf(args?.botId);
        if (bot !== undefined) bot.settings = settings;
        return answer(settings);
      }
      default:
        return base.invoke(operation, args);
    }
  };
  Reflect.set(window, 'quarrowHost', Object.freeze({ invoke, listen: base.listen }));
}

export async function addTradingHost(page: Page, script: TradingScript): Promise<void> {
  await page.addInitScript(installTradingHost, script);
}

/** Changes the scripted service from the test. */
export function trading(page: Page, change: (state: TradingScript) => void): Promise<void> {
  return page.evaluate(`(${change.toString()})(window.tradingScript)`) as Promise<void>;
}
