"""Bitmap fonts (AngelCode BMFont text format) and the power bar's character map.

Every bitmap font covers the same set: printable ASCII plus every character of the game's
texts (tools/assetgen/texts.json), so any label can show any of the game's strings.
"""

import json
import os

from PIL import Image, ImageDraw

from assetgen.paint import CJK_FONT_PATH, Canvas, font, rgba

FACE_NAME = "WenQuanYi Micro Hei"

# name -> (pixel size, top colour, bottom colour, outline colour, outline width, use)
STYLES = {
    "ziti_1": (28, "#ffffff", "#fff0b0", "#5a2d0c", 2, "dialog titles and captions"),
    "ziti_2": (24, "#fff27a", "#ffb020", "#6b3300", 2, "counts: score, distance, gold, hearts"),
    "ziti_3": (18, "#ffffff", "#dcefff", "#1f3a5f", 2, "small labels: prop counts, cards, rows"),
    "ziti_5": (27, "#ffe066", "#ff6a00", "#7a1f00", 3, "the final score"),
    "power_time": (20, "#d8ffd0", "#3fd46b", "#0f4d1f", 2, "the heart countdown"),
}


def game_texts(texts_path):
    with open(texts_path, encoding="utf-8") as f:
        return json.load(f)["texts"]


def charset(texts):
    chars = {chr(c) for c in range(32, 127)}
    for t in texts:
        chars.update(t)
    chars.discard("\n")
    return "".join(sorted(chars))


def _glyph(ch, size, top, bottom, outline, stroke):
    """Renders one glyph; returns (image or None, xoffset, yoffset, xadvance)."""
    f = font(size)
    ascent, descent = f.getmetrics()
    pad = stroke + 2
    advance = int(round(f.getlength(ch))) + stroke
    if ch == " ":
        return None, 0, 0, max(1, advance)
    w = advance + 2 * pad + size
    h = ascent + descent + 2 * pad
    ox, oy = pad, pad
    shape = Image.new("L", (w, h), 0)
    ImageDraw.Draw(shape).text((ox, oy), ch, font=f, fill=255)
    rim = Image.new("L", (w, h), 0)
    ImageDraw.Draw(rim).text((ox, oy), ch, font=f, fill=255, stroke_width=stroke,
                             stroke_fill=255)
    bbox = rim.getbbox()
    if bbox is None:
        return None, 0, 0, advance
    # Colour: gradient over the line height, outline underneath.
    grad = Image.new("RGBA", (1, h))
    a, b = rgba(top), rgba(bottom)
    grad.putdata([tuple(int(a[i] + (b[i] - a[i]) * min(1, max(0, (y - oy) / max(1, ascent))))
                        for i in range(4)) for y in range(h)])
    grad = grad.resize((w, h))
    out = Image.new("RGBA", (w, h), rgba(outline, 0))
    out.paste(Image.new("RGBA", (w, h), rgba(outline)), (0, 0), rim)
    out.paste(grad, (0, 0), shape)
    x0, y0, x1, y1 = bbox
    return out.crop(bbox), x0 - ox, y0 - oy, advance


class BitmapFont:
    """A baked font: glyph rectangles in one page, for the .fnt file and layout previews."""

    def __init__(self, name, chars):
        size, top, bottom, outline, stroke, self.use = STYLES[name]
        self.name, self.size = name, size
        f = font(size)
        ascent, descent = f.getmetrics()
        self.base = ascent + stroke
        self.line_height = ascent + descent + 2 * stroke
        glyphs = {}
        for ch in chars:
            glyphs[ch] = _glyph(ch, size, top, bottom, outline, stroke)
        # Shelf packing in code-point order keeps the page stable.
        width = 512
        x, y, row = 1, 1, 0
        places = {}
        for ch in chars:
            img = glyphs[ch][0]
            if img is None:
                continue
            if x + img.width + 1 > width:
                x, y, row = 1, y + row + 1, 0
            places[ch] = (x, y)
            x += img.width + 1
            row = max(row, img.height)
        height = 64
        while height < y + row + 1:
            height *= 2
        self.page = Image.new("RGBA", (width, height), (0, 0, 0, 0))
        self.chars = {}
        for ch in chars:
            img, xo, yo, adv = glyphs[ch]
            if img is None:
                self.chars[ch] = (0, 0, 0, 0, 0, 0, adv)
                continue
            px, py = places[ch]
            self.page.paste(img, (px, py))
            self.chars[ch] = (px, py, img.width, img.height, xo, yo + stroke, adv)
        self.stroke = stroke

    def fnt_text(self):
        lines = [
            'info face="%s" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 '
            'aa=1 padding=0,0,0,0 spacing=1,1 outline=%d' % (FACE_NAME, self.size, self.stroke),
            "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 alphaChnl=0 "
            "redChnl=0 greenChnl=0 blueChnl=0" % (self.line_height, self.base, self.page.width,
                                                 self.page.height),
            'page id=0 file="%s.png"' % self.name,
            "chars count=%d" % len(self.chars),
        ]
        for ch in sorted(self.chars, key=ord):
            x, y, w, h, xo, yo, adv = self.chars[ch]
            lines.append("char id=%-5d x=%-4d y=%-4d width=%-3d height=%-3d xoffset=%-3d "
                         "yoffset=%-3d xadvance=%-3d page=0  chnl=15"
                         % (ord(ch), x, y, w, h, xo, yo, adv))
        return "\n".join(lines) + "\n"

    def render(self, text, scale=1.0):
        """The text as one picture (line top at y 0), for previews."""
        width = sum(self.chars.get(ch, self.chars["?"])[6] for ch in text) + 8
        img = Image.new("RGBA", (max(1, width), self.line_height + 4), (0, 0, 0, 0))
        pen = 2
        for ch in text:
            x, y, w, h, xo, yo, adv = self.chars.get(ch, self.chars["?"])
            if w:
                img.alpha_composite(self.page.crop((x, y, x + w, y + h)), (pen + xo, max(0, yo)))
            pen += adv
        img = img.crop((0, 0, pen + 2, img.height))
        if scale != 1.0:
            img = img.resize((max(1, int(img.width * scale)), max(1, int(img.height * scale))),
                             Image.LANCZOS)
        return img


def char_map_picture():
    """game/hero.png: cells 19 x 21 for '.', '/', '0'..'9' (the '/' cell shows a percent sign)."""
    cells = "./0123456789"
    cw, ch = 19, 21
    c = Canvas(cw * len(cells), ch)
    for k, s in enumerate(cells):
        glyph = "%" if s == "/" else s
        c.text((k * cw + cw / 2, ch / 2 + 0.5), glyph, 18 if glyph != "%" else 15, "#ffffff",
               stroke=2, stroke_fill="#7a1f00", bold=True)
    return c.finish(), cells, (cw, ch)


def add_fonts(pack, texts):
    chars = charset(texts)
    for name in sorted(STYLES):
        bf = BitmapFont(name, chars)
        pack.bitmap_fonts["font/%s.fnt" % name] = bf
        pack.add_picture("font/%s.png" % name, bf.page, "font page",
                         "page of font/%s.fnt" % name)
        pack.add_text("res/font/%s.fnt" % name, bf.fnt_text(),
                      "bitmap font, %d px, %d characters; %s" % (bf.size, len(bf.chars), bf.use))
    img, cells, (cw, chh) = char_map_picture()
    pack.add_picture("game/hero.png", img, "character map",
                     "character map, cells %dx%d, first code 46: %s" % (cw, chh, cells))
    return chars


def cjk_font_present():
    return os.path.exists(CJK_FONT_PATH)
