/** The page's effects that the dashboard uses, gathered when a dashboard is created, never at import. */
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
}

let pageAudio: SignalAudio | null = null;

/** Local storage, the page's timers, clock and keys, and the one sound output of the page. */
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
  };
}
