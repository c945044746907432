import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from './testing/fakeHost';
import { createEventChannel, createHostBridge, detectHost, type QuarrowHost } from './hostBridge';

describe('detectHost', () => {
  it.each<[string, unknown, boolean]>([
    ['no host object', undefined, false],
    ['a null host', null, false],
    ['a host without invoke', {}, false],
    ['a host whose invoke is not a function', { invoke: 'get_trading_snapshot' }, false],
    ['a host with an invoke function', { invoke: () => Promise.resolve(null) }, true],
  ])('%s -> inside the host: %s', (_case, installed, expected) => {
    const bridge = createHostBridge(detectHost({ quarrowHost: installed }));
    expect(bridge.isInsideHost).toBe(expected);
  });

  it('calls the installed functions on the host object, and leaves out a listen that is not a function', async () => {
    const installed = {
      answer: 'late',
      invoke(this: { answer: string }) {
        return Promise.resolve(this.answer);
      },
      unlistened: 0,
      listen(this: { unlistened: number }) {
        return () => (this.unlistened += 1);
      },
    };
    const host = detectHost({ quarrowHost: installed });

    await expect(host?.invoke('app:version')).resolves.toBe('late');
    host?.listen?.('updater:progress', () => undefined)();
    expect(installed.unlistened).toBe(1);
    expect(detectHost({ quarrowHost: { invoke: installed.invoke, listen: 'yes' } })?.listen).toBeUndefined();
  });
});

describe('invoke inside the host', () => {
  it('forwards the command and its arguments to the host object and resolves with its answer', async () => {
    const answer = { bots: [] };
    const calls: Array<{ command: string; args: object | undefined }> = [];
    // A host whose method depends on `this`, as a class-based bridge would.
    class RecordingHost implements QuarrowHost {
      readonly answer = answer;
      invoke(command: string, args?: object): Promise<unknown> {
        calls.push({ command, args });
        return Promise.resolve(this.answer);
      }
    }
    const bridge = createHostBridge(detectHost({ quarrowHost: new RecordingHost() }));
    const args = { botId: 'bot-7', symbol: 'ES=F', timeframe: '5m' } as const;

    await expect(bridge.invoke('get_trading_candles', args)).resolves.toBe(answer);
    await expect(bridge.invoke('get_trading_snapshot')).resolves.toBe(answer);
    expect(calls).toEqual([
      { command: 'get_trading_candles', args },
      { command: 'get_trading_snapshot', args: undefined },
    ]);
    expect(calls[0]?.args).toBe(args);
  });

  it('names window, app, updater and process operations as the host knows them, with whole-pixel arguments', async () => {
    const release = { version: '0.2.9', currentVersion: '0.2.8', date: null, notes: '', installer: 'self' as const };
    const host = new FakeHost()
      .handle('app:version', () => '0.2.8')
      .handle('updater:check', () => release)
      .handle('updater:download_and_install', () => null)
      .handle('updater:cancel', () => null)
      .handle('process:restart', () => null);
    const bridge = host.bridge();

    await bridge.window.setPosition({ x: 10, y: 20 });
    await bridge.window.setSize({ width: 390, height: 330 });
    await bridge.window.setResizable(true);
    await expect(bridge.window.isMaximized()).resolves.toBe(false);
    await expect(bridge.window.currentMonitor()).resolves.toEqual(host.monitor);
    await expect(bridge.appVersion()).resolves.toBe('0.2.8');
    await expect(bridge.updater.check(15_000)).resolves.toEqual(release);
    await expect(bridge.updater.downloadAndInstall('0.2.9')).resolves.toBeNull();
    await expect(bridge.updater.cancel()).resolves.toBeNull();
    await expect(bridge.restart()).resolves.toBeNull();

    expect(host.calls.map(({ operation, args }) => [operation, args])).toEqual([
      ['window:set_position', { x: 10, y: 20 }],
      ['window:set_size', { width: 390, height: 330 }],
      ['window:set_resizable', { resizable: true }],
      ['window:is_maximized', undefined],
      ['window:current_monitor', undefined],
      ['app:version', undefined],
      ['updater:check', { timeout: 15_000 }],
      ['updater:download_and_install', { version: '0.2.9' }],
      ['updater:cancel', undefined],
      ['process:restart', undefined],
    ]);
  });

  const commandError = { message: 'Could not reach the server', retryable: true };
  it.each<[string, unknown, QuarrowHost['invoke']]>([
    ['a plain message', 'Could not load trading data', () => Promise.reject('Could not load trading data')],
    ['an error record', commandError, () => Promise.reject(commandError)],
    ['a synchronous throw', commandError, () => {
      throw commandError;
    }],
  ])('rejects with the host failure unchanged: %s', async (_case, failure, hostInvoke) => {
    const bridge = createHostBridge({ invoke: hostInvoke });
    await expect(bridge.invoke('auth_restore')).rejects.toBe(failure);
  });
});

