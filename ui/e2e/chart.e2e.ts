import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Candle, TradeRecord } from '../common/hostRecords';
import { marketDay } from '../chart/fixture/marketDay';
import { ChartFixturePage } from './chartFixture';
import { saveScreenshot } from './screenshots';

let fixture: ChartFixturePage;

beforeAll(async () => {
  fixture = await ChartFixturePage.start();
}, 120_000);

afterEach(async () => {
  await fixture.closeContexts();
});

afterAll(async () => {
  await fixture?.stop();
});

/** 300 generated bars with two positions placed on known bars; returns the trades' prices. */
async function showPositions(page: Page) {
  return page.evaluate(() => {
    const chart = window.chartFixture;
    const { candles } = chart.marketDay({ bars: 300, positions: 0 });
    const price = (index: number) => candles[index]!.close;
    const at = (index: number, seconds: number) => new Date(Date.parse(candles[index]!.time) + seconds * 1000).toISOString();
    const longEntry = price(250);
    const shortEntry = price(280);
    const trades: TradeRecord[] = [
      { id: 1, symbol: 'ES=F', time: at(250, 10), intent: 'enter_long', side: 'BUY', price: longEntry, pnl: null, reason: 'Signal', stopLoss: longEntry - 4, takeProfit: longEntry + 8 },
      { id: 2, symbol: 'ES=F', time: at(256, 30), intent: 'exit_long', side: 'SELL', price: longEntry + 2, pnl: 100, reason: 'Trailing stop hit', requestedPrice: longEntry + 2 },
      { id: 3, symbol: 'ES=F', time: at(280, 5), intent: 'enter_short', side: 'SELL', price: shortEntry, pnl: null, reason: 'Signal', stopLoss: shortEntry + 4, takeProfit: shortEntry - 6 },
      { id: 4, symbol: 'NQ=F', time: at(270, 5), intent: 'enter_long', side: 'BUY', price: 18000, pnl: null, reason: 'Signal', stopLoss: 17990 },
    ];
    chart.show({ candles, trades });
    return { candles, longEntry, shortEntry };
  });
}

interface PartReading {
  className: string;
  x: number;
  y: number;
  width: number;
  height: number;
  text: string;
  fill: string;
  stroke: string;
  dash: string;
}

interface ZoneReading {
  className: string;
  parts: PartReading[];
}

/** The shown part of a zone with exactly this class. */
function part(zone: ZoneReading, className: string): PartReading {
  const found = zone.parts.find((candidate) => candidate.className === className);
  if (found === undefined) throw new Error(`no ${className} in ${zone.parts.map((p) => p.className).join(', ')}`);
  return found;
}

const FRAME = 'risk-zone__frame';

/** Every zone group of the overlay with its parts' geometry (in pixels of the chart) and computed colours. */
function readZones(page: Page): Promise<ZoneReading[]> {
  return page.evaluate(() => {
    const overlay = document.querySelector('.chart-risk-overlay');
    // While panning the overlay may be moved as a whole instead of rewritten.
    const moved = overlay === null ? new DOMMatrix() : new DOMMatrix(getComputedStyle(overlay).transform);
    const offset: Record<string, number> = { x: moved.e, x1: moved.e, x2: moved.e, y: moved.f, y1: moved.f };
    const number = (element: Element, name: string) => Number(element.getAttribute(name) ?? Number.NaN) + (offset[name] ?? 0);
    return [...document.querySelectorAll('.chart-risk-overlay .risk-zone')]
      .filter((group) => group.getAttribute('display') !== 'none')
      .map((group) => {
        const parts: PartReading[] = [];
        for (const element of group.children) {
          if (element.getAttribute('display') === 'none') continue;
          const style = getComputedStyle(element);
          parts.push({
            className: element.getAttribute('class') ?? '',
            x: element.tagName === 'line' ? number(element, 'x1') : number(element, 'x'),
            y: element.tagName === 'line' ? number(element, 'y1') : number(element, 'y'),
            width: element.tagName === 'line' ? number(element, 'x2') - number(element, 'x1') : number(element, 'width'),
            height: number(element, 'height'),
            text: element.textContent ?? '',
            fill: style.fill,
            stroke: style.stroke,
            dash: style.strokeDasharray,
          });
        }
        return { className: group.getAttribute('class') ?? '', parts };
      });
  });
}

async function settle(page: Page): Promise<void> {
  // Two frames: the initial view, then the projection it asks for.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(resolve)))));
}

