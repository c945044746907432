/**
 * The two-note tone of a signal through one shared sound output, created on the first switch-on click.
 * The output is suspended whenever no note sounds: a running output costs processor time even in silence.
 */

/** The parts of Web Audio the tone uses. */
export interface ToneContext {
  readonly currentTime: number;
  readonly state: string;
  readonly destination: unknown;
  resume(): Promise<void>;
  suspend(): Promise<void>;
  createOscillator(): ToneOscillator;
  createGain(): ToneGain;
}

export interface ToneOscillator {
  type: string;
  readonly frequency: { value: number };
  connect(target: unknown): unknown;
  disconnect(): void;
  start(when: number): void;
  stop(when: number): void;
  /** Called once the note has stopped. */
  onended: (() => void) | null;
}

export interface ToneGain {
  readonly gain: {
    setValueAtTime(value: number, time: number): unknown;
    exponentialRampToValueAtTime(value: number, time: number): unknown;
  };
  connect(target: unknown): unknown;
  disconnect(): void;
}

export interface SignalAudio {
  /** The shared context, created on first use and resumed when suspended; null when the platform refuses one. */
  prepareAudio(): ToneContext | null;
  playSignalTone(side: string): void;
}

const BUY_NOTES = [740, 988] as const;
const SELL_NOTES = [660, 494] as const;
const NOTE_SPACING_S = 0.11;
const QUIET = 0.0001;
const PEAK = 0.16;
const ATTACK_S = 0.015;
const RELEASE_S = 0.42;
const STOP_S = 0.44;

/** The page's own sound output, or null where there is none. */
export function pageAudioContext(): ToneContext | null {
  const Context = globalThis.AudioContext as (new () => ToneContext) | undefined;
  return Context === undefined ? null : new Context();
}

export function createSignalAudio(createContext: () => ToneContext | null): SignalAudio {
  let context: ToneContext | null = null;
  let refused = false;
  let sounding = 0;

  const prepareAudio = (): ToneContext | null => {
    if (context === null && !refused) {
      try {
        context = createContext();
      } catch {
        context = null;
      }
      refused = context === null;
    }
    if (context?.state === 'suspended') {
      // A refused resume leaves the notices silent; it is never an error.
      context.resume().catch(() => undefined);
    }
    return context;
  };

  const playSignalTone = (side: string): void => {
    const output = prepareAudio();
    if (output === null) return;
    const t0 = output.currentTime;
    (side === 'BUY' ? BUY_NOTES : SELL_NOTES).forEach((frequency, index) => {
      const start = t0 + NOTE_SPACING_S * index;
      const oscillator = output.createOscillator();
      const gain = output.createGain();
      oscillator.type = 'sine';
      oscillator.frequency.value = frequency;
      gain.gain.setValueAtTime(QUIET, start);
      gain.gain.exponentialRampToValueAtTime(PEAK, start + ATTACK_S);
      gain.gain.exponentialRampToValueAtTime(QUIET, start + RELEASE_S);
      oscillator.connect(gain);
      gain.connect(output.destination);
      oscillator.onended = () => {
        // A node left connected stays in the output's graph, and in memory, for as long as the page lives.
        oscillator.disconnect();
        gain.disconnect();
        sounding -= 1;
        if (sounding === 0) output.suspend().catch(() => undefined);
      };
      sounding += 1;
      oscillator.start(start);
      oscillator.stop(start + STOP_S);
    });
  };

  return { prepareAudio, playSignalTone };
}
