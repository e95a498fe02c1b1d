// A static file server for the built site on 127.0.0.1, as a static web host
// serves it: each file with its type (.wasm as application/wasm), nothing
// else, each with an entity tag it answers a revalidation (304) by, and
// "Cache-Control: no-cache" (kept, but asked again before each use). Listens
// on a free port; tests stop it to take the network away.
// With { compress: true } it also compresses as such a host does (brotli or
// gzip, as the browser accepts) and counts the bytes it sends.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

// Already compressed formats are sent as they are.
const COMPRESSIBLE = new Set(['.html', '.js', '.mjs', '.css', '.wasm', '.json', '.webmanifest', '.svg', '.txt', '.bmp', '.ico', '.cur']);

const ENCODERS = {
  br: (body) => zlib.brotliCompressSync(body, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }),
  gzip: (body) => zlib.gzipSync(body, { level: 9 }),
};

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.gif': 'image/gif',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.cur': 'image/x-icon',
  '.bmp': 'image/bmp',
  '.webp': 'image/webp',
  '.txt': 'text/plain; charset=utf-8',
};

class SiteServer {
  constructor(root, { compress = false } = {}) {
    this.root = path.resolve(root);
    this.compress = compress;
    this.bytesSent = 0;
    this.compressed = new Map();
    this.requests = [];
    this.methods = [];
    this.server = null;
    this.port = 0;
  }

  // The file a request path names inside the site folder, or null when it
  // would lie outside it.
  fileFor(urlPath) {
    let relative = decodeURIComponent(urlPath.split('?')[0]);
    if (relative.endsWith('/')) relative += 'index.html';
    const file = path.resolve(this.root, '.' + relative);
    return file === this.root || file.startsWith(this.root + path.sep) ? file : null;
  }

  handle(request, response) {
    this.requests.push(request.url);
    this.methods.push(request.method);
    const file = this.fileFor(request.url);
    let body;
    try {
      body = file && fs.readFileSync(file);
    } catch {
      body = null;
    }
    if (!body) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    const extension = path.extname(file).toLowerCase();
    const tag = `"${crypto.createHash('sha256').update(body).digest('base64url').slice(0, 22)}"`;
    const headers = { 'Content-Type': TYPES[extension] || 'application/octet-stream', 'Cache-Control': 'no-cache', ETag: tag };
    if (request.headers['if-none-match'] === tag) {
      response.writeHead(304, headers);
      response.end();
      return;
    }
    if (this.compress && COMPRESSIBLE.has(extension)) {
      const accepted = String(request.headers['accept-encoding'] || '');
      const encoding = Object.keys(ENCODERS).find((name) => accepted.includes(name));
      if (encoding) {
        // Compressed once per file version, as a host that stores its files compressed.
        const key = `${file}|${encoding}|${tag}`;
        if (!this.compressed.has(key)) this.compressed.set(key, ENCODERS[encoding](body));
        body = this.compressed.get(key);
        headers['Content-Encoding'] = encoding;
        headers.Vary = 'Accept-Encoding';
      }
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    if (request.method !== 'HEAD') this.bytesSent += body.length;
    response.end(request.method === 'HEAD' ? undefined : body);
  }

  // Starts listening; the same port again after a stop, so that the site's
  // origin (and its service worker's scope) stays the same.
  async start() {
    this.server = http.createServer((request, response) => this.handle(request, response));
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(this.port, '127.0.0.1', resolve);
    });
    this.port = this.server.address().port;
    return this;
  }

  async stop() {
    if (!this.server) return;
    const server = this.server;
    this.server = null;
    server.closeAllConnections?.();
    await new Promise((resolve) => server.close(resolve));
  }

  get url() {
    return `http://127.0.0.1:${this.port}/`;
  }
}

module.exports = { SiteServer };
