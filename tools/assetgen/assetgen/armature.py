"""Skeletal armatures: the three heroes and the three pets, their bone pictures, their
animations, the .ExportJson files, and a small pose renderer for portraits and review.

Armature space: x right, y up, origin at the feet (bottom centre of the content box).
Rotations are degrees, clockwise on screen, like the engine's nodes.
"""

import json
import math

from PIL import Image

from assetgen import geometry as G
from assetgen.paint import Canvas, draw_star, shade

FRAME_RATE = 60


# -- bone pictures ------------------------------------------------------------------------

def _torso(p):
    c = Canvas(48, 74)
    c.rect((4, 4, 44, 66), fill=p["shirt"], outline=p["line"], width=2.5, radius=12)
    c.rect((8, 8, 20, 60), fill=(255, 255, 255, 50), radius=6)
    c.rect((4, 56, 44, 70), fill=p["pants"], outline=p["line"], width=2.5, radius=5)
    c.rect((20, 58, 30, 68), fill=p["accent"], outline=p["line"], width=1.5, radius=2)
    if p.get("emblem") == "star":
        draw_star(c, 28, 30, 9, fill=p["accent"], outline=p["line"])
    elif p.get("emblem") == "heart":
        from assetgen.paint import draw_heart
        draw_heart(c, 28, 30, 9, fill=p["accent"], outline=p["line"])
    else:
        c.circle(28, 30, 8, fill=p["accent"], outline=p["line"], width=2)
        c.text((28, 30), "3", 10, p["line"], word=False)
    return c.finish()


def _head(p):
    c = Canvas(64, 64)
    style = p["style"]
    if style == "long":
        c.rect((8, 12, 56, 62), fill=p["hair"], outline=p["line"], width=2.5, radius=14)
    c.circle(32, 32, 22, fill=p["skin"], outline=p["line"], width=2.5)
    # Hair on top and the back of the head; the face looks right.
    if style == "spiky":
        c.polygon([(10, 30), (12, 12), (20, 16), (24, 4), (32, 12), (40, 4), (44, 14), (54, 10),
                   (52, 24), (40, 18), (26, 20), (16, 34)], fill=p["hair"], outline=p["line"],
                  width=2)
    else:
        c.pieslice((9, 8, 55, 50), 180, 360, p["hair"])
        c.polygon([(9, 30), (9, 44), (20, 34), (18, 28)], fill=p["hair"])
        c.arc((9, 8, 55, 50), 180, 360, p["line"], 2)
        if style == "long":
            c.polygon([(36, 14), (50, 18), (54, 30), (44, 24)], fill=shade(p["hair"], 1.2))
    c.circle(42, 34, 3.6, fill="#1a1a1a")
    c.circle(43, 33, 1.2, fill="#ffffff")
    c.circle(30, 34, 3.2, fill="#1a1a1a")
    c.circle(31, 33, 1.1, fill="#ffffff")
    c.arc((32, 38, 46, 48), 20, 160, p["line"], 2)
    c.circle(47, 42, 3, fill=(255, 120, 120, 120))
    c.circle(24, 41, 3, fill=(255, 120, 120, 120))
    return c.finish()


def _leg(p, back):
    pants = shade(p["pants"], 0.75) if back else p["pants"]
    shoe = shade(p["shoe"], 0.75) if back else p["shoe"]
    c = Canvas(30, 100)
    c.rect((7, 2, 23, 86), fill=pants, outline=p["line"], width=2.5, radius=7)
    c.rect((5, 82, 29, 98), fill=shoe, outline=p["line"], width=2.5, radius=6)
    c.rect((5, 93, 29, 98), fill="#ffffff", radius=3)
    return c.finish()


def _arm(p, back):
    sleeve = shade(p["shirt"], 0.75) if back else p["shirt"]
    skin = shade(p["skin"], 0.85) if back else p["skin"]
    c = Canvas(18, 66)
    c.rect((2, 2, 16, 34), fill=sleeve, outline=p["line"], width=2, radius=6)
    c.rect((4, 30, 14, 56), fill=skin, outline=p["line"], width=2, radius=5)
    c.circle(9, 57, 6.5, fill=skin, outline=p["line"], width=2)
    return c.finish()


