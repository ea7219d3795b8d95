// The page of the web build, served by the game's own server (slots-server --web DIR) with a
// temporary database: the game starts in the lobby within the download budget, one tab plays,
// a reload keeps the balance, the settings and the game history and goes on with a free-spin
// series, the test hooks exist only in the test variant,
// and both drawing back-ends keep the draw list's contract on the test card.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch } from "./browser.mjs";
import { startGameServer } from "./game_server.mjs";
import { skip, kSite, kTestSite, open, until, playing, hook, untilHook, inScene, tap } from "./harness.mjs";

const kLobbyBudget = 8 * 1000 * 1000; // bytes transferred until the lobby plays

let browser, site, testSite;
before(async () => {
  if (skip) return;
  [browser, site, testSite] = await Promise.all([launch(), startGameServer(kSite), startGameServer(kTestSite)]);
});
after(async () => {
  await browser?.close();
  await site?.close();
  await testSite?.close();
});

test("the game starts in the lobby within the download budget and plays on the browser's frames", { skip }, async () => {
  const { ctx, page, errors, received } = await open(browser, testSite.url);
  await playing(page);
  assert.ok(received.bytes <= kLobbyBudget, `${received.bytes} bytes before the lobby played`);
  const first = await hook(page, "dump scene");
  assert.equal(first.scene, "Lobby");
  assert.equal(await page.$eval("#loading", (e) => e.classList.contains("hidden")), true, "the loading bar is gone");
  await untilHook(page, "dump scene", (s) => s.frames > first.frames + 10);
  assert.deepEqual(errors, []);
  await ctx.close();
});

test("a second tab of the game says it is open elsewhere and does not play", { skip }, async () => {
  const { ctx, page } = await open(browser, testSite.url);
  await playing(page);
  const second = await ctx.newPage();
  await second.goto(testSite.url);
  await until(second, () => window.Slots?.page?.state === "elsewhere");
  assert.equal(await second.$eval("#elsewhere", (e) => getComputedStyle(e).display), "flex");
  assert.equal(await second.evaluate(() => window.Slots.module), undefined, "no game runs in the second tab");
  // While the first one plays, "Play here" says so and stays.
  await second.click("#play-here");
  await until(second, () => document.getElementById("elsewhere-note").textContent !== "");
  assert.equal(await second.evaluate(() => Slots.page.state), "elsewhere");
  // Once the first tab has closed (and let go of the game), the second one plays after "Play here".
  await page.close();
  await until(second, async () => !(await navigator.locks.query()).held.some((l) => l.name === "slots-game"));
  await Promise.all([second.waitForNavigation(), second.click("#play-here")]);
  await playing(second);
  await ctx.close();
});

const spinByKey = async (page) => {
  const before = await untilHook(page, "dump machine", (m) => m.isInput);
  await page.keyboard.down("Space");
  await page.keyboard.up("Space");
  return untilHook(page, "dump machine", (m) => m.totalSpin > before.totalSpin && m.isInput);
};
// The game saves after each spin; the browser's storage has it once every save is done.
const saved = (page) => untilHook(page, "dump scene", (s) => s.savesPending === 0);
const text = (object) => object.components.find((c) => c.type === "Text")?.text;

