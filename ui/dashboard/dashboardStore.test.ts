import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAnswerDecoder, type AnswerDecoder } from '../common/answerDecoder';
import { createHostBridge } from '../common/hostBridge';
import { pageTimers } from '../common/delay';
import type { AuthUser, BotSettings, TradingSnapshot } from '../common/hostRecords';
import type { DashboardStorage } from '../common/preferences';
import { bot, signal } from '../common/testing/fixtures';
import { DashboardStore, OUTSIDE_HOST_SNAPSHOT_MESSAGE } from './dashboardStore';
import type { SignalAudio } from './signalTone';
import { PendingHost } from '../common/testing/pendingHost';

const TRADER: AuthUser = { id: 'u-1', email: 'ada@example.com', displayName: 'Ada Lovelace', role: 'trader' };
const VIEWER: AuthUser = { ...TRADER, role: 'viewer' };
const NOW = Date.parse('2025-01-06T15:00:00Z');

function memoryStorage(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  const storage: DashboardStorage = {
    getItem: (key) => map.get(key) ?? null,
    setItem: (key, value) => void map.set(key, value),
    removeItem: (key) => void map.delete(key),
  };
  return { storage, map };
}

/** Desktop notifications as the store sees them: shown ones with their activation, and the window's state. */
function fakeDesktopAlerts() {
  const shown: { title: string; body: string; tag: string; activate: () => void }[] = [];
  const desktop = {
    shown,
    background: false,
    prepared: 0,
    inBackground: () => desktop.background,
    prepare: () => void desktop.prepared++,
    show: (alert: { title: string; body: string; tag: string }, activate: () => void) => void shown.push({ ...alert, activate }),
  };
  return desktop;
}

function setup({ user = TRADER, stored = {} as Record<string, string>, inside = true, startAnswerDecoder = undefined as (() => AnswerDecoder) | undefined } = {}) {
  const host = new PendingHost();
  const { storage, map } = memoryStorage(stored);
  const audio: SignalAudio & { tones: string[] } = {
    tones: [],
    prepareAudio: vi.fn(() => null),
    playSignalTone(side) {
      this.tones.push(side);
    },
  };
  const desktop = fakeDesktopAlerts();
  const store = new DashboardStore({
    bridge: inside ? host.bridge() : createHostBridge(null),
    user,
    storage,
    timers: pageTimers,
    now: () => Date.now(),
    audio,
    desktopAlerts: desktop,
    locale: 'en-US',
    ...(startAnswerDecoder ? { startAnswerDecoder } : {}),
  });
  return { host, store, map, audio, desktop };
}

const SNAPSHOT: TradingSnapshot = { bots: [bot('m1'), bot('v2', { status: 'Paused' })], marketDate: '2025-01-06' };

