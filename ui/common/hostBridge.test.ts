import { afterEach, describe, expect, it, vi } from 'vitest';
import type { QuarrowHost } from './hostBridge';

type HostBridge = typeof import('./hostBridge');

/** Loads the bridge as a fresh page start would, with `installed` on window beforehand. */
async function startPage(installed: unknown): Promise<HostBridge> {
  vi.resetModules();
  Reflect.set(window, 'quarrowHost', installed);
  return import('./hostBridge');
}

afterEach(() => {
  Reflect.deleteProperty(window, 'quarrowHost');
});

describe('isInsideHost', () => {
  it.each<[string, unknown, boolean]>([
    ['no host object', undefined, false],
    ['a null host', null, false],
    ['a host without invoke', {}, false],
    ['a host whose invoke is not a function', { invoke: 'get_trading_snapshot' }, false],
    ['a host with an invoke function', { invoke: () => Promise.resolve(null) }, true],
  ])('is %s -> %s', async (_case, installed, expected) => {
    const bridge = await startPage(installed);
    expect(bridge.isInsideHost).toBe(expected);
  });

  it('keeps the value read at start when a host appears later', async () => {
    const bridge = await startPage(undefined);
    const lateInvoke = vi.fn(() => Promise.resolve('late'));
    window.quarrowHost = { invoke: lateInvoke };

    expect(bridge.isInsideHost).toBe(false);
    await expect(bridge.invoke('auth_restore')).rejects.toThrow('The desktop host is not available');
    expect(lateInvoke).not.toHaveBeenCalled();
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
    const bridge = await startPage(new RecordingHost());
    const args = { botId: 'bot-7', symbol: 'ES=F', timeframe: '5m' } as const;

    await expect(bridge.invoke('get_trading_candles', args)).resolves.toBe(answer);
    await expect(bridge.invoke('get_trading_snapshot')).resolves.toBe(answer);
    expect(calls).toEqual([
      { command: 'get_trading_candles', args },
      { command: 'get_trading_snapshot', args: undefined },
    ]);
    expect(calls[0]?.args).toBe(args);
  });

  const commandError = { message: 'Could not reach the server', retryable: true };
  it.each<[string, unknown, QuarrowHost['invoke']]>([
    ['a plain message', 'Could not load trading data', () => Promise.reject('Could not load trading data')],
    ['an error record', commandError, () => Promise.reject(commandError)],
    ['a synchronous throw', commandError, () => {
      throw commandError;
    }],
  ])('rejects with the host failure unchanged: %s', async (_case, failure, hostInvoke) => {
    const bridge = await startPage({ invoke: hostInvoke });
    await expect(bridge.invoke('auth_restore')).rejects.toBe(failure);
  });
});
