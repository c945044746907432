import { describe, expect, it } from 'vitest';
import { createHostBridge } from '../common/hostBridge';
import type { UpdateInstaller, UpdateRelease } from '../common/hostRecords';
import { memoryStorage } from '../common/testing/memoryStorage';
import { AppUpdater, type UpdateState } from './appUpdater';
import { PendingHost, settled } from '../common/testing/pendingHost';
import { AUTO_UPDATE_KEY } from './updateRules';

function release(version: string, installer: UpdateInstaller = 'self'): UpdateRelease {
  return { version, currentVersion: '0.2.8', date: '2026-12-01T00:00:00Z', notes: 'Faster charts', installer };
}

function setup(stored: Record<string, string> = {}) {
  const host = new PendingHost();
  const { storage, map } = memoryStorage(stored);
  const updater = new AppUpdater({ bridge: host.bridge(), storage });
  return { host, updater, map };
}

type Shown = Omit<UpdateState, 'install' | 'retry' | 'cancel' | 'setAutoUpdate'>;

function shown(updater: AppUpdater): Shown {
  const { status, message, progress, currentVersion, availableVersion, installBlocked, autoUpdate } = updater.getState();
  return { status, message, progress, currentVersion, availableVersion, installBlocked, autoUpdate };
}

/** Starts the updater, lets it read the version 0.2.8 and answers its check with `found`. */
async function startChecked(host: PendingHost, updater: AppUpdater, found: UpdateRelease | null): Promise<void> {
  void updater.start();
  await settled();
  host.last('app:version').resolve('0.2.8');
  await settled();
  host.last('updater:check').resolve(found);
  await settled();
}

/** An updater that found 0.2.9 and is downloading it. */
async function downloading(stored: Record<string, string> = {}) {
  const context = setup(stored);
  await startChecked(context.host, context.updater, release('0.2.9'));
  void context.updater.install();
  await settled();
  return context;
}

describe('the start-up check', () => {
  it('shows "checking" with no version yet, reads the version and asks with a 15 s limit', async () => {
    const { host, updater } = setup();
    expect(shown(updater)).toEqual({
      status: 'checking',
      message: 'Checking for updates…',
      progress: 0,
      currentVersion: '—',
      availableVersion: null,
      installBlocked: null,
      autoUpdate: false,
    });

    void updater.start();
    await settled();
    host.last('app:version').resolve('0.2.8');
    await settled();

    expect(host.last('updater:check').args).toEqual({ timeout: 15_000 });
    expect(shown(updater)).toMatchObject({ status: 'checking', currentVersion: '0.2.8' });
  });

  it.each<[string, { version: 'answer' | 'fail'; check: { found: UpdateRelease | null } | { failure: unknown } }, Partial<Shown>]>([
    [
      'a newer release',
      { version: 'answer', check: { found: release('0.2.9') } },
      { status: 'available', message: 'Version 0.2.9 is available', availableVersion: '0.2.9', currentVersion: '0.2.8' },
    ],
    ['nothing newer', { version: 'answer', check: { found: null } }, { status: 'current', message: 'Version 0.2.8 is up to date', availableVersion: null }],
    [
      'a host failure, whose text is not shown',
      { version: 'answer', check: { failure: 'Could not read the release feed: timed out' } },
      { status: 'error', message: 'Could not check for updates', availableVersion: null },
    ],
    [
      'an error raised in the page, which keeps its text',
      { version: 'answer', check: { failure: new Error('The update check was cut short') } },
      { status: 'error', message: 'The update check was cut short' },
    ],
    [
      'an unreadable version, which does not stop the check',
      { version: 'fail', check: { found: null } },
      { status: 'current', message: 'Version Unknown is up to date', currentVersion: 'Unknown' },
    ],
  ])('ends on %s', async (_case, { version, check }, expected) => {
    const { host, updater } = setup();
    void updater.start();
    await settled();
    if (version === 'answer') host.last('app:version').resolve('0.2.8');
    else host.last('app:version').reject('no version');
    await settled();
    if ('found' in check) host.last('updater:check').resolve(check.found);
    else host.last('updater:check').reject(check.failure);
    await settled();

    expect(shown(updater)).toMatchObject(expected);
  });

  it('checks once however often it is started', async () => {
    const { host, updater } = setup();
    await startChecked(host, updater, null);
    void updater.start();
    await settled();

    expect(host.callsOf('app:version')).toHaveLength(1);
    expect(host.callsOf('updater:check')).toHaveLength(1);
  });

  it('"Retry" without a known release checks again, and a second retry while checking asks nothing more', async () => {
    const { host, updater } = setup();
    void updater.start();
    await settled();
    host.last('app:version').resolve('0.2.8');
    await settled();
    host.last('updater:check').reject('offline');
    await settled();
    expect(shown(updater)).toMatchObject({ status: 'error', message: 'Could not check for updates' });

    updater.getState().retry();
    updater.getState().retry();
    await settled();
    expect(shown(updater).status).toBe('checking');
    host.last('app:version').resolve('0.2.8');
    await settled();
    host.last('updater:check').resolve(release('0.2.9'));
    await settled();

    expect(host.callsOf('updater:check')).toHaveLength(2);
    expect(shown(updater)).toMatchObject({ status: 'available', availableVersion: '0.2.9' });
  });
});

