import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MotionGlobalConfig } from 'motion/react-sync';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Candle, TradeRecord } from '../common/hostRecords';
import { stubStillResizeObserver } from '../common/testing/stillResizeObserver';
import { CandlestickChart, type CandlestickChartProps } from './CandlestickChart';
import { DEFAULT_CHART_PREFERENCES } from './chartPreferences';
import { FakeChart } from './testing/fakeChart';

const charts: { chart: FakeChart; timeframe: string; precision: number }[] = [];

vi.mock('./lightweightAdapter', () => ({
  createLightweightAdapter: (_container: HTMLElement, timeframe: string, _preferences: unknown, precision: number) => {
    const chart = new FakeChart();
    charts.push({ chart, timeframe, precision });
    return chart;
  },
}));

const START = Date.parse('2025-03-14T13:30:00Z');
const minute = (index: number) => new Date(START + index * 60_000).toISOString();

function candles(count: number, close = 120): Candle[] {
  return Array.from({ length: count }, (_, index) => ({ time: minute(index), open: close - 1, high: close + 2, low: close - 2, close }));
}

const trades: TradeRecord[] = [
  { id: 1, symbol: 'ES=F', time: minute(2), intent: 'enter_long', side: 'BUY', price: 120, pnl: null, reason: 'Signal', stopLoss: 118, takeProfit: 124 },
  { id: 2, symbol: 'ES=F', time: minute(4), intent: 'exit_long', side: 'SELL', price: 121, pnl: 50, reason: 'Trailing stop hit', requestedPrice: 121 },
  { id: 3, symbol: 'NQ=F', time: minute(3), intent: 'enter_long', side: 'BUY', price: 18000, pnl: null, reason: 'Signal', stopLoss: 17990 },
];

function props(changes: Partial<CandlestickChartProps> = {}): CandlestickChartProps {
  return {
    candles: candles(10),
    trades: [],
    symbol: 'ES=F',
    timeframe: '1m',
    loading: false,
    preferences: DEFAULT_CHART_PREFERENCES,
    focusRequest: null,
    onRiskBoxesChange: () => undefined,
    ...changes,
  };
}

const readout = () => {
  const items = [...document.querySelectorAll('.chart-ohlc__item')].map((item) => item.textContent);
  return items.length === 0 ? null : items.join(' ');
};
const root = () => document.querySelector<HTMLElement>('.market-chart')!;
const latest = () => charts[charts.length - 1]!.chart;

beforeAll(() => {
  MotionGlobalConfig.skipAnimations = true;
});

afterAll(() => {
  MotionGlobalConfig.skipAnimations = false;
});

