import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MotionGlobalConfig } from 'motion/react-sync';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_CHART_PREFERENCES } from '../chart/chartPreferences';
import { FakeChart } from '../chart/testing/fakeChart';
import { pageTimers } from '../common/delay';
import type { BotSnapshot, Candle } from '../common/hostRecords';
import { bot } from '../common/testing/fixtures';
import { PendingHost } from '../common/testing/pendingHost';
import { stubStillResizeObserver } from '../common/testing/stillResizeObserver';
import { BotWorkspace, type BotWorkspaceProps } from './BotWorkspace';

const charts: FakeChart[] = [];

vi.mock('../chart/lightweightAdapter', () => ({
  createLightweightAdapter: () => {
    const chart = new FakeChart();
    charts.push(chart);
    return chart;
  },
}));

const NOW = Date.parse('2025-03-14T15:00:00Z');

/** `count` one-minute candles ending at `end`. */
function candles(count: number, end = NOW): Candle[] {
  return Array.from({ length: count }, (_, index) => ({
    time: new Date(end - (count - 1 - index) * 60_000).toISOString(),
    open: 120,
    high: 122,
    low: 118,
    close: 121,
  }));
}

beforeAll(() => {
  MotionGlobalConfig.skipAnimations = true;
});

afterAll(() => {
  MotionGlobalConfig.skipAnimations = false;
});

beforeEach(() => {
  charts.length = 0;
  vi.useFakeTimers({ now: NOW, toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout', 'Date', 'performance'] });
  stubStillResizeObserver();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function openWorkspace(shown: BotSnapshot, changes: Partial<BotWorkspaceProps> = {}) {
  const host = new PendingHost();
  const props: BotWorkspaceProps = {
    bot: shown,
    canControl: true,
    chartPreferences: DEFAULT_CHART_PREFERENCES,
    marketDate: '2025-03-14',
    period: 'day',
    bridge: host.bridge(),
    timers: pageTimers,
    now: () => Date.now(),
    shortcuts: { attach: () => () => undefined },
    onOpenBots: () => undefined,
    onPeriodChange: () => undefined,
    onRiskBoxesChange: () => undefined,
    onStatusChange: async () => undefined,
    ...changes,
  };
  const view = render(<BotWorkspace {...props} />);
  return { host, view, props };
}

/** Lets answered calls reach the workspace. */
const flush = () => act(() => vi.advanceTimersByTimeAsync(0));
const freshness = () => document.querySelector('.chart-footer__freshness')?.textContent;

describe('the freshness label', () => {
  it('ages on its own clock while no answer brings anything new', async () => {
    const { host } = openWorkspace(bot('v2'));
    await flush();
    host.last('get_trading_candles').resolve({ candles: candles(5), trades: [], sourceInterval: '1m' });
    await flush();
    expect(freshness()).toBe('Updated just now');

    await act(() => vi.advanceTimersByTimeAsync(90_000));
    expect(freshness()).toBe('Updated 1m ago');
    await act(() => vi.advanceTimersByTimeAsync(12 * 60_000));
    expect(freshness()).toBe('Updated 13m ago');
  });
});

describe('the chart after a switch', () => {
  it.each([
    ['the timeframe', () => fireEvent.click(screen.getByRole('radio', { name: '5m' })), '5m'],
    ['the symbol', () => fireEvent.click(screen.getByRole('button', { name: 'NQ' })), '1m'],
  ])('switching %s shows the newest 110 bars of the new data', async (_case, switchOver, timeframe) => {
    // The snapshot has no one-minute bars of NQ=F: both new charts start empty.
    const { host } = openWorkspace(bot('v2', { candles: { 'ES=F': candles(300) } }));
    await flush();
    host.last('get_trading_candles').resolve({ candles: candles(300), trades: [], sourceInterval: '1m' });
    await flush();
    act(() => vi.advanceTimersToNextFrame());
    expect(charts).toHaveLength(1);
    expect(charts[0]!.range).toEqual({ from: 189.5, to: 305 });

    switchOver();
    await flush();
    // Frames pass while the new data is on its way.
    act(() => vi.advanceTimersToNextFrame());
    host.last('get_trading_candles').resolve({ candles: candles(200), trades: [], sourceInterval: timeframe });
    await flush();
    act(() => vi.advanceTimersToNextFrame());
    const chart = charts.at(-1)!;
    expect(charts).toHaveLength(2);
    expect(chart.bars).toHaveLength(200);
    expect(chart.range).toEqual({ from: 89.5, to: 205 });
  });
});

describe('the run toggle', () => {
  it("shows a refusal's sentence beside the toggle until the next try or a new status", async () => {
    const onStatusChange = vi.fn<(running: boolean) => Promise<void>>(() => Promise.reject('Bot v2 is locked by the risk desk'));
    const { view, props } = openWorkspace(bot('v2'), { onStatusChange });
    const toggle = () => screen.getByRole('button', { name: /Pause bot|Resume bot|Updating…/ }) as HTMLButtonElement;
    await act(async () => fireEvent.click(toggle()));
    expect(onStatusChange).toHaveBeenCalledWith(false);
    const refusal = () => screen.getByRole('alert').firstChild?.textContent;
    expect(refusal()).toBe('Bot v2 is locked by the risk desk');
    expect(toggle().textContent).toBe('Pause bot');
    expect(toggle().disabled).toBe(false);

    onStatusChange.mockImplementationOnce(() => Promise.reject(new Error('')));
    await act(async () => fireEvent.click(toggle()));
    expect(refusal()).toBe('Could not update the bot');
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByRole('alert')).toBeNull();

    await act(async () => fireEvent.click(toggle()));
    expect(screen.queryByRole('alert')).not.toBeNull();
    view.rerender(<BotWorkspace {...props} bot={bot('v2', { status: 'Paused' })} />);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