test("a reload keeps the balance, the settings, the device and the game history", { skip }, async () => {
  const { ctx, page } = await open(browser, `${testSite.url}?scene=Game&seed=11`);
  await playing(page);
  await inScene(page, "Game");
  const start = await untilHook(page, "dump machine", (m) => m.isInput);
  let spun;
  for (let k = 0; k < 2; ++k) spun = await spinByKey(page);
  assert.notEqual(spun.money, start.money, "the spins moved the balance");
  await saved(page);
  const history = await hook(page, "dump history");
  assert.equal(history.length, 2, JSON.stringify(history));
  assert.equal(history[0].after, spun.money, "the newest round ends at the balance shown");
  const settings = await hook(page, "dump settings");
  const { device } = await hook(page, "dump device");
  await page.reload();
  await playing(page);
  await inScene(page, "Game");
  const after = await untilHook(page, "dump machine", (m) => m.isInput);
  assert.equal(after.money, spun.money, "the same balance after the reload");
  assert.equal(after.labels.moneyLabel.replace(/,/g, ""), String(Math.round(spun.money)), "the balance label shows it");
  assert.deepEqual(await hook(page, "dump device"), { device });
  // Every setting survives; the level and the experience inside it may move on as the machine
  // starts (it settles experience kept beyond a level into the next one, as on the desktop).
  const reloaded = await hook(page, "dump settings");
  for (const [key, value] of Object.entries(settings)) {
    if (key === "playerLevel" || key === "playerCurEXP") continue;
    if (key.endsWith(".boosterLeft")) {
      // A running booster counts down, and its time left is saved every second: the reload's
      // seconds may come off it, never more than they took.
      const spent = Number(value) - Number(reloaded[key]);
      assert.ok(spent >= 0 && spent <= 20, `setting ${key}: ${value} before, ${reloaded[key]} after`);
      continue;
    }
    assert.deepEqual(reloaded[key], value, `setting ${key}`);
  }
  // (A level not reached yet is not stored.)
  const level = (s) => Number(s.playerLevel ?? 0);
  assert.ok(level(reloaded) >= level(settings), JSON.stringify([settings, reloaded]));
  // The rounds played before the reload, as they were, on the history screen too.
  assert.deepEqual(await hook(page, "dump history"), history);
  await tap(page, "butHistory");
  const position = await untilHook(page, "dump object Position", (o) => text(o) !== "");
  assert.equal(text(position), "ROUND 1 OF 2 (NEWEST FIRST)");
  await tap(page, "butCloseHistory");
  // A round played after the reload goes on from them.
  const next = await spinByKey(page);
  const grown = await hook(page, "dump history");
  assert.equal(grown.length, 3);
  assert.deepEqual(grown.slice(1), history);
  assert.equal(grown[0].before, after.money, JSON.stringify(grown[0]));
  assert.equal(grown[0].after, next.money);
  await ctx.close();
});

test("a reload in a free-spin series goes on with the same spins left, boost symbol and balance", { skip }, async () => {
  const { ctx, page } = await open(browser, `${testSite.url}?scene=Game&seed=3`);
  await playing(page);
  await inScene(page, "Game");
  await untilHook(page, "dump machine", (m) => m.isInput);
  const symbols = await hook(page, "dump symbols");
  const scatter = symbols.find((s) => s.tyleStyle === "Scatter")?.index;
  const plain = symbols.filter((s) => s.tyleStyle === "Normal").map((s) => s.index);
  assert.ok(scatter !== undefined && plain.length >= 5, JSON.stringify(symbols));
  // Three scatters on the first, second and third reels' middle rows, no line of any symbol.
  const grid = [];
  for (let reel = 0; reel < 5; ++reel)
    grid.push(plain[reel % 5], reel < 3 ? scatter : plain[(reel + 2) % 5], plain[(reel + 4) % 5]);
  assert.deepEqual(await hook(page, `force-result ${grid.join(" ")}`), { ok: true });
  await tap(page, "butSpin");
  const won = await untilHook(page, "dump machine", (m) => m.totalFreeSpins > 0 && m.indexRandom >= 0);
  // Into the series: a free spin played (the series plays by itself).
  const into = await untilHook(page, "dump machine", (m) => m.totalFreeSpins > 0 && m.totalFreeSpins < won.totalFreeSpins, 60000);
  // The tab goes to the background (the game pauses and saves), then the browser reloads it.
  await page.evaluate(() => Slots.module._slots_hidden(1));
  await saved(page);
  const left = await hook(page, "dump machine");
  assert.ok(left.totalFreeSpins > 0 && left.totalFreeSpins <= into.totalFreeSpins, JSON.stringify(left));
  await page.reload();
  await playing(page);
  await inScene(page, "Game");
  const resumed = await hook(page, "dump machine");
  assert.equal(resumed.totalFreeSpins, left.totalFreeSpins, "the same free spins left");
  assert.equal(resumed.indexRandom, left.indexRandom, "the same boost symbol");
  assert.equal(resumed.money, left.money, "the same balance");
  assert.equal(resumed.seriesWin, left.seriesWin, "the same series win so far");
  assert.equal(resumed.labels.freeSpinsLabel, String(left.totalFreeSpins));
  // And the series plays on by itself, taking no stake.
  const on = await untilHook(page, "dump machine", (m) => m.totalFreeSpins < left.totalFreeSpins, 60000);
  assert.equal(on.ledger.stake, undefined, JSON.stringify(on.ledger));
  await ctx.close();
});