describe('invokeText', () => {
  const failure = { code: 'unavailable' };
  const answer = { bots: [{ id: 'v2' }], marketDate: '2025-03-10' };
  it.each<[string, (outcome: () => Promise<unknown>) => QuarrowHost]>([
    ['passes the host\'s own text through', (outcome) => ({ invoke: outcome, invokeText: () => outcome().then((value) => JSON.stringify(value)) })],
    ['writes the answer out where the host has no text call', (outcome) => ({ invoke: outcome })],
  ])('%s, and fails with the command\'s failure as invoke does', async (_case, hostWith) => {
    let fail = false;
    const bridge = createHostBridge(detectHost({ quarrowHost: hostWith(() => (fail ? Promise.reject(failure) : Promise.resolve(answer))) }));

    expect(JSON.parse(await bridge.invokeText('get_trading_snapshot'))).toEqual(answer);
    fail = true;
    await expect(bridge.invokeText('get_trading_snapshot')).rejects.toBe(failure);
  });

  it('uses the host\'s text call with the command and its arguments', async () => {
    const calls: unknown[] = [];
    const host = detectHost({
      quarrowHost: { invoke: () => Promise.reject(new Error('not this one')), invokeText: (...call: unknown[]) => (calls.push(call), Promise.resolve('{"x":1}')) },
    });
    const args = { botId: 'v2', symbol: 'ES=F', timeframe: '5m' } as const;
    await expect(createHostBridge(host).invokeText('get_trading_candles', args)).resolves.toBe('{"x":1}');
    expect(calls).toEqual([['get_trading_candles', args]]);
    await expect(createHostBridge(null).invokeText('get_trading_snapshot')).rejects.toThrow('The desktop host is not available');
  });
});

describe('browser preview', () => {
  it('refuses every call without a host, window operations and the version included', async () => {
    const bridge = createHostBridge(null);

    expect(bridge.isInsideHost).toBe(false);
    await expect(bridge.invoke('auth_restore')).rejects.toThrow('The desktop host is not available');
    await expect(bridge.window.close()).rejects.toThrow('The desktop host is not available');
    await expect(bridge.appVersion()).rejects.toThrow('The desktop host is not available');
  });
});

describe('host events', () => {
  // The contract's event list may still be empty; the channel is checked with events of its own.
  interface TestEvents {
    'updater:progress': { chunkLength: number };
    'session:ended': null;
  }

  afterEach(() => {
    vi.restoreAllMocks();
  });

  it('delivers each event to its own listeners until they unsubscribe', () => {
    const host = new FakeHost();
    const subscribe = createEventChannel<TestEvents>(host);
    const progress: number[] = [];
    const ended = vi.fn();

    const stopProgress = subscribe('updater:progress', ({ chunkLength }) => progress.push(chunkLength));
    subscribe('session:ended', ended);
    host.emit('updater:progress', { chunkLength: 512 });
    stopProgress();
    stopProgress();
    host.emit('updater:progress', { chunkLength: 1024 });

    expect(progress).toEqual([512]);
    expect(ended).not.toHaveBeenCalled();
    expect(host.listenerCount('updater:progress')).toBe(0);
    expect(host.listenerCount('session:ended')).toBe(1);
  });

  it('drops an event that the host delivers after the unsubscribe', () => {
    let deliver: (payload: unknown) => void = () => undefined;
    const subscribe = createEventChannel<TestEvents>({
      invoke: () => Promise.resolve(null),
      listen: (_event, listener) => {
        deliver = listener;
        return () => undefined; // a host that still has the event queued
      },
    });
    const listener = vi.fn();

    subscribe('updater:progress', listener)();
    deliver({ chunkLength: 1 });

    expect(listener).not.toHaveBeenCalled();
  });

  it('keeps a throwing listener away from the host and the other listeners, reporting it on the console', () => {
    const host = new FakeHost();
    const subscribe = createEventChannel<TestEvents>(host);
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const received: string[] = [];
    const malformed = new TypeError('chunkLength is not a number');

    subscribe('updater:progress', () => received.push('first'));
    subscribe('updater:progress', () => {
      throw malformed;
    });
    subscribe('updater:progress', () => received.push('third'));

    expect(() => host.emit('updater:progress', { chunkLength: 'x' })).not.toThrow();
    host.emit('updater:progress', { chunkLength: 2 });

    expect(received).toEqual(['first', 'third', 'first', 'third']);
    expect(consoleError).toHaveBeenCalledTimes(2);
    expect(consoleError).toHaveBeenCalledWith(expect.stringContaining('updater:progress'), malformed);
  });

  it.each<[string, QuarrowHost | null]>([
    ['outside the host', null],
    ['with a host that sends no events', { invoke: () => Promise.resolve(null) }],
  ])('subscribing %s receives nothing and unsubscribes quietly', (_case, host) => {
    const subscribe = createEventChannel<TestEvents>(host);
    expect(() => subscribe('session:ended', () => undefined)()).not.toThrow();
  });
});
