import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';

// Screenshots for looking at; the folder is not tracked.
const SCREENSHOT_DIR = fileURLToPath(new URL('../test-results/', import.meta.url));

export interface ScreenshotOptions {
  /** Time for entrances and fades to finish first; 0 takes the page as it is. */
  settleMs?: number;
  /** Leaves the page's transparent background transparent in the picture. */
  omitBackground?: boolean;
}

/** Saves the page as test-results/<name>.png. */
export async function saveScreenshot(page: Page, name: string, { settleMs = 800, omitBackground = false }: ScreenshotOptions = {}): Promise<void> {
  if (settleMs > 0) await page.waitForTimeout(settleMs);
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  await page.screenshot({ path: `${SCREENSHOT_DIR}${name}.png`, omitBackground });
}
