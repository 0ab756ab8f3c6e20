"""UI layout files (.csb, our JSON layout format) and their preview renderer.

Positions are in points in the parent's space (origin bottom left, y up); a widget's anchor
point lies at its position. See docs/formats/ui-layout.md.
"""

import json

from PIL import Image

from assetgen.paint import font as ttf

DESIGN = (800, 480)


def _widget(type_, name, pos, size, anchor=(0.5, 0.5), tag=-1, visible=True, z=0, children=(),
            **extra):
    w = {
        "type": type_,
        "name": name,
        "tag": tag,
        "position": {"x": pos[0], "y": pos[1]},
        "anchor": {"x": anchor[0], "y": anchor[1]},
        "size": {"width": size[0], "height": size[1]},
        "visible": visible,
        "zOrder": z,
        "scale": {"x": 1.0, "y": 1.0},
        "rotation": 0.0,
        "opacity": 255,
        "color": {"r": 255, "g": 255, "b": 255},
    }
    w.update(extra)
    w["children"] = list(children)
    return w


class Builder:
    """Makes widgets whose sizes come from the pictures they show."""

    def __init__(self, pack):
        self.pack = pack

    def size_of(self, pic):
        if "file" in pic:
            return self.pack.picture_size(pic["file"])
        return self.pack.frame_size(pic["frame"])

    def image(self, name, pic, pos, **kw):
        pic = pic if isinstance(pic, dict) else {"file": pic}
        return _widget("ImageView", name, pos, self.size_of(pic), picture=pic, **kw)

    def button(self, name, normal, pos, pressed=None, title="", zoom=True, **kw):
        n = {"file": normal}
        p = {"file": pressed or normal}
        return _widget("Button", name, pos, self.size_of(n), normal=n, pressed=p, disabled=n,
                       title={"text": title, "font": "arial", "fontSize": 20,
                              "color": {"r": 255, "g": 255, "b": 255}},
                       zoomOnPress=zoom, enabled=True, **kw)

    def check_box(self, name, box, mark, pos, selected, **kw):
        b = {"file": box}
        m = {"file": mark}
        return _widget("CheckBox", name, pos, self.size_of(b), box=b, mark=m, selected=selected,
                       enabled=True, **kw)

    def bitmap_text(self, name, fnt, text, pos, anchor=(0.5, 0.5), **kw):
        bf = self.pack.bitmap_fonts[fnt]
        w = sum(bf.chars.get(ch, bf.chars["?"])[6] for ch in text)
        return _widget("BitmapText", name, pos, (w, bf.line_height), anchor=anchor, fntFile=fnt,
                       text=text, **kw)

    def text(self, name, text, pos, size=14, colour=(255, 255, 255), anchor=(0.5, 0.5), **kw):
        f = ttf(size)
        w = int(round(f.getlength(text)))
        return _widget("Text", name, pos, (w, size + 4), anchor=anchor, text=text, font="arial",
                       fontSize=size, textColor={"r": colour[0], "g": colour[1], "b": colour[2]},
                       **kw)

    def loading_bar(self, name, pic, pos, percent, **kw):
        p = {"file": pic}
        return _widget("LoadingBar", name, pos, self.size_of(p), picture=p, percent=percent,
                       direction="leftToRight", **kw)

    def root(self, children):
        return _widget("Panel", "root", (0, 0), DESIGN, anchor=(0, 0), children=children,
                       backgroundColor={"r": 0, "g": 0, "b": 0}, backgroundOpacity=0,
                       backgroundPicture=None, clipping=False)


def main_scene(b):
    kids = [
        b.image("Image_bg", "ui/main_bg.png", (400, 240)),
        b.image("Image_light", "ui/light.png", (560, 350)),
        b.button("btn_life", "ui/btn_life.png", (310, 455), zoom=False),
        b.button("btn_coin", "ui/btn_coin.png", (620, 455), zoom=False),
        b.image("sp_max_mile", "ui/sp_max_mile.png", (200, 45)),
    ]
    # "新模式已解锁" appears at y 345 (mode 2) or 245 (mode 3), 410 to 590 across: the buttons
    # leave those two bands free, so the note stands just above the button it names.
    for n, y in zip(range(1, 5), MODE_BUTTON_Y):
        kids.append(b.button("btn_mode_%d" % n, "ui/btn_mode_%d.png" % n, (560, y), tag=n))
    kids.append(b.image("Image_unlock2", "ui/lock_3000.png", (650, MODE_BUTTON_Y[1])))
    kids.append(b.image("Image_unlock3", "ui/lock_5000.png", (650, MODE_BUTTON_Y[2])))
    kids.append(b.button("btn_sign", "ui/btn_sign.png", (740, 350)))
    kids.append(b.button("btn_achievement", "ui/btn_achievement.png", (740, 260)))
    kids.append(b.button("btn_set", "ui/btn_set.png", (740, 170)))
    kids.append(b.text("Text_version", "runa 0.1", (792, 6), size=12, anchor=(1, 0)))
    return b.root(kids)