def _cap(p):
    c = Canvas(70, 32)
    c.pieslice((8, 2, 54, 44), 180, 360, p["accent_cap"])
    c.arc((8, 2, 54, 44), 180, 360, p["line"], 2.5)
    c.rect((8, 20, 54, 25), fill=p["accent_cap"])
    c.rect((30, 18, 68, 27), fill=shade(p["accent_cap"], 0.8), outline=p["line"], width=2, radius=4)
    c.line([(8, 23), (54, 23)], p["line"], 2.5)
    draw_star(c, 30, 12, 6, fill="#ffd21a", outline=p["line"])
    return c.finish()


def _ponytail(p):
    c = Canvas(40, 52)
    c.polygon([(34, 8), (22, 6), (8, 18), (4, 38), (10, 50), (16, 36), (24, 24), (36, 18)],
              fill=p["hair"], outline=p["line"], width=2.5)
    c.circle(33, 12, 6, fill=p["accent"], outline=p["line"], width=2)
    return c.finish()


def _cape(p):
    c = Canvas(56, 92)
    c.polygon([(44, 4), (54, 8), (40, 88), (4, 90), (14, 50)], fill=p["cape"], outline=p["line"],
              width=2.5)
    c.polygon([(44, 8), (50, 10), (36, 84), (24, 86)], fill=shade(p["cape"], 1.25))
    return c.finish()


HEROES = {
    # Hero 0: a boy in blue with a red cap and spiky black hair.
    "09_nan": dict(skin="#f2c7a0", shirt="#2f7fe0", pants="#2b3a55", shoe="#e8332e",
                   hair="#2b1d12", accent="#ffd21a", accent_cap="#e8332e", line="#1a2030",
                   style="spiky", extra="cap", emblem="star"),
    # Hero 1: a girl in pink with an orange ponytail.
    "07_nv": dict(skin="#f7d2b2", shirt="#ff4f8b", pants="#7a2a6b", shoe="#ffffff",
                  hair="#f08a1f", accent="#ffe14d", line="#3a1030", style="bob",
                  extra="ponytail", emblem="heart"),
    # Hero 2: a girl in green with long purple hair and a cape (she glides).
    "08_nv": dict(skin="#f4cfa8", shirt="#2fbf5a", pants="#14532d", shoe="#7a3fd1",
                  hair="#7a3fd1", accent="#ffd21a", cape="#a64dff", line="#10301c",
                  style="long", extra="cape", emblem="ring"),
}

# Display names and looks used by the menus' cards.
HERO_TITLES = {"09_nan": "小飞", "07_nv": "小桃", "08_nv": "小灵"}
PET_TITLES = {"pet1": "啾啾", "pet2": "泡泡", "pet3": "火火"}


def _bone(name, parent, x, y, z, picture, anchor, rotation=0.0):
    return dict(name=name, parent=parent, x=x, y=y, rotation=rotation, z=z, picture=picture,
                anchor=anchor)


def hero_definition(name):
    p = HEROES[name]
    pics = {
        "body": _torso(p), "head": _head(p), "leg_front": _leg(p, False),
        "leg_back": _leg(p, True), "arm_front": _arm(p, False), "arm_back": _arm(p, True),
    }
    bones = [
        _bone("body", None, 0, 92, 4, "body", (0.5, 0.06), 6),
        _bone("leg_back", "body", -4, 4, 2, "leg_back", (0.5, 0.96), 8),
        _bone("leg_front", "body", 4, 4, 3, "leg_front", (0.5, 0.96), -8),
        _bone("arm_back", "body", -2, 62, 1, "arm_back", (0.5, 0.92), 14),
        _bone("head", "body", 2, 68, 6, "head", (0.5, 0.08), -6),
        _bone("arm_front", "body", 2, 62, 8, "arm_front", (0.5, 0.92), -14),
    ]
    if p["extra"] == "cap":
        pics["cap"] = _cap(p)
        bones.append(_bone("cap", "head", 4, 40, 7, "cap", (0.5, 0.3)))
    elif p["extra"] == "ponytail":
        pics["ponytail"] = _ponytail(p)
        bones.append(_bone("ponytail", "head", -16, 42, 5, "ponytail", (0.85, 0.8)))
    else:
        pics["cape"] = _cape(p)
        bones.append(_bone("cape", "body", -4, 64, 0, "cape", (0.8, 0.95)))
    return dict(name=name, content=G.HERO_CONTENT, bones=bones, pictures=pics,
                animations=hero_animations(p["extra"]))