describe('take-profit and stop zones', () => {
  it('draws a closed position with a stop moved into profit and an open one with a dashed frame', async () => {
    const page = await fixture.open();
    const { longEntry, shortEntry } = await showPositions(page);
    await settle(page);
    const zones = await readZones(page);
    expect(zones).toHaveLength(2);
    const [closed, open] = zones as [ZoneReading, ZoneReading];

    expect(closed.className).toBe('risk-zone');
    expect(open.className).toBe('risk-zone risk-zone--open');
    expect(part(closed, FRAME).dash).toBe('none');
    expect(part(open, FRAME).dash).toBe('3px, 3px');
    expect(part(closed, FRAME).stroke).toBe('rgba(153, 170, 190, 0.17)');

    // The closed zone runs over bars 250 to 256, the open one from 280 to the newest bar, 299.
    const closedWidth = part(closed, FRAME).width;
    const openWidth = part(open, FRAME).width;
    expect(openWidth / closedWidth).toBeCloseTo(19 / 6, 1);
    const barWidth = closedWidth / 6;
    expect(part(open, FRAME).x - part(closed, FRAME).x).toBeCloseTo(30 * barWidth, 0);

    // Long at P: target P + 8 above, stop moved to P + 2, both green.
    const target = part(closed, 'risk-zone__profit');
    const stopArea = part(closed, 'risk-zone__profit risk-zone__profit--protected');
    expect(target.height / stopArea.height).toBeCloseTo(4, 1);
    expect(stopArea.fill).toBe('rgba(57, 200, 131, 0.13)');
    expect(target.fill).toBe('rgba(57, 200, 131, 0.09)');
        expect(part(closed, 'risk-zone__stop risk-zone__stop--protected').stroke).toBe('rgba(57, 200, 131, 0.62)');
    const labels = closed.parts.filter((part) => part.className.startsWith('risk-zone__label'));
    expect(labels.map((label) => [label.text, label.className, label.fill])).toEqual([
      [`TP ${(longEntry + 8).toFixed(2)}`, 'risk-zone__label risk-zone__label--profit', 'rgb(88, 201, 146)'],
      [`SL ${(longEntry + 2).toFixed(2)}`, 'risk-zone__label risk-zone__label--profit', 'rgb(88, 201, 146)'],
    ]);
    expect(labels[0]!.y).toBeCloseTo(part(closed, 'risk-zone__target').y - 4, 5);
    expect(labels[1]!.y).toBeCloseTo(part(closed, 'risk-zone__stop risk-zone__stop--protected').y + 11, 5);
    expect(labels[0]!.x).toBeCloseTo(part(closed, FRAME).x + 6, 5);

    // Short at Q: stop Q + 4 above in red, target Q - 6 below.
    expect(part(open, 'risk-zone__loss').fill).toBe('rgba(230, 95, 105, 0.1)');
        expect(part(open, 'risk-zone__stop').stroke).toBe('rgba(230, 95, 105, 0.56)');
    expect(part(open, 'risk-zone__stop').y).toBeLessThan(part(open, 'risk-zone__entry').y);
    expect(part(open, 'risk-zone__target').y).toBeGreaterThan(part(open, 'risk-zone__entry').y);
    const openLabels = open.parts.filter((part) => part.className.startsWith('risk-zone__label'));
    expect(openLabels.map((label) => [label.text, label.fill])).toEqual([
      [`TP ${(shortEntry - 6).toFixed(2)}`, 'rgb(88, 201, 146)'],
      [`SL ${(shortEntry + 4).toFixed(2)}`, 'rgb(223, 112, 121)'],
    ]);
    expect(part(open, FRAME).height).toBeCloseTo(part(open, 'risk-zone__loss').height * 2.5, 0);
  });

  it('keeps the same elements while the chart pans, moving them with the bars', async () => {
    const page = await fixture.open();
    await showPositions(page);
    await settle(page);
    await page.evaluate(() => {
      (window as unknown as { firstFrame: Element | null }).firstFrame = document.querySelector('.risk-zone__frame');
    });
    const before = part((await readZones(page))[0]!, FRAME).x;
    await page.mouse.move(500, 250);
    await page.mouse.down();
    await page.mouse.move(620, 250, { steps: 6 });
    await page.mouse.up();
    await settle(page);
    const after = part((await readZones(page))[0]!, FRAME).x;
    expect(after - before).toBeGreaterThan(60);
    expect(await page.evaluate(() => (window as unknown as { firstFrame: Element | null }).firstFrame === document.querySelector('.risk-zone__frame'))).toBe(true);
  });
});

