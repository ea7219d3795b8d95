// The game on a phone: 390 x 844 held in landscape at device scale 3 with a touch screen,
// served by the game's own server. The whole 16:9 screen shows, nothing cut off (the shown
// pixels at its edges are the frame's own), with no scroll and the full-screen button beside
// it; a swipe turns the lobby's page and a tap opens the machine on it; taps spin, a held SPIN
// turns auto-spin on, a forced win shows its line, the ranking opens; the bottom bar's controls
// and LOBBY measure at least 44 CSS pixels, and LOBBY and the back gesture lead from the
// machine to the lobby; held upright the phone is asked to be turned and the game waits; the
// back gesture in the lobby leaves the game.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch } from "./browser.mjs";
import { startGameServer } from "./game_server.mjs";
import {
  skip, kTestSite, phone, open, until, playing, hook, untilHook, inScene, where, tap, shownPixels, screenBox,
  swipe, hold, animationFrames,
} from "./harness.mjs";

let browser, server, page, ctx, errors;
before(async () => {
  if (skip) return;
  [browser, server] = await Promise.all([launch(), startGameServer(kTestSite)]);
  ({ ctx, page, errors } = await open(browser, `${server.url}?seed=7`, phone));
  await playing(page);
});
after(async () => {
  await ctx?.close();
  await browser?.close();
  await server?.close();
});

const digits = (label) => Number(String(label).replace(/[^0-9]/g, ""));

