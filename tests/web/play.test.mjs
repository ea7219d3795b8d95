// The game played in headless Chromium from the game's own server, step by step on one page
// as a player would: the lobby appears, a tap on a machine opens it (its art loading only
// then, behind the loading bar), a tap on SPIN spins and the balance label moves, a forced win
// shows its line, the ranking shows the player beside one posted to the server, a name is typed
// and saved, a photo is chosen and uploaded, and when the server goes away the game plays on
// offline and takes the server up again when it returns.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch } from "./browser.mjs";
import { startGameServer } from "./game_server.mjs";
import {
  skip, kTestSite, open, playing, hook, untilHook, inScene, where, tap, shownPixels, pixelAt, colourStats, screenBox, until,
} from "./harness.mjs";

let browser, server, page, ctx, errors, photoDir;
before(async () => {
  if (skip) return;
  [browser, server] = await Promise.all([launch(), startGameServer(kTestSite)]);
  ({ ctx, page, errors } = await open(browser, `${server.url}?seed=3`));
  await playing(page);
  photoDir = mkdtempSync(path.join(os.tmpdir(), "slots-web-photo-"));
});
after(async () => {
  await ctx?.close();
  await browser?.close();
  await server?.close();
  if (photoDir) rmSync(photoDir, { recursive: true, force: true });
});

const digits = (label) => Number(String(label).replace(/[^0-9]/g, ""));

