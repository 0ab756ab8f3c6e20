"""res/marks.json: what the pack's pictures show where, for the screens' layout check.

A label the game puts over a picture must not cover a word or an icon drawn into it, must stay
on the panel it stands on, and nothing drawn later may cover it. Pictures alone do not say where
their words, icons and visible parts are, so the pack writes it down here for every texture:

  {"format": "runa-marks", "version": 1,
   "textures": {"<path under res/>": [region, ...]}}

A region is one picture: the whole texture, or one frame of a sprite sheet. Every rectangle is
[x, y, width, height] in the texture's pixels, origin top left (as frames are given in sheets):

  rect        the region in the texture
  ink         where it is visible (alpha above a faint shadow)
  panel       labels may stand on it (dialog panels, cards, counters, rows, backgrounds)
  seeThrough  a glow or a ring: it tints or circles what is below without hiding it
  words       every caption drawn into it
  marks       every icon drawn into it (coins, hearts, stars, trophies, the numbers on avatars)

Font pages and the character map are texts themselves and are left out.
"""

import json
import math

# Pictures that labels stand on: the game places its numbers and names over these.
PANELS = {
    "brevola/gameTitleBg.png", "ui/main_bg.png", "ui/prop_bg.png",
    "count/count_db.png", "share_button/msg.png", "share_button/common_bg.png",
    "heart/bank_db.png", "rank/phb_db.png", "rank/phb_k.png",
    "game/game_bx.png", "game/game_jl.png", "game/game_best.png", "game/game_jdt.png",
    "ui/btn_coin.png", "ui/btn_life.png", "ui/sp_max_mile.png", "ui/btn_upgrade.png",
    "ui/panel_hero.png", "ui/panel_pet.png", "ui/panel_set.png", "ui/panel_sign.png",
} | {"ui/prop_row_%d.png" % n for n in range(1, 5)} \
  | {"ui/%s_card_%d.png" % (k, i) for k in ("hero", "pet") for i in range(3)}
# Frames of the sheets that labels stand on: the distance banners and the gold-area plate.
PANEL_FRAMES = {"game_dj_juli.png", "eff_wz_cjjl1.png"}
# Glows, and the tutorial's ring, which circles a button without covering it.
SEE_THROUGH = {"ui/light.png", "game/eff_scene.png", "guide/help_Index2.png"}
SEE_THROUGH_FRAMES = {"eff_herogq.png", "fireball_normal.png"}
TEXT_KINDS = {"font page", "character map"}
# Alpha up to this is a soft shadow or a glow's rim, not something that hides a label.
INK_ALPHA = 24


def _rect(box, offset, size):
    """[x, y, w, h] of an (x0, y0, x1, y1) box, moved by offset, widened to whole pixels and
    clipped to the region's size."""
    w, h = size
    x0 = max(0, math.floor(box[0]))
    y0 = max(0, math.floor(box[1]))
    x1 = min(w, math.ceil(box[2]))
    y1 = min(h, math.ceil(box[3]))
    if x1 <= x0 or y1 <= y0:
        return None
    return [x0 + offset[0], y0 + offset[1], x1 - x0, y1 - y0]


def _region(img, offset, panel, see_through):
    size = img.size
    alpha = img.getchannel("A").point(lambda v: 255 if v > INK_ALPHA else 0)
    ink = alpha.getbbox()
    region = {"rect": [offset[0], offset[1], size[0], size[1]],
              "ink": _rect(ink, offset, size) if ink else None,
              "panel": panel, "seeThrough": see_through}
    for kind in ("words", "marks"):
        boxes = [_rect(b, offset, size) for b in getattr(img, kind, ())]
        region[kind] = [b for b in boxes if b is not None]
    return region


def marks_json(pack):
    textures = {}
    for path, (img, kind) in sorted(pack.pictures.items()):
        if kind in TEXT_KINDS:
            continue
        textures[path] = [_region(img, (0, 0), path in PANELS, path in SEE_THROUGH)]
    for plist, frames in sorted(pack.sheets.items()):
        tex = plist[:-len(".plist")] + ".png"
        rects = pack.sheet_rects[tex]
        textures[tex] = [_region(frames[name], rects[name][:2], name in PANEL_FRAMES,
                                 name in SEE_THROUGH_FRAMES) for name in sorted(frames)]
    unknown = (PANELS | SEE_THROUGH) - set(pack.pictures)
    if unknown:
        raise SystemExit("marks: no such pictures: " + ", ".join(sorted(unknown)))
    doc = {"format": "runa-marks", "version": 1, "textures": textures}
    return json.dumps(doc, indent=1, sort_keys=True, ensure_ascii=False) + "\n"
