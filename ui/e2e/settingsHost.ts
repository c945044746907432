import type { Page } from 'playwright-core';
import type { Answer } from './fakeHost';

/** The self-updater and the invitation service as the settings browser tests script them. */
export interface SettingsScript {
  /** The answer to `updater:check`. */
  check: Answer;
  /** Answers to `create_account_invite`, in order; the last one repeats. */
  invites: Answer[];
}

/**
 * Runs in the page after the fake host and the trading host: answers the updater's check and the
 * invitations from `script`, holds `updater:download_and_install` until the test settles it through
 * `settleInstall` or the page cancels it (`updater:cancel` fails it as the host does), answers
 * `process:restart`, and records these calls on the fake host's record.
 */
function installSettingsHost(script: SettingsScript): void {
  const base = Reflect.get(window, 'quarrowHost') as { invoke(operation: string, args?: Record<string, unknown>): Promise<unknown>; listen: unknown };
  const record = Reflect.get(window, 'fakeHostRecord') as { calls: Array<{ operation: string; args: unknown }> };
  const invites = [...script.invites];
  const pendingInstalls: Array<{ resolve(value: unknown): void; reject(failure: unknown): void }> = [];
  const answer = (scripted: Answer | undefined): Promise<unknown> =>
    scripted === undefined ? Promise.reject('Nothing scripted') : 'failure' in scripted ? Promise.reject(scripted.failure) : Promise.resolve(scripted.value);
  Reflect.set(window, 'settleInstall', (failure: string | null) => {
    const pending = pendingInstalls.shift();
    if (pending === undefined) return false;
    if (failure === null) pending.resolve(null);
    else pending.reject(failure);
    return true;
  });
  const invoke = (operation: string, args?: Record<string, unknown>): Promise<unknown> => {
    switch (operation) {
      case 'updater:check':
        record.calls.push({ operation, args: args ?? null });
        return answer(script.check);
      case 'updater:download_and_install':
        record.calls.push({ operation, args: args ?? null });
        return new Promise((resolve, reject) => pendingInstalls.push({ resolve, reject }));
      case 'updater:cancel':
        record.calls.push({ operation, args: args ?? null });
        pendingInstalls.shift()?.reject('Could not download the update: the update was cancelled');
        return Promise.resolve(null);
      case 'process:restart':
        record.calls.push({ operation, args: args ?? null });
        return Promise.resolve(null);
      case 'create_account_invite':
        record.calls.push({ operation, args: args ?? null });
        return answer(invites.length > 1 ? invites.shift() : invites[0]);
      default:
        return base.invoke(operation, args);
    }
  };
  Reflect.set(window, 'quarrowHost', Object.freeze({ invoke, listen: base.listen }));
}

export async function addSettingsHost(page: Page, script: SettingsScript): Promise<void> {
  await page.addInitScript(installSettingsHost, script);
}

/** Ends the oldest download-and-install under way: installed with null, else failed with that text. */
export function settleInstall(page: Page, failure: string | null): Promise<boolean> {
  return page.evaluate((text) => (Reflect.get(window, 'settleInstall') as (failure: string | null) => boolean)(text), failure);
}