describe('a data update draws what a new chart draws', () => {
  const { candles, trades } = marketDay({ bars: 150, positions: 6 });
  const seconds = (candle: Candle) => Date.parse(candle.time) / 1000;
  const later = (candle: Candle, minutes: number): Candle => ({
    ...candle,
    time: new Date(Date.parse(candle.time) + minutes * 60_000).toISOString(),
    close: candle.close + minutes * 2,
    high: Math.max(candle.high, candle.close + minutes * 2),
  });
  const newest = candles[149]!;
  const changedNewest = { ...newest, close: newest.close + 3, high: newest.high + 3 };
  const withoutBar = (index: number) => candles.filter((_, at) => at !== index);
  const withBar = (index: number, candle: Candle) => candles.map((old, at) => (at === index ? candle : old));

  it.each<[string, Candle[], Candle[], string[]]>([
    ['the newest bar changed', candles, withBar(149, changedNewest), [`updateBar ${seconds(newest)}`]],
    ['bars appended', candles, [...candles, later(newest, 1), later(newest, 2)], [`updateBar ${seconds(newest) + 60}`, `updateBar ${seconds(newest) + 120}`]],
    ['the newest bar changed and one appended', candles, [...withBar(149, changedNewest), later(newest, 1)], [`updateBar ${seconds(newest)}`, `updateBar ${seconds(newest) + 60}`]],
    ['a missing bar filled in', withoutBar(120), candles, ['setBars']],
    ['an older bar changed', candles, withBar(130, { ...candles[130]!, low: candles[130]!.low - 6 }), ['setBars']],
    ['the newest bar dropped', candles, candles.slice(0, 149), ['setBars']],
    ['two bars in the wrong order', candles, [...candles.slice(0, 140), candles[141]!, candles[140]!, ...candles.slice(142)], ['setBars']],
  ])('%s', async (_name, first, next, calls) => {
    const page = await fixture.open();
    const images = await page.evaluate(([first, next, trades]) => window.chartFixture.compareSeriesPaths(first, next, trades), [first, next, trades] as const);
    expect(images.calls).toEqual(calls);
    expect(images.updated).toHaveLength(images.fresh.length);
    images.updated.forEach((image, index) => expect(image === images.fresh[index], `canvas ${index}`).toBe(true));
    // The comparison sees a change: the update moved the drawing.
    expect(images.updated).not.toEqual(images.before);
  });
});

describe('trade arrows', () => {
  it('are drawn as the component draws its own arrow markers, stacked on a bar, at every zoom', async () => {
    const page = await fixture.open();
    const { candles } = marketDay({ bars: 200, positions: 0 });
    const up = '#39c883';
    const down = '#e65f69';
    const markers = [
      { index: 0, below: true, color: up },
      { index: 98, below: false, color: down },
      { index: 99, below: true, color: up },
      { index: 120, below: true, color: up },
      { index: 120, below: false, color: down },
      { index: 120, below: true, color: up },
      { index: 150, below: false, color: down },
      { index: 150, below: false, color: down },
      { index: 151, below: true, color: up },
      { index: 199, below: false, color: down },
    ];
    // About 7, 5 and 40 pixels per bar, and ranges whose edges cut through arrows, down to 2 pixels
    // per bar, where an arrow off the range still shows.
    const ranges = [{ from: 90, to: 205 }, { from: -5, to: 205 }, { from: 110.6, to: 130.4 }, { from: 150.5, to: 170 }, { from: 100.5, to: 700 }];
    const images = await page.evaluate(([candles, markers, ranges]) => window.chartFixture.compareMarkerSets(candles, markers, ranges), [candles, markers, ranges] as const);
    expect(images.ours).toHaveLength(ranges.length);
    images.ours.forEach((canvases, range) => {
      expect(canvases).toHaveLength(images.component[range]!.length);
      canvases.forEach((image, canvas) => expect(image === images.component[range]![canvas], `range ${range}, canvas ${canvas}`).toBe(true));
    });
    // The ranges show different drawings.
    expect(new Set(images.ours.map((canvases) => canvases[0])).size).toBe(ranges.length);
  });
});

describe('OHLC read-out', () => {
  it('follows the crosshair and falls back to the newest bar', async () => {
    const page = await fixture.open();
    const { candles } = await showPositions(page);
    await settle(page);
    const readout = page.locator('.chart-ohlc');
    const text = (candle: Candle) =>
      `O ${candle.open.toFixed(2)}H ${candle.high.toFixed(2)}L ${candle.low.toFixed(2)}C ${candle.close.toFixed(2)}`;
    const spaced = (value: string | null) => (value ?? '').replace(/\s+/g, '');
    await expect(readout.textContent().then(spaced)).resolves.toBe(spaced(text(candles[299]!)));

    // The closed zone starts at bar 250; its frame's left edge is that bar's centre.
    const x = part((await readZones(page))[0]!, FRAME).x;
    await page.mouse.move(x, 300);
    await expect.poll(() => readout.textContent().then(spaced)).toBe(spaced(text(candles[250]!)));
    const close = page.locator('.chart-ohlc__value').nth(3);
    const rising = candles[250]!.close >= candles[250]!.open;
    await expect(close.getAttribute('class')).resolves.toContain(rising ? 'chart-ohlc__value--positive' : 'chart-ohlc__value--negative');

    await page.mouse.move(x, 600); // below the chart
    await expect.poll(() => readout.textContent().then(spaced)).toBe(spaced(text(candles[299]!)));
  });

  it('shows four decimals below 100', async () => {
    const page = await fixture.open();
    await page.evaluate(() => window.chartFixture.showMarketDay({ bars: 200, positions: 0, startPrice: 99.5 }));
    await expect(page.locator('.chart-ohlc__value').first().textContent()).resolves.toMatch(/^\d+\.\d{4}$/);
  });
});

