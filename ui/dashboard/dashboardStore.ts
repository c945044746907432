/** The dashboard shell's state and data loop: the snapshot poll, bot actions, preferences and signal alerts. */
import { CHART_PREFERENCES_KEY, loadChartPreferences, type ChartPreferences } from '../chart/chartPreferences';
import { createAnswerDecoder, type AnswerDecoder } from '../common/answerDecoder';
import type { Timers } from '../common/delay';
import { failureText } from '../common/failureText';
import type { HostBridge } from '../common/hostBridge';
import type { AuthUser, BotSettings, TradeSignal, TradingSnapshot } from '../common/hostRecords';
import { pictureKey, readPicture } from '../common/pictureRules';
import { startPolling } from '../common/polling';
import {
  PERIOD_KEY,
  profileKey,
  readPeriod,
  readProfile,
  readSignalBots,
  readTextSize,
  SIGNAL_BOTS_KEY,
  TEXT_SIZE_KEY,
  write,
  type DashboardStorage,
  type LocalProfile,
  type Period,
  type TextSize,
} from '../common/preferences';
import { shareUnchanged } from '../common/shareUnchanged';
import {
  afterPointerDown,
  afterShellShortcut,
  botWithId,
  FIRST_BOT_ID,
  mayControl,
  pressRail,
  selectedBot,
  snapshotBots,
  type MenuState,
  type PressTarget,
  type Section,
} from './shellRules';
import type { ShellShortcut } from './shortcuts';
import type { DesktopAlerts } from './desktopAlerts';
import { keepNewerChanges } from './snapshotFreshness';
import { appendNotices, newSignalMemory, signalDesktopAlert, switchSignalBot, takeNewSignals, type SignalMemory } from './signalRules';
import type { SignalAudio } from './signalTone';

export const SNAPSHOT_INTERVAL_MS = 30_000;
export const SIGNAL_INTERVAL_MS = 3_000;
export const NOTICE_LIFETIME_MS = 9_000;
export const OUTSIDE_HOST_SNAPSHOT_MESSAGE = 'Live trading data is available in the native Quarrow app.';
const SNAPSHOT_FAILURE_FALLBACK = 'Could not load trading data';

export interface DashboardState extends MenuState {
  selectedBotId: string;
  period: Period;
  snapshot: TradingSnapshot | null;
  /** The last failure of a refresh or of a start/stop request. */
  error: string | null;
  /** Bots whose trade alerts are on, in the order they were switched on. */
  signalBots: readonly string[];
  /** Signal notices on screen, oldest first. */
  notices: readonly TradeSignal[];
  textSize: TextSize;
  chartPreferences: ChartPreferences;
  profile: LocalProfile;
  shortcutSheetOpen: boolean;
  /** The user's picture on this device, a PNG data URL. */
  picture: string | null;
}

/** A snapshot with the number of the request it answers. */
interface SnapshotAnswer {
  snapshot: TradingSnapshot;
  requested: number;
}

export interface DashboardStoreOptions {
  bridge: HostBridge;
  user: AuthUser;
  storage: DashboardStorage;
  timers: Timers;
  /** The local clock in milliseconds since the epoch. */
  now: () => number;
  audio: SignalAudio;
  desktopAlerts: DesktopAlerts;
  /** The user's own locale for signal prices; undefined means the page's default. */
  locale: string | undefined;
  /** Starts the decoder of snapshot answers; without one they are decoded on the page's thread. */
  startAnswerDecoder?: () => AnswerDecoder;
}

/**
 * Everything the dashboard shell holds between sign-in and sign-out. Views read `getState` and call the
 * actions; every host call and timer goes through the injected bridge and timers.
 */
export class DashboardStore {
  private state: DashboardState;
  private readonly listeners = new Set<() => void>();
  private readonly options: DashboardStoreOptions;
  private readonly signalMemory: SignalMemory = newSignalMemory();
  private readonly noticeTimers = new Set<unknown>();
  private stopSnapshotPoll: (() => void) | null = null;
  /** Snapshot requests sent so far; each answer carries its request's number. */
  private snapshotRequests = 0;
  /** Per bot, the snapshot requests sent before its latest successful change. */
  private readonly botChanges = new Map<string, number>();
  private stopSignalPoll: (() => void) | null = null;
  /** Decodes snapshot answers while the store runs, each sharing what the one before left unchanged. */
  private snapshotDecoder: AnswerDecoder | null = null;
  private alive = false;

  constructor(options: DashboardStoreOptions) {
    this.options = options;
    const { storage, user } = options;
    this.state = {
      section: 'bots',
      botMenuOpen: false,
      editorBotId: null,
      profileMenuOpen: false,
      selectedBotId: FIRST_BOT_ID,
      period: readPeriod(storage),
      snapshot: null,
      error: null,
      signalBots: readSignalBots(storage),
      notices: [],
      textSize: readTextSize(storage),
      chartPreferences: loadChartPreferences(storage),
      profile: readProfile(storage, user),
      shortcutSheetOpen: false,
      picture: readPicture(storage, user.id),
    };
  }

