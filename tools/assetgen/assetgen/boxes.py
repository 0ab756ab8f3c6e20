"""Frames of the track ("box.plist") and of the run's effects ("effect/effects.plist")."""

import math

from assetgen import geometry as G
from assetgen.paint import (Canvas, draw_coin, draw_gem, draw_giant, draw_magnet, draw_rocket,
                            draw_shield, draw_star, mix, shade, star_points)


# -- roads --------------------------------------------------------------------------------

ROAD_STYLES = {
    "TileMap": dict(lip="#4fc23a", lip_dark="#2e8a22", top="#8b5a2b", bottom="#4a2c12",
                    speck="#b07a45", speck2="#3a220d"),
    "TileMap_gold": dict(lip="#ffe14d", lip_dark="#c79a00", top="#f2b61f", bottom="#a86a00",
                         speck="#fff0a0", speck2="#8a5200"),
}


def _road_body(c, w, style, variant, gold):
    h = G.ROAD_HEIGHT
    lip = G.ROAD_LIP
    c.gradient((0, lip + 6, w, h), style["top"], style["bottom"])
    if gold:
        # Gold bricks: two courses of offset blocks with a shine.
        rows = [(lip + 12, lip + 52), (lip + 56, lip + 96), (lip + 100, lip + 140), (lip + 144, h)]
        for k, (y0, y1) in enumerate(rows):
            off = (k + variant) % 2 * (w / 4)
            x = -w / 4 + off
            while x < w:
                c.rect((x + 2, y0, x + w / 2 - 2, y1), fill=mix(style["top"], style["bottom"], k / 4),
                       outline=style["speck2"], width=2, radius=4)
                c.line([(x + 6, y0 + 5), (x + w / 2 - 10, y0 + 5)], style["speck"], 2)
                x += w / 2
    else:
        # Dirt with pebbles; each variant has its own pebble pattern, none crosses an edge.
        pebbles = [(0.25, 0.35, 6), (0.7, 0.5, 5), (0.45, 0.72, 7), (0.15, 0.85, 4),
                   (0.82, 0.9, 5)] if variant == 1 else \
                  [(0.6, 0.3, 5), (0.3, 0.55, 6), (0.78, 0.7, 4), (0.5, 0.9, 6), (0.12, 0.5, 4)]
        for fx, fy, r in pebbles:
            x = 8 + fx * (w - 16)
            y = lip + 20 + fy * (h - lip - 30)
            c.ellipse((x - r, y - r * 0.7, x + r, y + r * 0.7), fill=style["speck"],
                      outline=style["speck2"], width=1.5)
        c.line([(0, lip + 40), (w, lip + 40)], shade(style["top"], 0.85), 2, round_caps=False)
    # The lip: the top ROAD_LIP pixels stand above the walking surface.
    c.rect((0, lip - 2, w, lip + 10), fill=style["lip_dark"])
    c.rect((0, lip - 6, w, lip + 6), fill=style["lip"])
    n = max(2, int(w / 16))
    for k in range(n):
        x = (k + 0.5) * w / n
        tuft = 8 + 5 * ((k * 7 + variant * 3) % 3)
        c.polygon([(x - 5, lip - 4), (x, lip - 4 - tuft * (0.6 if gold else 1.0)), (x + 5, lip - 4)],
                  fill=style["lip"] if not gold else style["speck"])


