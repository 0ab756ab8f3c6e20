"""Drawing helpers shared by every picture of the pack.

Everything is drawn on a supersampled RGBA canvas in image coordinates (x right, y down, in
final pixels) and reduced with a Lanczos filter at the end, which gives smooth edges without
any antialiasing support in the shape primitives. Nothing here reads the clock or a random
source, so the same calls always give the same pixels.
"""

import math

from PIL import Image, ImageChops, ImageDraw, ImageFont

CJK_FONT_PATH = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

_fonts = {}


def font(size):
    """The CJK-capable face at a pixel size (cached)."""
    size = max(1, int(round(size)))
    if size not in _fonts:
        _fonts[size] = ImageFont.truetype(CJK_FONT_PATH, size, index=0)
    return _fonts[size]


def rgba(c, a=None):
    """Accepts '#rrggbb', '#rrggbbaa' or a tuple; returns an RGBA tuple."""
    if isinstance(c, str):
        c = c.lstrip("#")
        vals = tuple(int(c[i:i + 2], 16) for i in range(0, len(c), 2))
        if len(vals) == 3:
            vals = vals + (255,)
    else:
        vals = tuple(c) if len(c) == 4 else tuple(c) + (255,)
    if a is not None:
        vals = vals[:3] + (a,)
    return vals


def mix(c1, c2, t):
    a = rgba(c1)
    b = rgba(c2)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def shade(c, f):
    """Darker (f < 1) or lighter (f > 1) version of a colour."""
    r, g, b, a = rgba(c)
    if f < 1:
        return (int(r * f), int(g * f), int(b * f), a)
    t = f - 1
    return (int(r + (255 - r) * t), int(g + (255 - g) * t), int(b + (255 - b) * t), a)


