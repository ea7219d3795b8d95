// Sound on the page: Web Audio, started on the player's first touch, click or key (browsers
// keep an audio context silent until then). The game plays clips by name (web_audio.cpp);
// clips are decoded when their bundle loads. A play before the start is dropped, as a real
// player would not have heard it either.
(function () {
  "use strict";
  const Slots = (window.Slots = window.Slots || {});
  const Context = window.AudioContext || window.webkitAudioContext;
  let ctx = null;
  let suspended = false;
  const buffers = new Map(); // clip name -> AudioBuffer
  const loops = new Map(); // clip name -> playing source nodes

  function context() {
    if (!ctx && Context) ctx = new Context({ latencyHint: "interactive" });
    return ctx;
  }

  Slots.audio = {
    // Decodes a clip's file (an ArrayBuffer); resolves when it can be played.
    async decode(name, bytes) {
      const c = context();
      if (!c) return;
      buffers.set(name, await c.decodeAudioData(bytes));
    },
    // Called on every user gesture until the context runs.
    unlock() {
      const c = context();
      if (c && c.state !== "running" && !suspended) c.resume().catch(() => {});
    },
    running() {
      return !!ctx && ctx.state === "running";
    },
    play(name, volume, loop) {
      if (!ctx || ctx.state !== "running") return;
      const buffer = buffers.get(name);
      if (!buffer) return;
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.loop = loop;
      const gain = ctx.createGain();
      gain.gain.value = volume;
      source.connect(gain).connect(ctx.destination);
      source.start();
      if (loop) {
        if (!loops.has(name)) loops.set(name, []);
        loops.get(name).push(source);
      }
    },
    stop(name) {
      for (const source of loops.get(name) || []) {
        try { source.stop(); } catch (e) { /* already stopped */ }
      }
      loops.delete(name);
    },
    // The page in the background is silent.
    suspend(yes) {
      suspended = yes;
      if (!ctx) return;
      if (yes) ctx.suspend().catch(() => {});
      else ctx.resume().catch(() => {});
    },
  };
})();
