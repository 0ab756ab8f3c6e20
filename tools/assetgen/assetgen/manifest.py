"""tools/assetgen/manifest.json: every resource name the game's code uses, by kind.

The generator checks the pack against this list before writing anything, so a name the code
needs can never be missing from a generated pack.
"""

import json

from assetgen.particles import SYSTEMS
from assetgen.sound import SOUNDS

HERO_ANIMATIONS = ["jump", "jump_1", "runfast", "fly", "slide", "fly_1"]
PET_ANIMATIONS = ["fly"]

# Pictures the code loads by file name (search path "res").
CODE_PICTURES = [
    "brevola/gameTitleBg.png", "brevola/btn_home_start.png",
    "game/sky_bg.png", "game/eff_scene.png",
    "game/gd_zyj_0.png", "game/gd_zyj_1.png", "game/gd_zyj_2.png", "game/gd_zyj_3.png",
    "game/gd_zj_0.png", "game/gd_zj_1.png", "game/gd_zj_2.png", "game/jk_yj.png",
    "game/game_hx.png", "game/game_hx_0.png", "game/game_ty.png", "game/game_ty_0.png",
    "game/game_bx.png", "game/game_jl.png", "game/game_best.png", "game/line.png",
    "game/game_zt.png", "game/game_bf.png", "game/game_zjm.png",
    "game/game_jdt.png", "game/game_jdt1.png",
    "new/new_tools_1.png", "new/new_tools_2.png", "new/new_tools_no_1.png",
    "new/new_tools_no_2.png",
    "guide/game_yxks.png", "guide/help_Index1.png", "guide/help_Index2.png",
    "guide/set_xs_wz0.png", "guide/set_xs_wz1.png", "guide/set_xs_wz6.png",
    "guide/set_xs_wz7.png",
    "share_button/msg.png", "share_button/btn_ok.png", "share_button/btn_cancel.png",
    "share_button/btn_close.png", "share_button/common_bg.png", "share_button/btn_get_no.png",
    "share_button/btn_buy.png", "share_button/btn_get_yes.png",
    "heart/bank_db.png",
    "count/count_db.png", "count/count_new.png", "count/count_an.png",
    "rank/phb_db.png", "rank/phb_k.png", "rank/phb_jp.png", "rank/phb_yp.png", "rank/phb_tp.png",
    "rank/phb_tx1.png", "rank/phb_tx2.png", "rank/phb_tx3.png", "rank/phb_tx4.png",
    "rank/phb_tx5.png", "rank/phb_tx6.png",
    "hero/stage_lvxtk.png", "hero/stage_lvxt.png",
    "start/start_x.png",
]

BOX_FRAMES = (["TileMap_0_%d.png" % i for i in range(4)]
              + ["TileMap_gold_0_%d.png" % i for i in range(4)]
              + ["jk_zyj_0.png", "jk_zj_0.png", "jk_zj_1.png", "jk_zj_2.png", "Stein.png",
                 "za_zhangai_1.png", "za_zhangai_2.png", "za_zhangai_3.png", "Plane22.png",
                 "block-bounce-stone01.png", "block-bounce-stone02.png",
                 "block-bounce-stone03.png", "za_D_1.png", "za_D_2.png", "coin01_0000.png",
                 "phb_tx1.png", "phb_tx2.png", "phb_tx3.png", "phb_tx4.png", "game_dj_ys.png",
                 "za_zhuan.png", "za_boli.png", "game_dj_juli.png", "fireball_normal.png",
                 "eff_stufffly.png", "eff_stufffly_1.png"])
EFFECT_FRAMES = ["game_dj_mb.png", "eff_herogq.png", "eff_wz_cjjl1.png", "eff_wz_cjjl0.png",
                 "PPlane11.png"]


def _n(fmt, rng):
    return [fmt % i for i in rng]


_TOP_BAR = ["btn_coin", "btn_life", "Image_light", "sp_max_mile"]
_CARDS = (["btn_close"] + _n("chb_%d", range(3)) + _n("Image_select_%d", range(3))
          + _n("tbf_lv_%d", range(3)) + _n("LoadingBar_%d", range(3))
          + _n("btn_upgrade_%d", range(3)) + _n("tbf_upgrade_%d", range(3))
          + _n("tbf_coin_%d", range(3)) + _n("tbf_score_%d", range(3)))

