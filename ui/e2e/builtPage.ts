import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Browser, BrowserContext, BrowserContextOptions, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll } from 'vitest';
import { launchChromium } from './chromium';
import { addFakeHost, type FakeHostScript } from './fakeHost';
import { serveDirectory, type StaticServer } from './staticServer';

const DIST_DIR = fileURLToPath(new URL('../dist/', import.meta.url));

export interface PageVisit {
  page: Page;
  requestedUrls: string[];
  consoleErrors: string[];
}

export interface VisitOptions {
  /** Installs a scripted desktop host; without it the page is a browser preview. */
  host?: FakeHostScript;
  context?: BrowserContextOptions;
  /** Runs in the page before its scripts, after the host is installed. */
  beforeLoad?: (page: Page) => Promise<unknown>;
}

/** The built page served from ui/dist on loopback, opened in headless Chromium. */
export class BuiltPage {
  private contexts: BrowserContext[] = [];

  private constructor(
    readonly server: StaticServer,
    private readonly browser: Browser,
  ) {}

  static async start(): Promise<BuiltPage> {
    if (!existsSync(`${DIST_DIR}index.html`)) {
      throw new Error('ui/dist is missing: run `npm run build` first');
    }
    const server = await serveDirectory(DIST_DIR);
    return new BuiltPage(server, await launchChromium());
  }

  /** Opens the page in a fresh context, recording its requests and console errors. */
  async visit({ host, context: contextOptions, beforeLoad }: VisitOptions = {}): Promise<PageVisit> {
    const context = await this.browser.newContext(contextOptions);
    this.contexts.push(context);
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
      (url) => url.origin !== this.server.origin,
      (route) => route.abort(),
    );
    if (host !== undefined) {
      await addFakeHost(page, host);
    }
    await beforeLoad?.(page);
    await page.goto(`${this.server.origin}/`);
    return { page, requestedUrls, consoleErrors };
  }

  async closeContexts(): Promise<void> {
    await Promise.all(this.contexts.map((context) => context.close()));
    this.contexts = [];
  }

  async stop(): Promise<void> {
    await this.closeContexts();
    await this.browser.close();
    await this.server.close();
  }
}

/** What the tests of a file use of the built page. */
export interface BuiltPageHandle {
  visit(options?: VisitOptions): Promise<PageVisit>;
  readonly origin: string;
}

/**
 * The built page for the tests of one file: started before the first, each test's contexts closed
 * after it, stopped after the last.
 */
export function builtPageForTests(): BuiltPageHandle {
  let built: BuiltPage | undefined;
  beforeAll(async () => {
    built = await BuiltPage.start();
  });
  afterEach(async () => {
    await built?.closeContexts();
  });
  afterAll(async () => {
    await built?.stop();
  });
  const started = () => {
    if (built === undefined) throw new Error('the built page is not started: use it from a test');
    return built;
  };
  return {
    visit: (options) => started().visit(options),
    get origin() {
      return started().server.origin;
    },
  };
}
