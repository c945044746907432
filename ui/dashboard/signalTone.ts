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
  // One resume at a time: an output that never resumes (no sound device, or one waiting for a click)
  // keeps one request open, not one per signal.
  let resuming = false;
  // The latest tone asked for while the output was not running; it sounds once the output resumes.
  let waitingSide: string | null = null;

  const schedule = (output: ToneContext, side: string): void => {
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

  const prepareAudio = (): ToneContext | null => {
    if (context === null && !refused) {
      try {
        context = createContext();
      } catch {
        context = null;
      }
      refused = context === null;
    }
    const output = context;
    if (output?.state === 'suspended' && !resuming) {
      resuming = true;
      output.resume().then(
        () => {
          resuming = false;
          const side = waitingSide;
          waitingSide = null;
          if (side !== null && output.state === 'running') schedule(output, side);
        },
        () => {
          // A refused resume leaves the notices silent; it is never an error.
          resuming = false;
          waitingSide = null;
        },
      );
    }
    return output;
  };

  // Notes go only to a running output: one that does not run never plays them to their end, and a
  // note that never ends is never released.
  const playSignalTone = (side: string): void => {
    const output = prepareAudio();
    if (output === null) return;
    if (output.state === 'running' && !resuming) schedule(output, side);
    else waitingSide = side;
  };

  return { prepareAudio, playSignalTone };
}
