// The web build in headless Chromium: the page loads from a local server, the game starts in
// the lobby within the download budget, one tab plays, the browser's storage keeps the game's
// files across a reload, a phone's viewport shows the whole 16:9 screen, the test hooks exist
// only in the test variant, and a forced win spun with the keyboard pays.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { serveSite } from "./static_server.mjs";
import { launch, findChromium } from "./browser.mjs";

const kSite = process.env.SLOTS_WEB_SITE;
const kTestSite = process.env.SLOTS_WEB_TEST_SITE;
const kLobbyBudget = 8 * 1000 * 1000; // bytes transferred until the lobby plays
const chromium = findChromium();
const skip = !chromium ? "chromium is not installed (scripts/setup installs it)" : !kSite || !kTestSite ? "SLOTS_WEB_SITE and SLOTS_WEB_TEST_SITE are not set" : false;

let browser, site, testSite;
before(async () => {
  if (skip) return;
  [browser, site, testSite] = await Promise.all([launch(), serveSite(kSite), serveSite(kTestSite)]);
});
after(async () => {
  await browser?.close();
  await site?.close();
  await testSite?.close();
});

// Opens `url` in a fresh browser context (its own storage), with options set before the first
// load: puppeteer reloads a page whose isMobile or hasTouch changes.
async function open(url, viewport = { width: 1280, height: 720 }, context = null) {
  const ctx = context || (await browser.createBrowserContext());
  const page = await ctx.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.setViewport(viewport);
  await page.goto(url);
  return { ctx, page, errors };
}

const until = (page, fn, arg, timeout = 30000) => page.waitForFunction(fn, { timeout, polling: 50 }, arg);
const playing = (page) => until(page, () => window.Slots?.page?.state === "playing");
const hook = (page, command) =>
  page.evaluate((c) => JSON.parse(Slots.module.ccall("slots_test", "string", ["string"], [c])), command);

test("the game starts in the lobby, within the download budget, and plays on the browser's frames", { skip }, async () => {
  const before = testSite.bytesSent();
  const { ctx, page, errors } = await open(testSite.url);
  await playing(page);
  const sent = testSite.bytesSent() - before;
  assert.ok(sent <= kLobbyBudget, `${sent} bytes before the lobby played`);
  const first = await hook(page, "dump scene");
  assert.equal(first.scene, "Lobby");
  assert.equal(await page.$eval("#loading", (e) => e.classList.contains("hidden")), true, "the loading bar is gone");
  await until(page, (frames) => JSON.parse(Slots.module.ccall("slots_test", "string", ["string"], ["dump scene"])).frames > frames + 10, first.frames);
  assert.deepEqual(errors, []);
  await ctx.close();
});

test("a second tab of the game says it is open elsewhere and does not play", { skip }, async () => {
  const { ctx, page } = await open(testSite.url);
  await playing(page);
  const second = await ctx.newPage();
  await second.goto(testSite.url);
  await until(second, () => window.Slots?.page?.state === "elsewhere");
  assert.equal(await second.$eval("#elsewhere", (e) => getComputedStyle(e).display), "flex");
  assert.equal(await second.evaluate(() => window.Slots.module), undefined, "no game runs in the second tab");
  // Once the first tab closes, the second one plays after "Play here".
  await page.close();
  await Promise.all([second.waitForNavigation(), second.click("#play-here")]);
  await playing(second);
  await ctx.close();
});

test("the browser's storage keeps the game's files across a reload", { skip }, async () => {
  const { ctx, page } = await open(testSite.url);
  await playing(page);
  const { device } = await hook(page, "dump device");
  assert.match(device, /^[0-9a-f]{32}$/);
  // The page going to the background flushes the settings; the sync to IndexedDB follows.
  await page.evaluate(() => Slots.module._slots_hidden(1));
  await until(page, () => Slots.module.FS.readdir("/data").includes("settings.txt"));
  const settings = await hook(page, "dump settings");
  assert.ok(Object.keys(settings).length > 0);
  await page.reload();
  await playing(page);
  assert.deepEqual(await hook(page, "dump device"), { device }, "the same device after a reload");
  assert.deepEqual(await hook(page, "dump settings"), settings);
  await ctx.close();
});

test("the page players get has no test hooks; the test variant has them", { skip }, async () => {
  const plain = await open(site.url);
  await playing(plain.page);
  assert.equal(await plain.page.evaluate(() => typeof Slots.module._slots_test), "undefined");
  await plain.ctx.close();
  const tested = await open(testSite.url);
  await playing(tested.page);
  assert.equal(await tested.page.evaluate(() => typeof Slots.module._slots_test), "function");
  await tested.ctx.close();
});

test("the game's requests reach its page's origin through the browser, and their failure leaves it playing", { skip }, async () => {
  const seen = testSite.posts.length;
  const { ctx, page, errors } = await open(`${testSite.url}?scene=Game`);
  await playing(page);
  const deadline = Date.now() + 20000;
  let jackpot;
  while (!(jackpot = testSite.posts.slice(seen).find((p) => p.path === "/SLOTs/PHP/jackpot.php")) && Date.now() < deadline)
    await new Promise((r) => setTimeout(r, 100));
  assert.ok(jackpot, "the machine asked for the jackpot");
  assert.equal(jackpot.type, "application/x-www-form-urlencoded");
  assert.match(jackpot.body, /(^|&)add=\d+(&|$)/);
  // The server answered 404: the game plays on (offline, as on the desktop).
  const m = await hook(page, "dump machine");
  assert.equal(m.isInput, true);
  assert.deepEqual(errors, []);
  await ctx.close();
});

