// What the browser tests share: a page of the game opened in a fresh browser context, waits on
// the page and on the test variant's hooks (test_hooks.cpp), the mapping between the logical
// 1280 x 720 screen and the page's CSS pixels, and screenshots read pixel by pixel.
import assert from "node:assert/strict";
import { findChromium } from "./browser.mjs";
import { serverBinary } from "./game_server.mjs";

export const kSite = process.env.SLOTS_WEB_SITE;
export const kTestSite = process.env.SLOTS_WEB_TEST_SITE;
export const desktop = { width: 1280, height: 720 };
// 390 x 844 turned to landscape: wider than 16:9, so bars stand beside the screen.
export const phone = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };

export const skip = !findChromium()
  ? "chromium is not installed (scripts/setup installs it)"
  : !kSite || !kTestSite || !serverBinary
    ? "SLOTS_WEB_SITE, SLOTS_WEB_TEST_SITE and SLOTS_SERVER_BIN are not set"
    : false;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms)); // between polls of the hooks

// Opens `url` in a fresh browser context (its own storage), with the viewport set before the
// first load: puppeteer reloads a page whose isMobile or hasTouch changes. Counts the bytes
// the page receives (compressed, as sent).
export async function open(browser, url, viewport = desktop) {
  const ctx = await browser.createBrowserContext();
  const page = await ctx.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.setViewport(viewport);
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  const received = { bytes: 0 };
  cdp.on("Network.loadingFinished", (e) => { received.bytes += e.encodedDataLength; });
  await page.goto(url);
  return { ctx, page, errors, received };
}

export const until = (page, fn, arg, timeout = 30000) => page.waitForFunction(fn, { timeout, polling: 50 }, arg);
export const playing = (page) => until(page, () => window.Slots?.page?.state === "playing");

export const hook = (page, command) =>
  page.evaluate((c) => JSON.parse(Slots.module.ccall("slots_test", "string", ["string"], [c])), command);

// Asks `command` of the hooks until `predicate` holds for its answer; returns that answer.
export async function untilHook(page, command, predicate, timeout = 30000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const answer = await hook(page, command);
    if (predicate(answer)) return answer;
    if (Date.now() > deadline) assert.fail(`"${command}" never gave what was waited for: ${JSON.stringify(answer).slice(0, 400)}`);
    await sleep(50);
  }
}

// Until the page plays `scene` with every picture it needs loaded.
export async function inScene(page, scene) {
  await until(page, (name) => Slots.page.scene === name &&
    !Slots.page.events.some((e, i, all) => e.what === "scene-loading" && !all.slice(i).some((f) => f.what === "scene-ready")), scene);
  return untilHook(page, "dump scene", (s) => s.scene === scene);
}

// The screen's box on the page, in CSS pixels.
export const screenBox = (page) => page.$eval("#screen", (c) => {
  const r = c.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height, right: r.right, bottom: r.bottom };
});

// The page's CSS point over a logical surface point.
export async function cssPoint(page, x, y) {
  const box = await screenBox(page);
  return { x: box.left + (x * box.width) / 1280, y: box.top + (y * box.height) / 720 };
}

// Where the object `name` is drawn, in CSS pixels.
export async function where(page, name) {
  const at = await hook(page, `where ${name}`);
  assert.ok(!at.error, at.error);
  assert.ok(at.active, `${name} is not shown`);
  return cssPoint(page, at.x, at.y);
}

// A tap on the object `name`: a touch on a touch screen, else a click.
export async function tap(page, name, touch = false) {
  const p = await where(page, name);
  if (touch) await page.touchscreen.tap(p.x, p.y);
  else await page.mouse.click(p.x, p.y);
}

// The page as shown (a screenshot), scaled to `w` x `h`: {w, h, rgba}. Only the part `clip`
// (CSS pixels) when given.
export async function shownPixels(page, w, h, clip = null) {
  const png = await page.screenshot({ encoding: "base64", captureBeyondViewport: false });
  const rgba = await page.evaluate(async (b64, w, h, clip) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const scale = bitmap.width / innerWidth; // screenshot pixels per CSS pixel
    const c = new OffscreenCanvas(w, h);
    const g = c.getContext("2d");
    g.imageSmoothingQuality = "high";
    if (clip) g.drawImage(bitmap, clip.left * scale, clip.top * scale, clip.width * scale, clip.height * scale, 0, 0, w, h);
    else g.drawImage(bitmap, 0, 0, w, h);
    return Array.from(g.getImageData(0, 0, w, h).data);
  }, png, w, h, clip);
  return { w, h, rgba };
}

export function pixelAt(image, x, y) {
  const i = (Math.floor(y) * image.w + Math.floor(x)) * 4;
  return image.rgba.slice(i, i + 3);
}

// How many distinct colours (4 bits a channel) and near-black pixels an image has.
export function colourStats(image) {
  const colours = new Set();
  let dark = 0;
  for (let i = 0; i < image.rgba.length; i += 4) {
    const [r, g, b] = [image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]];
    colours.add(`${r >> 4},${g >> 4},${b >> 4}`);
    if (r + g + b < 30) ++dark;
  }
  return { colours: colours.size, darkShare: dark / (image.rgba.length / 4) };
}

// Until the browser has shown `n` more animation frames.
export const animationFrames = (page, n) => page.evaluate((n) => new Promise((resolve) => {
  const next = (left) => (left ? requestAnimationFrame(() => next(left - 1)) : resolve());
  next(n);
}), n);

// A swipe with one finger from `from` to `to` (CSS pixels), in ten moves a frame apart.
export async function swipe(page, from, to) {
  const cdp = await page.createCDPSession();
  const touch = (type, p) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: p ? [{ x: p.x, y: p.y }] : [] });
  await touch("touchStart", from);
  for (let k = 1; k <= 10; ++k) {
    await touch("touchMove", { x: from.x + ((to.x - from.x) * k) / 10, y: from.y + ((to.y - from.y) * k) / 10 });
    await animationFrames(page, 1);
  }
  await touch("touchEnd");
  await cdp.detach();
}

// A finger held on the page at `at` (CSS pixels) until `released()` resolves.
export async function hold(page, at, released) {
  const cdp = await page.createCDPSession();
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: at.x, y: at.y }] });
  try {
    await released();
  } finally {
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await cdp.detach();
  }
}
