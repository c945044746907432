import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium } from './chromium';
import { serveDirectory, type StaticServer } from './staticServer';

const DIST_DIR = fileURLToPath(new URL('../dist/', import.meta.url));

interface PageVisit {
  page: Page;
  requestedUrls: string[];
  consoleErrors: string[];
}

let server: StaticServer;
let browser: Browser;
let context: BrowserContext | undefined;

beforeAll(async () => {
  if (!existsSync(`${DIST_DIR}index.html`)) {
    throw new Error('ui/dist is missing: run `npm run build` first');
  }
  server = await serveDirectory(DIST_DIR);
  browser = await launchChromium();
});

afterEach(async () => {
  await context?.close();
  context = undefined;
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

/** Opens the built page in a fresh context, recording its requests and console errors. */
async function visit(installHost: boolean): Promise<PageVisit> {
  context = await browser.newContext();
  const page = await context.newPage();
  const requestedUrls: string[] = [];
  const consoleErrors: string[] = [];
  page.on('request', (request) => requestedUrls.push(request.url()));
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(error.message));
  // Nothing may leave the machine, whatever the page asks for.
  await page.route(
    (url) => url.origin !== server.origin,
    (route) => route.abort(),
  );
  if (installHost) {
    await page.addInitScript(() => {
      Reflect.set(window, 'quarrowHost', { invoke: () => Promise.resolve(null) });
    });
  }
  await page.goto(`${server.origin}/`);
  return { page, requestedUrls, consoleErrors };
}

/** Loads every Space Grotesk face (latin, latin-ext and vietnamese text) and returns their states. */
function loadFontFaces(page: Page): Promise<string[]> {
  return page.evaluate(async () => {
    await document.fonts.load('16px "Space Grotesk Variable"', 'A\u0142\u1ec7');
    return [...document.fonts]
      .filter((face) => face.family.replaceAll('"', '') === 'Space Grotesk Variable')
      .map((face) => face.status);
  });
}

describe.each([
  { installHost: false, status: 'Browser preview' },
  { installHost: true, status: 'Connected to the desktop host' },
])('the built page (host installed: $installHost)', ({ installHost, status }) => {
  it(`shows the card with "${status}" using only its own files`, async () => {
    const { page, requestedUrls, consoleErrors } = await visit(installHost);

    await page.getByText(status, { exact: true }).waitFor();
    await expect(page.title()).resolves.toBe('Quarrow');
    await expect(page.getByRole('heading', { name: 'Quarrow' }).isVisible()).resolves.toBe(true);
    await expect(page.locator('.placeholder-card').boundingBox()).resolves.toMatchObject({
      width: 390,
      height: 330,
    });
    await expect(page.evaluate(() => getComputedStyle(document.body).backgroundColor)).resolves.toBe(
      'rgba(0, 0, 0, 0)',
    );
    await expect(loadFontFaces(page)).resolves.toEqual(['loaded', 'loaded', 'loaded']);

    const requestedPaths = requestedUrls.map((url) => new URL(url));
    expect(requestedPaths.filter((url) => url.origin !== server.origin)).toEqual([]);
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