test("a phone shows the whole 16:9 screen in landscape and asks to be turned upright", { skip }, async () => {
  // 390 x 844 turned: wider than 16:9, so bars stand beside the screen.
  const phone = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
  const { ctx, page } = await open(testSite.url, phone);
  await playing(page);
  const box = await page.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    const c = document.getElementById("screen");
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, w: r.width, h: r.height,
      vw: innerWidth, vh: innerHeight, bw: c.width, bh: c.height,
      scroll: document.scrollingElement.scrollHeight > innerHeight || document.scrollingElement.scrollWidth > innerWidth,
      turn: getComputedStyle(document.getElementById("turn")).display };
  });
  assert.ok(box.left >= 0 && box.top >= 0 && box.right <= box.vw && box.bottom <= box.vh, JSON.stringify(box));
  assert.ok(Math.abs(box.w / box.h - 16 / 9) < 0.01, `the screen is ${box.w} x ${box.h}`);
  assert.ok(box.h >= box.vh - 1, "it fills the height of a wide viewport");
  assert.ok(box.bw >= box.w * 2, "drawn at the phone's pixel density");
  assert.equal(box.scroll, false);
  assert.equal(box.turn, "none");
  // The full-screen button sits in the bar beside the screen, never over the game.
  const button = await page.$eval("#fullscreen", (b) => {
    const r = b.getBoundingClientRect();
    return { shown: getComputedStyle(b).display !== "none", left: r.left, right: r.right, w: r.width, h: r.height };
  });
  if (await page.evaluate(() => document.fullscreenEnabled)) {
    assert.ok(button.shown && button.w >= 44 && button.h >= 44, JSON.stringify(button));
    assert.ok(button.left >= box.right || button.right <= box.left, `the button ${JSON.stringify(button)} covers the screen`);
  }
  await page.setViewport({ ...phone, width: 390, height: 844, isLandscape: false });
  await until(page, () => getComputedStyle(document.getElementById("turn")).display === "flex");
  await ctx.close();
});

test("a forced win spun with Space pays through the test variant's forced stops", { skip }, async () => {
  const { ctx, page, errors } = await open(`${testSite.url}?scene=Game&seed=5`);
  await playing(page);
  await until(page, () => Slots.page.events.some((e) => e.what === "scene-ready" || e.what === "scene"));
  // The middle row all Sevens (symbol 5): a line win on the first payline.
  const grid = [];
  for (let reel = 0; reel < 5; ++reel) grid.push(0, 5, 1);
  assert.deepEqual(await hook(page, `force-result ${grid.join(" ")}`), { ok: true });
  const start = await hook(page, "dump machine");
  await page.keyboard.down("Space");
  await page.keyboard.up("Space");
  await until(page, (spins) => {
    const m = JSON.parse(Slots.module.ccall("slots_test", "string", ["string"], ["dump machine"]));
    return m.totalSpin > spins && m.isInput && m.lastWin > 0;
  }, start.totalSpin);
  const end = await hook(page, "dump machine");
  assert.deepEqual(end.grid.map((reel) => reel[1]), [5, 5, 5, 5, 5]);
  assert.ok(end.money > start.money - start.totalBet, `balance ${start.money} -> ${end.money}`);
  assert.deepEqual(errors, []);
  await ctx.close();
});

// What the draw list's contract says the test card (test_hooks.cpp) shows at each point.
const kBackground = [10, 20, 30];
const kCard = [
  ["background", 5, 5, kBackground],
  ["half red blended over it", 150, 150, [133, 10, 15]],
  ["picture corners", 305, 105, [255, 0, 0]], ["", 395, 105, [0, 255, 0]], ["", 305, 195, [0, 0, 255]], ["", 395, 195, [255, 255, 255]],
  ["tinted picture", 455, 105, [128, 0, 0]], ["", 545, 195, [128, 255, 255]],
  ["flipped picture", 605, 105, [0, 0, 255]], ["", 605, 195, [255, 0, 0]],
  ["quarter turn clockwise", 845, 105, [255, 0, 0]], ["", 755, 105, [0, 0, 255]], ["", 845, 195, [0, 255, 0]],
  ["clip rounded outwards", 949.5, 150, [255, 255, 0]], ["", 951.5, 150, kBackground],
  ["outline", 100.5, 350, [0, 255, 0]], ["", 150, 300.5, [0, 255, 0]], ["", 150, 399.5, [0, 255, 0]], ["", 101.5, 350, kBackground],
  ["triangle in its first vertex's colour", 310, 310, [255, 0, 255]], ["", 390, 302, [255, 0, 255]],
  ["", 302, 390, [255, 0, 255]], ["", 390, 390, kBackground],
  ["glyph times its run's colour", 520, 320, [0, 0, 255]], ["", 570, 320, [0, 128, 0]], ["", 545, 320, kBackground],
];

test("the WebGL2 back-end draws the test card as the draw list's contract says", { skip }, async () => {
  const { ctx, page } = await open(testSite.url);
  await playing(page);
  const points = kCard.map(([, x, y]) => `${x} ${y}`).join(" ");
  const card = await hook(page, `test-card ${points}`);
  assert.equal(card.missing, 0);
  let name = "";
  kCard.forEach(([label, x, y, want], i) => {
    name = label || name;
    const got = card.pixels[i];
    const near = want.every((v, k) => Math.abs(v - got[k]) <= 2);
    assert.ok(near, `${name} at (${x}, ${y}): ${got.slice(0, 3)} instead of ${want}`);
  });
  assert.ok(card.drawCalls <= 8, `${card.drawCalls} draw calls: batches split only where the texture or clip changes`);
  await ctx.close();
});
