// Measures what drawing one game-like frame costs in headless Chromium on this machine with
// WebGL2 and with Canvas 2D, to choose the browser's drawing back-end. The frame: a full-screen
// background, 250 pictures of the generated art at their own sizes (a fifth of them tinted or
// faded), and 60 text runs of 12 coloured glyphs. Canvas 2D has no colour multiply, so its
// tinted pictures and glyph runs come from pictures tinted once and kept (its best case).
// usage: node tests/web/bench_backends.mjs SITE_DIR [FRAMES]
import { serveSite } from "./static_server.mjs";
import { launch } from "./browser.mjs";

const [siteDir, framesArg] = process.argv.slice(2);
if (!siteDir) {
  console.error("usage: node tests/web/bench_backends.mjs SITE_DIR [FRAMES]");
  process.exit(2);
}
const frames = Number(framesArg) || 300;
const site = await serveSite(siteDir);
const browser = await launch();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  await page.goto(site.url + "?scene=Game");
  await page.waitForFunction(() => window.Slots?.page?.state === "playing" && Slots.page.events.some((e) => e.what === "scene-ready" || e.what === "scene"), { timeout: 60000 });
  const result = await page.evaluate(async (frames) => {
    // The game stops drawing: the bench owns fresh canvases.
    const paths = Object.keys(Slots.assets.manifest.pictures).filter((p) => Slots.assets.picture(p));
    const rand = (() => { let s = 7; return () => (s = (s * 1103515245 + 12345) % 2147483648) / 2147483648; })();
    const bg = paths.find((p) => p.startsWith("Backgrounds/")) || paths[0];
    const items = [];
    for (let i = 0; i < 250; ++i) {
      const p = paths[Math.floor(rand() * paths.length)];
      const b = Slots.assets.picture(p);
      const w = Math.min(b.width, 300), h = Math.min(b.height, 300);
      items.push({ p, b, x: rand() * (1280 - w), y: rand() * (720 - h), w, h, tint: i % 5 === 0 ? [255, 200, 120, 200] : null });
    }
    const glyphPage = new OffscreenCanvas(256, 256);
    { const g = glyphPage.getContext("2d"); g.fillStyle = "#fff"; g.font = "24px sans-serif"; for (let i = 0; i < 64; ++i) g.fillText(String.fromCharCode(65 + (i % 26)), (i % 8) * 32 + 4, Math.floor(i / 8) * 32 + 26); }
    const glyphBitmap = await createImageBitmap(glyphPage, { premultiplyAlpha: "none" });
    const runs = [];
    for (let i = 0; i < 60; ++i) runs.push({ x: rand() * 1100, y: rand() * 690, colour: [255 * rand(), 255 * rand(), 255 * rand(), 255].map(Math.floor), glyphs: Array.from({ length: 12 }, (_, k) => ({ sx: (k % 8) * 32, sy: Math.floor(k / 8) * 32, x: k * 14 })) });

    function time(drawFrame, sync) {
      const ms = [];
      for (let i = 0; i < 20; ++i) { drawFrame(); sync(); }  // warm up
      for (let i = 0; i < frames; ++i) { const t0 = performance.now(); drawFrame(); sync(); ms.push(performance.now() - t0); }
      ms.sort((a, b) => a - b);
      return { median: ms[Math.floor(ms.length / 2)], p99: ms[Math.min(ms.length - 1, Math.floor(ms.length * 0.99))] };
    }

    // ---- WebGL2: one batch per texture change, colour multiply in the shader ----
    const glCanvas = document.createElement("canvas"); glCanvas.width = 1280; glCanvas.height = 720;
    const gl = glCanvas.getContext("webgl2", { alpha: false, antialias: false, premultipliedAlpha: false });
    const sh = (t, s) => { const o = gl.createShader(t); gl.shaderSource(o, s); gl.compileShader(o); return o; };
    const prog = gl.createProgram();
    gl.attachShader(prog, sh(gl.VERTEX_SHADER, "#version 300 es\nin vec2 p; in vec2 t; in vec4 c; out vec2 vt; out vec4 vc; void main(){ vt=t; vc=c; gl_Position=vec4(p.x/640.0-1.0, 1.0-p.y/360.0, 0, 1); }"));
    gl.attachShader(prog, sh(gl.FRAGMENT_SHADER, "#version 300 es\nprecision mediump float; uniform sampler2D s; in vec2 vt; in vec4 vc; out vec4 o; void main(){ o = texture(s, vt) * vc; }"));
    gl.bindAttribLocation(prog, 0, "p"); gl.bindAttribLocation(prog, 1, "t"); gl.bindAttribLocation(prog, 2, "c");
    gl.linkProgram(prog); gl.useProgram(prog);
    const buf = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, buf);
    gl.enableVertexAttribArray(0); gl.enableVertexAttribArray(1); gl.enableVertexAttribArray(2);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 20, 0); gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 20, 8); gl.vertexAttribPointer(2, 4, gl.UNSIGNED_BYTE, true, 20, 16);
    gl.enable(gl.BLEND); gl.blendFuncSeparate(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.ZERO, gl.ONE);
    const tex = new Map();
    const texOf = (b) => { if (!tex.has(b)) { const t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t); gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR); gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE); gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE); gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, b); tex.set(b, t); } return tex.get(b); };
    const data = new ArrayBuffer(20 * 6 * 2000), f32 = new Float32Array(data), u8 = new Uint8Array(data);
    let n = 0, bound = null;
    const flush = () => { if (!n) return; gl.bufferData(gl.ARRAY_BUFFER, new Uint8Array(data, 0, n * 20), gl.STREAM_DRAW); gl.drawArrays(gl.TRIANGLES, 0, n); n = 0; };
    const quad = (b, x, y, w, h, u0, v0, u1, v1, c) => {
      const t = texOf(b); if (t !== bound) { flush(); gl.bindTexture(gl.TEXTURE_2D, t); bound = t; }
      for (const [px, py, u, v] of [[x, y, u0, v0], [x + w, y, u1, v0], [x + w, y + h, u1, v1], [x, y, u0, v0], [x + w, y + h, u1, v1], [x, y + h, u0, v1]]) {
        f32[n * 5] = px; f32[n * 5 + 1] = py; f32[n * 5 + 2] = u; f32[n * 5 + 3] = v; u8.set(c, n * 20 + 16); ++n;
      }
    };
    const white = [255, 255, 255, 255];
    const bgBitmap = Slots.assets.picture(bg);
    const glFrame = () => {
      gl.viewport(0, 0, 1280, 720); gl.clear(gl.COLOR_BUFFER_BIT); bound = null;
      quad(bgBitmap, 0, 0, 1280, 720, 0, 0, 1, 1, white);
      for (const it of items) quad(it.b, it.x, it.y, it.w, it.h, 0, 0, it.w / it.b.width, it.h / it.b.height, it.tint || white);
      for (const r of runs) for (const g of r.glyphs) quad(glyphBitmap, r.x + g.x, r.y, 24, 30, g.sx / 256, g.sy / 256, (g.sx + 24) / 256, (g.sy + 30) / 256, r.colour);
      flush();
    };
    const px = new Uint8Array(4);
    const webgl = time(glFrame, () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px));

    // ---- Canvas 2D: drawImage; tints and coloured runs drawn once into kept pictures ----
    const c2 = document.createElement("canvas"); c2.width = 1280; c2.height = 720;
    const ctx = c2.getContext("2d", { alpha: false });
    const tinted = new Map();
    const tintOf = (b, c) => {
      const key = b; if (tinted.has(key)) return tinted.get(key);
      const o = new OffscreenCanvas(b.width, b.height), g = o.getContext("2d");
      g.drawImage(b, 0, 0); g.globalCompositeOperation = "multiply"; g.fillStyle = `rgb(${c[0]},${c[1]},${c[2]})`; g.fillRect(0, 0, b.width, b.height);
      g.globalCompositeOperation = "destination-in"; g.drawImage(b, 0, 0);
      tinted.set(key, o); return o;
    };
    const runPictures = runs.map((r) => {
      const o = new OffscreenCanvas(12 * 14 + 24, 30), g = o.getContext("2d");
      for (const gl2 of r.glyphs) g.drawImage(glyphBitmap, gl2.sx, gl2.sy, 24, 30, gl2.x, 0, 24, 30);
      g.globalCompositeOperation = "source-in"; g.fillStyle = `rgb(${r.colour[0]},${r.colour[1]},${r.colour[2]})`; g.fillRect(0, 0, o.width, o.height);
      return o;
    });
    const canvasFrame = () => {
      ctx.globalAlpha = 1; ctx.drawImage(bgBitmap, 0, 0, 1280, 720);
      for (const it of items) {
        if (it.tint) { ctx.globalAlpha = it.tint[3] / 255; ctx.drawImage(tintOf(it.b, it.tint), 0, 0, it.w, it.h, it.x, it.y, it.w, it.h); ctx.globalAlpha = 1; }
        else ctx.drawImage(it.b, 0, 0, it.w, it.h, it.x, it.y, it.w, it.h);
      }
      runs.forEach((r, i) => ctx.drawImage(runPictures[i], r.x, r.y));
    };
    const canvas2d = time(canvasFrame, () => ctx.getImageData(0, 0, 1, 1));
    return { webgl, canvas2d, pictures: paths.length };
  }, frames);
  const f = (r) => `median ${r.median.toFixed(2)} ms, 99th percentile ${r.p99.toFixed(2)} ms`;
  console.log(`one game-like frame at 1280x720, ${frames} frames, headless Chromium (software WebGL)`);
  console.log(`WebGL2:    ${f(result.webgl)}`);
  console.log(`Canvas 2D: ${f(result.canvas2d)} (tints and text runs prepared once, not counted)`);
} finally {
  await browser.close();
  await site.close();
}
