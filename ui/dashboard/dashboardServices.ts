/** The page's effects that the dashboard uses, gathered when a dashboard is created, never at import. */
import { createAnswerDecoder, type AnswerDecoder } from '../common/answerDecoder';
import AnswerDecoderWorker from '../common/answerDecoderWorker?worker&inline';
import { pageTimers, type Timers } from '../common/delay';
import { pictureFromFile, type PictureFromFile } from '../common/pictureFile';
import type { DashboardStorage } from '../common/preferences';
import { pageDesktopAlerts, type DesktopAlerts } from './desktopAlerts';
import { OPEN_DIALOG, type KeyboardSource } from './shortcutListener';
import { createSignalAudio, pageAudioContext, type SignalAudio } from './signalTone';

export interface DashboardServices {
  storage: DashboardStorage;
  timers: Timers;
  now: () => number;
  audio: SignalAudio;
  /** The user's own locale for signal prices; undefined means the page's default. */
  locale: string | undefined;
  /** Key presses for the shortcuts. */
  keyboard: KeyboardSource;
  /** Makes the profile picture from a chosen file. */
  pictureFromFile: PictureFromFile;
  desktopAlerts: DesktopAlerts;
  /** Starts the decoder of snapshot answers; without one they are decoded on the page's thread. */
  startAnswerDecoder?: () => AnswerDecoder;
}

let pageAudio: SignalAudio | null = null;

/**
 * Local storage, the page's timers, clock and keys, the one sound output of the page, and snapshot
 * answers decoded in a worker of their own (the worker's script is inside the page's one script).
 */
export function pageDashboardServices(): DashboardServices {
  pageAudio ??= createSignalAudio(pageAudioContext);
  return {
    storage: window.localStorage,
    timers: pageTimers,
    now: () => Date.now(),
    audio: pageAudio,
    locale: undefined,
    keyboard: { target: window, dialogOpen: () => document.querySelector(OPEN_DIALOG) !== null },
    pictureFromFile,
    desktopAlerts: pageDesktopAlerts(),
    startAnswerDecoder: () => createAnswerDecoder(() => new AnswerDecoderWorker({ name: 'answer decoder' })),
  };
}