def road_tile(prefix, index):
    style = ROAD_STYLES[prefix]
    gold = prefix == "TileMap_gold"
    h = G.ROAD_HEIGHT
    if index in (0, 3):
        w = G.ROAD_CAP_WIDTH
        c = Canvas(w, h)
        # Draw a wider body and round off the outer edge.
        body = Canvas(w * 2, h)
        _road_body(body, w * 2, style, 1, gold)
        img = body.finish()
        c.paste(img.crop((w, 0, w * 2, h)) if index == 3 else img.crop((0, 0, w, h)),
                (0, 0), (0, 0))
        # Cut the outer edge with a slanted, rounded profile.
        from PIL import Image, ImageDraw
        mask = Image.new("L", (w * c.ss, h * c.ss), 0)
        md = ImageDraw.Draw(mask)
        ss = c.ss
        if index == 0:
            md.polygon([(w * ss, 0), (10 * ss, 0), (0, (G.ROAD_LIP + 14) * ss), (14 * ss, h * ss),
                        (w * ss, h * ss)], fill=255)
        else:
            md.polygon([(0, 0), ((w - 10) * ss, 0), (w * ss, (G.ROAD_LIP + 14) * ss),
                        ((w - 14) * ss, h * ss), (0, h * ss)], fill=255)
        from PIL import ImageChops
        c.img.putalpha(ImageChops.multiply(c.img.getchannel("A"), mask))
        edge = 4 if index == 0 else w - 4
        c.line([(edge + (6 if index == 0 else -6), 2), (edge, G.ROAD_LIP + 14),
                (edge + (10 if index == 0 else -10), h)], shade(style["bottom"], 0.7), 3)
        return c.finish()
    w = G.ROAD_TILE_WIDTH
    c = Canvas(w, h)
    _road_body(c, w, style, index, gold)
    return c.finish()


# -- track objects ------------------------------------------------------------------------

def coin():
    w, h = G.COIN
    c = Canvas(w, h)
    draw_coin(c, w / 2, h / 2, w / 2 - 1)
    return c.finish()


def prop_icon(kind):
    """Props on the track and their icons elsewhere: 1 magnet, 2 giant, 3 flight, 4 shield."""
    w, h = G.PROP
    colours = {1: ("#ffe0e0", "#e0242b"), 2: ("#fff0d0", "#f08a00"), 3: ("#e0f3ff", "#2a7fd4"),
               4: ("#e0ffe8", "#11a03f")}[kind]
    c = Canvas(w, h)
    c.circle(w / 2, h / 2, w / 2 - 1, fill=colours[1])
    c.circle(w / 2, h / 2, w / 2 - 4, fill=colours[0])
    s = w * 0.7
    if kind == 1:
        draw_magnet(c, w / 2, h / 2 + 1, s)
    elif kind == 2:
        draw_giant(c, w / 2, h / 2 + 2, s)
    elif kind == 3:
        draw_rocket(c, w / 2, h / 2, s * 1.05)
    else:
        draw_shield(c, w / 2, h / 2, s)
    return c.finish()


def gem():
    w, h = G.GEM
    c = Canvas(w, h)
    draw_gem(c, w / 2, h / 2, w * 0.95)
    draw_star(c, w * 0.72, h * 0.22, 5, fill="#ffffff", outline="#ffffff")
    return c.finish()


def stone():
    w, h = G.STONE
    c = Canvas(w, h)
    c.polygon([(4, h - 2), (2, h * 0.5), (12, 6), (w * 0.6, 2), (w - 3, h * 0.35), (w - 2, h - 2)],
              fill="#8d949e", outline="#3f444c", width=2.5)
    c.line([(14, h * 0.45), (w * 0.5, h * 0.3), (w * 0.7, h * 0.55)], "#5f666f", 2)
    return c.finish()