/** Lets answered promises reach the store. */
const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the snapshot poll', () => {
  it('loads at once and every 30 s whatever the previous load does; the last answer to arrive wins', async () => {
    const { host, store } = setup();
    store.start();
    await flush();
    expect(host.callsOf('get_trading_snapshot')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(host.callsOf('get_trading_snapshot')).toHaveLength(2);

    const [first, second] = host.callsOf('get_trading_snapshot');
    second!.resolve({ bots: [bot('second')] });
    await flush();
    first!.resolve({ bots: [bot('first')] });
    await flush();
    expect(store.getState().snapshot?.bots?.[0]?.id).toBe('first');
    store.stop();
  });

  it('decodes answers with the decoder it was given, one per run, closed when the store stops', async () => {
    const decoders: { texts: string[]; closed: boolean }[] = [];
    const { host, store } = setup({
      startAnswerDecoder: () => {
        const decoder = createAnswerDecoder(null);
        const seen = { texts: [] as string[], closed: false };
        decoders.push(seen);
        return {
          decode: (text) => (seen.texts.push(text), decoder.decode(text)),
          close: () => ((seen.closed = true), decoder.close()),
        };
      },
    });
    store.start();
    host.last('get_trading_snapshot').resolve(SNAPSHOT);
    await flush();
    expect(store.getState().snapshot).toEqual(SNAPSHOT);
    expect(decoders).toEqual([{ texts: [JSON.stringify(SNAPSHOT)], closed: false }]);

    store.stop();
    expect(decoders[0]!.closed).toBe(true);
    store.start();
    host.last('get_trading_snapshot').resolve(SNAPSHOT);
    await flush();
    expect(decoders).toHaveLength(2);
    store.stop();
  });

  it('keeps the held snapshot on a failure and clears the error at the next success', async () => {
    const { host, store } = setup();
    store.start();
    host.last('get_trading_snapshot').resolve(SNAPSHOT);
    await flush();
    await vi.advanceTimersByTimeAsync(30_000);
    host.last('get_trading_snapshot').reject('Could not reach the trading server');
    await flush();
    expect(store.getState()).toMatchObject({ snapshot: SNAPSHOT, error: 'Could not reach the trading server' });

    await vi.advanceTimersByTimeAsync(30_000);
    host.last('get_trading_snapshot').resolve(SNAPSHOT);
    await flush();
    expect(store.getState().error).toBeNull();
    store.stop();
  });

  it('keeps unchanged bots from the held snapshot and stays silent when an answer changes nothing', async () => {
    const { host, store } = setup();
    const heard = vi.fn();
    store.subscribe(heard);
    store.start();
    host.last('get_trading_snapshot').resolve(SNAPSHOT);
    await flush();
    const held = store.getState().snapshot;
    expect(heard).toHaveBeenCalledTimes(1);

    await vi.advanceTimersByTimeAsync(30_000);
    host.last('get_trading_snapshot').resolve(structuredClone(SNAPSHOT));
    await flush();
    expect(store.getState().snapshot).toBe(held);
    expect(heard).toHaveBeenCalledTimes(1);

    await vi.advanceTimersByTimeAsync(30_000);
    host.last('get_trading_snapshot').resolve({ ...structuredClone(SNAPSHOT), bots: [bot('m1'), bot('v2', { status: 'Live' })] });
    await flush();
    const [m1, v2] = store.getState().snapshot?.bots ?? [];
    expect(heard).toHaveBeenCalledTimes(2);
    expect(m1).toBe(held?.bots?.[0]);
    expect(v2).toMatchObject({ id: 'v2', status: 'Live' });
    store.stop();
  });

  it('stops at sign-out; answers arriving later change nothing', async () => {
    const { host, store } = setup();
    store.start();
    store.stop();
    host.last('get_trading_snapshot').resolve(SNAPSHOT);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(host.callsOf('get_trading_snapshot')).toHaveLength(1);
    expect(store.getState().snapshot).toBeNull();
  });

  it('outside the host fails at once with its sentence', async () => {
    const { store } = setup({ inside: false });
    store.start();
    await flush();
    expect(store.getState().error).toBe(OUTSIDE_HOST_SNAPSHOT_MESSAGE);
    store.stop();
  });
});