test("the game from its own server, played as a player would", { skip }, async (t) => {
  await t.test("the lobby appears, every picture loaded, edge to edge", async () => {
    await untilHook(page, "dump drawing", (d) => d.labels > 0);
    assert.deepEqual((await hook(page, "dump drawing")).missing, []);
    const shown = await shownPixels(page, 128, 72);
    const stats = colourStats(shown);
    assert.ok(stats.colours > 200, `${stats.colours} colours: the lobby's art, not a blank canvas`);
    assert.ok(stats.darkShare < 0.1, "hardly any black: the screen is drawn edge to edge");
    // The PLAY control is green where it is drawn (left of its label).
    const play = await hook(page, "where LoadGame1");
    const [r, g, b] = pixelAt(shown, ((play.x - 70) / 1280) * 128, (play.y / 720) * 72);
    assert.ok(g > r + 40 && g > b + 20, `PLAY is ${[r, g, b]}`);
  });

  await t.test("a tap on a machine's PLAY opens it, its art loading then behind the loading bar", async () => {
    // Nothing of the machines' art was asked for with the lobby's.
    const lobby = await page.evaluate(() => Slots.assets.progress("Lobby"));
    assert.deepEqual(await page.evaluate(() => Slots.assets.progress("Game2")), lobby);
    await page.evaluate(() => {
      const bar = document.getElementById("loading");
      window.loadingBarShown = false;
      new MutationObserver(() => { if (!bar.classList.contains("hidden")) window.loadingBarShown = true; })
        .observe(bar, { attributes: true });
    });
    await tap(page, "LoadGame1");
    await inScene(page, "Game2");
    // Its own art is ready for drawing before it plays: the frames of its symbols' animations,
    // none of them drawn yet, are decoded already (no frame of play stalls on one).
    const own = await page.evaluate(() => Slots.assets.ownPictures("Game2").filter((p) => p.startsWith("GIFs/")));
    assert.ok(own.length > 20, `${own.length} animation frames of its own`);
    assert.deepEqual(await hook(page, `pictures-ready ${own.join(" ")}`), { asked: own.length, ready: own.length });
    await untilHook(page, "dump machine", (m) => m.isInput);
    assert.deepEqual((await hook(page, "dump drawing")).missing, []);
    assert.equal(await page.evaluate(() => window.loadingBarShown), true, "the loading bar showed");
    const art = await page.evaluate(() => Slots.assets.progress("Game2"));
    assert.ok(art.total > lobby.total + 1e6 && art.bytes === art.total, JSON.stringify(art));
    assert.equal(await page.$eval("#loading", (e) => e.classList.contains("hidden")), true, "and went");
  });

  await t.test("a tap on SPIN spins, and the balance label shows the new balance", async () => {
    const before = await hook(page, "dump machine");
    await tap(page, "butSpin");
    const spun = await untilHook(page, "dump machine", (m) => m.totalSpin > before.totalSpin && m.isInput);
    assert.notEqual(spun.money, before.money, "the balance moved");
    // The label counts to the balance it shows (a win is counted up when it is collected).
    const shown = await untilHook(page, "dump machine", (m) => digits(m.labels.moneyLabel) === Math.round(m.tweenMoney));
    assert.notEqual(shown.labels.moneyLabel, before.labels.moneyLabel);
  });

  await t.test("a forced win pays and shows its line", async () => {
    const symbols = await hook(page, "dump symbols");
    const normal = symbols.find((s) => s.tyleStyle === "Normal" && s.tylePay.at(-1) > 0);
    assert.ok(normal, JSON.stringify(symbols));
    const other = symbols.filter((s) => s.tyleStyle === "Normal" && s.index !== normal.index);
    // The middle row all one symbol (the first payline); the rows above and below alternate
    // two others, so that they make no line of their own.
    const grid = [];
    for (let reel = 0; reel < 5; ++reel) grid.push(other[reel % 2].index, normal.index, other[(reel + 1) % 2].index);
    assert.deepEqual(await hook(page, `force-result ${grid.join(" ")}`), { ok: true });
    const before = await hook(page, "dump machine");
    await tap(page, "butSpin");
    const won = await untilHook(page, "dump machine", (m) => m.totalSpin > before.totalSpin && m.isInput);
    assert.ok(won.lastWin > 0, `the spin won ${won.lastWin}`);
    assert.deepEqual(won.grid.map((reel) => reel[1]), Array(5).fill(normal.index));
    await untilHook(page, "dump drawing", (d) => d.lines > 0);
  });

  await t.test("the ranking opens and shows the player beside one posted to the server", async () => {
    const posted = await server.post("/SLOTs/PHP/Control.php", {
      type: "update", game: "game2", name: "Rival", device: "rival-player", exp: "999999", level: "30", credit: "5", avatar: "1",
    });
    assert.equal(posted.text, "Done");
    await tap(page, "butRank");
    const ranking = await untilHook(page, "dump ranking", (r) => r.open && r.rows.length >= 2 && r.panel.shown);
    const names = ranking.rows.map((row) => row.Name);
    assert.equal(names[0], "Rival", JSON.stringify(ranking.rows));
    assert.ok(names.includes("PLAYER"), JSON.stringify(ranking.rows));
    assert.equal(ranking.panel.Name, "PLAYER");
  });

  await t.test("a name typed into the page's text input is the player's new name", async () => {
    await tap(page, "EditName");
    await untilHook(page, "dump ranking", (r) => r.panel.editorOpen);
    await tap(page, "textUpdate");
    await until(page, () => document.activeElement?.id === "text-entry");
    const focused = await untilHook(page, "dump scene", (s) => s.field !== null);
    for (let k = 0; k < focused.field.length; ++k) await page.keyboard.press("Backspace");
    await page.keyboard.type("Ana Lee");
    const typed = await untilHook(page, "dump scene", (s) => s.field === "Ana Lee");
    assert.equal(typed.field, "Ana Lee");
    await tap(page, "SaveName");
    // The tap elsewhere took the keyboard away from the field, and the page's input let go.
    await until(page, () => document.activeElement?.id !== "text-entry");
    const { device } = await hook(page, "dump device");
    const deadline = Date.now() + 20000;
    let mine;
    while (Date.now() < deadline) {
      const reply = await server.post("/SLOTs/PHP/Control.php", {
        type: "getrank", game: "game2", name: "Rival", device: "rival-player", exp: "999999", level: "30", credit: "5", avatar: "1",
      });
      mine = JSON.parse(reply.text).Items.find((row) => row.User === device);
      if (mine?.Name === "Ana Lee") break;
      await new Promise((r) => setTimeout(r, 200));
    }
    assert.equal(mine?.Name, "Ana Lee", "the server has the new name");
  });

  await t.test("a photo chosen through the page's file input becomes the player's avatar", async () => {
    const jpeg = await page.evaluate(async () => {
      const c = new OffscreenCanvas(240, 180);
      const g = c.getContext("2d");
      g.fillStyle = "#c33";
      g.fillRect(0, 0, 240, 180);
      g.fillStyle = "#3c3";
      g.fillRect(60, 45, 120, 90);
      const bytes = new Uint8Array(await (await c.convertToBlob({ type: "image/jpeg", quality: 0.9 })).arrayBuffer());
      return btoa(String.fromCharCode(...bytes));
    });
    const file = path.join(photoDir, "me.jpg");
    writeFileSync(file, Buffer.from(jpeg, "base64"));
    await tap(page, "SelectAvatar");
    await untilHook(page, "dump scene", (s) => s.picking);
    await until(page, () => !document.getElementById("photo-bar").classList.contains("hidden"));
    const bar = await page.$eval("#photo-choose", (b) => { const r = b.getBoundingClientRect(); return { w: r.width, h: r.height }; });
    assert.ok(bar.w >= 44 && bar.h >= 44, `the photo button is ${bar.w} x ${bar.h}`);
    const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }), page.click("#photo-choose")]);
    await chooser.accept([file]);
    await untilHook(page, "dump scene", (s) => !s.picking);
    await until(page, () => document.getElementById("photo-bar").classList.contains("hidden"));
    const { device } = await hook(page, "dump device");
    const deadline = Date.now() + 20000;
    let avatar;
    while (Date.now() < deadline && (avatar = await server.get(`/SLOTs/PHP/avatars/game2/${device}.jpg`)).status !== 200)
      await new Promise((r) => setTimeout(r, 200));
    assert.equal(avatar.status, 200, "the server has the photo");
    assert.equal(avatar.bytes.subarray(0, 2).toString("hex"), "ffd8", "as a JPEG");
    await tap(page, "butCloseRank");
    await untilHook(page, "dump ranking", (r) => !r.open);
  });

  await t.test("without its server the game plays on offline, and takes it up again when it returns", async () => {
    const pool = async () => Number((await server.post("/SLOTs/PHP/jackpot.php", { name: "game2", add: "0", isJackpot: "False" })).text);
    const before = await pool();
    await server.stop();
    const offline = await hook(page, "dump machine");
    await tap(page, "butSpin");
    const spun = await untilHook(page, "dump machine", (m) => m.totalSpin > offline.totalSpin && m.isInput);
    assert.notEqual(spun.money, offline.money, "the spin paid its bet");
    await untilHook(page, "dump machine", (m) => digits(m.labels.labelJackpot) === 0);
    await server.restart();
    assert.equal(await pool(), before, "nothing reached the server while it was away");
    await tap(page, "butSpin");
    const online = await untilHook(page, "dump machine", (m) => m.totalSpin > spun.totalSpin && m.isInput && digits(m.labels.labelJackpot) > 0);
    const now = await pool();
    assert.ok(now > before, `the spin's contribution reached the server: ${before} -> ${now}`);
    assert.equal(digits(online.labels.labelJackpot), now, "the jackpot label shows the server's pool");
    assert.deepEqual(errors, []);
  });
});
