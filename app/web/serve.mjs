// Serves the web game's folder on the loopback address: `node serve.mjs FOLDER [PORT] [HOST]`, or
// imported by the browser tests (serveFolder). Only files inside the folder are served, read-only;
// anything else answers 404.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

export function serveFolder(folder, port = 0, host = "127.0.0.1") {
  const root = fs.realpathSync(folder);
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith("/")) name += "index.html";
    const file = path.resolve(root, "." + name);
    const inside = file === root || file.startsWith(root + path.sep);
    let real = null;
    try {
      real = inside ? fs.realpathSync(file) : null;
    } catch {}
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405).end();
      return;
    }
    if (!real || !real.startsWith(root + path.sep) || !fs.statSync(real).isFile()) {
      response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
      return;
    }
    const headers = {
      "Content-Type": TYPES[path.extname(real)] || "application/octet-stream",
      "Cache-Control": "no-cache",
    };
    let body = fs.readFileSync(real);
    if (/\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
      body = zlib.gzipSync(body, { level: 6 });
      headers["Content-Encoding"] = "gzip";
    }
    headers["Content-Length"] = body.length;
    response.writeHead(200, headers);
    response.end(request.method === "HEAD" ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder, port = "8080", host = "127.0.0.1"] = process.argv.slice(2);
  if (!folder || !/^\d+$/.test(port) || Number(port) > 65535) {
    console.error("usage: node serve.mjs FOLDER [PORT] [HOST]");
    process.exit(2);
  }
  serveFolder(folder, Number(port), host).then(
    (server) => {
      const { address, port: p } = server.address();
      console.log(`Lootline is served on http://${address}:${p}/ (Ctrl+C stops)`);
    },
    (e) => {
      console.error(`cannot serve on port ${port}: ${e.message}`);
      process.exit(1);
    });
}