test("the game on a phone held in landscape, played by touch", { skip }, async (t) => {
  await t.test("the whole 16:9 screen fills the phone's height, with no scroll and the full-screen button beside it", async () => {
    await inScene(page, "Lobby");
    const view = await page.evaluate(() => {
      const c = document.getElementById("screen");
      const s = document.scrollingElement;
      return { vw: innerWidth, vh: innerHeight, dpr: devicePixelRatio, bw: c.width, bh: c.height,
        scrolls: s.scrollHeight > innerHeight || s.scrollWidth > innerWidth,
        turn: getComputedStyle(document.getElementById("turn")).display,
        touchAction: getComputedStyle(document.body).touchAction, select: getComputedStyle(document.body).userSelect };
    });
    const box = await screenBox(page);
    assert.equal(view.dpr, 3);
    assert.ok(box.left >= 0 && box.top >= 0 && box.right <= view.vw && box.bottom <= view.vh, JSON.stringify({ box, view }));
    assert.ok(Math.abs(box.width / box.height - 16 / 9) < 0.01, `the screen is ${box.width} x ${box.height}`);
    assert.ok(box.height >= view.vh - 1, "it fills the height of a wide viewport");
    assert.ok(view.bw >= Math.min(1280, box.width * view.dpr), `the canvas has ${view.bw} pixels across`);
    assert.equal(view.scrolls, false, "the page does not scroll");
    assert.equal(view.turn, "none", "no request to turn the phone in landscape");
    assert.equal(view.touchAction, "none", "no browser gestures (zoom, scroll) over the page");
    assert.equal(view.select, "none", "no text selection");
    if (await page.evaluate(() => document.fullscreenEnabled)) {
      const button = await page.$eval("#fullscreen", (b) => {
        const r = b.getBoundingClientRect();
        return { shown: getComputedStyle(b).display !== "none", left: r.left, right: r.right, w: r.width, h: r.height };
      });
      assert.ok(button.shown && button.w >= 44 && button.h >= 44, JSON.stringify(button));
      assert.ok(button.left >= box.right || button.right <= box.left, `the button ${JSON.stringify(button)} covers the screen`);
    }
  });

  await t.test("the screenshot shows the frame's own pixels to the screen's edges, and only the bars beside it", async () => {
    await untilHook(page, "dump drawing", (d) => d.missing.length === 0 && d.labels > 0);
    // The game waits (no frame is drawn) while the screenshot and the frame's pixels are taken.
    await page.evaluate(() => Slots.module._slots_hidden(1));
    try {
      const box = await screenBox(page);
      // One shown pixel per logical pixel of the screen, taken from the phone's 3x screenshot.
      const shown = await shownPixels(page, 1280, 720, box);
      // Points 3 logical pixels inside every edge, and across the middle.
      const points = [];
      for (let k = 0; k <= 20; ++k) {
        const x = 3 + (k * 1274) / 20, y = 3 + (k * 714) / 20;
        points.push([x, 3], [x, 716], [3, y], [1276, y], [x, 360]);
      }
      const frame = await hook(page, `frame-pixels ${points.map(([x, y]) => `${x} ${y}`).join(" ")}`);
      const off = [];
      points.forEach(([x, y], i) => {
        const i4 = (Math.floor(y) * 1280 + Math.floor(x)) * 4;
        const got = shown.rgba.slice(i4, i4 + 3), want = frame.pixels[i];
        if (want.some((v, c) => Math.abs(v - got[c]) > 24)) off.push(`(${x.toFixed(0)}, ${y.toFixed(0)}): ${got} not ${want}`);
      });
      // Scaling blurs an edge of the art here and there; a cut or shifted screen misses most.
      assert.ok(off.length <= points.length / 20, `${off.length} of ${points.length} points differ: ${off.slice(0, 8).join("; ")}`);
      // Beside the screen only the page's bars: one colour, from the top to the bottom.
      const page_ = await shownPixels(page, 844, 390);
      const bar = [];
      for (let y = 10; y < 390; y += 40) for (const x of [2, Math.floor(box.left) - 2, Math.ceil(box.right) + 2, 841]) {
        const i4 = (y * 844 + x) * 4;
        bar.push(page_.rgba.slice(i4, i4 + 3).join(","));
      }
      const barColours = new Set(bar);
      assert.equal(barColours.size, 1, `the bars are ${[...barColours].join(" / ")}`);
    } finally {
      await page.evaluate(() => Slots.module._slots_hidden(0));
    }
  });

  await t.test("a swipe turns the lobby to the next machine's page, and a tap on its PLAY opens it", async () => {
    const start = await hook(page, "dump object Pages");
    const from = await where(page, "MachinePages");
    const box = await screenBox(page);
    // Past half a page (the pages are 900 of the screen's 1280 pixels apart): the next page
    // however slowly the frames come.
    await swipe(page, from, { x: from.x - box.width * 0.55, y: from.y });
    // The pages settle on the second machine, whose PLAY is now in the middle.
    await untilHook(page, "where LoadGame2", (at) => Math.abs(at.x - 640) < 20);
    const turned = await hook(page, "dump object Pages");
    assert.ok(turned.position[0] < start.position[0] - 800, `the pages moved from ${start.position[0]} to ${turned.position[0]}`);
    assert.equal((await hook(page, "dump scene")).scene, "Lobby", "the swipe clicked nothing");
    await tap(page, "LoadGame2", true);
    await inScene(page, "Game3");
    await untilHook(page, "dump machine", (m) => m.isInput);
  });

  await t.test("a tap on SPIN spins and the balance label moves; SPIN held turns auto-spin on", async () => {
    const before = await hook(page, "dump machine");
    await tap(page, "butSpin", true);
    const spun = await untilHook(page, "dump machine", (m) => m.totalSpin > before.totalSpin && m.isInput);
    assert.notEqual(spun.money, before.money);
    await untilHook(page, "dump machine", (m) => digits(m.labels.moneyLabel) === Math.round(m.tweenMoney) && m.labels.moneyLabel !== before.labels.moneyLabel);
    // Held (the game's hold is 2 s of its time): auto-spin starts and keeps spinning.
    await hold(page, await where(page, "butSpin"), () => untilHook(page, "dump machine", (m) => m.isAuto, 20000));
    const auto = await hook(page, "dump machine");
    await untilHook(page, "dump machine", (m) => m.totalSpin >= auto.totalSpin + 2);
    await tap(page, "butAutoSpin", true);
    await untilHook(page, "dump machine", (m) => !m.isAuto && m.isInput);
  });

  await t.test("a forced win tapped in shows its line; the ranking opens at a tap", async () => {
    const symbols = await hook(page, "dump symbols");
    const normal = symbols.filter((s) => s.tyleStyle === "Normal" && s.tylePay.at(-1) > 0);
    const [win, a, b] = [normal[0], ...symbols.filter((s) => s.tyleStyle === "Normal" && s.index !== normal[0].index)];
    const grid = [];
    for (let reel = 0; reel < 5; ++reel) grid.push([a, b][reel % 2].index, win.index, [b, a][reel % 2].index);
    assert.deepEqual(await hook(page, `force-result ${grid.join(" ")}`), { ok: true });
    const before = await hook(page, "dump machine");
    await tap(page, "butSpin", true);
    const won = await untilHook(page, "dump machine", (m) => m.totalSpin > before.totalSpin && m.isInput);
    assert.ok(won.lastWin > 0, `the spin won ${won.lastWin}`);
    await untilHook(page, "dump drawing", (d) => d.lines > 0);
    await tap(page, "butRank", true);
    const ranking = await untilHook(page, "dump ranking", (r) => r.open && r.rows.length >= 1 && r.panel.shown);
    assert.ok(ranking.rows.some((row) => row.Name === "PLAYER"), JSON.stringify(ranking.rows));
    await tap(page, "butCloseRank", true);
    await untilHook(page, "dump ranking", (r) => !r.open);
  });

  await t.test("the bottom bar's controls and LOBBY take a finger; LOBBY and the back gesture lead to the lobby", async () => {
    await untilHook(page, "dump machine", (m) => m.isInput && !m.isAuto);
    const scale = (await screenBox(page)).width / 1280; // CSS pixels per logical pixel
    const controls = new Map((await hook(page, "dump controls")).map((c) => [c.name, c]));
    for (const name of ["MinusLine", "PlusLine", "MinusBet", "PlusBet", "butRisk", "butSpin", "butLobby"]) {
      const c = controls.get(name);
      assert.ok(c, `${name} is not among the controls drawn: ${[...controls.keys()].join(", ")}`);
      const [w, h] = [c.w * scale, c.h * scale];
      assert.ok(w >= 44 && h >= 44, `${name} takes ${w.toFixed(1)} x ${h.toFixed(1)} CSS pixels`);
    }
    await tap(page, "butLobby", true);
    await inScene(page, "Lobby");
    // Into the machine in the middle of the lobby's page again, and out by the back gesture.
    let play;
    for (const name of ["LoadGame1", "LoadGame2", "LoadGame3"]) {
      const at = await hook(page, `where ${name}`);
      if (!at.error && at.active && Math.abs(at.x - 640) < 100) play = name;
    }
    assert.ok(play, "a machine's PLAY in the middle of the lobby");
    await tap(page, play, true);
    const opened = await untilHook(page, "dump scene", (s) => s.scene !== "Lobby");
    await inScene(page, opened.scene);
    await untilHook(page, "dump machine", (m) => m.isInput);
    await page.goBack();
    await inScene(page, "Lobby");
    assert.equal(await page.evaluate(() => location.href), page.url(), "the page stays");
  });

  await t.test("held upright, the phone is asked to be turned and the game waits", async () => {
    await page.setViewport({ ...phone, width: 390, height: 844, isLandscape: false });
    await until(page, () => getComputedStyle(document.getElementById("turn")).display === "flex");
    const paused = await hook(page, "dump scene");
    await animationFrames(page, 20);
    assert.equal((await hook(page, "dump scene")).frames, paused.frames, "no frames while upright");
    await page.setViewport(phone);
    await until(page, () => getComputedStyle(document.getElementById("turn")).display === "none");
    await untilHook(page, "dump scene", (s) => s.frames > paused.frames);
  });

  await t.test("the back gesture in the lobby leaves the game's page", async () => {
    await inScene(page, "Lobby");
    await tap(page, "MachinePages", true); // a gesture: the page may go back in its history
    await page.goBack();
    await until(page, () => location.href === "about:blank");
    assert.deepEqual(errors, []);
  });
});
