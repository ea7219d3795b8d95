// The page: one tab plays (a Web Lock held while the game runs), the loading bar, the
// 1280 x 720 screen letterboxed into the viewport, the player's input handed to the game
// (browser_input.h), full screen, and the game's events (web_app.cpp).
(function () {
  "use strict";
  const Slots = (window.Slots = window.Slots || {});
  const build = document.currentScript.dataset; // the hashed names of the module and manifest
  const kWidth = 1280, kHeight = 720;
  const kMaxBackingScale = 2; // canvas pixels per logical pixel, at most (webgl)
  // The drawing back-end (web_screen.h): software draws the logical 1280 x 720 pixels (the
  // browser scales the canvas to the page), webgl draws at the screen's own density. Where the
  // browser's GL runs on the processor (no GPU: SwiftShader, llvmpipe) every GL frame is drawn
  // whole by the processor, so software, which redraws only what changed, is the default there
  // (README: measured in headless Chromium); on a GPU webgl is. ?renderer= chooses either.
  const query = new URLSearchParams(location.search);
  const renderer = ["software", "webgl"].includes(query.get("renderer")) ? query.get("renderer") : defaultRenderer();

  function defaultRenderer() {
    try {
      const gl = new OffscreenCanvas(1, 1).getContext("webgl2");
      if (!gl) return "software";
      const info = gl.getExtension("WEBGL_debug_renderer_info");
      const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
      const lose = gl.getExtension("WEBGL_lose_context");
      if (lose) lose.loseContext();
      return /swiftshader|llvmpipe|softpipe|software/i.test(name) ? "software" : "webgl";
    } catch (e) {
      return "software";
    }
  }

  const $ = (id) => document.getElementById(id);
  const stage = $("stage"), canvas = $("screen"), entry = $("text-entry");
  let module = null; // the game's WebAssembly module, once started
  let waitingScene = null; // a scene whose pictures are loading
  let progressTimer = 0;

  const page = (Slots.page = {
    // Where the page is: "locking", "elsewhere", "loading", "playing", "failed".
    state: "locking",
    // The game's events, oldest first (web_app.cpp sends them).
    events: [],
    scene: null,
    gameEvent(what, detail) {
      page.events.push({ what, detail, at: performance.now() });
      if (what === "started") {
        page.scene = detail;
        show("loading", false);
        page.state = "playing";
      } else if (what === "scene") {
        page.scene = detail;
      } else if (what === "scene-loading") {
        waitingScene = detail;
        showProgress(detail, "Opening the machine…");
      } else if (what === "scene-ready") {
        page.scene = detail;
        waitingScene = null;
        hideProgress();
      } else if (what === "failed") {
        fail(detail);
      } else if (what === "picker") {
        showPhotoBar(detail === "open");
      } else if (what === "quit") {
        // The game's own quit: leave the page as the back button would.
        history.go(-2);
      }
    },
    assetError(e) {
      console.warn("slots: loading pictures and sounds failed; trying again:", e);
      $("loading-note").textContent = "Waiting for the server…";
    },
    // The canvas's size in its own pixels (the drawing back-end draws the logical screen onto it).
    backingSize() {
      return { width: canvas.width, height: canvas.height };
    },
    renderer,
    // A field of the game has the keyboard, in the box (x, y, w, h) of the logical surface, or
    // none has (web_app.cpp).
    textEntry(active, text, x, y, w, h) {
      if (!active) {
        if (document.activeElement === entry) entry.blur();
        return;
      }
      Object.assign(entry.style, {
        left: `${(x / kWidth) * 100}%`, top: `${(y / kHeight) * 100}%`,
        width: `${Math.max(1, (w / kWidth) * 100)}%`, height: `${Math.max(1, (h / kHeight) * 100)}%`,
      });
      entry.value = text;
      if (document.activeElement !== entry) entry.focus({ preventScroll: true });
    },
  });

  function show(id, yes) {
    $(id).classList.toggle("hidden", !yes);
  }

  function fail(why) {
    page.state = "failed";
    show("loading", false);
    $("failed-note").textContent = why;
    show("failed", true);
  }

  function setProgress(fraction, note) {
    $("loading-fill").style.width = `${Math.round(Math.max(0, Math.min(1, fraction)) * 100)}%`;
    if (note !== undefined) $("loading-note").textContent = note;
  }

  function showProgress(scene, note) {
    show("loading", true);
    setProgress(0, note);
    clearInterval(progressTimer);
    progressTimer = setInterval(() => {
      const p = Slots.assets.progress(scene);
      setProgress(p.total ? p.bytes / p.total : 0);
    }, 100);
  }

  function hideProgress() {
    clearInterval(progressTimer);
    show("loading", false);
  }

  // ---- the screen in the viewport -----------------------------------------------------------

  function layout() {
    const vw = window.innerWidth, vh = window.innerHeight;
    const scale = Math.min(vw / kWidth, vh / kHeight);
    const w = Math.floor(kWidth * scale), h = Math.floor(kHeight * scale);
    Object.assign(stage.style, {
      width: `${w}px`, height: `${h}px`,
      left: `${Math.floor((vw - w) / 2)}px`, top: `${Math.floor((vh - h) / 2)}px`,
    });
    if (renderer === "software") {
      canvas.width = kWidth;
      canvas.height = kHeight;
    } else {
      const backing = Math.min(window.devicePixelRatio || 1, kMaxBackingScale * kWidth / Math.max(w, 1));
      canvas.width = Math.max(1, Math.round(w * backing));
      canvas.height = Math.max(1, Math.round(h * backing));
    }
    placeFullScreenButton((vw - w) / 2, (vh - h) / 2);
  }

  // The full-screen button never covers the game (its corners hold controls): it sits in a bar
  // beside or above the screen when there is room for it. Without one, on a touch screen the
  // first tap on the game asks for full screen instead.
  const kButton = 44, kMargin = 4;
  let buttonFits = false;
  function placeFullScreenButton(barX, barY) {
    const full = $("fullscreen");
    buttonFits = barX >= kButton + 2 * kMargin || barY >= kButton + 2 * kMargin;
    if (barX >= kButton + 2 * kMargin) {
      Object.assign(full.style, { right: `${Math.floor((barX - kButton) / 2)}px`, top: `${kMargin}px` });
    } else if (barY >= kButton + 2 * kMargin) {
      Object.assign(full.style, { right: `${kMargin}px`, top: `${Math.floor((barY - kButton) / 2)}px` });
    }
    full.classList.toggle("no-room", !buttonFits);
  }

  // A phone held upright pauses the game until it is turned (page.css shows the request).
  const upright = window.matchMedia("(orientation: portrait) and (pointer: coarse)");

  function updateHidden() {
    if (module) module._slots_hidden(document.hidden || upright.matches ? 1 : 0);
  }

  // ---- input ----------------------------------------------------------------------------------

  const kKeys = {
    Space: "Space", Escape: "Escape", Backquote: "BackQuote", Enter: "Return", NumpadEnter: "Return",
    Backspace: "Backspace", Tab: "Tab", ArrowLeft: "LeftArrow", ArrowRight: "RightArrow",
    ArrowUp: "UpArrow", ArrowDown: "DownArrow",
  };

  function surfacePoint(e) {
    const r = canvas.getBoundingClientRect();
    return [((e.clientX - r.left) * kWidth) / r.width, ((e.clientY - r.top) * kHeight) / r.height];
  }

  function key(name, down) {
    if (module) module.ccall("slots_key", null, ["string", "number"], [name, down ? 1 : 0]);
  }

  function listen() {
    let primary = null; // the pointer that presses; other fingers are ignored
    const pointer = (kind) => (e) => {
      if (kind === 0) {
        Slots.audio.unlock();
        if (!e.isPrimary || primary !== null) return;
        primary = e.pointerId;
        canvas.setPointerCapture(e.pointerId);
      } else if (e.pointerId !== primary) {
        return;
      }
      if (kind >= 2) primary = null;
      e.preventDefault();
      const [x, y] = surfacePoint(e);
      if (!module) return;
      // A tap that gives a field the keyboard focuses the text input inside the gesture:
      // phones show their keyboard only then.
      if (kind === 2 && module._slots_field_at(x, y)) entry.focus({ preventScroll: true });
      module._slots_pointer(kind, x, y);
    };
    canvas.addEventListener("pointerdown", pointer(0));
    canvas.addEventListener("pointermove", pointer(1));
    canvas.addEventListener("pointerup", pointer(2));
    canvas.addEventListener("pointercancel", pointer(3));
    // No long-press menu, double-tap zoom or pinch over the game.
    for (const type of ["contextmenu", "dblclick", "gesturestart", "selectstart"])
      document.addEventListener(type, (e) => e.preventDefault());
    document.addEventListener("touchmove", (e) => e.preventDefault(), { passive: false });

    // Typing goes to the field that has the keyboard; Enter, Escape and Tab end it.
    entry.addEventListener("input", () => {
      if (!module) return;
      const text = module.ccall("slots_text", "string", ["string"], [entry.value]);
      if (text !== entry.value) entry.value = text; // past the field's limit
    });
    entry.addEventListener("keydown", (e) => {
      e.stopPropagation();
      if (e.key === "Enter" || e.key === "Escape" || e.key === "Tab") {
        e.preventDefault();
        entry.blur();
      }
    });
    entry.addEventListener("keyup", (e) => e.stopPropagation());
    entry.addEventListener("blur", () => module && module._slots_text_end());

    window.addEventListener("keydown", (e) => {
      Slots.audio.unlock();
      const name = kKeys[e.code];
      if (!name) return;
      e.preventDefault(); // Space and arrows would scroll, Backspace navigate
      if (!e.repeat) key(name, true);
    });
    window.addEventListener("keyup", (e) => {
      const name = kKeys[e.code];
      if (name) { e.preventDefault(); key(name, false); }
    });
    window.addEventListener("blur", () => module && module._slots_pointer(3, 0, 0));

    // The browser's back button or back gesture is the game's back key: one entry of the
    // history stands in front of the page and is put back after each use.
    history.pushState({ slots: true }, "");
    window.addEventListener("popstate", () => {
      history.pushState({ slots: true }, "");
      key("Escape", true);
      key("Escape", false);
    });

    document.addEventListener("visibilitychange", updateHidden);
    upright.addEventListener("change", updateHidden);
    // Leaving the page: the settings are flushed, and written to the browser's storage.
    window.addEventListener("pagehide", () => module && module._slots_hidden(1));
    window.addEventListener("resize", layout);
    window.addEventListener("orientationchange", layout);

    listenForPhotos();

    const full = $("fullscreen");
    const root = document.documentElement;
    if (document.fullscreenEnabled && root.requestFullscreen) {
      const update = () => show("fullscreen", !document.fullscreenElement);
      const enter = async () => {
        Slots.audio.unlock();
        try {
          await root.requestFullscreen({ navigationUI: "hide" });
          if (screen.orientation && screen.orientation.lock) await screen.orientation.lock("landscape").catch(() => {});
        } catch (e) {
          console.warn("slots: full screen refused:", e);
        }
      };
      full.addEventListener("click", enter);
      let asked = false;
      canvas.addEventListener("pointerup", (e) => {
        if (asked || buttonFits || e.pointerType !== "touch" || document.fullscreenElement) return;
        asked = true;
        enter();
      });
      document.addEventListener("fullscreenchange", update);
      update();
    }
  }

  // ---- the photo picker ---------------------------------------------------------------------

  // While the game waits for a photo a bar offers the file chooser; opened at once when the
  // tap that asked for it still counts as the player's gesture.
  const photoInput = $("photo-input");

  function showPhotoBar(open) {
    show("photo-bar", open);
    $("photo-note").textContent = "";
    if (!open) return;
    if (navigator.userActivation && navigator.userActivation.isActive && photoInput.showPicker) {
      try { photoInput.showPicker(); } catch (e) { /* the bar's button opens it */ }
    }
  }

  function listenForPhotos() {
    $("photo-choose").addEventListener("click", () => photoInput.click());
    photoInput.addEventListener("change", async () => {
      const file = photoInput.files && photoInput.files[0];
      photoInput.value = "";
      if (!file || !module) return;
      const path = "/tmp/chosen-photo";
      module.FS.writeFile(path, new Uint8Array(await file.arrayBuffer()));
      const taken = module.ccall("slots_photo", "number", ["string"], [path]);
      module.FS.unlink(path);
      if (!taken) $("photo-note").textContent = "That file is not a JPEG or PNG picture.";
    });
  }

  // ---- starting the game ----------------------------------------------------------------------

  // The module's bytes with progress, then the module itself.
  async function fetchWithProgress(url, onBytes) {
    const reply = await fetch(url);
    if (!reply.ok) throw new Error(`${url}: HTTP ${reply.status}`);
    // A compressed reply's length is not its bytes' count; then the bar estimates.
    const length = reply.headers.get("content-encoding") ? 0 : Number(reply.headers.get("content-length")) || 0;
    const reader = reply.body.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      size += value.length;
      onBytes(size, length);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const p of parts) { bytes.set(p, at); at += p.length; }
    return bytes;
  }

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement("script");
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error(`cannot load ${src}`));
      document.body.appendChild(s);
    });
  }

  // The game's arguments from the page's address: ?scene=Game&seed=7&mute
  function gameArguments() {
    const q = query;
    const args = ["--renderer", renderer];
    if (q.get("scene")) args.push("--scene", q.get("scene"));
    if (q.get("seed")) args.push("--seed", q.get("seed"));
    if (q.has("mute")) args.push("--mute");
    // The game's server shares the page's origin (a page opened from a file has none).
    if (location.origin && location.origin !== "null") args.push("--server", location.origin);
    return args;
  }

  async function start() {
    page.state = "loading";
    show("loading", true);
    setProgress(0, "Loading…");
    try {
      await Slots.assets.loadManifest(build.manifest);
      const startScene = new URLSearchParams(location.search).get("scene") || "Lobby";
      // The module and the first scene's pictures and sounds load together, on one bar.
      const art = Slots.assets.load(startScene);
      let moduleBytes = 0, moduleTotal = 0;
      const tick = setInterval(() => {
        const p = Slots.assets.progress(startScene);
        // Without a length the module counts as the art's size, half done while it comes.
        const total = moduleTotal || Math.max(p.total, moduleBytes * 2);
        setProgress((p.bytes + Math.min(moduleBytes, total)) / Math.max(1, p.total + total));
      }, 100);
      let wasm;
      try {
        [wasm] = await Promise.all([
          fetchWithProgress(build.wasm, (n, total) => { moduleBytes = n; moduleTotal = total; }),
          loadScript(build.module),
          art,
        ]);
      } finally {
        clearInterval(tick);
      }
      setProgress(1, "Starting…");
      module = await window.createSlotsModule({
        arguments: gameArguments(),
        wasmBinary: wasm,
        canvas,
        locateFile: (path) => (path.endsWith(".wasm") ? build.wasm : path),
      });
      Slots.module = module;
      updateHidden();
    } catch (e) {
      console.error(e);
      fail(`Loading failed (${e.message}). Reload the page to try again.`);
    }
  }

  layout();
  listen();
  // "Play here" starts the game once the other tab let go of it (a closing tab may hold the
  // lock a moment longer); while the other one still plays, it says so.
  $("play-here").addEventListener("click", async () => {
    const held = navigator.locks && (await navigator.locks.query()).held.some((l) => l.name === "slots-game");
    if (!held) location.reload();
    else $("elsewhere-note").textContent = "The game is still open in the other tab.";
  });
  // One tab plays: the lock is held for as long as this page lives.
  if (navigator.locks && navigator.locks.request) {
    navigator.locks.request("slots-game", { ifAvailable: true }, (lock) => {
      if (!lock) {
        page.state = "elsewhere";
        show("loading", false);
        show("elsewhere", true);
        return;
      }
      start();
      return new Promise(() => {}); // never released while the page is open
    });
  } else {
    fail("This browser cannot tell whether the game is open in another tab (it lacks Web Locks); use a current browser, over https.");
  }
})();
