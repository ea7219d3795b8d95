// Debian's Chromium, headless, driven by puppeteer-core (which never downloads a browser of
// its own). The browser is the one on PATH, or SLOTS_CHROMIUM.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

export function findChromium() {
  if (process.env.SLOTS_CHROMIUM) return process.env.SLOTS_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim() || null;
    } catch { /* not this one */ }
  }
  return null;
}

// A fresh browser with its own empty profile; close() removes the profile too.
export async function launch() {
  const executablePath = findChromium();
  const profile = mkdtempSync(path.join(os.tmpdir(), "slots-web-chromium-"));
  const args = [
    "--headless=new",
    // Software WebGL: the machines have no GPU (never --use-gl=swiftshader: no WebGL then).
    "--enable-unsafe-swiftshader",
    // The machines' network is closed: no background connections, updates or sync.
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-quic", "--no-first-run", "--no-default-browser-check",
    // Frames keep coming in a page that headless Chromium thinks is hidden.
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
    "--autoplay-policy=user-gesture-required",
  ];
  // Chromium refuses to start as root without this; it turns the sandbox off, so only then.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath, args, userDataDir: profile, headless: true });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}
