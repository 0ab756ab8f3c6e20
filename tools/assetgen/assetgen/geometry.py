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