PRICES = {1: 800, 2: 800, 3: 1000, 4: 1500}
MODE_BUTTON_Y = (396, 296, 196, 96)


def prop_scene(b):
    kids = [
        b.image("Image_bg", "ui/prop_bg.png", (400, 240)),
        b.image("Image_light", "ui/light.png", (580, 250)),
        b.button("btn_back", "ui/btn_back.png", (40, 452)),
        b.button("btn_life", "ui/btn_life.png", (310, 455), zoom=False),
        b.button("btn_coin", "ui/btn_coin.png", (620, 455), zoom=False),
        b.image("sp_max_mile", "ui/sp_max_mile.png", (200, 410)),
    ]
    for n, y in zip(range(1, 5), (355, 270, 185, 100)):
        row = b.image("Image_bg_%d" % n, "ui/prop_row_%d.png" % n, (200, y), children=[
            b.image("Image_%d" % n, {"frame": "phb_tx%d.png" % n}, (38, 36)),
            b.image("Image_coin_%d" % n, {"frame": "coin01_0000.png"}, (132, 50)),
            b.bitmap_text("Text_price_%d" % n, "font/ziti_3.fnt", str(PRICES[n]), (144, 50),
                          anchor=(0, 0.5)),
            b.button("btn_buy_%d" % n, "ui/btn_buy_prop.png", (300, 36), tag=n - 1),
        ])
        kids.append(row)
    kids.append(b.button("btn_hero", "ui/btn_hero.png", (400, 45)))
    kids.append(b.button("btn_pet", "ui/btn_pet.png", (535, 45)))
    kids.append(b.button("btn_start", "ui/btn_start.png", (700, 45)))
    return b.root(kids)


def _card_panel(b, kind):
    kids = [b.image("Image_panel", "ui/panel_%s.png" % kind, (400, 240))]
    for i in range(3):
        card = b.image("Image_card_%d" % i, "ui/%s_card_%d.png" % (kind, i), (145 + 255 * i, 215),
                       children=[
                           b.check_box("chb_%d" % i, "ui/chb_box.png", "ui/chb_mark.png",
                                       (196, 328), False, tag=i),
                           b.image("Image_select_%d" % i, "ui/select_mark.png", (115, 175),
                                   visible=False),
                           b.bitmap_text("tbf_lv_%d" % i, "font/ziti_3.fnt", "1", (62, 130),
                                         anchor=(0, 0.5)),
                           b.image("Image_bar_bg_%d" % i, "ui/level_bar_bg.png", (150, 130)),
                           b.loading_bar("LoadingBar_%d" % i, "ui/level_bar.png", (150, 130), 0),
                           b.bitmap_text("tbf_coin_%d" % i, "font/ziti_3.fnt", "0%", (150, 98)),
                           b.bitmap_text("tbf_score_%d" % i, "font/ziti_3.fnt", "0%", (150, 68)),
                           b.button("btn_upgrade_%d" % i, "ui/btn_upgrade.png", (115, 30), tag=i,
                                    children=[
                                        b.bitmap_text("tbf_upgrade_%d" % i, "font/ziti_3.fnt",
                                                      "1000", (128, 23)),
                                    ]),
                       ])
        kids.append(card)
    kids.append(b.button("btn_close", "share_button/btn_close.png", (750, 425)))
    return b.root(kids)


def set_layer(b):
    return b.root([
        b.image("Image_panel", "ui/panel_set.png", (400, 240)),
        b.check_box("chb_music", "ui/switch_off.png", "ui/switch_on.png", (520, 278), True),
        b.check_box("chb_sound", "ui/switch_off.png", "ui/switch_on.png", (520, 198), True),
        b.button("btn_close", "share_button/btn_close.png", (590, 370)),
    ])


