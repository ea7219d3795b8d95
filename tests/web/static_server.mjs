// A small static server for the browser tests: serves a site folder of the web build on
// 127.0.0.1 with the content types, precompressed gzip files and caching headers a real server
// gives it (hashed names kept for ever, the page never cached). The tests switch to
// slots-server's own static serving once it has one.
import { createServer } from "node:http";
import { promises as fs } from "node:fs";
import path from "node:path";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".wasm": "application/wasm",
  ".webp": "image/webp",
  ".ogg": "audio/ogg",
  ".png": "image/png",
};
// NAME.0123456789abcdef.EXT: content-addressed, never changes.
const kHashed = /\.[0-9a-f]{16}\.[a-z0-9]+$/;

// Serves `root`; resolves to {url, close(), bytesSent(), posts} once listening on a free port.
// Every POST is answered 404 (no game server here) and kept in `posts`: {path, type, body}.
export async function serveSite(folder) {
  const root = path.resolve(folder);
  let sent = 0;
  const posts = [];
  const server = createServer(async (req, res) => {
    if (req.method === "POST") {
      const parts = [];
      for await (const part of req) parts.push(part);
      posts.push({ path: req.url, type: req.headers["content-type"] || "", body: Buffer.concat(parts).toString("latin1") });
      res.writeHead(404, { "Content-Type": "text/plain" });
      res.end("no game server here\n");
      return;
    }
    try {
      const url = new URL(req.url, "http://x");
      let rel = decodeURIComponent(url.pathname);
      if (rel.endsWith("/")) rel += "index.html";
      const file = path.join(root, path.normalize(rel));
      if (!file.startsWith(root + path.sep)) throw Object.assign(new Error("outside"), { code: "ENOENT" });
      const type = kTypes[path.extname(file)] || "application/octet-stream";
      let body, encoding = null;
      if (/\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
        body = await fs.readFile(file + ".gz").catch(() => null);
        if (body) encoding = "gzip";
      }
      if (!body) body = await fs.readFile(file);
      const headers = {
        "Content-Type": type,
        "Content-Length": body.length,
        "Cache-Control": kHashed.test(file) ? "public, max-age=31536000, immutable" : "no-cache",
        "X-Content-Type-Options": "nosniff",
        Vary: "Accept-Encoding",
      };
      if (encoding) headers["Content-Encoding"] = encoding;
      res.writeHead(200, headers);
      sent += body.length;
      res.end(req.method === "HEAD" ? undefined : body);
    } catch (e) {
      res.writeHead(e.code === "ENOENT" || e.code === "EISDIR" ? 404 : 500, { "Content-Type": "text/plain" });
      res.end("not found\n");
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    bytesSent: () => sent,
    posts,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}
