// Starts a window program that reports its page's first call (the cold start probe build of the app
// or the baseline window) and waits for that report.

import { startGroup } from '../tests/support/processes.mjs';

const TIMEOUT_MS = 30_000;
const FIRST_CALL = /first-call-monotonic-ns (\d+)\n/;
const PAGE_TIMINGS = /page-timings-monotonic-ns (\d+) (\{.*\})\n/;
const ASSET_SERVED = /asset-served-monotonic-ns (\d+) (\S+)\n/g;

/**
 * Starts `command` and resolves once both reports are in: `{ program, startNs, firstCallMs,
 * navigationStartMs, timings, servedMs }`, times in milliseconds from `startNs` (CLOCK_MONOTONIC),
 * just before the spawn. `timings` are the page's own (milliseconds from its navigation start);
 * `servedMs` maps each page file the app's host has handed over by then to when it did. The caller
 * stops `program`.
 */
export async function startToFirstCall(command, args, env) {
  const start = process.hrtime.bigint(); // CLOCK_MONOTONIC, like the reports
  const program = startGroup(command, args, { env });
  const sinceStart = (ns) => Number(BigInt(ns) - start) / 1e6;
  try {
    return await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error(`no first call within ${TIMEOUT_MS} ms:\n${program.output()}`)), TIMEOUT_MS);
      program.child.stdout.on('data', (chunk) => {
        text += chunk.toString();
        const firstCall = text.match(FIRST_CALL);
        const pageTimings = text.match(PAGE_TIMINGS);
        if (!firstCall || !pageTimings) return;
        clearTimeout(timer);
        const timings = JSON.parse(pageTimings[2]);
        resolve({
          program,
          startNs: start,
          firstCallMs: sinceStart(firstCall[1]),
          navigationStartMs: sinceStart(pageTimings[1]) - timings.renderedMs,
          timings,
          servedMs: Object.fromEntries([...text.matchAll(ASSET_SERVED)].map(([, ns, path]) => [path, sinceStart(ns)])),
        });
      });
      program.exited.then(({ code, signal }) => {
        clearTimeout(timer);
        reject(new Error(`${command} exited (${signal ?? code}) before its first call:\n${program.output()}`));
      });
    });
  } catch (error) {
    await program.stop();
    throw error;
  }
}