def sign_layer(b):
    kids = [b.image("Image_panel", "ui/panel_sign.png", (400, 240))]
    for i in range(7):
        # Over the day's coin (y 160 of the panel, from its top).
        kids.append(b.image("Image_%d" % (i + 1), "ui/sign_mark.png", (400 + (i - 3) * 86, 270)))
    kids.append(b.button("btn_buy", "ui/btn_sign_get.png", (400, 110)))
    kids.append(b.button("btn_close", "share_button/btn_close.png", (700, 405)))
    return b.root(kids)


LAYOUTS = {
    "MainScene.csb": main_scene,
    "PropScene.csb": prop_scene,
    "HeroLayer.csb": lambda b: _card_panel(b, "hero"),
    "PetLayer.csb": lambda b: _card_panel(b, "pet"),
    "SetLayer.csb": set_layer,
    "signLayer.csb": sign_layer,
}


def layout_json(root):
    doc = {"format": "runa-layout", "version": 1,
           "designSize": {"width": DESIGN[0], "height": DESIGN[1]}, "root": root}
    return json.dumps(doc, indent=1, ensure_ascii=False) + "\n"


def walk(w, parent=None):
    yield w, parent
    for ch in w["children"]:
        yield from walk(ch, w)


# -- preview ------------------------------------------------------------------------------

def _picture(pack, pic):
    if "file" in pic:
        return pack.pictures[pic["file"]][0]
    return pack.frame_image(pic["frame"])


def _draw(pack, canvas, w, origin, faded):
    """origin: the parent's bottom-left corner in canvas pixels (x right, y down)."""
    size = (int(w["size"]["width"]), int(w["size"]["height"]))
    x = origin[0] + w["position"]["x"] - w["anchor"]["x"] * size[0]
    y_bottom = origin[1] - w["position"]["y"] + w["anchor"]["y"] * size[1]
    left, top = int(round(x)), int(round(y_bottom - size[1]))
    hidden = faded or not w["visible"]
    img = None
    t = w["type"]
    if t == "ImageView":
        img = _picture(pack, w["picture"]).resize(size)
    elif t == "Button":
        img = _picture(pack, w["normal"]).resize(size)
    elif t == "CheckBox":
        img = _picture(pack, w["box"]).resize(size).copy()
        if w["selected"]:
            img.alpha_composite(_picture(pack, w["mark"]).resize(size))
    elif t == "BitmapText":
        img = pack.bitmap_fonts[w["fntFile"]].render(w["text"])
    elif t == "Text":
        from PIL import ImageDraw
        img = Image.new("RGBA", size, (0, 0, 0, 0))
        c = w["textColor"]
        ImageDraw.Draw(img).text((0, 1), w["text"], font=ttf(w["fontSize"]),
                                 fill=(c["r"], c["g"], c["b"], 255))
    elif t == "LoadingBar":
        full = _picture(pack, w["picture"]).resize(size)
        img = Image.new("RGBA", size, (0, 0, 0, 0))
        keep = int(size[0] * max(0, min(100, w["percent"])) / 100)
        if keep > 0:
            img.paste(full.crop((0, 0, keep, size[1])), (0, 0))
    if img is not None:
        if hidden:
            a = img.getchannel("A").point(lambda v: v * 35 // 100)
            img = img.copy()
            img.putalpha(a)
        if t == "BitmapText":
            left = int(round(x + (size[0] - img.width) / 2))
            top = int(round(y_bottom - size[1] + (size[1] - img.height) / 2))
        canvas.alpha_composite(img, (max(0, left), max(0, top)),
                               (max(0, -left), max(0, -top)))
    for ch in sorted(w["children"], key=lambda c: c["zOrder"]):
        _draw(pack, canvas, ch, (x, y_bottom), hidden)


def preview(pack, root):
    canvas = Image.new("RGBA", DESIGN, (40, 40, 48, 255))
    _draw(pack, canvas, root, (0, DESIGN[1]), False)
    return canvas


def add_layouts(pack):
    b = Builder(pack)
    names = {}
    for path, fn in LAYOUTS.items():
        root = fn(b)
        pack.add_text("res/" + path, layout_json(root), "UI layout")
        pack.layout_previews[path] = preview(pack, root)
        names[path] = {w["name"]: w["type"] for w, _ in walk(root)}
    return names