describe('bot actions', () => {
  async function started(user = TRADER) {
    const context = setup({ user });
    context.store.start();
    context.host.last('get_trading_snapshot').resolve(SNAPSHOT);
    await flush();
    return context;
  }

  it('starts the selected bot, then reloads the snapshot in order', async () => {
    const { host, store } = await started();
    const done = store.setRunning(true);
    await flush();
    expect(host.last('set_trading_bot_running').args).toEqual({ botId: 'v2', running: true });
    expect(host.callsOf('get_trading_snapshot')).toHaveLength(1);
    host.last('set_trading_bot_running').resolve(null);
    await flush();
    expect(host.callsOf('get_trading_snapshot')).toHaveLength(2);
    host.last('get_trading_snapshot').resolve({ ...SNAPSHOT, bots: [bot('v2', { status: 'Live' })] });
    await done;
    expect(store.getState().snapshot?.bots?.[0]?.status).toBe('Live');
    store.stop();
  });

  it('a refused start rejects unchanged for the run toggle, leaves the connection error alone and reloads nothing', async () => {
    const { host, store } = await started();
    const done = store.setRunning(false);
    await flush();
    host.last('set_trading_bot_running').reject('Bot v2 is not running');
    await expect(done).rejects.toBe('Bot v2 is not running');
    expect(store.getState().error).toBeNull();
    expect(host.callsOf('get_trading_snapshot')).toHaveLength(1);
    store.stop();
  });

  it('a start whose reload fails shows as a connection error', async () => {
    const { host, store } = await started();
    const done = store.setRunning(true);
    await flush();
    host.last('set_trading_bot_running').resolve(null);
    await flush();
    host.last('get_trading_snapshot').reject('Could not reach the trading server');
    await done;
    expect(store.getState()).toMatchObject({ snapshot: SNAPSHOT, error: 'Could not reach the trading server' });
    store.stop();
  });

  const SETTINGS: BotSettings = { capital: 2000, maxDailyLoss: null, maxDailyWin: 150, riskMultiplier: 1.2 };

  it('saves the editor bot settings into whatever snapshot is held when the answer arrives', async () => {
    const { host, store } = await started();
    store.editBot('m1');
    expect(store.getState()).toMatchObject({ selectedBotId: 'm1', editorBotId: 'm1', botMenuOpen: false });
    const saving = store.saveSettings(SETTINGS);
    await flush();
    expect(host.last('set_trading_bot_settings').args).toEqual({ botId: 'm1', ...SETTINGS });

    // A poll lands meanwhile with a new status for m1.
    await vi.advanceTimersByTimeAsync(30_000);
    host.last('get_trading_snapshot').resolve({ ...SNAPSHOT, bots: [bot('m1', { status: 'Paused' }), bot('v2')] });
    await flush();
    host.last('set_trading_bot_settings').resolve({ ...SETTINGS, riskMultiplier: 1.25 });
    await saving;

    const [m1, v2] = store.getState().snapshot?.bots ?? [];
    expect(m1).toMatchObject({ status: 'Paused', settings: { ...SETTINGS, riskMultiplier: 1.25 } });
    expect(v2?.settings).toBeUndefined();
    expect(store.getState().editorBotId).toBeNull();
    store.stop();
  });

  it('a failed save rejects unchanged, keeps the editor and the snapshot', async () => {
    const { host, store } = await started();
    const held = store.getState().snapshot;
    expect(held).toEqual(SNAPSHOT);
    store.editBot('v2');
    const saving = store.saveSettings(SETTINGS);
    await flush();
    host.last('set_trading_bot_settings').reject('Max daily loss cannot exceed capital');
    await expect(saving).rejects.toBe('Max daily loss cannot exceed capital');
    expect(store.getState().editorBotId).toBe('v2');
    expect(store.getState().snapshot).toBe(held);
    store.stop();
  });

  it('a poll asked for before a save and answered after it does not put the old settings back', async () => {
    const { host, store } = await started();
    store.editBot('v2');
    await vi.advanceTimersByTimeAsync(30_000);
    const slowPoll = host.last('get_trading_snapshot');
    const saving = store.saveSettings(SETTINGS);
    await flush();
    host.last('set_trading_bot_settings').resolve(SETTINGS);
    await saving;
    slowPoll.resolve({ ...SNAPSHOT, bots: [bot('m1', { status: 'Paused' }), bot('v2', { status: 'Paused', settings: null })] });
    await flush();
    const [m1, v2] = store.getState().snapshot?.bots ?? [];
    expect(m1?.status).toBe('Paused');
    expect(v2?.settings).toEqual(SETTINGS);

    // The next poll is asked for after the save, and shows what the service has.
    await vi.advanceTimersByTimeAsync(30_000);
    host.last('get_trading_snapshot').resolve({ ...SNAPSHOT, bots: [bot('m1'), bot('v2', { settings: { ...SETTINGS, capital: 3000 } })] });
    await flush();
    expect(store.getState().snapshot?.bots?.[1]?.settings?.capital).toBe(3000);
    store.stop();
  });

  it('a poll asked for before a start and answered after the reload does not put the old status back', async () => {
    const { host, store } = await started();
    await vi.advanceTimersByTimeAsync(30_000);
    const slowPoll = host.last('get_trading_snapshot');
    const done = store.setRunning(true);
    await flush();
    host.last('set_trading_bot_running').resolve(null);
    await flush();
    host.last('get_trading_snapshot').resolve({ ...SNAPSHOT, bots: [bot('m1'), bot('v2', { status: 'Live' })] });
    await done;
    slowPoll.resolve(SNAPSHOT);
    await flush();
    expect(store.getState().snapshot?.bots?.map((entry) => entry.status)).toEqual(['Live', 'Live']);
    store.stop();
  });

  it("a viewer's start, stop, edit and save send nothing", async () => {
    const { host, store } = await started(VIEWER);
    await store.setRunning(false);
    store.editBot('v2');
    await store.saveSettings(SETTINGS);
    await flush();
    expect(host.calls.map((call) => call.operation)).toEqual(['get_trading_snapshot']);
    expect(store.getState().editorBotId).toBeNull();
    store.stop();
  });
});

describe('preferences', () => {
  it('writes nothing at start and each change at once', () => {
    const { store, map } = setup({ stored: { 'quarrow-dashboard-performance-period': 'week' } });
    expect(store.getState().period).toBe('week');
    expect([...map.keys()]).toEqual(['quarrow-dashboard-performance-period']);

    store.setPeriod('day');
    store.setTextSize('large');
    store.setRiskBoxes(false);
    store.saveProfile({ displayName: 'Countess', description: 'Engines' });
    expect(Object.fromEntries(map)).toMatchObject({
      'quarrow-dashboard-performance-period': 'day',
      'quarrow-dashboard-text-size': 'large',
      'quarrow-dashboard-profile-u-1': '{"displayName":"Countess","description":"Engines"}',
    });
    expect(JSON.parse(map.get('quarrow-chart-preferences') ?? '{}')).toMatchObject({ showRiskBoxes: false, showGrid: true });
  });
});