def _key(frame, x=0.0, y=0.0, rotation=0.0, sx=1.0, sy=1.0):
    return dict(frame=frame, x=x, y=y, rotation=rotation, scaleX=sx, scaleY=sy)


def _anim(name, duration, loop, timelines, blend=4):
    return dict(name=name, duration=duration, loop=loop, blend=blend, timelines=timelines)


def hero_animations(extra):
    cape = {}
    run = {
        "body": [_key(0, 0, -6, 10), _key(6, 0, 3, 13), _key(12, 0, -6, 10), _key(18, 0, 3, 13),
                 _key(24, 0, -6, 10)],
        "leg_front": [_key(0, rotation=-32), _key(12, rotation=30), _key(24, rotation=-32)],
        "leg_back": [_key(0, rotation=30), _key(12, rotation=-32), _key(24, rotation=30)],
        "arm_front": [_key(0, rotation=50), _key(12, rotation=-55), _key(24, rotation=50)],
        "arm_back": [_key(0, rotation=-55), _key(12, rotation=50), _key(24, rotation=-55)],
        "head": [_key(0, rotation=-4), _key(12, rotation=-8), _key(24, rotation=-4)],
    }
    if extra == "cape":
        cape = {"cape": [_key(0, rotation=18), _key(12, rotation=30), _key(24, rotation=18)]}
    elif extra == "ponytail":
        cape = {"ponytail": [_key(0, rotation=-10), _key(12, rotation=12), _key(24, rotation=-10)]}
    run.update(cape)
    jump = {
        "body": [_key(0, 0, 0, 6), _key(8, 0, 10, -4), _key(20, 0, 6, -2)],
        "leg_front": [_key(0, rotation=-20), _key(8, rotation=-70), _key(20, rotation=-60)],
        "leg_back": [_key(0, rotation=10), _key(8, rotation=30), _key(20, rotation=20)],
        "arm_front": [_key(0, rotation=-20), _key(8, rotation=-150), _key(20, rotation=-140)],
        "arm_back": [_key(0, rotation=20), _key(8, rotation=-120), _key(20, rotation=-110)],
    }
    jump_1 = {
        "body": [_key(0, 0, 10, 0), _key(15, 0, 20, 180), _key(30, 0, 10, 360)],
        "leg_front": [_key(0, rotation=-90), _key(30, rotation=-90)],
        "leg_back": [_key(0, rotation=-70), _key(30, rotation=-70)],
        "arm_front": [_key(0, rotation=-100), _key(30, rotation=-100)],
        "arm_back": [_key(0, rotation=-80), _key(30, rotation=-80)],
    }
    fly = {
        "body": [_key(0, 0, 20, 58), _key(20, 0, 26, 62), _key(40, 0, 20, 58)],
        "leg_front": [_key(0, rotation=20), _key(20, rotation=30), _key(40, rotation=20)],
        "leg_back": [_key(0, rotation=34), _key(20, rotation=22), _key(40, rotation=34)],
        "arm_front": [_key(0, rotation=-160), _key(20, rotation=-150), _key(40, rotation=-160)],
        "arm_back": [_key(0, rotation=-140), _key(20, rotation=-150), _key(40, rotation=-140)],
        "head": [_key(0, rotation=-50), _key(40, rotation=-50)],
    }
    slide = {
        "body": [_key(0, 26, -70, -80), _key(10, 26, -68, -78), _key(20, 26, -70, -80)],
        "leg_front": [_key(0, rotation=-2), _key(10, rotation=2), _key(20, rotation=-2)],
        "leg_back": [_key(0, rotation=-8), _key(20, rotation=-8)],
        "arm_front": [_key(0, rotation=-30), _key(20, rotation=-30)],
        "arm_back": [_key(0, rotation=-10), _key(20, rotation=-10)],
        "head": [_key(0, rotation=62), _key(20, rotation=62)],
    }
    glide = {
        "body": [_key(0, 0, 14, 30), _key(15, 0, 18, 32), _key(30, 0, 14, 30)],
        "leg_front": [_key(0, rotation=10), _key(30, rotation=10)],
        "leg_back": [_key(0, rotation=22), _key(30, rotation=22)],
        "arm_front": [_key(0, rotation=-75), _key(15, rotation=-68), _key(30, rotation=-75)],
        "arm_back": [_key(0, rotation=-118), _key(15, rotation=-125), _key(30, rotation=-118)],
        "head": [_key(0, rotation=-26), _key(30, rotation=-26)],
    }
    if extra == "cape":
        fly["cape"] = [_key(0, rotation=-40), _key(20, rotation=-30), _key(40, rotation=-40)]
        glide["cape"] = [_key(0, rotation=-62, sx=1.5), _key(15, rotation=-54, sx=1.5),
                         _key(30, rotation=-62, sx=1.5)]
        slide["cape"] = [_key(0, rotation=-10, sy=0.7), _key(20, rotation=-10, sy=0.7)]
    elif extra == "ponytail":
        fly["ponytail"] = [_key(0, rotation=30), _key(20, rotation=40), _key(40, rotation=30)]

    def tl(d):
        return [dict(bone=b, keyframes=k) for b, k in sorted(d.items())]

    return [
        _anim("runfast", 24, True, tl(run)),
        _anim("jump", 20, False, tl(jump)),
        _anim("jump_1", 30, False, tl(jump_1)),
        _anim("fly", 40, True, tl(fly)),
        _anim("slide", 20, True, tl(slide)),
        _anim("fly_1", 30, True, tl(glide)),
    ]


