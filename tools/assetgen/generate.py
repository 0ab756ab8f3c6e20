#!/usr/bin/env python3
"""Generates the placeholder asset pack (res/), its manifest and its review pages.

    generate.py [--root DIR] [--check] [--lame PATH]

--root   the repository root (default: two folders above this file)
--check  build everything in memory and compare with the files on disk; writes nothing and
         exits with 1 when anything differs
"""

import argparse
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from assetgen import armature, boxes, fonts, geometry, layouts, manifest, menus, particles  # noqa
from assetgen import pictures  # noqa: E402
from assetgen import sound  # noqa: E402
from assetgen.contact import contact_sheet  # noqa: E402
from assetgen.docs import assets_md  # noqa: E402
from assetgen.marks import marks_json  # noqa: E402
from assetgen.pack import Pack, png_bytes  # noqa: E402
from assetgen.sheet import add_sheet  # noqa: E402


def build(lame):
    pack = Pack()
    texts = fonts.game_texts(os.path.join(HERE, "texts.json"))
    chars = fonts.add_fonts(pack, texts)

    add_sheet(pack, "box.plist", boxes.box_frames(), "track sprite sheet")
    add_sheet(pack, "effect/effects.plist", boxes.effect_frames(), "effects sprite sheet")

    armature.add_armatures(pack)
    heroes = [armature.render_pose(pack.armatures[n], "runfast", 6, 0.9)
              for n in ("09_nan", "07_nv", "08_nv")]
    portraits = {
        "hero": [armature.render_pose(pack.armatures[n], None, 0, 0.72, size=(200, 178),
                                      origin=(100, 172)) for n in ("09_nan", "07_nv", "08_nv")],
        "pet": [armature.render_pose(pack.armatures[n], "fly", 0, 1.3, size=(200, 178),
                                     origin=(100, 160)) for n in ("pet1", "pet2", "pet3")],
    }
    for path, (img, note) in sorted(pictures.all_pictures(heroes).items()):
        pack.add_picture(path, img, path.split("/")[0], note)
    for path, (img, note) in sorted(menus.ui_pictures(portraits).items()):
        pack.add_picture(path, img, "ui", note)

    particles.add_particles(pack)
    layout_names = layouts.add_layouts(pack)
    sound.add_sounds(pack, lame)

    manifest.check_pack(pack, layout_names)
    geometry.check_rules(pack)
    pack.add_text("tools/assetgen/manifest.json", manifest.manifest_json(pack, chars, texts))
    pack.add_text("res/marks.json", marks_json(pack), "where the pictures carry words and icons")
    pack.add("docs/assets-contact-sheet.png", png_bytes(contact_sheet(pack)))
    pack.add_text("docs/assets.md", assets_md(pack))
    return pack


def on_disk(root):
    found = set()
    res = os.path.join(root, "res")
    for dirpath, _, files in os.walk(res):
        for f in files:
            found.add(os.path.relpath(os.path.join(dirpath, f), root).replace(os.sep, "/"))
    return found


def check(pack, root):
    bad = []
    for path, data in sorted(pack.files.items()):
        full = os.path.join(root, path)
        if not os.path.exists(full):
            bad.append("missing: " + path)
            continue
        with open(full, "rb") as f:
            if f.read() != data:
                bad.append("differs: " + path)
    for path in sorted(on_disk(root) - set(pack.files)):
        bad.append("not generated: " + path)
    for line in bad:
        print(line)
    print("%d files checked, %d differ" % (len(pack.files), len(bad)))
    return 1 if bad else 0


def write(pack, root):
    res = os.path.join(root, "res")
    if os.path.isdir(res):
        shutil.rmtree(res)
    for path, data in sorted(pack.files.items()):
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    total = sum(len(d) for p, d in pack.files.items() if p.startswith("res/"))
    count = sum(1 for p in pack.files if p.startswith("res/"))
    print("wrote %d files under res/ (%d bytes) and the manifest, docs/assets.md and the "
          "contact sheet" % (count, total))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--root", default=os.path.normpath(os.path.join(HERE, "..", "..")))
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--lame", default=shutil.which("lame") or "lame")
    args = ap.parse_args()
    if not fonts.cjk_font_present():
        sys.exit("assetgen: the CJK font is missing (Debian package fonts-wqy-microhei)")
    if shutil.which(args.lame) is None and not os.path.exists(args.lame):
        sys.exit("assetgen: lame is missing (Debian package lame)")
    pack = build(args.lame)
    if args.check:
        sys.exit(check(pack, args.root))
    write(pack, args.root)


if __name__ == "__main__":
    main()