def obstacle(kind):
    """Ground obstacles: 1 a wooden crate, 2 a stone pillar, 3 a spike trap (hurts)."""
    if kind == 1:
        w, h = G.OBSTACLE_1
        c = Canvas(w, h)
        c.rect((2, 2, w - 2, h - 2), fill="#c98a3e", outline="#5c3a12", width=3, radius=3)
        c.rect((7, 7, w - 7, h - 7), outline="#7a4d1a", width=2.5)
        c.line([(8, 8), (w - 8, h - 8)], "#7a4d1a", 4)
        c.line([(w - 8, 8), (8, h - 8)], "#7a4d1a", 4)
        for x, y in ((5, 5), (w - 5, 5), (5, h - 5), (w - 5, h - 5)):
            c.circle(x, y, 2.2, fill="#3d2608")
        return c.finish()
    if kind == 2:
        w, h = G.OBSTACLE_2
        c = Canvas(w, h)
        c.rect((6, 10, w - 6, h - 2), fill="#9aa2ad", outline="#3f444c", width=3, radius=4)
        c.rect((2, 2, w - 2, 14), fill="#b8bec7", outline="#3f444c", width=3, radius=3)
        c.rect((2, h - 12, w - 2, h - 1), fill="#7b828c", outline="#3f444c", width=3, radius=3)
        for x in (18, 32, 46):
            c.line([(x, 18), (x, h - 16)], "#6f7680", 2.5)
        c.line([(14, 30), (24, 40), (20, 52)], "#4b5058", 1.5)
        return c.finish()
    w, h = G.OBSTACLE_3
    c = Canvas(w, h)
    # Danger: a dark base with red spikes; only the middle hurts (the box is narrowed).
    c.rect((0, h - 16, w, h), fill="#3a3f47", outline="#16181c", width=2, radius=3)
    c.rect((0, h - 16, w, h - 10), fill="#f2c230")
    for k in range(6):
        c.polygon([(k * 12, h - 16), (k * 12 + 6, h - 16), (k * 12 + 3, h - 16)], fill="#16181c")
    spikes = [(20, 36), (36, 56), (52, 36)]
    for x, tall in spikes:
        c.polygon([(x - 9, h - 16), (x, h - 16 - tall), (x + 9, h - 16)], fill="#e8332e",
                  outline="#6b0d0b", width=2)
        c.polygon([(x - 2, h - 18), (x, h - 12 - tall), (x + 3, h - 18)], fill="#ff9a96")
    return c.finish()


def plane():
    w, h = G.PLANE
    c = Canvas(w, h)
    # A rocket plane flying left: nose at x = 0.
    c.polygon([(w * 0.55, h * 0.42), (w * 0.75, 2), (w * 0.86, 2), (w * 0.78, h * 0.42)],
              fill="#c7303a", outline="#5a0d12", width=2)
    c.polygon([(w * 0.55, h * 0.62), (w * 0.75, h - 3), (w * 0.86, h - 3), (w * 0.78, h * 0.62)],
              fill="#a3232c", outline="#5a0d12", width=2)
    c.polygon([(2, h / 2), (18, h * 0.22), (w - 8, h * 0.26), (w - 2, h / 2), (w - 8, h * 0.74),
               (18, h * 0.78)], fill="#e6e9ee", outline="#3b4252", width=2.5)
    c.polygon([(2, h / 2), (18, h * 0.22), (20, h * 0.78)], fill="#e8332e")
    for k in range(3):
        c.circle(30 + k * 12, h * 0.45, 3.2, fill="#4aa8ff", outline="#1d4f80", width=1)
    c.line([(24, h * 0.62), (w - 14, h * 0.62)], "#e8332e", 3)
    c.text((w * 0.62, h * 0.45), "!", 12, "#e8332e", anchor="mm", bold=True, word=False)
    return c.finish()


def spring(frame):
    """Spring frames: 03 at rest, 02 half stretched, 01 fully stretched (the launch)."""
    w, h = G.SPRING
    c = Canvas(w, h)
    top = {3: 26, 2: 16, 1: 4}[frame]
    base_y = h - 10
    c.rect((4, base_y, w - 4, h - 1), fill="#4d5563", outline="#1f232a", width=2, radius=3)
    coils = 4
    y0, y1 = top + 8, base_y
    for k in range(coils + 1):
        y = y0 + (y1 - y0) * k / coils
        c.ellipse((14, y - 3, w - 14, y + 3), outline="#c9ced6", width=3)
    c.line([(16, y0), (16, y1)], "#8a909a", 2)
    c.line([(w - 16, y0), (w - 16, y1)], "#8a909a", 2)
    c.rect((2, top, w - 2, top + 9), fill="#ff7a1a", outline="#7a3300", width=2, radius=4)
    c.rect((8, top + 1.5, w - 8, top + 4), fill=(255, 255, 255, 120), radius=2)
    c.text((w / 2, top + 5), str(frame), 7, "#7a3300", word=False)
    return c.finish()