test("the page the server gives players has no test hooks; the test variant has them", { skip }, async () => {
  const plain = await open(browser, site.url);
  await playing(plain.page);
  assert.equal(await plain.page.evaluate(() => typeof Slots.module._slots_test), "undefined");
  assert.equal(await plain.page.evaluate(() => typeof Slots.module._slots_pointer), "function");
  await plain.ctx.close();
  const tested = await open(browser, testSite.url);
  await playing(tested.page);
  assert.equal(await tested.page.evaluate(() => typeof Slots.module._slots_test), "function");
  await tested.ctx.close();
});

// What the draw list's contract says the test card (test_hooks.cpp) shows at each point.
const kBackground = [10, 20, 30];
const kCard = [
  ["background", 5, 5, kBackground],
  ["half red blended over it", 150, 150, [133, 10, 15]],
  ["picture quarters", 325, 125, [255, 0, 0]], ["", 375, 125, [0, 255, 0]], ["", 325, 175, [0, 0, 255]], ["", 375, 175, [255, 255, 255]],
  ["tinted picture", 475, 125, [128, 0, 0]], ["", 525, 175, [128, 255, 255]],
  ["flipped picture", 625, 125, [0, 0, 255]], ["", 625, 175, [255, 0, 0]],
  ["quarter turn clockwise", 825, 125, [255, 0, 0]], ["", 775, 125, [0, 0, 255]], ["", 825, 175, [0, 255, 0]],
  ["clip rounded outwards", 949.5, 150, [255, 255, 0]], ["", 951.5, 150, kBackground],
  ["outline", 100.5, 350, [0, 255, 0]], ["", 150, 300.5, [0, 255, 0]], ["", 150, 399.5, [0, 255, 0]], ["", 101.5, 350, kBackground],
  ["triangle in its first vertex's colour", 310, 310, [255, 0, 255]], ["", 390, 302, [255, 0, 255]],
  ["", 302, 390, [255, 0, 255]], ["", 390, 390, kBackground],
  ["glyph times its run's colour", 520, 320, [0, 0, 255]], ["", 570, 320, [0, 128, 0]], ["", 545, 320, kBackground],
];

for (const renderer of ["software", "webgl"]) {
  test(`the ${renderer} back-end draws the test card as the draw list's contract says`, { skip }, async () => {
    const { ctx, page } = await open(browser, `${testSite.url}?renderer=${renderer}`);
    await playing(page);
    const points = kCard.map(([, x, y]) => `${x} ${y}`).join(" ");
    const card = await hook(page, `test-card ${points}`);
    assert.equal(card.renderer, renderer);
    let name = "";
    kCard.forEach(([label, x, y, want], i) => {
      name = label || name;
      const got = card.pixels[i];
      const near = want.every((v, k) => Math.abs(v - got[k]) <= 2);
      assert.ok(near, `${name} at (${x}, ${y}): ${got.slice(0, 3)} instead of ${want}`);
    });
    if (renderer === "webgl")
      assert.ok(card.drawCalls <= 8, `${card.drawCalls} draw calls: batches split only where the texture or clip changes`);
    await ctx.close();
  });
}