class Canvas:
    """A picture of w x h final pixels, drawn at `ss` times that size."""

    def __init__(self, w, h, ss=4, background=(0, 0, 0, 0)):
        self.w, self.h, self.ss = w, h, ss
        self.img = Image.new("RGBA", (w * ss, h * ss), rgba(background))
        # Where the picture carries words and icons, (x0, y0, x1, y1) in final pixels: a label
        # the game puts over the picture must keep clear of both (see marks.py).
        self.words = []
        self.marks = []

    def mark(self, box):
        """Declares an icon's box: labels on this picture keep clear of it."""
        self.marks.append(tuple(float(v) for v in box))

    # -- coordinates ---------------------------------------------------------------------
    def _p(self, v):
        return v * self.ss

    def _box(self, box):
        x0, y0, x1, y1 = box
        return [x0 * self.ss, y0 * self.ss, x1 * self.ss - 1, y1 * self.ss - 1]

    def _pts(self, pts):
        return [(x * self.ss, y * self.ss) for x, y in pts]

    # -- layering ------------------------------------------------------------------------
    def _draw(self, fn, *colours):
        """Runs fn(draw) directly when every colour is opaque, else on a blended layer."""
        if all(c is None or rgba(c)[3] == 255 for c in colours):
            fn(ImageDraw.Draw(self.img))
        else:
            layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
            fn(ImageDraw.Draw(layer))
            self.img = Image.alpha_composite(self.img, layer)

    # -- primitives ----------------------------------------------------------------------
    def rect(self, box, fill=None, outline=None, width=0, radius=0):
        f = rgba(fill) if fill is not None else None
        o = rgba(outline) if outline is not None else None
        w = int(round(width * self.ss))
        r = int(round(radius * self.ss))

        def fn(d):
            if r > 0:
                d.rounded_rectangle(self._box(box), radius=r, fill=f, outline=o, width=w)
            else:
                d.rectangle(self._box(box), fill=f, outline=o, width=w)

        self._draw(fn, f, o)

    def ellipse(self, box, fill=None, outline=None, width=0):
        f = rgba(fill) if fill is not None else None
        o = rgba(outline) if outline is not None else None
        w = int(round(width * self.ss))
        self._draw(lambda d: d.ellipse(self._box(box), fill=f, outline=o, width=w), f, o)

    def circle(self, cx, cy, r, fill=None, outline=None, width=0):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), fill, outline, width)

    def polygon(self, pts, fill=None, outline=None, width=0):
        f = rgba(fill) if fill is not None else None
        o = rgba(outline) if outline is not None else None
        w = int(round(width * self.ss))

        def fn(d):
            d.polygon(self._pts(pts), fill=f)
            if o is not None and w > 0:
                d.line(self._pts(list(pts) + [pts[0]]), fill=o, width=w, joint="curve")

        self._draw(fn, f, o)

    def line(self, pts, fill, width=1, round_caps=True):
        c = rgba(fill)
        w = max(1, int(round(width * self.ss)))

        def fn(d):
            d.line(self._pts(pts), fill=c, width=w, joint="curve")
            if round_caps:
                for x, y in (pts[0], pts[-1]):
                    r = w / 2
                    d.ellipse([x * self.ss - r, y * self.ss - r, x * self.ss + r, y * self.ss + r],
                              fill=c)

        self._draw(fn, c)

    def arc(self, box, start, end, fill, width=1):
        c = rgba(fill)
        w = max(1, int(round(width * self.ss)))
        self._draw(lambda d: d.arc(self._box(box), start, end, fill=c, width=w), c)

    def pieslice(self, box, start, end, fill):
        c = rgba(fill)
        self._draw(lambda d: d.pieslice(self._box(box), start, end, fill=c), c)

    def gradient(self, box, top, bottom, radius=0, horizontal=False):
        """A rectangle (rounded when radius > 0) filled with a two-colour gradient."""
        x0, y0, x1, y1 = [int(round(v * self.ss)) for v in box]
        w, h = max(1, x1 - x0), max(1, y1 - y0)
        a, b = rgba(top), rgba(bottom)
        n = w if horizontal else h
        ramp = [tuple(int(round(a[i] + (b[i] - a[i]) * (k / max(1, n - 1)))) for i in range(4))
                for k in range(n)]
        strip = Image.new("RGBA", (n, 1) if horizontal else (1, n))
        strip.putdata(ramp)
        grad = strip.resize((w, h), Image.NEAREST)
        mask = Image.new("L", (w, h), 0)
        md = ImageDraw.Draw(mask)
        if radius > 0:
            md.rounded_rectangle([0, 0, w - 1, h - 1], radius=int(radius * self.ss), fill=255)
        else:
            md.rectangle([0, 0, w - 1, h - 1], fill=255)
        grad.putalpha(ImageChops.multiply(grad.getchannel("A"), mask))
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        layer.paste(grad, (x0, y0))
        self.img = Image.alpha_composite(self.img, layer)

    def radial(self, cx, cy, r, inner, outer, steps=48):
        """Concentric discs from `outer` at radius r to `inner` at the centre.

        The discs replace one another on a layer of their own, which is composited once, so a
        translucent gradient keeps its alpha instead of piling up towards opaque."""
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        d = ImageDraw.Draw(layer)
        for k in range(steps, 0, -1):
            t = k / steps
            rr = r * t
            d.ellipse(self._box((cx - rr, cy - rr, cx + rr, cy + rr)), fill=rgba(mix(inner, outer, t)))
        self.img = Image.alpha_composite(self.img, layer)

    def text(self, xy, s, size, fill, stroke=0, stroke_fill=None, anchor="mm", bold=False,
             word=True):
        """Text at (x, y) in final pixels; anchor as Pillow's two-letter anchors. Its inked box
        is kept among the picture's words, or among its marks when it is a symbol of an icon
        (word=False: the "$" of a coin, an avatar's number)."""
        f = font(size * self.ss)
        c = rgba(fill)
        sc = rgba(stroke_fill) if stroke_fill is not None else None
        sw = int(round(stroke * self.ss))
        x0, y0, x1, y1 = ImageDraw.Draw(self.img).textbbox(
            (xy[0] * self.ss, xy[1] * self.ss), s, font=f, anchor=anchor, stroke_width=sw)
        if bold:
            x0, x1 = x0 - max(1, self.ss // 2), x1 + max(1, self.ss // 2)
        (self.words if word else self.marks).append(
            (x0 / self.ss, y0 / self.ss, x1 / self.ss, y1 / self.ss))

        def fn(d):
            x, y = xy[0] * self.ss, xy[1] * self.ss
            if bold:
                off = max(1, self.ss // 2)
                for dx in (-off, off):
                    d.text((x + dx, y), s, font=f, fill=c, anchor=anchor, stroke_width=sw,
                           stroke_fill=sc)
            d.text((x, y), s, font=f, fill=c, anchor=anchor, stroke_width=sw, stroke_fill=sc)

        self._draw(fn, c, sc)

    def paste(self, img, xy, anchor=(0.5, 0.5)):
        """Composites a final-pixel image with its anchor at xy (final pixels)."""
        big = img.resize((img.width * self.ss, img.height * self.ss), Image.LANCZOS)
        x = int(round(xy[0] * self.ss - anchor[0] * big.width))
        y = int(round(xy[1] * self.ss - anchor[1] * big.height))
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        layer.paste(big, (x, y))
        self.img = Image.alpha_composite(self.img, layer)
        dx, dy = x / self.ss, y / self.ss
        for own, theirs in ((self.words, "words"), (self.marks, "marks")):
            for x0, y0, x1, y1 in getattr(img, theirs, ()):
                own.append((x0 + dx, y0 + dy, x1 + dx, y1 + dy))

    def finish(self):
        """The picture at its final size; its words and marks ride along as attributes."""
        img = self.img.copy() if self.ss == 1 else self.img.resize((self.w, self.h),
                                                                    Image.LANCZOS)
        img.words = list(self.words)
        img.marks = list(self.marks)
        return img


# -- shapes used by several pictures -------------------------------------------------------

def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for k in range(2 * n):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(rot + k * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def heart_points(cx, cy, s, n=64):
    pts = []
    for k in range(n):
        t = 2 * math.pi * k / n
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * s / 17, cy - y * s / 17))
    return pts


def regular_polygon(cx, cy, r, n, rot=-90):
    return [(cx + r * math.cos(math.radians(rot + 360 * k / n)),
             cy + r * math.sin(math.radians(rot + 360 * k / n))) for k in range(n)]


def draw_coin(c, cx, cy, r):
    c.mark((cx - r, cy - r, cx + r, cy + r))
    c.circle(cx, cy, r, fill="#b36b00")
    c.circle(cx, cy, r * 0.88, fill="#ffc21a")
    c.circle(cx, cy, r * 0.66, fill="#ffdb4d", outline="#d99100", width=r * 0.08)
    c.text((cx, cy + r * 0.02), "$", r * 1.0, "#b36b00", anchor="mm", bold=True, word=False)
    c.ellipse((cx - r * 0.55, cy - r * 0.75, cx - r * 0.1, cy - r * 0.45), fill=(255, 255, 255, 150))


def draw_heart(c, cx, cy, s, fill="#ff3355", outline="#99001c"):
    c.mark((cx - s, cy - s, cx + s, cy + s))
    c.polygon(heart_points(cx, cy, s), fill=fill, outline=outline, width=max(1, s * 0.1))
    c.ellipse((cx - s * 0.6, cy - s * 0.55, cx - s * 0.25, cy - s * 0.25), fill=(255, 255, 255, 140))


def draw_star(c, cx, cy, r, fill="#ffd21a", outline="#b37400"):
    c.mark((cx - r, cy - r, cx + r, cy + r))
    c.polygon(star_points(cx, cy, r, r * 0.45), fill=fill, outline=outline, width=max(1, r * 0.1))


def draw_lock(c, cx, cy, s, body="#8a8f99", shackle="#c9ced6"):
    c.mark((cx - s * 0.45, cy - s * 0.62, cx + s * 0.45, cy + s * 0.55))
    c.arc((cx - s * 0.32, cy - s * 0.62, cx + s * 0.32, cy + s * 0.05), 180, 360, shackle,
          width=s * 0.12)
    c.line([(cx - s * 0.32, cy - s * 0.28), (cx - s * 0.32, cy - s * 0.02)], shackle, s * 0.12)
    c.line([(cx + s * 0.32, cy - s * 0.28), (cx + s * 0.32, cy - s * 0.02)], shackle, s * 0.12)
    c.rect((cx - s * 0.45, cy - s * 0.05, cx + s * 0.45, cy + s * 0.55), fill=body,
           outline="#3d4047", width=s * 0.05, radius=s * 0.08)
    c.circle(cx, cy + s * 0.2, s * 0.08, fill="#2b2d33")
    c.line([(cx, cy + s * 0.22), (cx, cy + s * 0.38)], "#2b2d33", s * 0.06)


def draw_magnet(c, cx, cy, s):
    c.mark((cx - s * 0.45, cy - s * 0.45, cx + s * 0.45, cy + s * 0.45))
    w = s * 0.22
    c.arc((cx - s * 0.45, cy - s * 0.45, cx + s * 0.45, cy + s * 0.45), 180, 360, "#e0242b",
          width=w)
    c.rect((cx - s * 0.45, cy - s * 0.02, cx - s * 0.45 + w, cy + s * 0.25), fill="#e0242b")
    c.rect((cx + s * 0.45 - w, cy - s * 0.02, cx + s * 0.45, cy + s * 0.25), fill="#e0242b")
    c.rect((cx - s * 0.45, cy + s * 0.25, cx - s * 0.45 + w, cy + s * 0.45), fill="#e8e8f0")
    c.rect((cx + s * 0.45 - w, cy + s * 0.25, cx + s * 0.45, cy + s * 0.45), fill="#e8e8f0")


def draw_wings(c, cx, cy, s, fill="#e8f6ff", outline="#2a7fd4"):
    for side in (-1, 1):
        pts = [(cx, cy + s * 0.1)]
        for k in range(4):
            ang = math.radians(200 + 30 * k) if side < 0 else math.radians(-20 - 30 * k)
            rr = s * (0.5 - 0.06 * k)
            pts.append((cx + side * abs(rr * math.cos(ang)) + side * s * 0.05,
                        cy - s * 0.35 + s * 0.18 * k))
        pts.append((cx + side * s * 0.08, cy + s * 0.3))
        c.polygon(pts, fill=fill, outline=outline, width=s * 0.06)
    c.ellipse((cx - s * 0.1, cy - s * 0.2, cx + s * 0.1, cy + s * 0.35), fill="#ffcf33",
              outline="#b37400", width=s * 0.04)


def draw_shield(c, cx, cy, s, fill="#2fbf5a", rim="#11702f"):
    c.mark((cx - s * 0.42, cy - s * 0.5, cx + s * 0.42, cy + s * 0.5))
    pts = [(cx - s * 0.42, cy - s * 0.4), (cx, cy - s * 0.5), (cx + s * 0.42, cy - s * 0.4),
           (cx + s * 0.38, cy + s * 0.05), (cx, cy + s * 0.5), (cx - s * 0.38, cy + s * 0.05)]
    c.polygon(pts, fill=fill, outline=rim, width=s * 0.07)
    c.polygon([(cx, cy - s * 0.38), (cx + s * 0.3, cy - s * 0.3), (cx + s * 0.27, cy + s * 0.04),
               (cx, cy + s * 0.36)], fill=shade(fill, 1.3))
    c.text((cx, cy), "+", s * 0.6, "#ffffff", stroke=s * 0.03, stroke_fill=rim, word=False)


def draw_giant(c, cx, cy, s):
    c.mark((cx - s * 0.46, cy - s * 0.42, cx + s * 0.46, cy + s * 0.42))
    # A mushroom: red cap with white dots over a pale stem.
    c.rect((cx - s * 0.16, cy, cx + s * 0.16, cy + s * 0.42), fill="#f7e6c4", outline="#8a6d3b",
           width=s * 0.05, radius=s * 0.08)
    c.pieslice((cx - s * 0.46, cy - s * 0.42, cx + s * 0.46, cy + s * 0.3), 180, 360, "#e8332e")
    c.arc((cx - s * 0.46, cy - s * 0.42, cx + s * 0.46, cy + s * 0.3), 180, 360, "#8a1512",
          width=s * 0.05)
    c.line([(cx - s * 0.46, cy - s * 0.06), (cx + s * 0.46, cy - s * 0.06)], "#8a1512", s * 0.05)
    for dx, dy, r in ((-0.22, -0.2, 0.08), (0.05, -0.3, 0.07), (0.25, -0.16, 0.07)):
        c.circle(cx + s * dx, cy + s * dy, s * r, fill="#ffffff")


def draw_gear(c, cx, cy, s, fill="#9aa4b5", outline="#3b4252"):
    c.mark((cx - s * 0.48, cy - s * 0.48, cx + s * 0.48, cy + s * 0.48))
    teeth = []
    for k in range(16):
        r = s * (0.48 if k % 2 == 0 else 0.36)
        a0 = math.radians(360 * k / 16 - 11)
        a1 = math.radians(360 * k / 16 + 11)
        teeth += [(cx + r * math.cos(a0), cy + r * math.sin(a0)),
                  (cx + r * math.cos(a1), cy + r * math.sin(a1))]
    c.polygon(teeth, fill=fill, outline=outline, width=s * 0.05)
    c.circle(cx, cy, s * 0.16, fill="#ffffff", outline=outline, width=s * 0.05)


def draw_house(c, cx, cy, s, fill="#ffffff", outline="#2b3a55"):
    c.mark((cx - s * 0.45, cy - s * 0.42, cx + s * 0.45, cy + s * 0.4))
    c.polygon([(cx - s * 0.45, cy - s * 0.02), (cx, cy - s * 0.42), (cx + s * 0.45, cy - s * 0.02)],
              fill=fill, outline=outline, width=s * 0.06)
    c.rect((cx - s * 0.32, cy - s * 0.04, cx + s * 0.32, cy + s * 0.4), fill=fill, outline=outline,
           width=s * 0.06)
    c.rect((cx - s * 0.09, cy + s * 0.12, cx + s * 0.09, cy + s * 0.4), fill="#e2533b")


def draw_trophy(c, cx, cy, s):
    c.mark((cx - s * 0.46, cy - s * 0.62, cx + s * 0.46, cy + s * 0.42))
    c.arc((cx - s * 0.46, cy - s * 0.36, cx - s * 0.06, cy + s * 0.04), 90, 270, "#d99100", s * 0.07)
    c.arc((cx + s * 0.06, cy - s * 0.36, cx + s * 0.46, cy + s * 0.04), 270, 90, "#d99100", s * 0.07)
    c.pieslice((cx - s * 0.3, cy - s * 0.62, cx + s * 0.3, cy + s * 0.12), 0, 180, "#ffc21a")
    c.rect((cx - s * 0.3, cy - s * 0.4, cx + s * 0.3, cy - s * 0.25), fill="#ffc21a")
    c.rect((cx - s * 0.06, cy + s * 0.1, cx + s * 0.06, cy + s * 0.3), fill="#d99100")
    c.rect((cx - s * 0.25, cy + s * 0.28, cx + s * 0.25, cy + s * 0.42), fill="#8a5a00", radius=s * 0.04)
    draw_star(c, cx, cy - s * 0.16, s * 0.12, fill="#fff3a8", outline="#d99100")


def draw_calendar(c, cx, cy, s):
    c.mark((cx - s * 0.42, cy - s * 0.46, cx + s * 0.42, cy + s * 0.42))
    c.rect((cx - s * 0.42, cy - s * 0.36, cx + s * 0.42, cy + s * 0.42), fill="#ffffff",
           outline="#2b3a55", width=s * 0.06, radius=s * 0.08)
    c.rect((cx - s * 0.42, cy - s * 0.36, cx + s * 0.42, cy - s * 0.12), fill="#e2533b",
           radius=s * 0.08)
    for dx in (-0.2, 0.2):
        c.line([(cx + s * dx, cy - s * 0.46), (cx + s * dx, cy - s * 0.26)], "#2b3a55", s * 0.08)
    c.line([(cx - s * 0.2, cy + s * 0.14), (cx - s * 0.04, cy + s * 0.28),
            (cx + s * 0.24, cy - s * 0.02)], "#2fbf5a", s * 0.1)


def draw_check(c, cx, cy, s, fill="#2fbf5a"):
    c.line([(cx - s * 0.36, cy), (cx - s * 0.1, cy + s * 0.28), (cx + s * 0.4, cy - s * 0.3)],
           fill, s * 0.18)


def draw_cross(c, cx, cy, s, fill="#ffffff"):
    c.line([(cx - s * 0.3, cy - s * 0.3), (cx + s * 0.3, cy + s * 0.3)], fill, s * 0.16)
    c.line([(cx + s * 0.3, cy - s * 0.3), (cx - s * 0.3, cy + s * 0.3)], fill, s * 0.16)


def draw_gem(c, cx, cy, s, fill="#b44dff", dark="#5a1a99"):
    c.mark((cx - s * 0.45, cy - s * 0.45, cx + s * 0.45, cy + s * 0.5))
    pts = [(cx - s * 0.45, cy - s * 0.15), (cx - s * 0.22, cy - s * 0.45), (cx + s * 0.22, cy - s * 0.45),
           (cx + s * 0.45, cy - s * 0.15), (cx, cy + s * 0.5)]
    c.polygon(pts, fill=fill, outline=dark, width=s * 0.06)
    c.polygon([(cx - s * 0.45, cy - s * 0.15), (cx + s * 0.45, cy - s * 0.15), (cx, cy + s * 0.5)],
              fill=shade(fill, 0.8))
    c.polygon([(cx - s * 0.22, cy - s * 0.45), (cx, cy - s * 0.15), (cx - s * 0.45, cy - s * 0.15)],
              fill=shade(fill, 1.35))
    c.line([(cx - s * 0.45, cy - s * 0.15), (cx + s * 0.45, cy - s * 0.15)], dark, s * 0.04)


def panel(c, box, fill_top, fill_bottom, rim, radius=18, rim_width=4, header=None,
          header_colour=None):
    """A framed dialog panel with an optional header band carrying a caption."""
    x0, y0, x1, y1 = box
    c.rect((x0 + 3, y0 + 5, x1 + 3, y1 + 5), fill=(0, 0, 0, 70), radius=radius)
    c.gradient(box, fill_top, fill_bottom, radius=radius)
    c.rect(box, outline=rim, width=rim_width, radius=radius)
    c.rect((x0 + rim_width + 3, y0 + rim_width + 3, x1 - rim_width - 3, y1 - rim_width - 3),
           outline=(255, 255, 255, 90), width=2, radius=max(2, radius - rim_width - 3))
    if header:
        hc = header_colour or rim
        hw = min(x1 - x0 - 40, max(160, len(header) * 34 + 60))
        cx = (x0 + x1) / 2
        c.rect((cx - hw / 2, y0 - 18, cx + hw / 2, y0 + 26), fill=hc, outline=shade(hc, 0.6),
               width=3, radius=14)
        c.text((cx, y0 + 4), header, 26, "#ffffff", stroke=2, stroke_fill=shade(hc, 0.5))


def button(c, box, top, bottom, rim, label=None, label_size=None, icon=None, pressed=False,
           radius=None, label_colour="#ffffff"):
    """A glossy rounded button with a caption and/or an icon callback icon(c, cx, cy, s)."""
    x0, y0, x1, y1 = box
    h = y1 - y0
    r = radius if radius is not None else h * 0.3
    dy = 2 if pressed else 0
    if not pressed:
        c.rect((x0, y0 + 4, x1, y1), fill=shade(rim, 0.7), radius=r)
    if pressed:
        top, bottom = shade(top, 0.8), shade(bottom, 0.8)
    c.gradient((x0, y0 + dy, x1, y1 - 4 + dy), top, bottom, radius=r)
    c.rect((x0, y0 + dy, x1, y1 - 4 + dy), outline=rim, width=max(2, h * 0.05), radius=r)
    c.rect((x0 + h * 0.12, y0 + dy + h * 0.08, x1 - h * 0.12, y0 + dy + h * 0.38),
           fill=(255, 255, 255, 60), radius=r * 0.6)
    cx, cy = (x0 + x1) / 2, (y0 + y1 - 4) / 2 + dy
    if icon and label:
        s = h * 0.62
        icon(c, x0 + h * 0.55, cy, s)
        c.text(((x0 + h * 0.95 + x1) / 2, cy), label, label_size or h * 0.42, label_colour,
               stroke=max(1.5, h * 0.04), stroke_fill=shade(rim, 0.6))
    elif icon:
        icon(c, cx, cy, min(x1 - x0, h) * 0.62)
    elif label:
        c.text((cx, cy), label, label_size or h * 0.45, label_colour, stroke=max(1.5, h * 0.045),
               stroke_fill=shade(rim, 0.6))


def draw_rocket(c, cx, cy, s):
    """Flight: a small rocket climbing to the upper right."""
    import math as _m
    ang = _m.radians(-45)
    ca, sa = _m.cos(ang), _m.sin(ang)

    def p(x, y):  # rocket space: nose towards +x
        return (cx + (x * ca - y * sa) * s, cy + (x * sa + y * ca) * s)

    c.polygon([p(-0.42, 0), p(-0.62, -0.12), p(-0.58, 0), p(-0.62, 0.12)], fill="#ffb31a")
    c.polygon([p(-0.2, -0.12), p(-0.42, -0.3), p(-0.34, -0.1)], fill="#e8332e", outline="#7a0d0b",
              width=s * 0.03)
    c.polygon([p(-0.2, 0.12), p(-0.42, 0.3), p(-0.34, 0.1)], fill="#e8332e", outline="#7a0d0b",
              width=s * 0.03)
    c.polygon([p(0.48, 0), p(0.25, -0.15), p(-0.4, -0.14), p(-0.4, 0.14), p(0.25, 0.15)],
              fill="#eef3fa", outline="#2a4f80", width=s * 0.05)
    c.polygon([p(0.48, 0), p(0.3, -0.14), p(0.3, 0.14)], fill="#e8332e")
    x, y = p(0.06, 0)
    c.circle(x, y, s * 0.09, fill="#4aa8ff", outline="#2a4f80", width=s * 0.03)
