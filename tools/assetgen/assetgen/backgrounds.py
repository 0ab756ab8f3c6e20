"""Full-width pictures: the parallax strips, the gold area, the sky, the flash, the title."""

import math

from assetgen.paint import Canvas, draw_coin, draw_star, mix, shade

W = 800


def _wrap(fn, x, *args):
    """Draws a shape at x and one screen width either side, so strips tile seamlessly."""
    for dx in (-W, 0, W):
        fn(x + dx, *args)


def _hash(k):
    """A fixed pseudo-random value in [0, 1) for index k (no random source involved)."""
    v = (k * 2654435761 + 12345) & 0xFFFFFFFF
    v ^= v >> 13
    v = (v * 1274126177) & 0xFFFFFFFF
    return (v & 0xFFFF) / 65536.0


FAR_THEMES = [
    # sky, clouds, far hills, near hills, stars or snow caps
    dict(sky="#8fd3ff", cloud=(255, 255, 255, 235), hill="#7cc9a0",
         hill2="#4fae7a", extra=None, caption="晴天"),
    dict(sky="#ff9a6b", cloud=(255, 220, 200, 220), hill="#a0588a",
         hill2="#6e3a6b", extra=None, caption="黄昏"),
    dict(sky="#1b2450", cloud=(150, 160, 220, 120), hill="#2a2f55",
         hill2="#171a33", extra="stars", caption="夜晚"),
    dict(sky="#bfe3f2", cloud=(255, 255, 255, 220), hill="#e8f2f8",
         hill2="#a9c6d6", extra="snow", caption="雪山"),
]


def far_strip(theme):
    """game/gd_zyj_N.png: sky with clouds above, a hill range below (800 x 260, opaque)."""
    t = FAR_THEMES[theme]
    h = 260
    c = Canvas(W, h, ss=2)
    # A flat sky: the game shows this band twice, one copy above the other, so a gradient or
    # a single sun would show a seam or a twin.
    c.rect((0, 0, W, h), fill=t["sky"])
    if t["extra"] == "stars":
        for k in range(40):
            x, y = _hash(k) * W, _hash(k + 99) * 150
            c.circle(x, y, 1 + 1.5 * _hash(k + 7), fill=(255, 255, 230, 200))
    for k in range(6):
        x = k * W / 6 + 40 * _hash(k + 3)
        y = 40 + 50 * _hash(k + 11)
        s = 0.7 + 0.6 * _hash(k + 21)

        def cloud(cx, cy=y, s=s):
            for dx, dy, r in ((-34, 6, 20), (-10, -6, 26), (18, 2, 22), (40, 8, 16)):
                c.circle(cx + dx * s, cy + dy * s, r * s, fill=t["cloud"])
            c.rect((cx - 50 * s, cy + 4 * s, cx + 54 * s, cy + 22 * s), fill=t["cloud"],
                   radius=9 * s)

        _wrap(cloud, x)
    # Two hill ranges along the bottom, periodic over the strip width.
    for layer, (col, base, amp, n) in enumerate(((t["hill"], 150, 50, 3), (t["hill2"], 195, 36, 5))):
        pts = [(0, h)]
        for k in range(0, W + 1, 8):
            y = base - amp * (0.6 * math.sin(2 * math.pi * n * k / W + layer)
                              + 0.4 * math.sin(2 * math.pi * (n + 2) * k / W + 2 * layer))
            pts.append((k, y))
        pts.append((W, h))
        c.polygon(pts, fill=col)
        if t["extra"] == "snow" and layer == 0:
            for k in range(n):
                x = (k + 0.25) * W / n
                c.polygon([(x - 30, 135), (x, 100), (x + 30, 135)], fill="#ffffff")
    return c.finish()


NEAR_THEMES = [
    dict(ground="#3f8f3a", ground2="#2c6a28", kind="forest", caption="森林"),
    dict(ground="#5c6b80", ground2="#3b4659", kind="city", caption="城市"),
    dict(ground="#d9a95a", ground2="#b07a35", kind="desert", caption="沙漠"),
]


