import { describe, expect, it } from 'vitest';
import type { UpdaterProgress } from '../common/hostRecords';
import { AUTO_UPDATE_KEY, countDownload, NOTHING_DOWNLOADED, readAutoUpdate, updateControls, updateFailureMessage, type UpdateStatus } from './updateRules';

describe('the stored auto-update setting', () => {
  it.each<[string, string | null, boolean]>([
    ['"true"', 'true', true],
    ['"false"', 'false', false],
    ['nothing stored', null, false],
    ['capitals', 'TRUE', false],
    ['a capital initial', 'True', false],
    ['blanks around it', ' true ', false],
    ['another text', 'yes', false],
  ])('%s reads as %s', (_case, stored, on) => {
    const storage = { getItem: (key: string) => (key === AUTO_UPDATE_KEY ? stored : null), setItem: () => undefined };
    expect(readAutoUpdate(storage)).toBe(on);
  });

  it('reads as off when storage refuses', () => {
    const storage = {
      getItem: () => {
        throw new Error('storage is switched off');
      },
      setItem: () => undefined,
    };
    expect(readAutoUpdate(storage)).toBe(false);
  });
});

describe('download progress', () => {
  const started = (contentLength: number | null): UpdaterProgress => ({ kind: 'started', contentLength });
  const chunk = (chunkLength: number): UpdaterProgress => ({ kind: 'chunk', chunkLength });

  it.each<[string, UpdaterProgress[], number]>([
    ['1,000 of 2,000 bytes', [started(2000), chunk(400), chunk(600)], 50],
    ['999 of 2,000 bytes (49.95 %)', [started(2000), chunk(999)], 50],
    ['a half rounds up (1 of 200 bytes)', [started(200), chunk(1)], 1],
    ['just under a half (1 of 201 bytes)', [started(201), chunk(1)], 0],
    ['more bytes than announced', [started(2000), chunk(1500), chunk(1500)], 100],
    ['an unknown length', [started(null), chunk(5000)], 0],
    ['an unknown length, finished', [started(null), chunk(5000), { kind: 'finished' }], 100],
    ['chunks before any start message', [chunk(700)], 0],
    ['a finish before all bytes arrived', [started(2000), chunk(10), { kind: 'finished' }], 100],
  ])('%s give %s %%', (_case, messages, progress) => {
    expect(messages.reduce(countDownload, NOTHING_DOWNLOADED).progress).toBe(progress);
  });

  it('counts bytes from before the start message against the announced length', () => {
    const count = [chunk(500), started(1000), chunk(0)].reduce(countDownload, NOTHING_DOWNLOADED);
    expect(count).toEqual({ downloaded: 500, total: 1000, progress: 50 });
  });
});

describe('the update block', () => {
  it.each<[UpdateStatus, string | null, boolean, ReturnType<typeof updateControls>]>([
    ['checking', null, false, { showsProgress: false, action: null, switchDisabled: true }],
    ['current', null, false, { showsProgress: false, action: null, switchDisabled: false }],
    ['available', '0.2.9', false, { showsProgress: false, action: { label: 'Update', call: 'install' }, switchDisabled: false }],
    ['available', '0.2.9', true, { showsProgress: false, action: null, switchDisabled: false }],
    ['downloading', '0.2.9', false, { showsProgress: true, action: { label: 'Cancel', call: 'cancel' }, switchDisabled: true }],
    ['installing', '0.2.9', false, { showsProgress: true, action: null, switchDisabled: true }],
    ['error', '0.2.9', false, { showsProgress: false, action: { label: 'Retry update', call: 'retry' }, switchDisabled: false }],
    ['error', '0.2.9', true, { showsProgress: false, action: { label: 'Retry', call: 'retry' }, switchDisabled: false }],
    ['error', null, false, { showsProgress: false, action: { label: 'Retry', call: 'retry' }, switchDisabled: false }],
  ])('%s with release %s, installation blocked %s', (status, availableVersion, installBlocked, controls) => {
    expect(updateControls(status, availableVersion, installBlocked)).toEqual(controls);
  });
});

describe('failure texts', () => {
  it.each<[string, unknown, string]>([
    ['a host message', 'Signature check failed', 'Fallback'],
    ['a failure record', { message: 'Refused' }, 'Fallback'],
    ['an error of the page', new Error('Timed out'), 'Timed out'],
    ['an error without text', new Error(' '), 'Fallback'],
    ['nothing', undefined, 'Fallback'],
  ])('%s shows %s', (_case, failure, text) => {
    expect(updateFailureMessage(failure, 'Fallback')).toBe(text);
  });
});
