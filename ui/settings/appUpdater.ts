/** Keeps the program current: one check at start, installation on request or automatically, then a restart. */
import type { HostBridge } from '../common/hostBridge';
import { write, type KeyValueStorage } from '../common/preferences';
import { settle } from '../common/result';
import {
  AUTO_UPDATE_KEY,
  availableMessage,
  CHECK_FAILED_MESSAGE,
  CHECK_TIMEOUT_MS,
  CHECKING_MESSAGE,
  countDownload,
  downloadingMessage,
  INSTALL_FAILED_MESSAGE,
  installBlockedMessage,
  installingMessage,
  NOTHING_DOWNLOADED,
  OUTSIDE_HOST_MESSAGE,
  readAutoUpdate,
  UNKNOWN_VERSION,
  updateFailureMessage,
  upToDateMessage,
  VERSION_NOT_READ,
  type DownloadCount,
  type UpdateStatus,
} from './updateRules';

/** What the settings view shows of the updater, and what it may ask of it. */
export interface UpdateState {
  status: UpdateStatus;
  /** One line for the user, set with every status change. */
  message: string;
  /** Download progress in percent, meaningful while downloading or installing. */
  progress: number;
  currentVersion: string;
  /** The release found by the last successful check, or null when none was found. */
  availableVersion: string | null;
  /** Why the release found cannot be installed from here (a packaged installation), or null. */
  installBlocked: string | null;
  autoUpdate: boolean;
  install(): void;
  /** Installs again when a release is known, otherwise checks again. */
  retry(): void;
  /** Stops the download under way; the release is then available again. */
  cancel(): void;
  setAutoUpdate(on: boolean): void;
}

type UpdateValues = Omit<UpdateState, 'install' | 'retry' | 'cancel' | 'setAutoUpdate'>;

export interface AppUpdaterOptions {
  bridge: HostBridge;
  storage: KeyValueStorage;
}

/**
 * The page's side of the self-updater. Created once per page; `start` runs the one start-up check.
 * A check and an installation never run twice or together, and after a successful installation
 * nothing more starts before the restart.
 */
export class AppUpdater {
  private state: UpdateState;
  private readonly listeners = new Set<() => void>();
  private readonly bridge: HostBridge;
  private readonly storage: KeyValueStorage;
  /** The version of the release found, which is what the host installs. */
  private release: string | null = null;
  private started = false;
  private checking = false;
  private installing = false;
  /** Set when the page asked the host to stop the download under way. */
  private cancelling = false;

  constructor({ bridge, storage }: AppUpdaterOptions) {
    this.bridge = bridge;
    this.storage = storage;
    const inside = bridge.isInsideHost;
    this.state = {
      status: inside ? 'checking' : 'current',
      message: inside ? CHECKING_MESSAGE : OUTSIDE_HOST_MESSAGE,
      progress: 0,
      currentVersion: VERSION_NOT_READ,
      availableVersion: null,
      installBlocked: null,
      autoUpdate: readAutoUpdate(storage),
      install: () => void this.install(),
      retry: () => void this.retry(),
      cancel: () => void this.cancel(),
      setAutoUpdate: (on) => this.setAutoUpdate(on),
    };
  }

  readonly getState = (): UpdateState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The start-up check; only the first call checks, so a view mounted twice does not check twice. */
  start(): Promise<void> {
    if (this.started) return Promise.resolve();
    this.started = true;
    return this.check();
  }

  async install(): Promise<void> {
    const version = this.release;
    if (!this.bridge.isInsideHost || version === null || this.state.installBlocked !== null || this.installing) return;
    this.installing = true;
    let count: DownloadCount = NOTHING_DOWNLOADED;
    this.update({ progress: 0, status: 'downloading', message: downloadingMessage(version) });
    const stopListening = this.bridge.subscribe('updater:progress', (message) => {
      count = countDownload(count, message);
      this.update(
        message.kind === 'finished'
          ? { progress: count.progress, status: 'installing', message: installingMessage(version) }
          : { progress: count.progress },
      );
    });
    const installed = await settle(() => this.bridge.updater.downloadAndInstall(version));
    stopListening();
    const cancelled = !installed.ok && this.cancelling;
    this.cancelling = false;
    if (cancelled) {
      // Offered again as before, and not fetched again on its own.
      this.installing = false;
      this.update({ progress: 0, status: 'available', message: availableMessage(version) });
      return;
    }
    const restarted = installed.ok ? await settle(() => this.bridge.restart()) : installed;
    if (!restarted.ok) {
      this.installing = false;
      this.update({ status: 'error', message: updateFailureMessage(restarted.failure, INSTALL_FAILED_MESSAGE) });
    }
  }

  /** Asks the host to stop the download; the installation then fails, which reads as cancelled. */
  async cancel(): Promise<void> {
    if (this.state.status !== 'downloading' || this.cancelling) return;
    this.cancelling = true;
    const asked = await settle(() => this.bridge.updater.cancel());
    if (!asked.ok) this.cancelling = false;
  }

  retry(): Promise<void> {
    return this.release === null || this.state.installBlocked !== null ? this.check() : this.install();
  }

  setAutoUpdate(on: boolean): void {
    write(this.storage, AUTO_UPDATE_KEY, on ? 'true' : 'false');
    this.update({ autoUpdate: on });
    this.installAutomatically();
  }

  private async check(): Promise<void> {
    if (!this.bridge.isInsideHost || this.checking || this.installing) return;
    this.checking = true;
    this.update({ status: 'checking', message: CHECKING_MESSAGE });
    const version = await settle(() => this.bridge.appVersion());
    const currentVersion = version.ok ? version.value : UNKNOWN_VERSION;
    this.update({ currentVersion });
    const found = await settle(() => this.bridge.updater.check(CHECK_TIMEOUT_MS));
    if (found.ok) {
      this.release = found.value?.version ?? null;
      this.update({
        availableVersion: this.release,
        installBlocked: found.value === null ? null : installBlockedMessage(found.value.installer),
        progress: 0,
        ...(this.release === null
          ? { status: 'current', message: upToDateMessage(currentVersion) }
          : { status: 'available', message: availableMessage(this.release) }),
      });
    } else {
      this.update({ status: 'error', message: updateFailureMessage(found.failure, CHECK_FAILED_MESSAGE) });
    }
    this.checking = false;
    this.installAutomatically();
  }

  /**
   * A found release is installed without a click while the setting is on; a failed one is not
   * retried, and one that this copy cannot install is not fetched.
   */
  private installAutomatically(): void {
    if (this.state.autoUpdate && this.state.status === 'available') void this.install();
  }

  private update(change: Partial<UpdateValues>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }
}
