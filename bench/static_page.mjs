// A page built by Vite from ui/ into a scratch folder, and a loopback HTTP server for it, for the
// benchmarks that run a page in a bare browser.

import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const UI_DIR = fileURLToPath(new URL('../ui/', import.meta.url));

/** Builds the page with `vite build` and the extra `viteArguments`; returns the output folder. */
export function buildPage(viteArguments = []) {
  const outDir = mkdtempSync(join(tmpdir(), 'quarrow-bench-page-'));
  const built = spawnSync('npx', ['vite', 'build', ...viteArguments, '--outDir', outDir, '--logLevel', 'error'], {
    cwd: UI_DIR,
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  if (built.status !== 0) throw new Error('building the page failed');
  return outDir;
}

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2' };

/**
 * Serves the files of `root` on a free loopback port; `headScript`, when given, is served as
 * /bench-host.js and loaded as the first script of the page's head. Answers `{ server, origin }`.
 */
export function servePage(root, { headScript } = {}) {
  const server = createServer((request, response) => {
    const path = new URL(request.url ?? '/', 'http://127.0.0.1').pathname;
    if (headScript !== undefined && path === '/bench-host.js') {
      return response.writeHead(200, { 'Content-Type': TYPES['.js'] }).end(readFileSync(headScript));
    }
    const file = resolve(root, `.${path === '/' ? '/index.html' : path}`);
    const type = TYPES[extname(file)];
    if (!file.startsWith(root + sep) || type === undefined) return response.writeHead(404).end();
    try {
      let body = readFileSync(file);
      if (headScript !== undefined && path === '/') {
        body = body.toString('utf8').replace('<head>', '<head><script src="/bench-host.js"></script>');
      }
      response.writeHead(200, { 'Content-Type': type }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done({ server, origin: `http://127.0.0.1:${server.address().port}/` })));
}
