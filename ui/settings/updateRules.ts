/** The app updater's texts, its download arithmetic and the stored auto-update setting, as plain values. */
import type { UpdateInstaller, UpdaterProgress } from '../common/hostRecords';
import { read, type KeyValueStorage } from '../common/preferences';

export type UpdateStatus = 'checking' | 'current' | 'available' | 'downloading' | 'installing' | 'error';

export const AUTO_UPDATE_KEY = 'quarrow-auto-update-enabled';
/** How long the updater may take to answer a check. */
export const CHECK_TIMEOUT_MS = 15_000;
/** The version shown before it has been read. */
export const VERSION_NOT_READ = '—';
export const UNKNOWN_VERSION = 'Unknown';

export const CHECKING_MESSAGE = 'Checking for updates…';
export const OUTSIDE_HOST_MESSAGE = 'Updates are available in the desktop app';
export const CHECK_FAILED_MESSAGE = 'Could not check for updates';
export const INSTALL_FAILED_MESSAGE = 'The update could not be installed';

const PACKAGE_MANAGER_INSTALLS_MESSAGE = "Update Quarrow with your system's package manager";
const NOBODY_INSTALLS_MESSAGE = 'Quarrow cannot update itself in the folder it runs from';

/** Why this copy cannot install the releases it finds, in one line; null when it installs them itself. */
export function installBlockedMessage(installer: UpdateInstaller): string | null {
  switch (installer) {
    case 'self':
      return null;
    case 'package-manager':
      return PACKAGE_MANAGER_INSTALLS_MESSAGE;
    case 'nobody':
      return NOBODY_INSTALLS_MESSAGE;
  }
}

export const upToDateMessage = (currentVersion: string) => `Version ${currentVersion} is up to date`;
export const availableMessage = (version: string) => `Version ${version} is available`;
export const downloadingMessage = (version: string) => `Downloading Quarrow ${version}`;
export const installingMessage = (version: string) => `Installing Quarrow ${version}…`;

/** Only the exact text "true" switches automatic installation on. */
export function readAutoUpdate(storage: KeyValueStorage): boolean {
  return read(storage, AUTO_UPDATE_KEY) === 'true';
}

/**
 * The text shown for a failed check or installation: the host's plain-text failures give way to
 * `fallback`; an error raised in the page keeps its own text.
 */
export function updateFailureMessage(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message.trim() !== '' ? failure.message : fallback;
}

/** A download under way: bytes received, the announced length (0 when unknown) and the percentage shown. */
export interface DownloadCount {
  downloaded: number;
  total: number;
  progress: number;
}

export const NOTHING_DOWNLOADED: DownloadCount = { downloaded: 0, total: 0, progress: 0 };

/**
 * The count after one progress message. Halves round up and the percentage never passes 100; with
 * an unknown length it stays where it is until the finish message sets 100.
 */
export function countDownload(count: DownloadCount, message: UpdaterProgress): DownloadCount {
  switch (message.kind) {
    case 'started':
      return { ...count, total: message.contentLength ?? 0, progress: 0 };
    case 'chunk': {
      const downloaded = count.downloaded + message.chunkLength;
      const progress = count.total > 0 ? Math.min(100, Math.round((downloaded / count.total) * 100)) : count.progress;
      return { ...count, downloaded, progress };
    }
    case 'finished':
      return { ...count, progress: 100 };
  }
}

/** What the update block offers in a status: the progress bar, the action button and whether the switch waits. */
export interface UpdateControls {
  showsProgress: boolean;
  /** The action button's text and what it calls, or null when there is none. */
  action: { label: string; call: 'install' | 'retry' | 'cancel' } | null;
  /** The auto-update switch waits while the updater is busy. */
  switchDisabled: boolean;
}

/**
 * A release that this copy cannot install is shown without an action to install it; a download
 * under way can be cancelled, an installation that has begun cannot.
 */
export function updateControls(status: UpdateStatus, availableVersion: string | null, installBlocked: boolean): UpdateControls {
  const busy = status === 'checking' || status === 'downloading' || status === 'installing';
  const installs = availableVersion !== null && !installBlocked;
  const action =
    status === 'available' && installs
      ? ({ label: 'Update', call: 'install' } as const)
      : status === 'downloading'
        ? ({ label: 'Cancel', call: 'cancel' } as const)
        : status === 'error'
          ? ({ label: installs ? 'Retry update' : 'Retry', call: 'retry' } as const)
          : null;
  return { showsProgress: status === 'downloading' || status === 'installing', action, switchDisabled: busy };
}