  readonly getState = (): DashboardState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  get canControl(): boolean {
    return mayControl(this.options.user);
  }

  /** Loads the snapshot now and every 30 s, and polls signals while any bot has alerts on. */
  start(): void {
    this.stop();
    this.alive = true;
    this.stopSnapshotPoll = startPolling(
      {
        intervalMs: SNAPSHOT_INTERVAL_MS,
        call: () => this.loadSnapshot(),
        onAnswer: (answer) => this.takeSnapshotAnswer(answer.ok ? answer.value : { failure: answer.failure }),
      },
      this.options.timers,
    );
    this.restartSignalPoll();
  }

  /** Sign-out: every timer stops and answers still under way change nothing. */
  stop(): void {
    this.alive = false;
    this.stopSnapshotPoll?.();
    this.stopSnapshotPoll = null;
    this.stopSignalPoll?.();
    this.stopSignalPoll = null;
    for (const handle of this.noticeTimers) this.options.timers.clearTimeout(handle);
    this.noticeTimers.clear();
    this.snapshotDecoder?.close();
    this.snapshotDecoder = null;
  }

  /** One snapshot load outside the poll's rhythm (the loading view's retry, the reload after start/stop). */
  readonly refreshSnapshot = async (): Promise<void> => {
    try {
      this.takeSnapshotAnswer(await this.loadSnapshot());
    } catch (failure) {
      this.takeSnapshotAnswer({ failure });
    }
  };

  /**
   * Starts or pauses the selected bot, then reloads the snapshot so that the new status shows. A refused
   * request rejects unchanged, for the run toggle to show; only the reload's failure is a connection error.
   */
  readonly setRunning = async (running: boolean): Promise<void> => {
    const bot = selectedBot(snapshotBots(this.state.snapshot), this.state.selectedBotId);
    if (bot === null || !this.canControl) return;
    await this.options.bridge.invoke('set_trading_bot_running', { botId: bot.id, running });
    this.botChanges.set(bot.id, this.snapshotRequests);
    await this.refreshSnapshot();
  };

  /** Saves the editor bot's settings; a failure rejects unchanged for the editor to show. */
  readonly saveSettings = async (settings: BotSettings): Promise<void> => {
    const botId = this.state.editorBotId;
    if (botId === null || botWithId(snapshotBots(this.state.snapshot), botId) === null || !this.canControl) return;
    const saved = await this.options.bridge.invoke('set_trading_bot_settings', { botId, ...settings });
    if (!this.alive) return;
    this.botChanges.set(botId, this.snapshotRequests);
    // Only this bot's settings change, in whatever snapshot is held by now.
    const held = this.state.snapshot;
    const bots = snapshotBots(held).map((bot) => (bot.id === botId ? { ...bot, settings: saved } : bot));
    this.update({
      snapshot: { ...held, bots },
      editorBotId: this.state.editorBotId === botId ? null : this.state.editorBotId,
    });
  };

  readonly pressRail = (section: Section): void => {
    this.update(pressRail(this.state, section));
  };

  readonly pointerDown = (target: PressTarget): void => {
    const next = afterPointerDown(this.state, target);
    if (next.botMenuOpen !== this.state.botMenuOpen || next.profileMenuOpen !== this.state.profileMenuOpen) {
      this.update(next);
    }
  };

  readonly runShortcut = (action: ShellShortcut): void => {
    const next = afterShellShortcut(this.state, action, snapshotBots(this.state.snapshot));
    if (next !== this.state) this.update(next);
  };

  readonly closeShortcutSheet = (): void => {
    this.update({ shortcutSheetOpen: false });
  };

  readonly toggleBotMenu = (): void => {
    this.update({ botMenuOpen: !this.state.botMenuOpen });
  };

  /** Shows `botId` in the workspace; the bot menu stays open. */
  readonly selectBot = (botId: string): void => {
    this.update({ selectedBotId: botId });
  };

  /** Brings `botId` into the workspace from wherever the dashboard is. */
  readonly showBot = (botId: string): void => {
    this.update({ section: 'bots', selectedBotId: botId });
  };

  readonly editBot = (botId: string): void => {
    if (!this.canControl) return;
    this.update({ selectedBotId: botId, editorBotId: botId, botMenuOpen: false });
  };

  readonly closeEditor = (): void => {
    this.update({ editorBotId: null });
  };

  readonly toggleProfileMenu = (): void => {
    this.update({ profileMenuOpen: !this.state.profileMenuOpen });
  };

  readonly setPeriod = (period: Period): void => {
    write(this.options.storage, PERIOD_KEY, period);
    this.update({ period });
  };

