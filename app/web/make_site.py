#!/usr/bin/env python3
"""Assembles one variant of the browser build into a site folder that a static server serves.

Every file but the page is named by a hash of its content, so a server may let browsers keep
it for ever ("immutable"); the page (index.html, never cached) names them. Text files and the
WebAssembly module get a gzip copy beside them (NAME.gz) for servers that send precompressed
files; WebP and Opus are compressed already.

usage: make_site.py SITE_DIR MODULE_JS MODULE_WASM SHELL_DIR PACKED_DIR
"""
import gzip
import hashlib
import os
import shutil
import sys

COMPRESS = (".html", ".js", ".css", ".json", ".wasm")
SHELL_FILES = ("page.css", "audio.js", "assets.js", "page.js")


def digest(data):
    return hashlib.sha256(data).hexdigest()[:16]


def hashed_name(name, data):
    stem, ext = os.path.splitext(name)
    return f"{stem}.{digest(data)}{ext}"


def link_tree(source, target):
    for root, _, files in os.walk(source):
        rel = os.path.relpath(root, source)
        os.makedirs(os.path.join(target, rel), exist_ok=True)
        for f in files:
            s, t = os.path.join(root, f), os.path.join(target, rel, f)
            try:
                os.link(s, t)
            except OSError:
                shutil.copyfile(s, t)


def main(site, module_js, module_wasm, shell_dir, packed_dir):
    tmp = site + ".new"
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    names = {}

    def put(name, data):
        out = hashed_name(name, data)
        with open(os.path.join(tmp, out), "wb") as f:
            f.write(data)
        names[name] = out

    for path, name in ((module_js, "slots.js"), (module_wasm, "slots.wasm")):
        with open(path, "rb") as f:
            put(name, f.read())
    for name in SHELL_FILES:
        with open(os.path.join(shell_dir, name), "rb") as f:
            put(name, f.read())
    link_tree(os.path.join(packed_dir, "assets"), os.path.join(tmp, "assets"))
    with open(os.path.join(packed_dir, "asset-manifest-name.txt"), encoding="utf-8") as f:
        names["manifest.json"] = f.read().strip()

    with open(os.path.join(shell_dir, "index.html"), encoding="utf-8") as f:
        page = f.read()
    for name, out in names.items():
        page = page.replace("{{" + name + "}}", out)
    if "{{" in page:
        sys.exit("make_site: index.html names a file that is not built: " + page[page.index("{{"):][:40])
    with open(os.path.join(tmp, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)

    for root, _, files in os.walk(tmp):
        for f in files:
            if f.endswith(COMPRESS):
                path = os.path.join(root, f)
                with open(path, "rb") as src:
                    data = src.read()
                with open(path + ".gz", "wb") as out:
                    out.write(gzip.compress(data, compresslevel=9, mtime=0))

    shutil.rmtree(site, ignore_errors=True)
    os.replace(tmp, site)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
