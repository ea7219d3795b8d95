#!/usr/bin/env python3
"""Converts the generated pictures and sounds into the browser build's asset folder.

Pictures become lossless WebP (cwebp -lossless; the flat generated art shrinks to about a
quarter, lossy WebP would make it larger), sounds Ogg/Opus at 96 kbit/s (opusenc). Every file
is named by a hash of its content, so a browser may keep it for ever; the manifest that lists
them is hashed too, and the page (never cached) names it. Files are grouped in bundles: the
lobby's, the art the machines share, and each machine's own (its theme), which the page loads
when the machine is first opened.

usage: pack_assets.py ASSET_DIR CONTENT_DIR BUNDLES_JSON OUT_DIR CACHE_DIR
Writes OUT_DIR/assets/... and OUT_DIR/asset-manifest-name.txt (the manifest's file name).
"""
import concurrent.futures
import hashlib
import json
import os
import shutil
import subprocess
import sys
import threading

# The settings are part of every file's hash: changing them makes new names.
WEBP = ["cwebp", "-quiet", "-lossless", "-z", "6", "-mt"]
OPUS = ["opusenc", "--quiet", "--bitrate", "96"]
SETTINGS = hashlib.sha256(repr((WEBP, OPUS, 1)).encode()).digest()


def read_engine_manifest(path):
    pictures, sounds = [], []
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "picture" and len(words) == 4:
                pictures.append((words[1], int(words[2]), int(words[3])))
            elif words[0] == "sound" and len(words) in (3, 4):
                sounds.append((words[1], float(words[2]), len(words) == 4 and words[3] == "loop"))
            else:
                sys.exit(f"pack_assets: {path}: not a picture or sound line: {line.strip()}")
    return pictures, sounds


def machines(content_dir):
    """Each machine's scene name and theme, from its content file."""
    found = []
    folder = os.path.join(content_dir, "machines")
    for name in sorted(os.listdir(folder)):
        if name.endswith(".json"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                data = json.load(f)
            found.append((data["scene"], data["theme"]))
    return found


def file_hash(path):
    h = hashlib.sha256(SETTINGS)
    with open(path, "rb") as f:
        h.update(f.read())
    return h.hexdigest()[:16]


def convert(command, source, cached):
    """Converts into the cache (kept between builds), unless it is there already."""
    if os.path.exists(cached):
        return
    tmp = f"{cached}.{os.getpid()}.{threading.get_ident()}.tmp"
    subprocess.run(command(source, tmp), check=True)
    os.replace(tmp, cached)


def main(asset_dir, content_dir, bundles_json, out_dir, cache_dir):
    pictures, sounds = read_engine_manifest(os.path.join(asset_dir, "manifest.txt"))
    with open(bundles_json, encoding="utf-8") as f:
        lobby = json.load(f)["lobby"]
    themes = machines(content_dir)

    # The lobby's list comes first: the lobby shows each machine's own picture too.
    def bundle_of_picture(path):
        if any(path.startswith(p) for p in lobby["pictures"]):
            return "lobby"
        segments = path.split("/")
        for scene, theme in themes:
            if theme in segments:
                return scene
        return "machines"

    def bundle_of_sound(name):
        if name in lobby["sounds"]:
            return "lobby"
        words = name.split("_")
        for scene, theme in themes:
            if theme.lower() in words:
                return scene
        return "machines"

    os.makedirs(cache_dir, exist_ok=True)
    jobs = []  # (kind, key, source, cached, url, extra)
    for path, w, h in pictures:
        source = os.path.join(asset_dir, path + ".png")
        digest = file_hash(source)
        jobs.append(("picture", path, source, os.path.join(cache_dir, digest + ".webp"),
                     f"assets/{path}.{digest}.webp", {"w": w, "h": h, "bundle": bundle_of_picture(path)}))
    for name, length, loop in sounds:
        source = os.path.join(asset_dir, "sounds", name + ".wav")
        digest = file_hash(source)
        jobs.append(("sound", name, source, os.path.join(cache_dir, digest + ".ogg"),
                     f"assets/sounds/{name}.{digest}.ogg", {"length": length, "loop": loop, "bundle": bundle_of_sound(name)}))

    def command_for(kind):
        if kind == "picture":
            return lambda s, t: WEBP + [s, "-o", t]
        return lambda s, t: OPUS + [s, t]

    with concurrent.futures.ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0)) or 2) as pool:
        # Files of the same content are converted once.
        unique = {j[3]: j for j in jobs}.values()
        for done in [pool.submit(convert, command_for(j[0]), j[2], j[3]) for j in unique]:
            done.result()

    # The asset folder is made anew: files of older builds do not linger in it.
    assets_out = os.path.join(out_dir, "assets")
    shutil.rmtree(assets_out, ignore_errors=True)
    manifest = {"pictures": {}, "sounds": {}, "bundles": {}, "scenes": {}}
    for kind, key, source, cached, url, extra in jobs:
        target = os.path.join(out_dir, url)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        try:
            os.link(cached, target)
        except OSError:
            shutil.copyfile(cached, target)
        size = os.path.getsize(target)
        entry = dict(extra, url=url, bytes=size)
        manifest["pictures" if kind == "picture" else "sounds"][key] = entry
        b = manifest["bundles"].setdefault(extra["bundle"], {"files": 0, "bytes": 0})
        b["files"] += 1
        b["bytes"] += size
    manifest["scenes"]["Lobby"] = ["lobby"]
    for scene, _ in themes:
        manifest["scenes"][scene] = ["lobby", "machines", scene]

    text = json.dumps(manifest, sort_keys=True, separators=(",", ":"))
    name = f"assets/manifest.{hashlib.sha256(text.encode()).hexdigest()[:16]}.json"
    with open(os.path.join(out_dir, name), "w", encoding="utf-8") as f:
        f.write(text)
    with open(os.path.join(out_dir, "asset-manifest-name.txt"), "w", encoding="utf-8") as f:
        f.write(name + "\n")
    for bundle, b in sorted(manifest["bundles"].items()):
        print(f"pack_assets: {bundle:9} {b['files']:4} files {b['bytes'] / 1e6:7.2f} MB")


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
