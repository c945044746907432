import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, resolve, sep } from 'node:path';

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
};

// The policy the desktop host serves the page under, with the loopback origin standing in for its
// custom scheme and no IPC origin: the page must need nothing beyond its own files.
const CONTENT_SECURITY_POLICY = [
  "default-src 'self'",
  "connect-src 'none'",
  "font-src 'self'",
  "img-src 'self' data: blob:",
  "object-src 'none'",
  "script-src 'self'",
  "worker-src blob:",
  "style-src 'self' 'unsafe-inline'",
  "frame-ancestors 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

export interface StaticServer {
  origin: string;
  close(): Promise<void>;
}

/** Serves the files below `root` on 127.0.0.1 at a free port; "/" gives index.html. */
export async function serveDirectory(root: string): Promise<StaticServer> {
  const rootDir = resolve(root);
  const server = createServer((request, response) => {
    const pathname = new URL(request.url ?? '/', 'http://127.0.0.1').pathname;
    const filePath = resolve(rootDir, `.${pathname === '/' ? '/index.html' : pathname}`);
    const contentType = CONTENT_TYPES[extname(filePath)];
    if (!filePath.startsWith(rootDir + sep) || contentType === undefined || request.method !== 'GET') {
      response.writeHead(404).end();
      return;
    }
    readFile(filePath).then(
      (body) => {
        response
          .writeHead(200, { 'Content-Type': contentType, 'Content-Security-Policy': CONTENT_SECURITY_POLICY })
          .end(body);
      },
      () => {
        response.writeHead(404).end();
      },
    );
  });

  await new Promise<void>((resolveListen, rejectListen) => {
    server.once('error', rejectListen);
    server.listen(0, '127.0.0.1', () => resolveListen());
  });
  const { port } = server.address() as AddressInfo;

  return {
    origin: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise<void>((resolveClose, rejectClose) => {
        server.closeAllConnections();
        server.close((error) => (error ? rejectClose(error) : resolveClose()));
      }),
  };
}
