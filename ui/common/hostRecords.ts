/** Records that cross the host bridge, with the member names the host and the trading service use. */

/** The signed-in user; `role` is compared with "admin" and "viewer". */
export interface AuthUser {
  id: string;
  email: string;
  displayName: string;
  role: string;
}

/** The failure value of `auth_restore`; every other command fails with a bare string. */
export interface CommandError {
  message: string;
  retryable: boolean;
}

export interface Candle {
  time: string;
  open: number;
  high: number;
  low: number;
  close: number;
}

export interface TradeRecord {
  id?: number;
  runId?: string | number;
  symbol: string;
  time: string;
  candleTime?: string;
  intent: string;
  side: string;
  price: number;
  pnl: number | null;
  reason: string;
  stopLoss?: number;
  takeProfit?: number;
  requestedPrice?: number;
}

export interface BotPerformance {
  profit: number;
  profitPct: number;
  winRate: number;
  tradeCount: number;
  drawdown: number;
}

export interface BotSettings {
  capital: number | null;
  maxDailyLoss: number | null;
  maxDailyWin: number | null;
  riskMultiplier: number;
}

export interface BotSnapshot {
  id: string;
  name: string;
  status: string;
  label: string;
  strategy: string;
  symbols: string[];
  candles: Record<string, Candle[]>;
  trades: TradeRecord[];
  tradesByPeriod?: Partial<Record<'day' | 'week', TradeRecord[]>>;
  interval: string;
  updatedAt: string;
  equity: number;
  performance: { day: BotPerformance; week: BotPerformance; allTime?: BotPerformance };
  settings?: BotSettings | null;
}

export interface TradingSnapshot {
  bots?: BotSnapshot[] | null;
  marketDate?: string;
}

export interface ChartData {
  candles: Candle[];
  trades: TradeRecord[];
  sourceInterval: string;
}

export interface TradeSignal {
  id: string | number;
  botId: string;
  botName: string;
  side: string;
  symbol: string;
  price: number;
  quantity: number;
  stopLoss: number | null;
  takeProfit: number | null;
  time: string;
}

export interface TradingSignals {
  signals: TradeSignal[];
}

export interface InviteResponse {
  code: string;
  role: string;
  expiresAt: number;
}

/** The bar lengths of a chart. */
export type Timeframe = '1m' | '5m' | '15m' | '1h' | '1d';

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

/** A newer release that the updater's check found. */
export interface UpdateRelease {
  version: string;
  currentVersion: string;
  /** The feed's publication date, as written there. */
  date: string | null;
  notes: string;
  /**
   * Who installs it: the updater itself, or, for a program it may not replace, the system's package
   * manager (an installation under /usr) or nobody (a folder it cannot write).
   */
  installer: UpdateInstaller;
}

export type UpdateInstaller = 'self' | 'package-manager' | 'nobody';

/** The signed-in session ended without a sign-out: the server no longer renews it. */
export interface SessionEnded {
  /** The refusal's text, the server's own where it gave one. */
  message: string;
}

/** A download's progress: its start (with the announced length), received bytes, its end. */
export type UpdaterProgress =
  | { kind: 'started'; contentLength: number | null }
  | { kind: 'chunk'; chunkLength: number }
  | { kind: 'finished' };