LAYOUT_NAMES = {
    "MainScene.csb": _TOP_BAR + _n("btn_mode_%d", range(1, 5))
    + ["btn_sign", "btn_set", "btn_achievement", "Image_unlock2", "Image_unlock3"],
    "PropScene.csb": ["btn_back"] + _TOP_BAR + _n("Image_%d", range(1, 5))
    + _n("Image_coin_%d", range(1, 5)) + _n("Image_bg_%d", range(1, 5))
    + _n("btn_buy_%d", range(1, 5)) + ["btn_hero", "btn_pet", "btn_start"],
    "HeroLayer.csb": _CARDS,
    "PetLayer.csb": _CARDS,
    "SetLayer.csb": ["btn_close", "chb_music", "chb_sound"],
    "signLayer.csb": _n("Image_%d", range(1, 8)) + ["btn_close", "btn_buy"],
}


def expected_type(name):
    if name.startswith("btn_"):
        return "Button"
    if name.startswith("chb_"):
        return "CheckBox"
    if name.startswith("tbf_"):
        return "BitmapText"
    if name.startswith("LoadingBar_"):
        return "LoadingBar"
    return "ImageView"


def check_pack(pack, layout_names):
    """Raises when any name the code uses is missing or of the wrong kind."""
    missing = []
    for p in CODE_PICTURES:
        if p not in pack.pictures:
            missing.append(p)
    for sheet, frames in (("box.plist", BOX_FRAMES), ("effect/effects.plist", EFFECT_FRAMES)):
        for f in frames:
            if f not in pack.sheets.get(sheet, {}):
                missing.append(sheet + ": " + f)
    for layout, names in LAYOUT_NAMES.items():
        have = layout_names.get(layout, {})
        for n in names:
            if have.get(n) != expected_type(n):
                missing.append("%s: %s (%s)" % (layout, n, have.get(n)))
    for name, defn in pack.armatures.items():
        want = HERO_ANIMATIONS if name in ("09_nan", "07_nv", "08_nv") else PET_ANIMATIONS
        have = {a["name"] for a in defn["animations"]}
        for a in want:
            if a not in have:
                missing.append("armature %s: %s" % (name, a))
    if missing:
        raise SystemExit("the pack lacks names the game uses:\n  " + "\n  ".join(missing))


def manifest_json(pack, chars, texts):
    layouts = {}
    for layout, names in LAYOUT_NAMES.items():
        entry = {"widgets": {n: expected_type(n) for n in names}}
        inside = {n: n.replace("tbf_upgrade_", "btn_upgrade_") for n in names
                  if n.startswith("tbf_upgrade_")}
        if inside:
            entry["inside"] = inside
        if layout == "SetLayer.csb":
            entry["selectedByDefault"] = ["chb_music", "chb_sound"]
        if layout in ("HeroLayer.csb", "PetLayer.csb"):
            entry["hiddenByDefault"] = ["Image_select_%d" % i for i in range(3)]
        layouts[layout] = entry
    doc = {
        "about": "Every resource name the game's code uses, grouped by kind. Names are looked "
                 "up through the search path \"res\" (sound files are named with \"res/\" "
                 "themselves). Generated by tools/assetgen.",
        "searchPaths": ["res"],
        "pictures": CODE_PICTURES,
        "characterMaps": [{"picture": "game/hero.png", "cellWidth": 19, "cellHeight": 21,
                           "firstCharacter": 46, "characters": "./0123456789"}],
        "spriteSheets": {
            "box.plist": {"texture": "box.png", "frames": BOX_FRAMES},
            "effect/effects.plist": {"texture": "effect/effects.png", "frames": EFFECT_FRAMES},
        },
        "layouts": layouts,
        "armatures": {
            name: {"file": "armature/%s.ExportJson" % name,
                   "animations": HERO_ANIMATIONS if name in ("09_nan", "07_nv", "08_nv")
                   else PET_ANIMATIONS}
            for name in ["09_nan", "07_nv", "08_nv", "pet1", "pet2", "pet3"]
        },
        "particles": [{"file": plist, "texture": tex} for plist, tex, _, _ in SYSTEMS],
        "fonts": {
            "bitmap": ["font/ziti_1.fnt", "font/ziti_2.fnt", "font/ziti_3.fnt",
                       "font/ziti_5.fnt", "font/power_time.fnt"],
            "system": ["arial", "Arial"],
        },
        "sounds": {
            "music": ["res/sound/" + n for n, kind, _, _ in SOUNDS if kind == "music"],
            "effects": ["res/sound/" + n for n, kind, _, _ in SOUNDS if kind == "effect"],
        },
        "texts": texts,
        "characters": chars,
    }
    return json.dumps(doc, indent=1, ensure_ascii=False) + "\n"
