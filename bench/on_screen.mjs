// When a window's final look reached the screen: the last change of its region on the X server's
// frame buffer before the region holds still.

import { readScreenRegion, samePixels } from './framebuffer.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Watches `region` every `intervalMs` until it has not changed for `stillMs`, and resolves with
 * `{ lastChangeNs, still }`: the CLOCK_MONOTONIC time at which its last change was seen (the start
 * of the watch if it never changed) and whether it held still within `timeoutMs`.
 */
export async function lastChangeBeforeStill(framebufferFolder, region, { stillMs = 3000, timeoutMs = 20_000, intervalMs = 20 } = {}) {
  let previous = readScreenRegion(framebufferFolder, region);
  let lastChangeNs = process.hrtime.bigint();
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    await sleep(intervalMs);
    const seenNs = process.hrtime.bigint();
    const current = readScreenRegion(framebufferFolder, region);
    if (!samePixels(current, previous)) lastChangeNs = seenNs;
    previous = current;
    if (Number(seenNs - lastChangeNs) / 1e6 >= stillMs) return { lastChangeNs, still: true };
    if (Date.now() >= deadline) return { lastChangeNs, still: false };
  }
}