beforeEach(() => {
  charts.length = 0;
  vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout', 'performance'] });
  stubStillResizeObserver();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('OHLC read-out', () => {
  it('shows the newest bar, follows the crosshair and can be switched off', () => {
    const view = render(<CandlestickChart {...props({ candles: [...candles(9), { time: minute(9), open: 121, high: 125, low: 119, close: 123 }] })} />);
    expect(readout()).toBe('O 121.00 H 125.00 L 119.00 C 123.00');
    expect(document.querySelectorAll('.chart-ohlc__value')[3]!.className).toContain('chart-ohlc__value--positive');

    act(() => latest().hover?.({ time: 0, open: 99.75, high: 99.9, low: 99.1, close: 99.5 }));
    expect(readout()).toBe('O 99.7500 H 99.9000 L 99.1000 C 99.5000');
    expect(document.querySelectorAll('.chart-ohlc__value')[3]!.className).toContain('chart-ohlc__value--negative');
    act(() => latest().hover?.(null));
    expect(readout()).toBe('O 121.00 H 125.00 L 119.00 C 123.00');

    view.rerender(<CandlestickChart {...props({ preferences: { ...DEFAULT_CHART_PREFERENCES, showOhlc: false } })} />);
    expect(readout()).toBeNull();
  });
});

describe('the component', () => {
  it('is created once per symbol and timeframe; preferences reach the live one; removal removes it', () => {
    const view = render(<CandlestickChart {...props({ candles: candles(10, 99.5) })} />);
    expect(charts).toHaveLength(1);
    expect(charts[0]!.precision).toBe(4);
    expect(screen.getByRole('img', { name: 'ES=F 1m interactive candlestick chart' })).toBeTruthy();

    const grey = { ...DEFAULT_CHART_PREFERENCES, showGrid: false };
    view.rerender(<CandlestickChart {...props({ preferences: grey })} />);
    expect(charts).toHaveLength(1);
    expect(charts[0]!.chart.preferencesApplied).toEqual([grey]);

    view.rerender(<CandlestickChart {...props({ preferences: grey, symbol: 'NQ=F' })} />);
    view.rerender(<CandlestickChart {...props({ preferences: grey, symbol: 'NQ=F', timeframe: '5m' })} />);
    expect(charts.map(({ timeframe }) => timeframe)).toEqual(['1m', '1m', '5m']);
    expect(charts.map(({ chart }) => chart.removed)).toEqual([true, true, false]);
    view.unmount();
    expect(charts[2]!.chart.removed).toBe(true);
  });

  it('Reset shows the newest 110 bars', () => {
    render(<CandlestickChart {...props({ candles: candles(300) })} />);
    act(() => vi.advanceTimersToNextFrame());
    latest().takeCalls();
    fireEvent.click(screen.getByRole('button', { name: 'Reset' }));
    expect(latest().takeCalls()).toEqual(['range 189.5 305', 'autoScale']);
  });

  it('a new reset request resets the view as Reset does; the first request and a repeated one do not', () => {
    const view = render(<CandlestickChart {...props({ candles: candles(300), resetRequest: 0 })} />);
    act(() => vi.advanceTimersToNextFrame());
    latest().takeCalls();
    view.rerender(<CandlestickChart {...props({ candles: candles(300), resetRequest: 0 })} />);
    expect(latest().takeCalls()).toEqual([]);
    view.rerender(<CandlestickChart {...props({ candles: candles(300), resetRequest: 1 })} />);
    expect(latest().takeCalls()).toEqual(['range 189.5 305', 'autoScale']);
  });
});

describe('overlays', () => {
  it.each([
    ['loading without bars', { candles: [], loading: true }, 'Loading candles', 'market-chart market-chart--loading'],
    ['no bars', { candles: [] }, 'No chart data for ES=F', 'market-chart'],
    ['loading with bars', { loading: true }, null, 'market-chart market-chart--loading'],
    ['bars', {}, null, 'market-chart'],
  ])('%s', (_name, changes, text, className) => {
    render(<CandlestickChart {...props(changes)} />);
    const overlay = document.querySelector('.chart-loading-overlay, .chart-empty-overlay');
    expect(overlay?.textContent ?? null).toBe(text);
    expect(root().className).toBe(className);
  });
});

describe('zones', () => {
  const labels = () => [...document.querySelectorAll('.risk-zone__label')].filter((label) => label.getAttribute('display') !== 'none').map((label) => label.textContent);

  it('are drawn into the overlay at the next frame and hidden when switched off', () => {
    const view = render(<CandlestickChart {...props({ trades })} />);
    const overlay = document.querySelector<SVGSVGElement>('.chart-risk-overlay')!;
    expect(overlay.style.display).toBe('none');
    act(() => vi.advanceTimersToNextFrame());
    expect(overlay.style.display).toBe('');
    expect(overlay.getAttribute('aria-hidden')).toBe('true');
    expect([...overlay.querySelectorAll('.risk-zone')].map((zone) => zone.getAttribute('class'))).toEqual(['risk-zone']);
    expect(labels()).toEqual(['TP 124.00', 'SL 121.00']);

    view.rerender(<CandlestickChart {...props({ trades, preferences: { ...DEFAULT_CHART_PREFERENCES, showRiskBoxes: false } })} />);
    expect(overlay.style.display).toBe('none');
  });

  it("of the previous chart are removed on a switch, and the new chart's alone are drawn", () => {
    const both = [...trades, { ...trades[1]!, id: 4, symbol: 'NQ=F', time: minute(6), requestedPrice: 17995 }];
    const view = render(<CandlestickChart {...props({ trades: both })} />);
    act(() => vi.advanceTimersToNextFrame());
    const overlay = document.querySelector<SVGSVGElement>('.chart-risk-overlay')!;
    expect(overlay.querySelectorAll('.risk-zone')).toHaveLength(1);

    view.rerender(<CandlestickChart {...props({ trades: both, symbol: 'NQ=F', candles: candles(10, 18000) })} />);
    act(() => vi.advanceTimersToNextFrame());
    expect([...overlay.querySelectorAll('.risk-zone')].map((zone) => zone.getAttribute('data-zone-id'))).toEqual(['run-3']);
    expect(labels()).toEqual(['SL 17995.00']);

    view.rerender(<CandlestickChart {...props({ trades: [], symbol: 'NQ=F', timeframe: '5m' })} />);
    act(() => vi.advanceTimersToNextFrame());
    expect(overlay.querySelectorAll('.risk-zone')).toHaveLength(0);
    expect(overlay.style.display).toBe('none');
  });
});

describe('context menu', () => {
  /** Lets the menu's exit, without animation here, finish. */
  async function closing() {
    await act(async () => vi.advanceTimersToNextFrame());
  }

  function openMenuAt(clientX: number, clientY: number) {
    vi.spyOn(root(), 'getBoundingClientRect').mockReturnValue(new DOMRect(0, 0, 600, 400));
    fireEvent.contextMenu(root(), { clientX, clientY });
    return document.querySelector<HTMLElement>('.chart-context-menu');
  }

  it.each([
    ['near the left edge', 5, 100, ['8px', '100px']],
    ['near the bottom right corner', 597, 390, ['416px', '346px']],
  ])('opens at the clamped place %s', (_name, x, y, [left, top]) => {
    render(<CandlestickChart {...props()} />);
    const menu = openMenuAt(x, y)!;
    expect([menu.style.left, menu.style.top]).toEqual([left, top]);
  });

  it('switches the zones and closes; a press outside or Escape closes it, a press inside does not', async () => {
    const onRiskBoxesChange = vi.fn();
    render(<CandlestickChart {...props({ onRiskBoxesChange })} />);
    openMenuAt(300, 200);
    const item = screen.getByRole('menuitemcheckbox', { name: 'TP / stop zones' });
    expect(item.getAttribute('aria-checked')).toBe('true');
    fireEvent.pointerDown(item);
    expect(screen.queryByRole('menu')).not.toBeNull();
    fireEvent.click(item);
    expect(onRiskBoxesChange.mock.calls).toEqual([[false]]);
    await closing();
    expect(screen.queryByRole('menu')).toBeNull();

    openMenuAt(300, 200);
    fireEvent.pointerDown(document.querySelector('.chart-canvas')!);
    await closing();
    expect(screen.queryByRole('menu')).toBeNull();

    openMenuAt(300, 200);
    fireEvent.keyDown(screen.getByRole('menuitemcheckbox'), { key: 'Escape' });
    await closing();
    expect(screen.queryByRole('menu')).toBeNull();
    expect(onRiskBoxesChange).toHaveBeenCalledTimes(1);
  });
});
