// The browser benchmark: in headless Chromium, the bytes transferred until the lobby plays (and
// the size of its controls as drawn in the viewport), and the frame times of 600 frames of
// auto-play at a machine, for each drawing back-end.
//
//   node tests/web/bench.mjs URL [--renderer software|webgl|both] [--frames N] [--viewport phone] [--finish off]
//
// URL is a slots-server serving the test variant's site (scripts/web --bench starts one). A
// frame's time is its cost on the game's thread (the game's update, drawing, and handing the
// frame to the canvas) with the browser's GL waited for at the end of every frame, so that the
// drawing the browser does apart from the page counts too; the intervals between the page's
// animation frames are given beside it, and the frame's parts (the game's update, the draw
// list, the back-end's drawing, the wait for the browser's GL) in a median frame and in the
// slowest.
import { launch } from "./browser.mjs";

const args = process.argv.slice(2);
const url = args.find((a) => !a.startsWith("--"));
const option = (name, fallback) => {
  const i = args.indexOf(`--${name}`);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
if (!url) {
  console.error("usage: bench.mjs URL [--renderer software|webgl|both] [--frames N] [--viewport phone] [--finish off]");
  process.exit(2);
}
const frames = Number(option("frames", 600));
const renderers = option("renderer", "both") === "both" ? ["software", "webgl"] : [option("renderer")];
const phone = option("viewport", "desktop") === "phone";
const finish = option("finish", "on") !== "off";
const viewport = phone
  ? { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true }
  : { width: 1280, height: 720 };

const until = (page, fn, arg, timeout = 120000) => page.waitForFunction(fn, { timeout, polling: 50 }, arg);
const hook = (page, command) =>
  page.evaluate((c) => JSON.parse(Slots.module.ccall("slots_test", "string", ["string"], [c])), command);

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}
function summary(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return { median: percentile(sorted, 0.5), p99: percentile(sorted, 0.99), max: sorted[sorted.length - 1] };
}
const ms = (v) => `${v.toFixed(2)} ms`;

// Bytes over the wire (compressed, headers included) from the page's request to the lobby
// playing, in a fresh browser context (nothing cached).
async function lobbyBytes(browser) {
  const ctx = await browser.createBrowserContext();
  const page = await ctx.newPage();
  await page.setViewport(viewport);
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  let bytes = 0;
  cdp.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; });
  const started = Date.now();
  await page.goto(url);
  await until(page, () => window.Slots?.page?.state === "playing");
  const seconds = (Date.now() - started) / 1000;
  const atPlay = bytes;
  const targets = await smallestTargets(page);
  await ctx.close();
  return { bytes: atPlay, seconds, targets };
}

// The lobby's controls as drawn, in CSS pixels of this viewport: how many there are, how many
// are under 44 pixels in either direction (the least a finger needs), and the smallest side.
async function smallestTargets(page) {
  await until(page, () => JSON.parse(Slots.module.ccall("slots_test", "string", ["string"], ["dump controls"])).length > 0);
  const scale = await page.$eval("#screen", (c) => c.getBoundingClientRect().width / 1280);
  const seen = new Map();
  for (const c of await hook(page, "dump controls")) seen.set(c.name, Math.min(c.w, c.h) * scale);
  const sides = [...seen.values()];
  return { controls: sides.length, under44: sides.filter((v) => v < 44).length, smallest: Math.min(...sides) };
}