describe('installation', () => {
  it('downloads with progress, installs, then restarts', async () => {
    const { host, updater } = await downloading();
    expect(host.last('updater:download_and_install').args).toEqual({ version: '0.2.9' });
    expect(shown(updater)).toMatchObject({ status: 'downloading', message: 'Downloading Quarrow 0.2.9', progress: 0 });

    const seen: Array<[string, number]> = [];
    const progress = (payload: unknown) => {
      host.emit('updater:progress', payload);
      seen.push([updater.getState().status, updater.getState().progress]);
    };
    progress({ kind: 'started', contentLength: 2000 });
    progress({ kind: 'chunk', chunkLength: 1000 });
    progress({ kind: 'chunk', chunkLength: 999 });
    progress({ kind: 'finished' });
    expect(seen).toEqual([
      ['downloading', 0],
      ['downloading', 50],
      ['downloading', 100],
      ['installing', 100],
    ]);
    expect(shown(updater).message).toBe('Installing Quarrow 0.2.9…');
    expect(host.callsOf('process:restart')).toHaveLength(0);

    host.last('updater:download_and_install').resolve(null);
    await settled();
    expect(host.callsOf('process:restart')).toHaveLength(1);
    expect(host.listenerCount('updater:progress')).toBe(0);
  });

  it('keeps 0 % while the length is unknown, until the finish message', async () => {
    const { host, updater } = await downloading();
    host.emit('updater:progress', { kind: 'started', contentLength: null });
    host.emit('updater:progress', { kind: 'chunk', chunkLength: 4096 });
    expect(shown(updater).progress).toBe(0);
    host.emit('updater:progress', { kind: 'finished' });
    expect(shown(updater)).toMatchObject({ status: 'installing', progress: 100 });
  });

  it.each([
    ['the download or installation', 'download_and_install'],
    ['the restart', 'restart'],
  ])('a failure of %s shows "The update could not be installed"; "Retry update" installs the same release again', async (_case, failing) => {
    const { host, updater } = await downloading();
    if (failing === 'download_and_install') {
      host.last('updater:download_and_install').reject('Signature check failed');
    } else {
      host.last('updater:download_and_install').resolve(null);
      await settled();
      host.last('process:restart').reject('Could not restart Quarrow: busy');
    }
    await settled();
    expect(shown(updater)).toMatchObject({ status: 'error', message: 'The update could not be installed', availableVersion: '0.2.9' });

    updater.getState().retry();
    await settled();
    expect(host.callsOf('updater:download_and_install').map((call) => call.args)).toEqual([{ version: '0.2.9' }, { version: '0.2.9' }]);
    expect(host.callsOf('updater:check')).toHaveLength(1);
    expect(shown(updater)).toMatchObject({ status: 'downloading', progress: 0 });
  });

  it('starts nothing twice: clicks and retries during an installation, or after it succeeded, ask for nothing', async () => {
    const { host, updater } = await downloading();
    updater.getState().install();
    updater.getState().retry();
    await settled();
    expect(host.callsOf('updater:download_and_install')).toHaveLength(1);

    host.last('updater:download_and_install').resolve(null);
    await settled();
    host.last('process:restart').resolve(null);
    await settled();
    updater.getState().install();
    updater.getState().retry();
    await settled();

    expect(host.callsOf('updater:download_and_install')).toHaveLength(1);
    expect(host.callsOf('updater:check')).toHaveLength(1);
  });

  it('does nothing without a found release', async () => {
    const { host, updater } = setup();
    await startChecked(host, updater, null);
    updater.getState().install();
    await settled();
    expect(host.callsOf('updater:download_and_install')).toHaveLength(0);
    expect(shown(updater).status).toBe('current');
  });
});

describe('cancelling a download', () => {
  it('asks the host once to stop, then offers the release again without fetching it by itself', async () => {
    const { host, updater } = await downloading({ [AUTO_UPDATE_KEY]: 'true' });
    host.emit('updater:progress', { kind: 'started', contentLength: 2000 });
    host.emit('updater:progress', { kind: 'chunk', chunkLength: 500 });
    updater.getState().cancel();
    updater.getState().cancel();
    await settled();
    expect(host.callsOf('updater:cancel')).toHaveLength(1);
    host.last('updater:cancel').resolve(null);
    host.last('updater:download_and_install').reject('Could not download the update: the update was cancelled');
    await settled();

    expect(shown(updater)).toMatchObject({ status: 'available', message: 'Version 0.2.9 is available', progress: 0, availableVersion: '0.2.9' });
    expect(host.callsOf('updater:download_and_install')).toHaveLength(1);
    expect(host.callsOf('process:restart')).toHaveLength(0);

    updater.getState().install();
    await settled();
    expect(host.callsOf('updater:download_and_install')).toHaveLength(2);
    expect(shown(updater).status).toBe('downloading');
  });

  it('restarts as usual when the installation was done before the cancel arrived', async () => {
    const { host, updater } = await downloading();
    updater.getState().cancel();
    await settled();
    host.last('updater:cancel').resolve(null);
    host.last('updater:download_and_install').resolve(null);
    await settled();
    expect(host.callsOf('process:restart')).toHaveLength(1);
  });

  it('reads a later failure as a failure when the host could not be asked to stop', async () => {
    const { host, updater } = await downloading();
    updater.getState().cancel();
    await settled();
    host.last('updater:cancel').reject('The host is busy');
    await settled();
    host.last('updater:download_and_install').reject('Disk full');
    await settled();
    expect(shown(updater)).toMatchObject({ status: 'error', message: 'The update could not be installed' });
  });

  it('asks nothing when no download is under way', async () => {
    const { host, updater } = setup();
    await startChecked(host, updater, release('0.2.9'));
    updater.getState().cancel();
    void updater.install();
    await settled();
    host.emit('updater:progress', { kind: 'finished' });
    updater.getState().cancel();
    await settled();
    expect(shown(updater).status).toBe('installing');
    expect(host.callsOf('updater:cancel')).toHaveLength(0);
  });
});

