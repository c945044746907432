// A private D-Bus session bus for the benchmark's app runs, as a desktop session would have.

import { startGroup } from './processes.mjs';

export async function startDbusSession() {
  const daemon = startGroup('dbus-daemon', ['--session', '--nofork', '--print-address=3'], { extraFds: 1 });
  await daemon.started;
  const address = await new Promise((resolve, reject) => {
    let text = '';
    daemon.child.stdio[3].on('data', (chunk) => {
      text += chunk.toString();
      if (text.includes('\n')) resolve(text.trim());
    });
    daemon.exited.then(({ code, signal }) =>
      reject(new Error(`dbus-daemon exited (${signal ?? code}) before reporting its address:\n${daemon.output()}`)),
    );
  });
  return { address };
}