# -- pets ---------------------------------------------------------------------------------

PETS = {
    # A yellow chick, a blue bubble spirit and a small red dragon.
    "pet1": dict(body="#ffd21a", belly="#fff3a8", wing="#ffb31a", line="#7a4d00", kind="chick"),
    "pet2": dict(body="#5ec8ff", belly="#d6f3ff", wing="#ffffff", line="#1d4f80", kind="spirit"),
    "pet3": dict(body="#f0483c", belly="#ffd0a0", wing="#ff9a1a", line="#6b0d0b", kind="dragon"),
}


def _pet_body(p):
    c = Canvas(76, 68)
    kind = p["kind"]
    if kind == "spirit":
        c.polygon([(8, 40), (10, 20), (24, 6), (52, 6), (66, 20), (68, 40), (60, 62), (50, 54),
                   (38, 64), (26, 54), (16, 62)], fill=p["body"], outline=p["line"], width=2.5)
    else:
        c.ellipse((6, 6, 70, 64), fill=p["body"], outline=p["line"], width=2.5)
    c.ellipse((24, 30, 60, 60), fill=p["belly"])
    c.circle(48, 26, 5, fill="#1a1a1a")
    c.circle(49.5, 24.5, 1.8, fill="#ffffff")
    c.circle(34, 26, 4.4, fill="#1a1a1a")
    c.circle(35.5, 24.5, 1.5, fill="#ffffff")
    if kind == "chick":
        c.polygon([(58, 32), (72, 36), (58, 40)], fill="#ff8a1a", outline=p["line"], width=1.5)
        c.polygon([(30, 6), (36, 0), (38, 8), (44, 2), (44, 10)], fill=p["body"], outline=p["line"],
                  width=1.5)
    elif kind == "dragon":
        c.polygon([(26, 10), (22, 0), (34, 8)], fill="#fff3a8", outline=p["line"], width=1.5)
        c.polygon([(46, 8), (52, 0), (54, 12)], fill="#fff3a8", outline=p["line"], width=1.5)
        c.arc((40, 32, 60, 44), 20, 160, p["line"], 2)
    else:
        c.arc((38, 32, 56, 42), 20, 160, p["line"], 2)
        c.circle(18, 16, 4, fill=(255, 255, 255, 180))
    return c.finish()


