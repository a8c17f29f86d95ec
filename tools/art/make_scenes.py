#!/usr/bin/env python3
"""Writes every SVG picture the game ships with.

    python3 tools/art/make_scenes.py            # scenes and icon sources
    python3 tools/art/make_scenes.py --only 03  # just the scenes whose name contains 03

Scenes go to image_packs/<pack>/NN_name.svg, icon sources to
assets/src/pantry_items/<category>.svg (turned into PNG by nookery-render-icons), and the
game's own icon to packaging/icons/hicolor/scalable/apps/ (rendered at every menu size by
the nookery-art target).
Each scene has its own seed, so the output is the same on every run.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from nookart import app_icon, icons  # noqa: E402
from nookart.scenes import PACKS  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
APP_ICON = "io.nookery.Nookery"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    old = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    return len(text.encode("utf-8"))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--only", help="write only the files whose name contains this text")
    ap.add_argument("--root", default=ROOT, help="source tree to write into (default: this checkout)")
    args = ap.parse_args()

    for cat in icons.ICONS:
        name = cat + ".svg"
        if args.only and args.only not in name:
            continue
        size = write(os.path.join(args.root, "assets", "src", "pantry_items", name), icons.build(cat))
        print(f"assets/src/pantry_items/{name}  {size // 1024} KB")

    name = APP_ICON + ".svg"
    if not args.only or args.only in name:
        size = write(os.path.join(args.root, "packaging", "icons", "hicolor", "scalable", "apps", name),
                     app_icon.build())
        print(f"packaging/icons/hicolor/scalable/apps/{name}  {size // 1024} KB")

    for pack, scenes in PACKS.items():
        for name, seed, draw in scenes:
            fname = name + ".svg"
            if args.only and args.only not in fname:
                continue
            size = write(os.path.join(args.root, "image_packs", pack, fname), draw(seed))
            print(f"image_packs/{pack}/{fname}  {size // 1024} KB")


if __name__ == "__main__":
    main()