async function framesOf(browser, renderer) {
  const ctx = await browser.createBrowserContext();
  const page = await ctx.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.setViewport(viewport);
  await page.goto(`${url}?scene=Game&seed=7&mute&renderer=${renderer}`);
  await until(page, () => window.Slots?.page?.state === "playing" &&
    Slots.page.events.some((e) => e.what === "scene-ready" || e.what === "scene"));
  await until(page, () => JSON.parse(Slots.module.ccall("slots_test", "string", ["string"], ["dump machine"])).isInput);
  // Auto-play: Space held for two seconds of game time switches auto-spin on.
  await page.keyboard.down("Space");
  await until(page, () => JSON.parse(Slots.module.ccall("slots_test", "string", ["string"], ["dump machine"])).isAuto);
  await page.keyboard.up("Space");
  if (finish) await hook(page, "finish-frames on");
  const first = (await hook(page, "dump scene")).frames;
  // The page's own animation frames, stamped while the game plays its frames.
  await page.evaluate(() => {
    window.benchStamps = [];
    const stamp = (t) => { window.benchStamps.push(t); requestAnimationFrame(stamp); };
    requestAnimationFrame(stamp);
  });
  await until(page, (target) =>
    JSON.parse(Slots.module.ccall("slots_test", "string", ["string"], ["dump scene"])).frames >= target, first + frames);
  const costs = await hook(page, "dump frame-costs");
  const stamps = await page.evaluate(() => window.benchStamps);
  const machine = await hook(page, "dump machine");
  await ctx.close();
  const n = Math.min(frames, costs.ms.length);
  const cost = costs.ms.slice(-n), loads = costs.loads.slice(-n);
  const intervals = stamps.slice(1).map((t, i) => t - stamps[i]).slice(-n);
  const steady = cost.filter((_, i) => loads[i] === 0); // frames that met no picture for the first time
  // Where the slowest frames (those at or over the 99th percentile) spent their time.
  const p99 = summary(cost).p99;
  const slow = cost.map((c, i) => i).filter((i) => cost[i] >= p99);
  const parts = {};
  for (const part of ["update", "list", "show", "finish"]) {
    const values = costs[part].slice(-n);
    parts[part] = { median: summary(values).median, slow: slow.reduce((a, i) => a + values[i], 0) / slow.length };
  }
  // Each of the slowest frames apart: its cost, its parts and the pictures it met first.
  const slowest = slow.sort((a, b) => cost[b] - cost[a]).map((i) => ({
    ms: cost[i], loads: loads[i],
    ...Object.fromEntries(["update", "list", "show", "finish"].map((part) => [part, costs[part].slice(-n)[i]])),
  }));
  return { cost: summary(cost), steady: summary(steady), interval: summary(intervals), frames: n, loading: loads.filter((l) => l > 0).length,
    spins: machine.totalSpin, parts, slow: slow.length, slowest, errors };
}

const browser = await launch();
try {
  const lobby = await lobbyBytes(browser);
  console.log(`lobby playing after ${(lobby.bytes / 1e6).toFixed(2)} MB transferred (${lobby.seconds.toFixed(1)} s); ` +
    `its controls: ${lobby.targets.under44} of ${lobby.targets.controls} under 44 CSS pixels, the smallest side ${lobby.targets.smallest.toFixed(1)}`);
  for (const renderer of renderers) {
    const r = await framesOf(browser, renderer);
    console.log(`${renderer.padEnd(8)} ${r.frames} frames of auto-play (${r.spins} spins so far, ${r.loading} loading a picture): ` +
      `frame time median ${ms(r.cost.median)}, 99th percentile ${ms(r.cost.p99)}, max ${ms(r.cost.max)} ` +
      `(without those: 99th percentile ${ms(r.steady.p99)}, max ${ms(r.steady.max)}); ` +
      `between animation frames median ${ms(r.interval.median)}, 99th percentile ${ms(r.interval.p99)}`);
    console.log(`         the frame's parts, median and mean of the ${r.slow} slowest: ` +
      Object.entries(r.parts).map(([k, v]) => `${k} ${ms(v.median)} / ${ms(v.slow)}`).join(", "));
    console.log("         the slowest: " + r.slowest.map((f) => `${ms(f.ms)} (update ${f.update.toFixed(1)}, list ${f.list.toFixed(1)}, ` +
      `show ${f.show.toFixed(1)}, finish ${f.finish.toFixed(1)}${f.loads ? `, ${f.loads} met first` : ""})`).join("; "));
    if (r.errors.length) console.log(`  page errors: ${r.errors.join("; ")}`);
  }
} finally {
  await browser.close();
}