def floating_bar(kind):
    """Hanging bars: 1 a wooden beam on chains, 2 a striped steel pipe."""
    w, h = G.BAR_1 if kind == 1 else G.BAR_2
    c = Canvas(w, h)
    if kind == 1:
        c.line([(w * 0.3, 0), (w * 0.3, 30)], "#6f7680", 3)
        c.line([(w * 0.7, 0), (w * 0.7, 30)], "#6f7680", 3)
        c.rect((6, 24, w - 6, h - 2), fill="#a0642a", outline="#4a2a0c", width=3, radius=6)
        for y in range(40, h - 20, 26):
            c.line([(12, y), (w - 12, y + 8)], "#7a4a1c", 2)
        c.rect((2, h - 30, w - 2, h - 2), fill="#e8332e", outline="#6b0d0b", width=3, radius=6)
        c.text((w / 2, h - 16), "低头", 13, "#ffffff", stroke=1.5, stroke_fill="#6b0d0b")
    else:
        c.rect((8, 0, w - 8, h - 2), fill="#7aa6c9", outline="#1f3f5c", width=3, radius=8)
        stripe = 0
        for y in range(10, h - 30, 28):
            c.rect((10, y, w - 10, y + 12), fill="#f2c230" if stripe % 2 == 0 else "#2b2d33")
            stripe += 1
        c.rect((10, 4, w / 2 - 4, h - 6), fill=(255, 255, 255, 45), radius=6)
        c.rect((2, h - 30, w - 2, h - 2), fill="#2b2d33", outline="#101114", width=3, radius=6)
        c.text((w / 2, h - 16), "滑行", 13, "#f2c230", stroke=1.5, stroke_fill="#101114")
    return c.finish()


def brick_block():
    w, h = G.BRICK
    c = Canvas(w, h)
    c.rect((1, 1, w - 1, h - 1), fill="#c44a2c", outline="#5a170a", width=3, radius=3)
    for row in range(4):
        y = 2 + row * (h - 4) / 4
        c.line([(2, y), (w - 2, y)], "#f0d2b0", 2, round_caps=False)
        off = 0 if row % 2 == 0 else w / 4
        x = off
        while x < w:
            if x > 2:
                c.line([(x, y), (x, y + (h - 4) / 4)], "#f0d2b0", 2, round_caps=False)
            x += w / 2
    c.rect((1, 1, w - 1, h - 1), outline="#5a170a", width=3, radius=3)
    return c.finish()


def glass_block():
    w, h = G.GLASS
    c = Canvas(w, h)
    c.rect((1, 1, w - 1, h - 1), fill=(120, 220, 255, 150), outline="#1f7fa8", width=3, radius=4)
    c.rect((5, 5, w - 5, h - 5), outline=(255, 255, 255, 170), width=2, radius=3)
    c.polygon([(10, 10), (24, 10), (10, 30)], fill=(255, 255, 255, 190))
    c.polygon([(w - 12, h - 28), (w - 12, h - 12), (w - 26, h - 12)], fill=(255, 255, 255, 120))
    c.line([(w * 0.35, h * 0.6), (w * 0.6, h * 0.35)], (255, 255, 255, 160), 2)
    return c.finish()


def banner():
    w, h = G.BANNER
    c = Canvas(w, h)
    c.rect((0, 0, w, h), fill=(20, 40, 80, 215), outline="#ffd21a", width=3, radius=h / 2)
    c.rect((6, 5, w - 6, h * 0.45), fill=(255, 255, 255, 40), radius=h / 3)
    draw_star(c, w - 28, h / 2, 14)
    return c.finish()


