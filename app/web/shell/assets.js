// The game's pictures and sounds on the page: the asset manifest (which hashed file holds each
// picture and clip, grouped in bundles), and the bundles loaded on demand: the lobby's first,
// the machines' when a machine is first opened. Pictures are decoded to ImageBitmaps for the
// drawing back-end, sounds to AudioBuffers for audio.js.
(function () {
  "use strict";
  const Slots = (window.Slots = window.Slots || {});
  const kParallel = 6; // requests in flight at once

  let manifest = null;
  const pictures = new Map(); // resource path -> ImageBitmap
  const bundles = new Map(); // bundle name -> {promise, done, bytes, total, failed}

  const soundsLoaded = new Set();
  let scratch = null; // see scratchCanvas

  async function loadPicture(path, entry) {
    if (pictures.has(path)) return; // loaded by an earlier try of its bundle
    const reply = await fetch(entry.url);
    if (!reply.ok) throw new Error(`${entry.url}: HTTP ${reply.status}`);
    const blob = await reply.blob();
    // Premultiplied alpha, as both drawing back-ends blend (web_screen.h).
    pictures.set(path, await createImageBitmap(blob, { premultiplyAlpha: "premultiply" }));
  }

  async function loadSound(name, entry) {
    if (soundsLoaded.has(name)) return;
    const reply = await fetch(entry.url);
    if (!reply.ok) throw new Error(`${entry.url}: HTTP ${reply.status}`);
    const bytes = await reply.arrayBuffer();
    try {
      await Slots.audio.decode(name, bytes);
    } catch (e) {
      console.warn(`slots: cannot decode the sound ${name}:`, e); // the game plays on without it
    }
    soundsLoaded.add(name);
  }

  const kRetryMs = 3000; // a bundle that failed (the server went away) is tried again after this

  function startBundle(name) {
    const known = bundles.get(name);
    if (known && (!known.failed || performance.now() < known.retryAt)) return known;
    const jobs = [];
    for (const [path, entry] of Object.entries(manifest.pictures))
      if (entry.bundle === name) jobs.push([entry, () => loadPicture(path, entry)]);
    for (const [clip, entry] of Object.entries(manifest.sounds))
      if (entry.bundle === name) jobs.push([entry, () => loadSound(clip, entry)]);
    const state = { done: false, failed: null, bytes: 0, total: 0 };
    for (const [entry] of jobs) state.total += entry.bytes;
    state.promise = (async () => {
      let next = 0;
      const worker = async () => {
        while (next < jobs.length) {
          const [entry, load] = jobs[next++];
          await load();
          state.bytes += entry.bytes;
        }
      };
      try {
        await Promise.all(Array.from({ length: kParallel }, worker));
        state.done = true;
      } catch (e) {
        state.failed = e;
        state.retryAt = performance.now() + kRetryMs;
        if (Slots.page) Slots.page.assetError(e);
      }
    })();
    bundles.set(name, state);
    return state;
  }

  Slots.assets = {
    async loadManifest(url) {
      const reply = await fetch(url);
      if (!reply.ok) throw new Error(`${url}: HTTP ${reply.status}`);
      manifest = await reply.json();
    },
    // The bundles a scene needs (the lobby's for any scene the manifest does not know).
    bundlesOf(scene) {
      return (manifest && manifest.scenes[scene]) || ["lobby"];
    },
    // Loads the scene's bundles; resolves once all are loaded, rejects when one fails.
    async load(scene) {
      const states = this.bundlesOf(scene).map(startBundle);
      await Promise.all(states.map((s) => s.promise));
      const failed = states.find((s) => s.failed);
      if (failed) throw failed.failed;
    },
    // True when everything the scene needs is loaded; otherwise starts loading it.
    sceneReady(scene) {
      let ready = true;
      for (const b of this.bundlesOf(scene)) {
        const state = startBundle(b);
        if (!state.done) ready = false;
      }
      return ready;
    },
    // Bytes loaded and to load for the scene's bundles.
    progress(scene) {
      let bytes = 0, total = 0;
      for (const b of this.bundlesOf(scene)) {
        const state = bundles.get(b);
        if (state) { bytes += state.bytes; total += state.total; }
      }
      return { bytes, total };
    },
    picture(path) {
      return pictures.get(path) || null;
    },
    // The pictures of the scene's own bundle (a machine's art; not what the lobby or all the
    // machines share), loaded: the game makes them ready before the scene plays.
    ownPictures(scene) {
      const own = [];
      if (!manifest || !this.bundlesOf(scene).includes(scene)) return own;
      for (const [path, entry] of Object.entries(manifest.pictures))
        if (entry.bundle === scene && pictures.has(path)) own.push(path);
      return own;
    },
    // A canvas of at least w x h to read a picture's pixels through (the software back-end).
    scratchCanvas(w, h) {
      if (!scratch) scratch = new OffscreenCanvas(w, h);
      if (scratch.width < w) scratch.width = w;
      if (scratch.height < h) scratch.height = h;
      return scratch;
    },
    get manifest() {
      return manifest;
    },
  };
})();