def _pet_wing(p, back):
    col = shade(p["wing"], 0.8) if back else p["wing"]
    c = Canvas(44, 34)
    if p["kind"] == "dragon":
        c.polygon([(4, 30), (10, 4), (20, 14), (28, 2), (34, 16), (42, 8), (38, 30)], fill=col,
                  outline=p["line"], width=2)
    elif p["kind"] == "spirit":
        c.ellipse((2, 4, 42, 30), fill=(255, 255, 255, 200), outline=p["line"], width=2)
    else:
        c.ellipse((2, 6, 42, 30), fill=col, outline=p["line"], width=2)
        c.line([(10, 18), (34, 14)], p["line"], 1.5)
    return c.finish()


def _pet_tail(p):
    c = Canvas(34, 24)
    if p["kind"] == "dragon":
        c.polygon([(32, 8), (10, 6), (2, 2), (6, 14), (2, 22), (12, 16), (32, 16)], fill=p["body"],
                  outline=p["line"], width=2)
    elif p["kind"] == "spirit":
        c.circle(20, 12, 8, fill=(255, 255, 255, 160), outline=p["line"], width=1.5)
        c.circle(8, 14, 5, fill=(255, 255, 255, 140), outline=p["line"], width=1.5)
    else:
        c.polygon([(32, 8), (6, 2), (12, 12), (4, 20), (32, 16)], fill=p["wing"], outline=p["line"],
                  width=2)
    return c.finish()


def pet_definition(name):
    p = PETS[name]
    pics = {"body": _pet_body(p), "wing_back": _pet_wing(p, True),
            "wing_front": _pet_wing(p, False), "tail": _pet_tail(p)}
    bones = [
        _bone("body", None, 0, 46, 2, "body", (0.5, 0.5)),
        _bone("tail", "body", -30, -4, 0, "tail", (0.95, 0.5)),
        _bone("wing_back", "body", -6, 12, 1, "wing_back", (0.9, 0.25), 30),
        _bone("wing_front", "body", -12, 4, 3, "wing_front", (0.9, 0.25), 10),
    ]
    fly = {
        "body": [_key(0, 0, 0), _key(12, 0, 6), _key(24, 0, 0)],
        "wing_back": [_key(0, rotation=30), _key(6, rotation=-25), _key(12, rotation=30),
                      _key(18, rotation=-25), _key(24, rotation=30)],
        "wing_front": [_key(0, rotation=35), _key(6, rotation=-30), _key(12, rotation=35),
                       _key(18, rotation=-30), _key(24, rotation=35)],
        "tail": [_key(0, rotation=-10), _key(12, rotation=12), _key(24, rotation=-10)],
    }
    anims = [_anim("fly", 24, True, [dict(bone=b, keyframes=k) for b, k in sorted(fly.items())])]
    return dict(name=name, content=G.PET_CONTENT, bones=bones, pictures=pics, animations=anims)


# -- output -------------------------------------------------------------------------------

def export_json(defn):
    name = defn["name"]
    bones = []
    for b in defn["bones"]:
        pic = defn["pictures"][b["picture"]]
        bones.append({
            "name": b["name"],
            "parent": b["parent"],
            "x": b["x"],
            "y": b["y"],
            "rotation": b["rotation"],
            "scaleX": 1.0,
            "scaleY": 1.0,
            "zOrder": b["z"],
            "display": {
                "file": "armature/%s/%s.png" % (name, b["picture"]),
                "width": pic.width,
                "height": pic.height,
                "anchorX": b["anchor"][0],
                "anchorY": b["anchor"][1],
            },
        })
    anims = []
    for a in defn["animations"]:
        anims.append({
            "name": a["name"],
            "duration": a["duration"],
            "frameRate": FRAME_RATE,
            "loop": a["loop"],
            "blendFrames": a["blend"],
            "timelines": a["timelines"],
        })
    doc = {
        "format": "runa-armature",
        "version": 1,
        "name": name,
        "contentSize": {"width": defn["content"][0], "height": defn["content"][1]},
        "origin": {"x": defn["content"][0] / 2, "y": 0},
        "bones": bones,
        "animations": anims,
    }
    return json.dumps(doc, indent=1, ensure_ascii=False, sort_keys=False) + "\n"


