import { describe, expect, it, vi } from 'vitest';
import { createSignalAudio, type ToneContext } from './signalTone';

interface GainNode {
  events: Array<[string, number, number]>;
  output: unknown;
}

/** Every node a tone created and whether it is still connected. */
interface Connection {
  connected: boolean;
}

interface Note {
  frequency: number;
  type: string;
  start: number;
  stop: number;
  through: GainNode | null;
  /** Plays the end of the note, as the output does at its stop time. */
  end(): void;
}

/** Records every note a tone schedules and the gain it goes through. */
class FakeContext implements ToneContext {
  currentTime = 12.5;
  state = 'running';
  readonly destination = { kind: 'speakers' };
  readonly notes: Note[] = [];
  readonly connections: Connection[] = [];
  resume = vi.fn(async () => {
    this.state = 'running';
  });
  suspend = vi.fn(async () => {
    this.state = 'suspended';
  });

  createOscillator() {
    const note: Note = { frequency: 0, type: '', start: NaN, stop: NaN, through: null, end: () => oscillator.onended?.() };
    this.notes.push(note);
    const connection = { connected: false };
    this.connections.push(connection);
    const oscillator = {
      type: '',
      onended: null as (() => void) | null,
      frequency: { value: 0 },
      connect: (target: unknown) => {
        note.through = (target as { node: GainNode }).node;
        connection.connected = true;
        return target;
      },
      disconnect: () => {
        connection.connected = false;
      },
      start: (when: number) => {
        note.start = when;
        note.type = oscillator.type;
        note.frequency = oscillator.frequency.value;
      },
      stop: (when: number) => {
        note.stop = when;
      },
    };
    return oscillator;
  }

  createGain() {
    const node: GainNode = { events: [], output: null };
    const connection = { connected: false };
    this.connections.push(connection);
    const log = (kind: string) => (value: number, time: number) => node.events.push([kind, value, time]);
    return {
      gain: { setValueAtTime: log('set'), exponentialRampToValueAtTime: log('ramp') },
      connect: (target: unknown) => {
        node.output = target;
        connection.connected = true;
        return target;
      },
      disconnect: () => {
        connection.connected = false;
      },
      node,
    };
  }
}

function scheduled(context: FakeContext) {
  const r = (value: number) => Math.round(value * 10_000) / 10_000;
  return context.notes.map((note) => ({
    frequency: note.frequency,
    type: note.type,
    start: r(note.start),
    stop: r(note.stop),
    toSpeakers: note.through?.output === context.destination,
    gain: note.through?.events.map(([kind, value, time]) => [kind, value, r(time)]),
  }));
}

describe('the signal tone', () => {
  it.each([
    ['BUY', [740, 988]],
    ['SELL', [660, 494]],
    ['sell', [660, 494]],
  ])('%s plays two overlapping sine notes with their envelopes', (side, [first, second]) => {
    const context = new FakeContext();
    createSignalAudio(() => context).playSignalTone(side);
    expect(scheduled(context)).toEqual([
      { frequency: first, type: 'sine', start: 12.5, stop: 12.94, toSpeakers: true, gain: [['set', 0.0001, 12.5], ['ramp', 0.16, 12.515], ['ramp', 0.0001, 12.92]] },
      { frequency: second, type: 'sine', start: 12.61, stop: 13.05, toSpeakers: true, gain: [['set', 0.0001, 12.61], ['ramp', 0.16, 12.625], ['ramp', 0.0001, 13.03]] },
    ]);
  });

  it('creates one context on first use, shares it, and resumes it when suspended', () => {
    const context = new FakeContext();
    context.state = 'suspended';
    const create = vi.fn(() => context);
    const audio = createSignalAudio(create);
    expect(create).not.toHaveBeenCalled();

    expect(audio.prepareAudio()).toBe(context);
    audio.playSignalTone('BUY');
    expect(create).toHaveBeenCalledTimes(1);
    expect(context.resume).toHaveBeenCalledTimes(1);
  });

  it('suspends the output once the last sounding note has ended, and resumes it for the next tone', async () => {
    const context = new FakeContext();
    const audio = createSignalAudio(() => context);
    audio.playSignalTone('BUY');
    audio.playSignalTone('SELL');
    const [first, second, third, fourth] = context.notes;
    first!.end();
    second!.end();
    third!.end();
    expect(context.suspend).not.toHaveBeenCalled();
    fourth!.end();
    expect(context.suspend).toHaveBeenCalledTimes(1);

    audio.playSignalTone('BUY');
    expect(context.resume).toHaveBeenCalledTimes(1);
    await Promise.resolve();
    expect(context.notes).toHaveLength(6);
    context.notes.slice(4).forEach((note) => note.end());
    expect(context.suspend).toHaveBeenCalledTimes(2);
  });

  it('plays nothing into an output that does not run, asks it once to resume, and plays the latest tone once it does', async () => {
    const context = new FakeContext();
    context.state = 'suspended';
    let resumed = () => undefined as void;
    context.resume.mockImplementation(() => new Promise<void>((resolve) => {
      resumed = () => {
        context.state = 'running';
        resolve();
      };
    }));
    const audio = createSignalAudio(() => context);
    for (const side of ['BUY', 'SELL', 'BUY', 'SELL']) audio.playSignalTone(side);
    await Promise.resolve();
    expect(context.notes).toHaveLength(0);
    expect(context.resume).toHaveBeenCalledTimes(1);

    resumed();
    await Promise.resolve();
    expect(scheduled(context).map((note) => note.frequency)).toEqual([660, 494]);
  });

  it('takes each note and its envelope out of the output once the note has ended', () => {
    const context = new FakeContext();
    const audio = createSignalAudio(() => context);
    audio.playSignalTone('BUY');
    const connected = () => context.connections.map((connection) => connection.connected);
    // Oscillator and gain of each note, in order of creation.
    expect(connected()).toEqual([true, true, true, true]);
    context.notes[0]!.end();
    expect(connected()).toEqual([false, false, true, true]);
    context.notes[1]!.end();
    expect(connected()).toEqual([false, false, false, false]);
  });

  it.each([
    ['no sound output', () => null],
    [
      'a platform that refuses',
      () => {
        throw new Error('NotAllowedError');
      },
    ],
  ])('with %s the tone is silent, never an error', (_case, create) => {
    const audio = createSignalAudio(create);
    expect(audio.prepareAudio()).toBeNull();
    expect(() => audio.playSignalTone('BUY')).not.toThrow();
  });

  it('a refused resume stays silent', async () => {
    const context = new FakeContext();
    context.state = 'suspended';
    context.resume.mockRejectedValue(new Error('not allowed'));
    const audio = createSignalAudio(() => context);
    expect(() => audio.playSignalTone('BUY')).not.toThrow();
    await Promise.resolve();
  });
});
