// Child processes started in their own process groups, so that each one can be stopped together with
// everything it started (the driver starts the app, the app starts WebKit's helper processes).
// Every process started here carries a marker in its environment, which its descendants inherit,
// so that one that left its group (a daemon started over D-Bus) is found as well.

import { spawn } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { waitFor } from './wait.mjs';

const MARKER = `QUARROW_PROCESS_TREE=${randomUUID()}`;
const groups = new Set();

// Live (not zombie) processes whose /proc entry passes `select(pid, stat fields after the command)`.
function liveProcesses(select) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' '); // state, ppid, pgrp, ...
      if (fields[0] !== 'Z' && select(Number(entry), fields)) found.push(Number(entry));
    } catch {
      // the process ended while being read
    }
  }
  return found;
}

function groupMembers(groupId) {
  return liveProcesses((pid, [, , pgrp]) => Number(pgrp) === groupId);
}

/** Live processes started here or by anything started here, wherever their group. */
export function processesLeft() {
  return liveProcesses((pid) => {
    try {
      return readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(MARKER);
    } catch {
      return false;
    }
  });
}

/**
 * The processes of `processesLeft` that run the program at `executable` (a real path), also after
 * the file was replaced, when the kernel names it "<path> (deleted)".
 */
export function processesRunning(executable) {
  return processesLeft().filter((pid) => {
    try {
      return [executable, `${executable} (deleted)`].includes(readlinkSync(`/proc/${pid}/exe`));
    } catch {
      return false;
    }
  });
}

/** Live children of `parent` whose command name (as the kernel keeps it, 15 characters) is `command`. */
export function childProcesses(parent, command) {
  return liveProcesses((pid, [, ppid]) => {
    try {
      return Number(ppid) === parent && readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === command;
    } catch {
      return false;
    }
  });
}

function kill(target, signal) {
  try {
    process.kill(target, signal);
  } catch {
    // already gone
  }
}

// Last resort when the script ends without stopping everything (an uncaught error, a signal).
function killEverythingNow() {
  for (const group of groups) kill(-group.pid, 'SIGKILL');
  for (const pid of processesLeft()) kill(pid, 'SIGKILL');
}
process.on('exit', killEverythingNow);
for (const [signal, status] of [['SIGHUP', 129], ['SIGINT', 130], ['SIGTERM', 143]]) {
  process.on(signal, () => {
    killEverythingNow();
    process.exit(status);
  });
}

/**
 * Starts `command` as the leader of a new process group. Output is kept (the last 64 KiB) for
 * failure reports. `extraFds` adds pipes after stderr (fd 3, ...).
 */
export function startGroup(command, args, { env = process.env, extraFds = 0 } = {}) {
  const stdio = ['ignore', 'pipe', 'pipe', ...Array(extraFds).fill('pipe')];
  const [markerName, markerValue] = MARKER.split('=');
  const child = spawn(command, args, { env: { ...env, [markerName]: markerValue }, stdio, detached: true });
  let output = '';
  const keep = (chunk) => {
    output = (output + chunk.toString()).slice(-65_536);
  };
  child.stdout.on('data', keep);
  child.stderr.on('data', keep);
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const started = new Promise((resolve, reject) => {
    child.once('spawn', resolve);
    child.once('error', (error) => reject(new Error(`cannot start ${command}: ${error.message}`)));
  });
  const group = {
    pid: child.pid,
    child,
    started,
    exited,
    output: () => output,
    /** Stops the whole group: SIGTERM, then SIGKILL if a member is still alive after `graceMs`. */
    async stop(graceMs = 3000) {
      kill(-group.pid, 'SIGTERM');
      try {
        await waitFor(`process group ${group.pid} to exit`, () => groupMembers(group.pid).length === 0, {
          timeoutMs: graceMs,
        });
      } catch {
        kill(-group.pid, 'SIGKILL');
        await waitFor(`process group ${group.pid} to die`, () => groupMembers(group.pid).length === 0);
      }
      await exited;
      groups.delete(group);
    },
  };
  if (child.pid !== undefined) groups.add(group);
  return group;
}

/** Stops every group still running, then anything started from them that left its group. */
export async function stopEverything() {
  for (const group of [...groups].reverse()) await group.stop();
  const escaped = processesLeft();
  for (const pid of escaped) kill(pid, 'SIGTERM');
  await waitFor('processes that left their group to exit', () => processesLeft().length === 0).catch(() => {
    for (const pid of processesLeft()) kill(pid, 'SIGKILL');
    return waitFor('processes that left their group to die', () => processesLeft().length === 0);
  });
}