describe('the profile picture', () => {
  const PNG = 'data:image/png;base64,iVBORw0KGgo=';

  it('is kept under the signed-in user\'s id only, and read back by that user\'s next dashboard', () => {
    const { store, map } = setup({ stored: { 'quarrow-dashboard-avatar-u-2': PNG } });
    expect(store.getState().picture).toBeNull();
    store.setPicture(PNG);
    expect(store.getState().picture).toBe(PNG);
    expect(map.get('quarrow-dashboard-avatar-u-1')).toBe(PNG);
    expect(map.get('quarrow-dashboard-avatar-u-2')).toBe(PNG);
    const other = setup({ user: { ...TRADER, id: 'u-2' }, stored: Object.fromEntries(map) });
    expect(other.store.getState().picture).toBe(PNG);
  });

  it('removing it returns to the initials and leaves other users\' pictures', () => {
    const { store, map } = setup({ stored: { 'quarrow-dashboard-avatar-u-1': PNG, 'quarrow-dashboard-avatar-u-2': PNG } });
    expect(store.getState().picture).toBe(PNG);
    store.setPicture(null);
    expect(store.getState().picture).toBeNull();
    expect(map.has('quarrow-dashboard-avatar-u-1')).toBe(false);
    expect(map.get('quarrow-dashboard-avatar-u-2')).toBe(PNG);
  });
});

describe('signal alerts', () => {
  const iso = (secondsAgo: number) => new Date(Date.now() - secondsAgo * 1000).toISOString();

  it('polls every 3 s only while a bot is on; the first answer learns, later ones alert with a tone', async () => {
    const { host, store, map, audio } = setup();
    store.start();
    await vi.advanceTimersByTimeAsync(9_000);
    expect(host.callsOf('get_trading_signals')).toHaveLength(0);

    store.setSignals('v2', true);
    expect(audio.prepareAudio).toHaveBeenCalledTimes(1);
    expect(map.get('quarrow-signals-enabled-bots')).toBe('["v2"]');
    await flush();
    host.last('get_trading_signals').resolve({ signals: [signal('old', iso(60))] });
    await vi.advanceTimersByTimeAsync(3_000);
    expect(store.getState().notices).toEqual([]);

    host.last('get_trading_signals').resolve({ signals: [signal('new', iso(1), { side: 'SELL' }), signal('old', iso(63))] });
    await flush();
    expect(store.getState().notices.map((notice) => notice.id)).toEqual(['new']);
    expect(audio.tones).toEqual(['SELL']);

    store.setSignals('v2', false);
    const polls = host.callsOf('get_trading_signals').length;
    await vi.advanceTimersByTimeAsync(9_000);
    expect(host.callsOf('get_trading_signals')).toHaveLength(polls);
    store.stop();
  });

  it('a notice lives 9 s; a dismissed one stays gone', async () => {
    const { host, store } = setup({ stored: { 'quarrow-signals-enabled-bots': '["v2"]' } });
    store.start();
    host.last('get_trading_signals').resolve({ signals: [] });
    await vi.advanceTimersByTimeAsync(3_000);
    host.last('get_trading_signals').resolve({ signals: [signal('a', iso(1)), signal('b', iso(2))] });
    await flush();
    expect(store.getState().notices.map((notice) => notice.id)).toEqual(['b', 'a']);

    store.dismissNotice('b');
    await vi.advanceTimersByTimeAsync(8_900);
    expect(store.getState().notices.map((notice) => notice.id)).toEqual(['a']);
    await vi.advanceTimersByTimeAsync(100);
    expect(store.getState().notices).toEqual([]);
    store.stop();
  });

  it('a second bot switched on does not replay; answers of a stopped round are thrown away unread', async () => {
    const { host, store } = setup({ stored: { 'quarrow-signals-enabled-bots': '["v2"]' } });
    store.start();
    host.last('get_trading_signals').resolve({ signals: [signal('seen', iso(5), { botId: 'm1' })] });
    await vi.advanceTimersByTimeAsync(3_000);
    const unanswered = host.last('get_trading_signals');

    store.setSignals('m1', true);
    unanswered.resolve({ signals: [signal('ghost', iso(1))] });
    await flush();
    host.last('get_trading_signals').resolve({ signals: [signal('late', iso(1)), signal('seen', iso(8), { botId: 'm1' })] });
    await flush();
    expect(store.getState().notices.map((notice) => notice.id)).toEqual(['late']);
    store.stop();
  });

  it('failures are silent and polling goes on', async () => {
    const { host, store } = setup({ stored: { 'quarrow-signals-enabled-bots': '["v2"]' } });
    store.start();
    host.last('get_trading_signals').reject('Could not load trading signals');
    await vi.advanceTimersByTimeAsync(6_000);
    expect(host.callsOf('get_trading_signals')).toHaveLength(3);
    expect(store.getState().error).toBeNull();
    store.stop();
  });

  it('turning the last bot off resets the learning poll', async () => {
    const { host, store } = setup({ stored: { 'quarrow-signals-enabled-bots': '["v2"]' } });
    store.start();
    host.last('get_trading_signals').resolve({ signals: [] });
    await flush();
    store.setSignals('v2', false);
    store.setSignals('v2', true);
    host.last('get_trading_signals').resolve({ signals: [signal('while-off', iso(2))] });
    await flush();
    expect(store.getState().notices).toEqual([]);
    store.stop();
  });
});

