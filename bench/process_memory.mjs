// Memory of a process and everything it started, read from /proc. PSS (proportional set size)
// divides each shared page among all the processes that map it, so a program's PSS falls while other
// programs map the same libraries (another WebKit program, say) and rises when they end. The pages
// of the tree counted once each (through /proc/<pid>/pagemap, which needs root to show page frames)
// do not depend on other programs: it is the tree's PSS on a machine where nothing else maps them.

import { closeSync, openSync, readdirSync, readFileSync, readSync } from 'node:fs';

const PAGE_SIZE = 4096;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function parentOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
}

/** `root` and its live descendants, found through each process's parent. */
export function processTree(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const parent = parentOf(entry);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {
      // the process ended while being read
    }
  }
  const tree = [];
  const pending = [root];
  while (pending.length > 0) {
    const pid = pending.pop();
    tree.push(pid);
    pending.push(...(children.get(pid) ?? []));
  }
  return tree;
}

function pssBytes(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const match = rollup.match(/^Pss:\s+(\d+) kB$/m);
  if (!match) throw new Error(`no Pss line in /proc/${pid}/smaps_rollup`);
  return Number(match[1]) * 1024;
}

// The bytes of `pid`'s pages that no other process maps, and the frames of its pages that others
// may map too (added to `sharedFrames`), so that a page shared within the tree is counted once.
function residentPages(pid, sharedFrames) {
  const mappings = [];
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const range = line.match(/^([0-9a-f]+)-([0-9a-f]+) /);
    if (range) {
      mappings.push({ start: parseInt(range[1], 16), end: parseInt(range[2], 16), rss: 0, shared: 0 });
      continue;
    }
    const field = line.match(/^(Rss|Shared_Clean|Shared_Dirty):\s+(\d+) kB/);
    if (field) mappings.at(-1)[field[1] === 'Rss' ? 'rss' : 'shared'] += Number(field[2]) * 1024;
  }
  let privateBytes = 0;
  const pagemap = openSync(`/proc/${pid}/pagemap`, 'r');
  try {
    for (const { start, end, rss, shared } of mappings) {
      if (shared === 0) {
        privateBytes += rss;
        continue;
      }
      const entries = Buffer.alloc(((end - start) / PAGE_SIZE) * 8);
      readSync(pagemap, entries, 0, entries.length, (start / PAGE_SIZE) * 8);
      for (let offset = 0; offset < entries.length; offset += 8) {
        const high = entries.readUInt32LE(offset + 4);
        if ((high & 0x80000000) === 0) continue; // not present
        sharedFrames.add((high & 0x7fffff) * 2 ** 32 + entries.readUInt32LE(offset)); // bits 0-54: the frame
      }
    }
  } finally {
    closeSync(pagemap);
  }
  return privateBytes;
}

/**
 * `{ bytes, processes: [{ pid, name, bytes }], onceBytes }`: the PSS of `root`'s tree and of each of
 * its processes, and the tree's pages counted once.
 */
export function treeMemory(root) {
  const processes = [];
  const sharedFrames = new Set();
  let privateBytes = 0;
  for (const pid of processTree(root)) {
    try {
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      const bytes = pssBytes(pid);
      privateBytes += residentPages(pid, sharedFrames);
      processes.push({ pid, name, bytes });
    } catch {
      // a process without memory of its own (a zombie) or one that just ended
    }
  }
  if (sharedFrames.has(0)) throw new Error('/proc/<pid>/pagemap shows no page frames: run as root');
  return {
    bytes: processes.reduce((sum, process) => sum + process.bytes, 0),
    processes,
    onceBytes: privateBytes + sharedFrames.size * PAGE_SIZE,
  };
}

/**
 * The tree's memory once it has settled: read every `intervalMs` until three readings in a row of
 * its pages counted once lie within `toleranceBytes`, or `timeoutMs` has passed (`settled: false`).
 */
export async function settledTreeMemory(root, { intervalMs = 500, toleranceBytes = 1048576, timeoutMs = 20_000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  const readings = [];
  for (;;) {
    readings.push(treeMemory(root));
    const recent = readings.slice(-3).map((reading) => reading.onceBytes);
    if (recent.length === 3 && Math.max(...recent) - Math.min(...recent) <= toleranceBytes) {
      return { ...readings.at(-1), settled: true };
    }
    if (Date.now() >= deadline) return { ...readings.at(-1), settled: false };
    await sleep(intervalMs);
  }
}
