import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { builtPageForTests } from './builtPage';
import type { FakeHostScript } from './fakeHost';

const built = builtPageForTests();

/** Loads every Space Grotesk face (latin, latin-ext and vietnamese text) and returns their states. */
function loadFontFaces(page: Page): Promise<string[]> {
  return page.evaluate(async () => {
    await document.fonts.load('16px "Space Grotesk Variable"', 'A\u0142\u1ec7');
    return [...document.fonts]
      .filter((face) => face.family.replaceAll('"', '') === 'Space Grotesk Variable')
      .map((face) => face.status);
  });
}

const SIGNED_OUT_HOST: FakeHostScript = {
  restore: [{ value: null }],
  window: { x: 765, y: 375, width: 390, height: 330 },
  monitor: null,
};

describe.each([
  { name: 'browser preview', host: undefined, rootClass: 'app-root browser-preview', frame: { width: 390, height: 330 } },
  { name: 'inside the host', host: SIGNED_OUT_HOST, rootClass: 'app-root native-app', frame: { width: 1280, height: 720 } },
])('the built page ($name)', ({ host, rootClass, frame }) => {
  it('shows the sign-in card using only its own files', async () => {
    const { page, requestedUrls, consoleErrors } = await built.visit(host === undefined ? {} : { host });

    await page.getByRole('heading', { name: 'Login to your account' }).waitFor();
    await expect(page.title()).resolves.toBe('Quarrow');
    await expect(page.evaluate(() => document.documentElement.lang)).resolves.toBe('en');
    await expect(page.locator('main').getAttribute('class')).resolves.toBe(rootClass);
    await expect(page.locator('.app-frame').boundingBox()).resolves.toMatchObject(frame);
    await expect(page.evaluate(() => getComputedStyle(document.body).backgroundColor)).resolves.toBe(
      'rgba(0, 0, 0, 0)',
    );
    await expect(loadFontFaces(page)).resolves.toEqual(['loaded', 'loaded', 'loaded']);

    const requestedPaths = requestedUrls.map((url) => new URL(url));
    expect(requestedPaths.filter((url) => url.origin !== built.origin)).toEqual([]);
    expect(requestedPaths.map((url) => url.pathname).sort()).toEqual([
      '/',
      expect.stringMatching(/^\/assets\/index-[\w-]+\.js$/),
      expect.stringMatching(/^\/assets\/space-grotesk-latin-ext-wght-normal-[\w-]+\.woff2$/),
      expect.stringMatching(/^\/assets\/space-grotesk-latin-wght-normal-[\w-]+\.woff2$/),
      expect.stringMatching(/^\/assets\/space-grotesk-vietnamese-wght-normal-[\w-]+\.woff2$/),
      expect.stringMatching(/^\/assets\/style-[\w-]+\.css$/),
    ]);
    expect(consoleErrors).toEqual([]);
  });
});