describe('desktop notifications of signals', () => {
  const iso = (secondsAgo: number) => new Date(Date.now() - secondsAgo * 1000).toISOString();

  async function alerting() {
    const context = setup({ stored: { 'quarrow-signals-enabled-bots': '["v2"]' } });
    context.store.start();
    context.host.last('get_trading_snapshot').resolve(SNAPSHOT);
    context.host.last('get_trading_signals').resolve({ signals: [] });
    await flush();
    return context;
  }

  it('shows one per new signal, worded like its notice, while the window is in the background', async () => {
    const { host, store, desktop } = await alerting();
    desktop.background = true;
    await vi.advanceTimersByTimeAsync(3_000);
    host.last('get_trading_signals').resolve({
      signals: [
        signal('b', iso(1), { side: 'SELL', botName: 'Momentum v2', price: 5987.25, stopLoss: 5995, quantity: 2 }),
        signal('a', iso(2), { botName: 'Momentum v2', price: 1234.5 }),
      ],
    });
    await flush();
    expect(desktop.shown.map(({ title, body, tag }) => ({ title, body, tag }))).toEqual([
      { title: 'BUY ES=F', body: 'Momentum v2 signal · 1 unit\nEntry 1,234.5', tag: 'signal-a' },
      { title: 'SELL ES=F', body: 'Momentum v2 signal · 2 units\nEntry 5,987.25 · SL 5,995', tag: 'signal-b' },
    ]);
    // The on-screen notices and tones stay as they are.
    expect(store.getState().notices.map((notice) => notice.id)).toEqual(['a', 'b']);
    store.stop();
  });

  it('shows none while the window is in front, nor for the learning poll, nor for a signal seen before', async () => {
    const { host, store, desktop } = setup({ stored: { 'quarrow-signals-enabled-bots': '["v2"]' } });
    desktop.background = true;
    store.start();
    host.last('get_trading_signals').resolve({ signals: [signal('known', iso(1))] });
    await flush();
    desktop.background = false;
    await vi.advanceTimersByTimeAsync(3_000);
    host.last('get_trading_signals').resolve({ signals: [signal('in-front', iso(1)), signal('known', iso(1))] });
    await flush();
    desktop.background = true;
    await vi.advanceTimersByTimeAsync(3_000);
    host.last('get_trading_signals').resolve({ signals: [signal('in-front', iso(1)), signal('known', iso(1))] });
    await flush();
    expect(desktop.shown).toEqual([]);
    expect(store.getState().notices.map((notice) => notice.id)).toEqual(['in-front']);
    store.stop();
  });

  it('activating one shows its bot in the workspace, from any screen', async () => {
    const { host, store, desktop } = await alerting();
    store.pressRail('settings');
    desktop.background = true;
    await vi.advanceTimersByTimeAsync(3_000);
    host.last('get_trading_signals').resolve({ signals: [signal('m', iso(1), { botId: 'm1' }), signal('v', iso(1))] });
    await flush();
    // Only v2 is switched on, so only its signal alerts.
    expect(desktop.shown.map((shown) => shown.tag)).toEqual(['signal-v']);
    store.selectBot('m1');
    desktop.shown[0]?.activate();
    expect(store.getState()).toMatchObject({ section: 'bots', selectedBotId: 'v2' });
    store.stop();
  });

  it('asks for permission when a bot is switched on, not when switched off', () => {
    const { store, desktop } = setup();
    store.setSignals('v2', true);
    store.setSignals('v2', false);
    expect(desktop.prepared).toBe(1);
  });
});