def add_armatures(pack):
    names = ["09_nan", "07_nv", "08_nv", "pet1", "pet2", "pet3"]
    for name in names:
        defn = hero_definition(name) if name in HEROES else pet_definition(name)
        pack.armatures[name] = defn
        for pic_name, img in sorted(defn["pictures"].items()):
            pack.add_picture("armature/%s/%s.png" % (name, pic_name), img, "armature bone",
                             "bone picture of %s" % name)
        anims = ", ".join(a["name"] for a in defn["animations"])
        pack.add_text("res/armature/%s.ExportJson" % name, export_json(defn),
                      "armature %s: %d bones; animations %s" % (name, len(defn["bones"]), anims))
    return names


# -- pose rendering -----------------------------------------------------------------------

def _sample(keys, frame):
    if frame <= keys[0]["frame"]:
        k = keys[0]
        return k
    for a, b in zip(keys, keys[1:]):
        if a["frame"] <= frame <= b["frame"]:
            span = b["frame"] - a["frame"]
            t = 0 if span == 0 else (frame - a["frame"]) / span
            return {f: a[f] + (b[f] - a[f]) * t for f in ("x", "y", "rotation", "scaleX", "scaleY")}
    return keys[-1]


def _mat_mul(m, n):
    a, b, c, d, e, f = m
    g, h, i, j, k, l = n
    return (a * g + b * j, a * h + b * k, a * i + b * l + c,
            d * g + e * j, d * h + e * k, d * i + e * l + f)


def _bone_matrix(x, y, rot_cw, sx, sy):
    r = math.radians(-rot_cw)
    cr, sr = math.cos(r), math.sin(r)
    return (cr * sx, -sr * sy, x, sr * sx, cr * sy, y)


def _invert(m):
    a, b, c, d, e, f = m
    det = a * e - b * d
    ia, ib, id_, ie = e / det, -b / det, -d / det, a / det
    return (ia, ib, -(ia * c + ib * f), id_, ie, -(id_ * c + ie * f))


def render_pose(defn, anim=None, frame=0.0, scale=1.0, size=None, origin=None):
    """Draws the armature; returns an RGBA image. origin is where (0, 0) lands (image px)."""
    cw, ch = defn["content"]
    if size is None:
        size = (int(cw * scale * 1.6), int(ch * scale * 1.3))
    if origin is None:
        origin = (size[0] / 2, size[1] - 4)
    timelines = {}
    if anim:
        a = next(x for x in defn["animations"] if x["name"] == anim)
        timelines = {t["bone"]: t["keyframes"] for t in a["timelines"]}
    world = {}
    for b in defn["bones"]:
        k = _sample(timelines[b["name"]], frame) if b["name"] in timelines else _key(0)
        local = _bone_matrix(b["x"] + k["x"], b["y"] + k["y"], b["rotation"] + k["rotation"],
                             k["scaleX"], k["scaleY"])
        parent = world[b["parent"]] if b["parent"] else (1, 0, 0, 0, 1, 0)
        world[b["name"]] = _mat_mul(parent, local)
    ss = 2
    out = Image.new("RGBA", (size[0] * ss, size[1] * ss), (0, 0, 0, 0))
    # Armature space -> image pixels: y flips.
    to_img = (scale * ss, 0, origin[0] * ss, 0, -scale * ss, origin[1] * ss)
    for b in sorted(defn["bones"], key=lambda t: t["z"]):
        pic = defn["pictures"][b["picture"]]
        w, h = pic.size
        ax, ay = b["anchor"]
        # Picture pixels -> bone space: anchor at the bone origin, picture rows top down.
        pic_to_bone = (1, 0, -ax * w, 0, -1, h - ay * h)
        m = _mat_mul(to_img, _mat_mul(world[b["name"]], pic_to_bone))
        inv = _invert(m)
        layer = pic.transform(out.size, Image.AFFINE, inv, resample=Image.BICUBIC)
        out = Image.alpha_composite(out, layer)
    return out.resize(size, Image.LANCZOS)