describe('context menu', () => {
  it('opens at the clamped place and switches the zones', async () => {
    const page = await fixture.open({ width: 600, height: 400 });
    await showPositions(page);
    await settle(page);
    const menu = page.locator('.chart-context-menu');

    await page.mouse.click(5, 100, { button: 'right' });
    await expect(menu.evaluate((element: HTMLElement) => [element.offsetLeft, element.offsetTop])).resolves.toEqual([8, 100]);
    await page.mouse.click(300, 200); // a press elsewhere closes it
    await menu.waitFor({ state: 'detached' });

    await page.mouse.click(597, 390, { button: 'right' });
    await expect(menu.evaluate((element: HTMLElement) => [element.offsetLeft, element.offsetTop])).resolves.toEqual([416, 346]);
    const item = page.getByRole('menuitemcheckbox', { name: 'TP / stop zones' });
    await expect(item.getAttribute('aria-checked')).resolves.toBe('true');
    await item.click();
    await menu.waitFor({ state: 'detached' });
    expect(await page.evaluate(() => window.chartFixture.riskBoxRequests)).toEqual([false]);
    await expect(page.locator('.chart-risk-overlay').evaluate((svg) => getComputedStyle(svg).display)).resolves.toBe('none');

    await page.mouse.click(300, 200, { button: 'right' });
    await expect(item.getAttribute('aria-checked')).resolves.toBe('false');
    await item.click();
    await settle(page);
    expect(await page.evaluate(() => window.chartFixture.riskBoxRequests)).toEqual([false, true]);
    await expect(readZones(page)).resolves.toHaveLength(2);
  });
});

describe('reset', () => {
  it('returns to the newest 110 bars after panning and zooming', async () => {
    const page = await fixture.open();
    await showPositions(page);
    await settle(page);
    const frames = async () => (await readZones(page)).map((zone) => [part(zone, FRAME).x, part(zone, FRAME).width]);
    const initial = await frames();

    await page.mouse.move(500, 250);
    await page.mouse.wheel(0, -400);
    await page.mouse.down();
    await page.mouse.move(700, 250, { steps: 5 });
    await page.mouse.up();
    await settle(page);
    expect(await frames()).not.toEqual(initial);

    const reset = page.getByRole('button', { name: 'Reset' });
    await reset.click();
    await settle(page);
    const after = await frames();
    after.flat().forEach((value, index) => expect(value).toBeCloseTo(initial.flat()[index]!, 0));
  });
});

describe('overlays and look', () => {
  it('shows the loading and empty overlays without bars', async () => {
    const page = await fixture.open();
    await page.evaluate(() => window.chartFixture.show({ candles: [], loading: true }));
    await expect(page.locator('.chart-loading-overlay').textContent()).resolves.toBe('Loading candles');
    await expect(page.locator('.market-chart').getAttribute('class')).resolves.toBe('market-chart market-chart--loading');
    await page.evaluate(() => window.chartFixture.show({ loading: false, symbol: 'CL=F' }));
    await expect(page.locator('.chart-empty-overlay').textContent()).resolves.toBe('No chart data for CL=F');
    await expect(page.getByRole('img', { name: 'CL=F 1m interactive candlestick chart' }).count()).resolves.toBe(1);
  });

  it('turns the loading spinner, and keeps it still under reduced motion', async () => {
    const page = await fixture.open();
    const turning = () => page.locator('.chart-loading-overlay__spinner').evaluate((spinner) => spinner.getAnimations().filter((animation) => animation.playState === 'running').length);
    await page.evaluate(() => window.chartFixture.show({ candles: [], loading: true }));
    await expect(turning()).resolves.toBe(1);
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await expect(turning()).resolves.toBe(0);
  });

  it('a day of one-minute bars with positions (screenshot)', async () => {
    const page = await fixture.open({ width: 1200, height: 600 });
    await page.evaluate(() => window.chartFixture.showMarketDay({ bars: 1440, positions: 60 }));
    await settle(page);
    await page.mouse.move(760, 260);
    await page.waitForTimeout(400);
    await saveScreenshot(page, 'chart-day', { settleMs: 0 });
    await page.mouse.click(760, 260, { button: 'right' });
    await page.waitForTimeout(300);
    await saveScreenshot(page, 'chart-menu', { settleMs: 0 });
    expect((await readZones(page)).length).toBeGreaterThan(3);
  });
});
