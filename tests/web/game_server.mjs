// The game's own server for the browser tests: slots-server serving a site of the web build
// (--web DIR) beside its API on 127.0.0.1, with a temporary database that goes with it. It can
// be stopped and started again on the same port and database, as a server that went away and
// came back. The binary is SLOTS_SERVER_BIN.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";

export const serverBinary = process.env.SLOTS_SERVER_BIN;

function start(site, db, listen) {
  return new Promise((resolve, reject) => {
    const child = spawn(serverBinary, ["--listen", listen, "--db", db, "--web", site, "--io-threads", "1", "--threads", "4",
      "--min-free-disk", "0"],
      { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    const fail = (why) => reject(new Error(`slots-server did not start: ${why}`));
    child.once("error", (e) => fail(e.message));
    child.once("exit", (code) => fail(`it ended with ${code}`));
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const m = /^listening (\S+)$/m.exec(out);
      if (!m) return;
      child.removeAllListeners("exit");
      child.stdout.removeAllListeners("data");
      child.stdout.resume();
      resolve({ child, address: m[1] });
    });
  });
}

// Starts a server for `site`; resolves to {url, stop(), restart(), post(path, fields), close()}.
export async function startGameServer(site) {
  const dir = mkdtempSync(path.join(os.tmpdir(), "slots-web-server-"));
  const db = path.join(dir, "server.db");
  let { child, address } = await start(site, db, "127.0.0.1:0");
  const url = `http://${address}/`;
  const stop = () => new Promise((resolve) => {
    if (!child || child.exitCode !== null) return resolve();
    child.once("exit", () => resolve());
    child.kill("SIGTERM");
  });
  return {
    url,
    // The server goes away (its database stays).
    stop: async () => { await stop(); child = null; },
    // It comes back on the same address and database.
    restart: async () => { ({ child } = await start(site, db, address)); },
    // POSTs a URL-encoded form to the server's API; resolves to the reply's status and text.
    async post(apiPath, fields) {
      const reply = await fetch(new URL(apiPath, url), { method: "POST", body: new URLSearchParams(fields) });
      return { status: reply.status, text: await reply.text() };
    },
    async get(apiPath) {
      const reply = await fetch(new URL(apiPath, url));
      return { status: reply.status, bytes: Buffer.from(await reply.arrayBuffer()) };
    },
    async close() {
      await stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