  readonly setTextSize = (textSize: TextSize): void => {
    write(this.options.storage, TEXT_SIZE_KEY, textSize);
    this.update({ textSize });
  };

  readonly setChartPreferences = (chartPreferences: ChartPreferences): void => {
    write(this.options.storage, CHART_PREFERENCES_KEY, JSON.stringify(chartPreferences));
    this.update({ chartPreferences });
  };

  readonly setRiskBoxes = (showRiskBoxes: boolean): void => {
    this.setChartPreferences({ ...this.state.chartPreferences, showRiskBoxes });
  };

  readonly saveProfile = (profile: LocalProfile): void => {
    write(this.options.storage, profileKey(this.options.user.id), JSON.stringify(profile));
    this.update({ profile });
  };

  /** Keeps `picture` as the user's picture on this device; null removes it. */
  readonly setPicture = (picture: string | null): void => {
    const key = pictureKey(this.options.user.id);
    if (picture === null) {
      try {
        this.options.storage.removeItem(key);
      } catch {
        // Storage that refuses keeps nothing to remove.
      }
    } else {
      write(this.options.storage, key, picture);
    }
    this.update({ picture });
  };

  /** Switches a bot's trade alerts; switching on prepares the sound output inside the user's click. */
  readonly setSignals = (botId: string, on: boolean): void => {
    if (on) {
      this.options.audio.prepareAudio();
      this.options.desktopAlerts.prepare();
    }
    const signalBots = switchSignalBot(this.state.signalBots, botId, on);
    write(this.options.storage, SIGNAL_BOTS_KEY, JSON.stringify(signalBots));
    this.update({ signalBots });
    if (this.alive) this.restartSignalPoll();
  };

  readonly dismissNotice = (id: TradeSignal['id']): void => {
    const notices = this.state.notices.filter((notice) => notice.id !== id);
    if (notices.length !== this.state.notices.length) this.update({ notices });
  };

  private async loadSnapshot(): Promise<SnapshotAnswer> {
    if (!this.options.bridge.isInsideHost) throw new Error(OUTSIDE_HOST_SNAPSHOT_MESSAGE);
    this.snapshotRequests += 1;
    const requested = this.snapshotRequests;
    this.snapshotDecoder ??= (this.options.startAnswerDecoder ?? (() => createAnswerDecoder(null)))();
    const decoder = this.snapshotDecoder;
    const text = await this.options.bridge.invokeText('get_trading_snapshot');
    // The host's answers take the contract's types, as every command result does.
    return { snapshot: (await decoder.decode(text)) as TradingSnapshot, requested };
  }

  /**
   * The last answer to arrive wins, except for bots changed since its request was sent; a failure keeps
   * the held snapshot.
   */
  private takeSnapshotAnswer(answer: SnapshotAnswer | { failure: unknown }): void {
    if (!this.alive) return;
    if ('snapshot' in answer) {
      const held = this.state.snapshot;
      const fresh = keepNewerChanges(held, answer.snapshot, answer.requested, this.botChanges);
      // Unchanged bots and trades keep their objects, so that their views skip the refresh.
      const snapshot = shareUnchanged(held, fresh);
      if (snapshot !== this.state.snapshot || this.state.error !== null) this.update({ snapshot, error: null });
    } else {
      this.update({ error: failureText(answer.failure, SNAPSHOT_FAILURE_FALLBACK) });
    }
  }

  private restartSignalPoll(): void {
    this.stopSignalPoll?.();
    this.stopSignalPoll = null;
    if (this.state.signalBots.length === 0) {
      this.signalMemory.primed = false;
      return;
    }
    this.stopSignalPoll = startPolling(
      {
        intervalMs: SIGNAL_INTERVAL_MS,
        call: () => this.options.bridge.invoke('get_trading_signals'),
        onAnswer: (answer) => {
          // A failed poll is silent; the next tick asks again.
          if (answer.ok) this.alert(answer.value.signals ?? []);
        },
      },
      this.options.timers,
    );
  }

  private alert(signals: readonly TradeSignal[]): void {
    const kept = takeNewSignals(this.signalMemory, signals, new Set(this.state.signalBots), this.options.now());
    if (kept.length === 0) return;
    for (const signal of kept) this.options.audio.playSignalTone(signal.side);
    const { desktopAlerts, locale } = this.options;
    if (desktopAlerts.inBackground()) {
      for (const signal of kept) desktopAlerts.show(signalDesktopAlert(signal, locale), () => this.showBot(signal.botId));
    }
    this.update({ notices: appendNotices(this.state.notices, kept) });
    for (const signal of kept) {
      const handle = this.options.timers.setTimeout(() => {
        this.noticeTimers.delete(handle);
        this.dismissNotice(signal.id);
      }, NOTICE_LIFETIME_MS);
      this.noticeTimers.add(handle);
    }
  }

  private update(change: Partial<DashboardState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }
}