def prop_glow():
    w, h = G.PROP_GLOW
    c = Canvas(w, h)
    for k in range(12):
        r = w / 2 - 1 - k * 0.9
        c.circle(w / 2, h / 2, r, outline=(255, 236, 120, 10 + k * 9), width=1.2)
    c.circle(w / 2, h / 2, w / 2 - 12, outline=(255, 255, 255, 0), width=1)
    for a in range(0, 360, 45):
        x = w / 2 + math.cos(math.radians(a)) * (w / 2 - 5)
        y = h / 2 + math.sin(math.radians(a)) * (h / 2 - 5)
        c.polygon(star_points(x, y, 4, 1.5, 4), fill=(255, 255, 210, 220))
    return c.finish()


def plane_trail():
    w, h = G.PLANE_TRAIL
    c = Canvas(w, h)
    for k, y in enumerate((h * 0.18, h * 0.5, h * 0.82)):
        c.line([(w * 0.35 + k * 6, y), (w - 2, y)], (255, 255, 255, 120), 2)
    c.rect((1, 1, w - 1, h - 1), outline=(255, 90, 90, 150), width=2, radius=h / 2)
    return c.finish()


def plane_flame():
    w, h = G.PLANE_FLAME
    c = Canvas(w, h)
    c.polygon([(0, 2), (w * 0.55, h * 0.2), (w - 1, h / 2), (w * 0.55, h * 0.8), (0, h - 2)],
              fill=(255, 140, 20, 230))
    c.polygon([(0, 6), (w * 0.45, h * 0.35), (w * 0.75, h / 2), (w * 0.45, h * 0.65), (0, h - 6)],
              fill=(255, 230, 90, 240))
    c.polygon([(0, 9), (w * 0.3, h / 2), (0, h - 9)], fill=(255, 255, 255, 240))
    return c.finish()


def gold_deco(kind):
    """Gold-area decorations: top row clouds, middle row coin towers, bottom row chests/ingots."""
    if kind == "top":
        w, h = G.GOLD_DECO_TOP
        c = Canvas(w, h)
        for cx, cy, r in ((30, 34, 20), (55, 24, 24), (82, 34, 19), (50, 40, 18)):
            c.circle(cx, cy, r, fill=(255, 236, 150, 220))
        c.rect((14, 38, w - 12, h - 4), fill=(255, 236, 150, 220), radius=10)
        c.text((w / 2, 34), "$", 18, (214, 150, 0, 220), bold=True, word=False)
        return c.finish()
    if kind == "middle":
        w, h = G.GOLD_DECO_MIDDLE
        c = Canvas(w, h)
        for k in range(6):
            y = h - 10 - k * 13
            c.ellipse((8, y - 7, w - 8, y + 7), fill="#ffc21a", outline="#b36b00", width=2)
        draw_coin(c, w / 2, 16, 13)
        return c.finish()
    if kind == "bottom_a":
        w, h = G.GOLD_DECO_BOTTOM_A
        c = Canvas(w, h)
        c.rect((6, 24, w - 6, h - 2), fill="#a0642a", outline="#4a2a0c", width=3, radius=4)
        c.pieslice((6, 4, w - 6, 44), 180, 360, "#b8773a")
        c.rect((6, 22, w - 6, 28), fill="#ffc21a")
        c.rect((w / 2 - 7, 20, w / 2 + 7, 36), fill="#ffc21a", outline="#8a5200", width=2)
        for k in range(4):
            c.circle(22 + k * 15, 20, 6, fill="#ffdb4d", outline="#b36b00", width=1.5)
        return c.finish()
    w, h = G.GOLD_DECO_BOTTOM_B
    c = Canvas(w, h)
    for x, y in ((22, 40), (58, 40), (40, 22)):
        c.polygon([(x - 18, y + 10), (x - 12, y - 6), (x + 12, y - 6), (x + 18, y + 10)],
                  fill="#ffc21a", outline="#8a5200", width=2)
        c.ellipse((x - 9, y - 10, x + 9, y - 2), fill="#ffe680", outline="#8a5200", width=1.5)
    return c.finish()