def near_strip(theme):
    """game/gd_zj_N.png: the nearer band (800 x 336): silhouettes over an opaque ground."""
    t = NEAR_THEMES[theme]
    h = 336
    c = Canvas(W, h, ss=2)
    kind = t["kind"]
    count = {"forest": 9, "city": 8, "desert": 6}[kind]
    for k in range(count):
        x = (k + 0.5) * W / count + 24 * (_hash(k + 5) - 0.5)
        s = 0.75 + 0.5 * _hash(k + 17)
        if kind == "forest":
            def tree(cx, s=s):
                c.rect((cx - 7 * s, 190 - 10 * s, cx + 7 * s, 250), fill="#6b4424")
                for j, (ww, yy) in enumerate(((60, 150), (48, 115), (34, 85))):
                    c.polygon([(cx - ww * s, 190 - (190 - yy - 40) * s * 0.3 - 20 * j * s),
                               (cx, yy + (1 - s) * 80),
                               (cx + ww * s, 190 - (190 - yy - 40) * s * 0.3 - 20 * j * s)],
                              fill=mix("#2f9e44", "#1f6e2f", j / 3))
            _wrap(tree, x)
        elif kind == "city":
            bw = 60 + 40 * _hash(k + 2)
            bh = 90 + 120 * _hash(k + 9)

            def building(cx, bw=bw, bh=bh, k=k):
                top = 250 - bh
                c.rect((cx - bw / 2, top, cx + bw / 2, 250), fill=mix("#7d8ca3", "#56647a", _hash(k)),
                       outline="#3b4659", width=2)
                for wy in range(int(top) + 12, 240, 22):
                    for wx in range(int(cx - bw / 2) + 10, int(cx + bw / 2) - 12, 18):
                        lit = _hash(wx * 7 + wy) > 0.45
                        c.rect((wx, wy, wx + 9, wy + 12), fill="#ffe680" if lit else "#3b4659")
            _wrap(building, x)
        else:
            def cactus(cx, s=s, k=k):
                if k % 2 == 0:
                    c.rect((cx - 10 * s, 250 - 110 * s, cx + 10 * s, 250), fill="#3f9e4a",
                           radius=10 * s)
                    c.rect((cx - 34 * s, 250 - 80 * s, cx - 20 * s, 250 - 40 * s), fill="#3f9e4a",
                           radius=7 * s)
                    c.rect((cx - 34 * s, 250 - 50 * s, cx, 250 - 36 * s), fill="#3f9e4a", radius=7)
                    c.rect((cx + 20 * s, 250 - 95 * s, cx + 34 * s, 250 - 55 * s), fill="#3f9e4a",
                           radius=7 * s)
                    c.rect((cx, 250 - 66 * s, cx + 34 * s, 250 - 52 * s), fill="#3f9e4a", radius=7)
                else:
                    c.polygon([(cx - 70 * s, 252), (cx - 30 * s, 250 - 70 * s),
                               (cx + 20 * s, 250 - 90 * s), (cx + 70 * s, 252)], fill="#c98a4a")
            _wrap(cactus, x)
    # Opaque ground: whatever a gap reveals below the roads is earth, not empty space.
    c.gradient((0, 240, W, h), t["ground"], t["ground2"])
    for k in range(0, W, 40):
        c.rect((k + 8, 262 + 20 * _hash(k), k + 22, 268 + 20 * _hash(k)), fill=shade(t["ground"], 1.15),
               radius=3)
    return c.finish()


def gold_world():
    """game/jk_yj.png: the gold area's backdrop (800 x 480, tiles horizontally)."""
    c = Canvas(W, 480, ss=2)
    c.gradient((0, 0, W, 480), "#ffcf40", "#ff8a00")
    for k in range(16):
        a = math.radians(k * 360 / 16)
        for cx in (0, W):
            c.polygon([(cx, 240), (cx + 900 * math.cos(a), 240 + 900 * math.sin(a)),
                       (cx + 900 * math.cos(a + 0.12), 240 + 900 * math.sin(a + 0.12))],
                      fill=(255, 255, 220, 40))
    for k in range(14):
        x, y = _hash(k + 40) * W, 40 + _hash(k + 80) * 300
        _wrap(lambda cx, y=y, k=k: draw_coin(c, cx, y, 10 + 8 * _hash(k + 3)), x)
    for k in range(24):
        x, y = _hash(k + 140) * W, _hash(k + 180) * 420
        _wrap(lambda cx, y=y: draw_star(c, cx, y, 5, fill=(255, 255, 255, 220),
                                        outline=(255, 255, 255, 0)), x)
    c.gradient((0, 360, W, 480), (255, 200, 60, 0), (200, 110, 0, 255))
    return c.finish()


def sky():
    """game/sky_bg.png: the gold-area transition sky, 200 wide (drawn scaled by 4)."""
    c = Canvas(200, 480, ss=2)
    c.gradient((0, 0, 200, 480), "#fff4b0", "#ffb31a")
    for k in range(9):
        y = 30 + k * 52
        c.rect((10 + 30 * _hash(k), y, 150 + 40 * _hash(k + 3), y + 10), fill=(255, 255, 255, 90),
               radius=5)
    return c.finish()


def flash():
    """game/eff_scene.png: a soft white flash that grows and fades."""
    c = Canvas(128, 128, ss=2)
    c.radial(64, 64, 63, (255, 255, 255, 255), (255, 255, 255, 0), steps=40)
    return c.finish()


def title(heroes):
    """brevola/gameTitleBg.png: the loading scene's title picture with the three heroes."""
    c = Canvas(W, 480, ss=2)
    c.paste(far_strip(0), (400, 130))
    c.paste(near_strip(0), (400, 480 - 168))
    c.gradient((0, 380, W, 480), "#7a4a1c", "#4a2c12")
    c.rect((0, 372, W, 392), fill="#4fc23a")
    for k, img in enumerate(heroes):
        c.paste(img, (150 + k * 130, 382), (0.5, 1.0))
    c.rect((330, 40, 780, 200), fill=(20, 40, 80, 150), radius=30)
    c.text((555, 110), "RUNA", 96, "#ffd21a", stroke=6, stroke_fill="#7a1f00", bold=True)
    c.text((555, 172), "无尽奔跑 · 收集金币", 30, "#ffffff", stroke=3, stroke_fill="#1f3a5f")
    return c.finish()
