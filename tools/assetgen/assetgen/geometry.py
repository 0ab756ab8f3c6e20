"""The sizes that make the run's rules play; docs/assets.md explains each choice.

All values are pixels (design points) unless stated.
"""

# Roads: caps and middle tiles share one height; the top ROAD_LIP pixels of the art stand above
# the surface the hero walks on (the collision box is ROAD_LIP lower than the tiles).
ROAD_HEIGHT = 170
ROAD_LIP = 15
ROAD_CAP_WIDTH = 48
ROAD_TILE_WIDTH = 72
ROAD_TOP_LINES = (90, 120, 150)

# Heroes: armature content size (unscaled), drawn at 0.4; collision width factor 0.8.
HERO_CONTENT = (180, 220)
HERO_SCALE = 0.4
HERO_COLLISION_WIDTH_FACTOR = 0.8
# The collision sprite's frame matches the scaled collision box so the armature stands centred.
HERO_BODY_FRAME = (58, 88)
SHIELD_GLOW = (100, 100)

PET_CONTENT = (120, 100)

# Track objects: (width, height).
COIN = (30, 30)
PROP = (44, 44)
GEM = (36, 40)
STONE = (48, 48)
OBSTACLE_1 = (56, 64)
OBSTACLE_2 = (64, 76)
OBSTACLE_3 = (72, 60)
PLANE = (96, 44)
SPRING = (64, 48)
BAR_1 = (60, 240)
BAR_2 = (60, 260)
BRICK = (64, 64)
GLASS = (64, 64)
BANNER = (440, 50)
PROP_GLOW = (64, 64)
PLANE_TRAIL = (96, 44)
PLANE_FLAME = (56, 24)
GOLD_DECO_TOP = (110, 56)
GOLD_DECO_MIDDLE = (70, 90)
GOLD_DECO_BOTTOM_A = (90, 64)
GOLD_DECO_BOTTOM_B = (80, 56)
WARNING = (64, 64)

# Rules the sizes are checked against (from the run's physics).
JUMP_SPEED = 900.0
GRAVITY = 3500.0
BASE_SPEED = 450.0
SPRING_SPEED = 1170.0
BAR_LIFT = 50
OBSTACLE_SINK = 12
GAP_OPEN_SPANS = (166, 216, 266)


def hero_collision():
    w = HERO_CONTENT[0] * HERO_SCALE * HERO_COLLISION_WIDTH_FACTOR
    h = HERO_CONTENT[1] * HERO_SCALE
    return w, h


def road_width(middle_tiles):
    return 2 * ROAD_CAP_WIDTH + ROAD_TILE_WIDTH * middle_tiles


def _time_above(speed, height):
    """Seconds a jump of `speed` spends at or above `height` (0 when it never gets there)."""
    disc = speed * speed - 2 * GRAVITY * height
    return 2 * disc ** 0.5 / GRAVITY if disc >= 0 else 0.0


def check_rules(pack):
    """Raises when the drawn sizes break a rule of the run; reads the pictures as drawn, so a
    change of art is checked as well as a change of the constants above."""
    broken = []
    frame = pack.frame_size
    for prefix in ("TileMap", "TileMap_gold"):
        heights = {frame("%s_0_%d.png" % (prefix, i))[1] for i in range(4)}
        if len(heights) != 1:
            broken.append("%s tiles differ in height: %s" % (prefix, sorted(heights)))
        for h in heights:
            if max(ROAD_TOP_LINES) - (h - ROAD_LIP) > 0:
                broken.append("%s tiles %d px high leave the highest road above the screen "
                              "bottom" % (prefix, h))
    for name in ("09_nan", "07_nv", "08_nv"):
        cw, ch = pack.armatures[name]["content"]
        stand = ch * HERO_SCALE
        if not BAR_LIFT < stand - 1 or not stand / 2 - 1 < BAR_LIFT or stand >= 2 * BAR_LIFT:
            broken.append("hero %s stands %.0f px high: a bar must stop it standing and let it "
                          "slide under" % (name, stand))
    hero_w = max(pack.armatures[n]["content"][0] for n in ("09_nan", "07_nv", "08_nv")) \
        * HERO_SCALE * HERO_COLLISION_WIDTH_FACTOR
    cw, ch = frame("coin01_0000.png")
    if not (24 <= cw < 33 and 24 <= ch < 33):
        broken.append("coin %dx%d: coins stand 33 px apart and must nearly touch" % (cw, ch))
    for name, narrowed in (("za_zhangai_1.png", False), ("za_zhangai_2.png", False),
                           ("za_zhangai_3.png", True)):
        w, h = frame(name)
        box_w, box_h = (w - 40, h - 10) if narrowed else (w, h)
        if _time_above(JUMP_SPEED, box_h - OBSTACLE_SINK) * BASE_SPEED < box_w + hero_w:
            broken.append("%s %dx%d: one jump does not clear it" % (name, w, h))
    if len({frame("block-bounce-stone0%d.png" % i) for i in (1, 2, 3)}) != 1:
        broken.append("spring frames differ in size")
    pw, ph = frame("Plane22.png")
    plane_low = 90 - ph / 2 - 5
    stand = min(pack.armatures[n]["content"][1] for n in ("09_nan", "07_nv", "08_nv")) * HERO_SCALE
    if not stand / 2 - 1 < plane_low < stand - 1:
        broken.append("plane %dx%d: a standing hero must be hit and a sliding one pass" % (pw, ph))
    if broken:
        raise SystemExit("the pack's sizes break the run's rules:\n  " + "\n  ".join(broken))
