// A private X server: Xvfb on the first free display, which it reports once it accepts clients.
// With `framebufferFolder`, the screen is also kept there as the XWD file Xvfb_screen0, which shows
// what the server shows at any moment.

import { startGroup } from './processes.mjs';

export async function startXvfb({ width = 1920, height = 1080, framebufferFolder } = {}) {
  const framebuffer = framebufferFolder === undefined ? [] : ['-fbdir', framebufferFolder];
  const server = startGroup('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', ...framebuffer], {
    extraFds: 1,
  });
  await server.started;
  const display = await new Promise((resolve, reject) => {
    let text = '';
    server.child.stdio[3].on('data', (chunk) => {
      text += chunk.toString();
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    server.exited.then(({ code, signal }) =>
      reject(new Error(`Xvfb exited (${signal ?? code}) before reporting its display:\n${server.output()}`)),
    );
  });
  return { display, output: server.output };
}