describe('automatic installation', () => {
  it('with the setting on, a release found at start is installed and the program restarts without a click', async () => {
    const { host, updater } = setup({ [AUTO_UPDATE_KEY]: 'true' });
    expect(shown(updater).autoUpdate).toBe(true);
    await startChecked(host, updater, release('0.3.0'));

    expect(shown(updater)).toMatchObject({ status: 'downloading', message: 'Downloading Quarrow 0.3.0' });
    host.emit('updater:progress', { kind: 'finished' });
    host.last('updater:download_and_install').resolve(null);
    await settled();
    expect(host.callsOf('process:restart')).toHaveLength(1);
  });

  it('with the setting off the release waits; switching it on installs at once and is stored', async () => {
    const { host, updater, map } = setup();
    await startChecked(host, updater, release('0.2.9'));
    expect(shown(updater).status).toBe('available');
    expect(host.callsOf('updater:download_and_install')).toHaveLength(0);

    updater.getState().setAutoUpdate(true);
    await settled();

    expect(map.get(AUTO_UPDATE_KEY)).toBe('true');
    expect(shown(updater)).toMatchObject({ autoUpdate: true, status: 'downloading' });
    expect(host.callsOf('updater:download_and_install')).toHaveLength(1);
  });

  it('does not retry a failed installation by itself', async () => {
    const { host, updater } = await downloading({ [AUTO_UPDATE_KEY]: 'true' });
    host.last('updater:download_and_install').reject('Disk full');
    await settled();
    updater.getState().setAutoUpdate(true);
    await settled();

    expect(shown(updater).status).toBe('error');
    expect(host.callsOf('updater:download_and_install')).toHaveLength(1);
  });

  it('switching it off stores "false" and installs nothing', async () => {
    const { host, updater, map } = setup({ [AUTO_UPDATE_KEY]: 'true' });
    updater.getState().setAutoUpdate(false);
    await startChecked(host, updater, release('0.2.9'));

    expect(map.get(AUTO_UPDATE_KEY)).toBe('false');
    expect(shown(updater)).toMatchObject({ autoUpdate: false, status: 'available' });
    expect(host.callsOf('updater:download_and_install')).toHaveLength(0);
  });
});

describe('a copy that cannot install its updates', () => {
  it.each<[UpdateInstaller, string]>([
    ['package-manager', "Update Quarrow with your system's package manager"],
    ['nobody', 'Quarrow cannot update itself in the folder it runs from'],
  ])('when %s installs them, shows the release with the reason, fetches nothing, and "Retry" checks again', async (installer, reason) => {
    const { host, updater } = setup({ [AUTO_UPDATE_KEY]: 'true' });
    await startChecked(host, updater, release('0.2.9', installer));

    expect(shown(updater)).toMatchObject({ status: 'available', message: 'Version 0.2.9 is available', availableVersion: '0.2.9', installBlocked: reason });
    await updater.install();
    updater.getState().setAutoUpdate(true);
    await settled();
    expect(host.callsOf('updater:download_and_install')).toHaveLength(0);
    expect(shown(updater).status).toBe('available');

    void updater.retry();
    await settled();
    host.last('app:version').resolve('0.2.8');
    await settled();
    expect(host.callsOf('updater:check')).toHaveLength(2);
    host.last('updater:check').resolve(null);
    await settled();
    expect(shown(updater)).toMatchObject({ status: 'current', availableVersion: null, installBlocked: null });
  });
});

describe('browser preview', () => {
  it('says updates come with the desktop app, shows no version, and its actions do nothing', async () => {
    const { storage } = memoryStorage();
    const updater = new AppUpdater({ bridge: createHostBridge(null), storage });
    const before = shown(updater);
    expect(before).toEqual({
      status: 'current',
      message: 'Updates are available in the desktop app',
      progress: 0,
      currentVersion: '—',
      availableVersion: null,
      installBlocked: null,
      autoUpdate: false,
    });

    await updater.start();
    await updater.retry();
    await updater.install();

    expect(shown(updater)).toEqual(before);
  });
});
