// Loaded before the dashboard's own script in the refresh benchmark's page (a classic script, so it
// runs first). It stands in for the desktop host: a signed-in trader, a window that fills the
// screen, and trading answers made up here, 4 bots with 500 trades each; the bots screen lists the
// week's trades, or the day's with `?period=day` in the address. The dashboard's 30-second
// timers are held back, so that a snapshot poll runs only when the benchmark fires it and the chart
// is never reloaded. Every callback the page runs (timers, animation frames, posted messages,
// observers) is timed while a measurement is under way, and a host answer is timed with the
// promise reactions it sets off. `window.dashboardBench` is the benchmark's handle.
(() => {
  const nativeSetTimeout = window.setTimeout.bind(window);
  const nativeClearTimeout = window.clearTimeout.bind(window);
  const nativeSetInterval = window.setInterval.bind(window);
  const nativeRequestAnimationFrame = window.requestAnimationFrame.bind(window);

  // ---- Generated trading data -------------------------------------------------------------
  const MINUTE = 60_000;
  const TRADE_SPACING = 20 * MINUTE; // 500 trades reach back about a week
  const TRADES_PER_BOT = 500;
  const SNAPSHOT_BARS = 120;
  const CHART_BARS = 360;
  const FIRST_NOW = Date.parse('2025-03-12T19:00:00Z');
  const BOTS = [
    { id: 'v2', name: 'Momentum v2', status: 'Live', strategy: 'Opening range breakout', symbols: ['ES=F', 'NQ=F'], prices: [5700, 20100], pointValue: 50 },
    { id: 'mean-revert', name: 'Mean Reversion', status: 'Paused', strategy: 'VWAP mean reversion', symbols: ['AAPL', 'MSFT', 'NVDA'], prices: [230, 410, 120], pointValue: 100 },
    { id: 'trend-rider', name: 'Trend Rider', status: 'Live', strategy: 'EMA trend following', symbols: ['SPY'], prices: [560], pointValue: 100 },
    { id: 'gap-fade', name: 'Gap Fade', status: 'Error', strategy: 'Overnight gap fade', symbols: ['CL=F', 'GC=F'], prices: [68, 2900], pointValue: 10 },
  ];

  const iso = (ms) => new Date(ms).toISOString().replace('.000Z', 'Z');
  const round = (value, places) => Math.round(value * 10 ** places) / 10 ** places;
  const priceOf = (base, ms) => round(base * (1 + 0.004 * Math.sin(ms / (47 * MINUTE)) + 0.002 * Math.cos(ms / (11 * MINUTE))), 2);
  // Version v of the data: time has moved v trades on, so each bot has one newer trade and one fewer old one.
  const nowOf = (version) => FIRST_NOW + version * TRADE_SPACING;

  // Trade number n (oldest 0) of a bot: pairs of an entry and its exit, one pair per symbol in turn.
  function trade(bot, n, now) {
    const pair = Math.floor(n / 2);
    const symbolIndex = pair % bot.symbols.length;
    const symbol = bot.symbols[symbolIndex];
    const long = pair % 3 !== 1;
    const entryTime = FIRST_NOW - (TRADES_PER_BOT - 1) * TRADE_SPACING + pair * 2 * TRADE_SPACING;
    const time = entryTime + (n % 2) * TRADE_SPACING;
    const entryPrice = priceOf(bot.prices[symbolIndex], entryTime);
    const risk = round(entryPrice * 0.002, 2);
    const record = {
      id: n,
      runId: `${bot.id}-${iso(entryTime).slice(0, 10)}`,
      symbol,
      time: iso(time),
      candleTime: iso(time - (time % MINUTE)),
      side: (n % 2 === 0) === long ? 'BUY' : 'SELL',
      quantity: 1 + (pair % 4),
      reason: n % 2 === 0 ? 'Breakout above the opening range' : pair % 5 === 0 ? 'Stop loss hit' : 'Take profit reached',
    };
    if (n % 2 === 0) {
      const open = time + TRADE_SPACING > now;
      return { ...record, intent: long ? 'enter_long' : 'enter_short', price: entryPrice, pnl: open ? null : 0, stopLoss: round(entryPrice - (long ? risk : -risk), 2), takeProfit: round(entryPrice + (long ? 2 * risk : -2 * risk), 2) };
    }
    const exitPrice = pair % 5 === 0 ? entryPrice - (long ? risk : -risk) : entryPrice + (long ? 2 * risk : -2 * risk);
    const pnl = round((exitPrice - entryPrice) * (long ? 1 : -1) * record.quantity * bot.pointValue, 2);
    return { ...record, intent: long ? 'exit_long' : 'exit_short', price: round(exitPrice, 2), pnl, requestedPrice: round(exitPrice, 2) };
  }

  function performanceOf(trades, equity) {
    const exits = trades.filter((entry) => entry.intent.startsWith('exit_'));
    const profit = round(exits.reduce((sum, entry) => sum + entry.pnl, 0), 2);
    const wins = exits.filter((entry) => entry.pnl > 0).length;
    let peak = equity - profit;
    let running = peak;
    let drawdown = 0;
    for (const exit of [...exits].reverse()) {
      running += exit.pnl;
      peak = Math.max(peak, running);
      drawdown = Math.min(drawdown, ((running - peak) / peak) * 100);
    }
    return {
      profit,
      profitPct: round((profit / (equity - profit)) * 100, 2),
      winRate: exits.length === 0 ? 0 : round((100 * wins) / exits.length, 1),
      tradeCount: exits.length,
      drawdown: round(drawdown, 2),
    };
  }

  function minuteBars(base, end, count) {
    const last = end - (end % MINUTE);
    return Array.from({ length: count }, (_, index) => {
      const time = last - (count - 1 - index) * MINUTE;
      const open = priceOf(base, time);
      const close = priceOf(base, time + MINUTE);
      return { time: iso(time), open, high: round(Math.max(open, close) * 1.0004, 2), low: round(Math.min(open, close) * 0.9996, 2), close };
    });
  }

  function snapshotOf(version) {
    const now = nowOf(version);
    const dayStart = Date.parse(`${iso(now - 4 * 3_600_000).slice(0, 10)}T04:00:00Z`); // New York midnight (daylight time)
    const bots = BOTS.map((bot) => {
      const week = [];
      for (let n = TRADES_PER_BOT - 1 + version; n >= version; n -= 1) week.push(trade(bot, n, now));
      const day = week.filter((entry) => Date.parse(entry.time) >= dayStart);
      const equity = round(100_000 + week.filter((entry) => entry.pnl !== null).reduce((sum, entry) => sum + entry.pnl, 0), 2);
      return {
        id: bot.id,
        name: bot.name,
        status: bot.status,
        label: bot.status === 'Live' ? 'Trading on 1m bars' : bot.status === 'Paused' ? 'No new entries' : 'Data feed disconnected',
        strategy: bot.strategy,
        symbols: bot.symbols,
        candles: Object.fromEntries(bot.symbols.map((symbol, index) => [symbol, minuteBars(bot.prices[index], now, SNAPSHOT_BARS)])),
        trades: week.slice(0, 40),
        tradesByPeriod: { day, week },
        interval: '1m',
        updatedAt: iso(now),
        equity,
        performance: { day: performanceOf(day, equity), week: performanceOf(week, equity), allTime: performanceOf(week, equity) },
        settings: { capital: 100_000, maxDailyLoss: 2_000, maxDailyWin: null, riskMultiplier: 1 },
      };
    });
    return { bots, marketDate: iso(now - 4 * 3_600_000).slice(0, 10) };
  }

  function chartOf({ botId, symbol }) {
    const bot = BOTS.find((entry) => entry.id === botId) ?? BOTS[0];
    const index = Math.max(0, bot.symbols.indexOf(symbol));
    const candles = minuteBars(bot.prices[index], FIRST_NOW, CHART_BARS);
    const from = Date.parse(candles[0].time);
    const trades = snapshotOf(0).bots.find((entry) => entry.id === bot.id).tradesByPeriod.week
      .filter((entry) => entry.symbol === bot.symbols[index] && Date.parse(entry.time) >= from);
    return { candles, trades, sourceInterval: '1m' };
  }

  // ---- Time tally --------------------------------------------------------------------------
  const tally = { recording: false, answered: false, ms: 0, parseMs: 0, callbacks: 0, lastActivity: 0, domMs: null, marker: null, depth: 0 };

  // The newest trade's row: its text changes with every version of the data.
  const firstRowText = () => document.querySelector('.trade-list .trade-row')?.textContent ?? null;
  const markerShown = () => tally.marker !== null && firstRowText() !== tally.marker;
  function counted(ms) {
    tally.ms += ms;
    tally.callbacks += 1;
    tally.lastActivity = performance.now();
    if (tally.domMs === null && markerShown()) tally.domMs = tally.ms;
  }
  function timed(callback) {
    if (typeof callback !== 'function') return callback;
    return function timedCallback(...args) {
      if (!tally.recording || tally.depth > 0) return callback.apply(this, args);
      tally.depth += 1;
      const start = performance.now();
      try {
        return callback.apply(this, args);
      } finally {
        tally.depth -= 1;
        counted(performance.now() - start);
      }
    };
  }

  // Timers of exactly 30 s (the snapshot poll and the chart's reload) are held, tagged with the host
  // command called just before: a poll calls, then sets its timer, in one go.
  const held = new Map();
  let heldSequence = 0;
  let lastOperation = null;
  window.setTimeout = (callback, ms, ...rest) => {
    if (ms === 30_000) {
      heldSequence += 1;
      const handle = `held-${heldSequence}`;
      held.set(handle, { callback, operation: lastOperation });
      return handle;
    }
    return nativeSetTimeout(timed(callback), ms, ...rest);
  };
  window.clearTimeout = (handle) => (held.delete(handle) ? undefined : nativeClearTimeout(handle));
  window.setInterval = (callback, ms, ...rest) => nativeSetInterval(timed(callback), ms, ...rest);
  window.requestAnimationFrame = (callback) => nativeRequestAnimationFrame(timed(callback));
  // Posted messages: React's scheduler and the answer decoder's worker.
  for (const Target of [MessagePort, Worker]) {
    const onmessage = Object.getOwnPropertyDescriptor(Target.prototype, 'onmessage');
    Object.defineProperty(Target.prototype, 'onmessage', {
      configurable: true,
      enumerable: true,
      get() {
        return onmessage.get.call(this);
      },
      set(handler) {
        onmessage.set.call(this, timed(handler));
      },
    });
  }
  for (const name of ['ResizeObserver', 'IntersectionObserver', 'MutationObserver']) {
    const Native = window[name];
    if (Native !== undefined) window[name] = class extends Native {
      constructor(callback, ...rest) {
        super(timed(callback), ...rest);
      }
    };
  }

  // ---- Host ----------------------------------------------------------------------------------
  const USER = { id: 'u-bench', email: 'trader@example.com', displayName: 'Taylor Trader', role: 'trader' };
  const SCREEN = { width: window.screen.width, height: window.screen.height };
  const windowState = { x: 0, y: 0, width: SCREEN.width, height: SCREEN.height, maximized: false };
  const calls = {};
  // The snapshot answer's text, made before a measurement starts.
  let snapshotText = JSON.stringify(snapshotOf(0));

  // A host answer arrives in a task of its own, as the host's reply does; the JSON text is parsed
  // there unless the call asked for the text. Its time runs until the promise reactions it starts
  // have run (a chain of microtasks queued after them ends once they have).
  function answerLater(makeText, { asText = false } = {}) {
    return new Promise((resolve) => {
      const text = makeText();
      nativeSetTimeout(() => {
        const recording = tally.recording;
        const start = performance.now();
        const value = asText ? text : JSON.parse(text);
        if (recording) tally.parseMs += performance.now() - start;
        resolve(value);
        let hops = 0;
        const hop = () => {
          if (++hops < 200) queueMicrotask(hop);
          else if (recording) {
            tally.answered = true;
            counted(performance.now() - start);
          }
        };
        queueMicrotask(hop);
      }, 0);
    });
  }

  function windowOperation(operation, args) {
    switch (operation) {
      case 'window:outer_position':
        return { x: windowState.x, y: windowState.y };
      case 'window:inner_size':
        return { width: windowState.width, height: windowState.height };
      case 'window:set_position':
        Object.assign(windowState, { x: args.x, y: args.y });
        return null;
      case 'window:set_size':
        Object.assign(windowState, { width: args.width, height: args.height });
        return null;
      case 'window:is_maximized':
        return windowState.maximized;
      case 'window:current_monitor':
        return { name: 'Bench display', position: { x: 0, y: 0 }, size: SCREEN, scaleFactor: 1, workArea: { position: { x: 0, y: 0 }, size: SCREEN } };
      default:
        return null;
    }
  }

  function invoke(operation, args = {}) {
    lastOperation = operation;
    calls[operation] = (calls[operation] ?? 0) + 1;
    switch (operation) {
      case 'auth_restore':
        return Promise.resolve(USER);
      case 'app:version':
        return Promise.resolve('0.0.0');
      case 'get_trading_snapshot':
        return answerLater(() => snapshotText);
      case 'get_trading_candles':
        return answerLater(() => JSON.stringify(chartOf(args)));
      case 'get_trading_signals':
        return answerLater(() => '{"signals":[]}');
      default:
        return operation.startsWith('window:') ? Promise.resolve(windowOperation(operation, args)) : Promise.reject(`Command ${operation} not found`);
    }
  }
  function invokeText(operation, args) {
    if (operation !== 'get_trading_snapshot') return invoke(operation, args).then((value) => JSON.stringify(value));
    lastOperation = operation;
    calls[operation] = (calls[operation] ?? 0) + 1;
    return answerLater(() => snapshotText, { asText: true });
  }
  window.quarrowHost = Object.freeze({ invoke, invokeText, listen: () => () => undefined });
  // The period of the trade list: the week (every trade of the bot) unless the address asks for the day.
  const period = new URLSearchParams(window.location.search).get('period') === 'day' ? 'day' : 'week';
  const listedTrades = JSON.parse(snapshotText).bots[0].tradesByPeriod[period].length;
  localStorage.setItem('quarrow-dashboard-performance-period', period);
  localStorage.removeItem('quarrow-signals-enabled-bots');

  // ---- The benchmark's handle -------------------------------------------------------------------
  const waitMs = (ms) => new Promise((resolve) => nativeSetTimeout(resolve, ms));

  // Records from `start()` until the host has answered and then no callback has run for `quietMs`.
  async function record(start, quietMs) {
    Object.assign(tally, { recording: true, answered: false, ms: 0, parseMs: 0, callbacks: 0, domMs: null, lastActivity: performance.now() });
    start();
    while (!tally.answered || performance.now() - tally.lastActivity < quietMs) await waitMs(quietMs / 4);
    tally.recording = false;
    return { ms: tally.ms, parseMs: tally.parseMs, callbacks: tally.callbacks, domMs: tally.domMs };
  }

  let version = 0;
  window.dashboardBench = {
    calls,
    listedTrades,
    /** Whether the bots screen shows its chart and its whole trade list (rows on screen, room for the rest). */
    ready: () => {
      const list = document.querySelector('.trade-list');
      const row = list?.querySelector('.trade-row');
      return (
        document.querySelector('.bot-workspace .chart-canvas canvas') !== null &&
        row != null &&
        list.scrollHeight === listedTrades * row.offsetHeight &&
        calls.get_trading_candles >= 1
      );
    },
    rows: () => document.querySelectorAll('.trade-list .trade-row').length,
    chartCanvas: () => document.querySelector('.bot-workspace .chart-canvas canvas'),
    /** The page's own work over `ms` with nothing happening. */
    async rest(ms) {
      Object.assign(tally, { recording: true, ms: 0, parseMs: 0, callbacks: 0, domMs: null });
      await waitMs(ms);
      tally.recording = false;
      return { ms: tally.ms, callbacks: tally.callbacks };
    },
    /** Runs the next snapshot poll with the next version of the data and times it until the page is quiet. */
    async refresh(quietMs) {
      const entry = [...held].find(([, timer]) => timer.operation === 'get_trading_snapshot');
      if (entry === undefined) throw new Error('the snapshot poll has no timer waiting');
      held.delete(entry[0]);
      version += 1;
      snapshotText = JSON.stringify(snapshotOf(version));
      tally.marker = firstRowText();
      const result = await record(() => entry[1].callback(), quietMs);
      const shown = markerShown();
      tally.marker = null;
      return { ...result, shown };
    },
  };
})();