def warning():
    w, h = G.WARNING
    c = Canvas(w, h)
    c.polygon([(w / 2, 3), (w - 3, h - 5), (3, h - 5)], fill="#ffd21a", outline="#b30000", width=5)
    c.text((w / 2, h * 0.62), "!", 34, "#b30000", bold=True, word=False)
    return c.finish()


def hero_body_frame():
    """The hero's collision body; drawn at opacity 0 in the run, so only an outline."""
    w, h = G.HERO_BODY_FRAME
    c = Canvas(w, h)
    c.rect((1, 1, w - 1, h - 1), fill=(80, 200, 255, 60), outline=(30, 120, 200, 200), width=2,
           radius=6)
    c.line([(w / 2, 6), (w / 2, h - 6)], (30, 120, 200, 140), 1)
    return c.finish()


def shield_glow():
    w, h = G.SHIELD_GLOW
    c = Canvas(w, h)
    c.radial(w / 2, h / 2, w / 2 - 1, (120, 255, 170, 10), (40, 220, 120, 130), steps=30)
    c.circle(w / 2, h / 2, w / 2 - 2, outline=(190, 255, 210, 230), width=3)
    c.arc((14, 10, w - 30, h - 30), 200, 260, (255, 255, 255, 220), 4)
    return c.finish()


def gold_banner_plate():
    c = Canvas(420, 110)
    c.rect((4, 8, 416, 102), fill="#c75a00", outline="#5a2400", width=4, radius=30)
    c.gradient((10, 14, 410, 96), "#ffe14d", "#f08a00", radius=26)
    for x in (40, 380):
        draw_star(c, x, 55, 20)
    return c.finish()


def gold_banner_caption():
    c = Canvas(420, 110)
    c.text((210, 55), "黄金时刻", 50, "#ffffff", stroke=4, stroke_fill="#a33b00")
    return c.finish()


def box_frames():
    """Every frame drawn through the run's single box batch (texture box.png)."""
    f = {}
    for prefix in ("TileMap", "TileMap_gold"):
        for i in range(4):
            f["%s_0_%d.png" % (prefix, i)] = road_tile(prefix, i)
    f["Stein.png"] = stone()
    f["za_zhangai_1.png"] = obstacle(1)
    f["za_zhangai_2.png"] = obstacle(2)
    f["za_zhangai_3.png"] = obstacle(3)
    f["Plane22.png"] = plane()
    for k in (1, 2, 3):
        f["block-bounce-stone0%d.png" % k] = spring(k)
    f["za_D_1.png"] = floating_bar(1)
    f["za_D_2.png"] = floating_bar(2)
    f["coin01_0000.png"] = coin()
    for k in (1, 2, 3, 4):
        f["phb_tx%d.png" % k] = prop_icon(k)
    f["game_dj_ys.png"] = gem()
    f["za_zhuan.png"] = brick_block()
    f["za_boli.png"] = glass_block()
    f["game_dj_juli.png"] = banner()
    f["jk_zyj_0.png"] = gold_deco("top")
    f["jk_zj_0.png"] = gold_deco("middle")
    f["jk_zj_1.png"] = gold_deco("bottom_a")
    f["jk_zj_2.png"] = gold_deco("bottom_b")
    f["fireball_normal.png"] = prop_glow()
    f["eff_stufffly.png"] = plane_trail()
    f["eff_stufffly_1.png"] = plane_flame()
    return f


def effect_frames():
    """Frames used outside the box batch: the hero's body and shield, banners, the warning."""
    return {
        "game_dj_mb.png": hero_body_frame(),
        "eff_herogq.png": shield_glow(),
        "eff_wz_cjjl1.png": gold_banner_plate(),
        "eff_wz_cjjl0.png": gold_banner_caption(),
        "PPlane11.png": warning(),
    }

