"""Mock screens composed from the pack at the game's own positions, for the contact sheet.

They show whether the sizes fit together: the hero against roads, bars and coins, the HUD
around the play field, the labels the code adds over the layouts' pictures.
"""

import math

from PIL import Image, ImageDraw

from assetgen import geometry as G
from assetgen.armature import render_pose
from assetgen.paint import font

H = 480


class Screen:
    def __init__(self, pack, background=(0, 0, 0, 255)):
        self.pack = pack
        self.img = Image.new("RGBA", (800, H), background)

    def put(self, img, x, y, anchor=(0.5, 0.5), scale=1.0):
        """Places img with its anchor at design point (x, y) (origin bottom left)."""
        if scale != 1.0:
            img = img.resize((max(1, int(img.width * scale)), max(1, int(img.height * scale))),
                             Image.LANCZOS)
        left = int(round(x - anchor[0] * img.width))
        top = int(round(H - y - (1 - anchor[1]) * img.height))
        if left >= 800 or top >= H or left + img.width <= 0 or top + img.height <= 0:
            return
        crop = img.crop((max(0, -left), max(0, -top), img.width, img.height))
        self.img.alpha_composite(crop, (max(0, left), max(0, top)))

    def pic(self, path, x, y, anchor=(0.5, 0.5), scale=1.0):
        self.put(self.pack.pictures[path][0], x, y, anchor, scale)

    def frame(self, name, x, y, anchor=(0.5, 0.5), scale=1.0):
        self.put(self.pack.frame_image(name), x, y, anchor, scale)

    def label(self, fnt, text, x, y, anchor=(0.5, 0.5), scale=1.0):
        self.put(self.pack.bitmap_fonts[fnt].render(text), x, y, anchor, scale)

    def system_text(self, text, x, y, size, colour, anchor=(0.5, 0.5)):
        f = font(size)
        w = int(f.getlength(text)) + 2
        img = Image.new("RGBA", (w, size + 6), (0, 0, 0, 0))
        ImageDraw.Draw(img).text((1, 1), text, font=f, fill=colour)
        self.put(img, x, y, anchor)

    def char_map(self, text, x, y):
        sheet = self.pack.pictures["game/hero.png"][0]
        cells = "./0123456789"
        out = Image.new("RGBA", (19 * len(text), 21), (0, 0, 0, 0))
        for k, ch in enumerate(text):
            i = cells.index(ch)
            out.alpha_composite(sheet.crop((i * 19, 0, i * 19 + 19, 21)), (k * 19, 0))
        self.put(out, x, y)

    def road(self, prefix, tiles, left, top):
        x = left
        body_bottom = top - (G.ROAD_HEIGHT - G.ROAD_LIP)
        names = ["%s_0_0.png" % prefix] + ["%s_0_%d.png" % (prefix, i % 2 + 1)
                                           for i in range(tiles)] + ["%s_0_3.png" % prefix]
        for n in names:
            img = self.pack.frame_image(n)
            self.put(img, x, body_bottom, (0, 0))
            x += img.width
        return x

    def box(self, x0, y0, x1, y1, colour):
        d = ImageDraw.Draw(self.img)
        d.rectangle([x0, H - y1, x1, H - y0], outline=colour, width=1)


def run_screen(pack):
    s = Screen(pack)
    s.pic("game/gd_zyj_0.png", 400, 377)
    s.pic("game/gd_zyj_0.png", 400, 252)
    s.pic("game/gd_zj_0.png", 400, 168)
    # Road 1 at top line 120, a 200 px gap (166 px open after the 34 px overlap), road 2 at 150.
    end1 = s.road("TileMap", 6, -190, 120)
    start2 = end1 - 34 + 200
    s.road("TileMap", 4, start2, 150)
    ow, oh = G.OBSTACLE_2
    s.frame("za_zhangai_2.png", 90, 120 + oh / 2 - G.OBSTACLE_SINK)
    bw, bh = G.BAR_2
    for i in range(2):
        s.frame("za_D_2.png", start2 + 150 + bw * (i + 0.5 - 1), 150 + bh / 2 + G.BAR_LIFT)
    for i in range(9):
        x = end1 - 40 + 33 * i
        s.frame("coin01_0000.png", x, 190 + math.sin(i * 3.14 / 8) * 80)
    s.frame("phb_tx3.png", end1 - 40 + 33 * 4, 190 + 80 + 40)
    s.frame("fireball_normal.png", end1 - 40 + 33 * 4, 190 + 80 + 40)
    hero = pack.armatures["09_nan"]
    s.put(render_pose(hero, "runfast", 4, G.HERO_SCALE, size=(120, 110), origin=(60, 105)),
          250, 119 - 5, (0.5, 0))
    cw, ch = G.hero_collision()
    s.box(250 - cw / 2, 119, 250 + cw / 2, 119 + ch, (255, 60, 60, 255))
    s.put(render_pose(pack.armatures["pet1"], "fly", 0, 0.6, size=(120, 90), origin=(60, 84)),
          420, 240 - 6, (0.5, 0))
    # HUD
    s.pic("game/game_bx.png", 120, H - 32.5)
    s.pic("game/game_jl.png", 330, H - 34.5)
    s.label("font/ziti_2.fnt", "12860", 126, H - 26.5, scale=1.2)
    s.label("font/ziti_2.fnt", "356", 333, H - 26.5, scale=1.2)
    s.pic("game/game_best.png", 550, H - 34.5)
    bw_, bh_ = pack.picture_size("game/game_best.png")
    s.label("font/ziti_2.fnt", "520", 550 - bw_ / 2 + bw_ / 2 + 40, H - 34.5 - bh_ / 2 + 28,
            scale=1.2)
    s.pic("game/game_zt.png", 770, H - 29)
    s.pic("game/game_hx.png", 100, 70)
    s.pic("game/game_ty.png", 700, 70)
    for path, x, y, n in (("new/new_tools_1.png", 620, 110, "2"),
                          ("new/new_tools_2.png", 700, 150, "1")):
        s.pic(path, x, y)
        w, h = pack.picture_size(path)
        s.label("font/ziti_3.fnt", n, x - w / 2 + 10, y - h / 2 + 10)
    s.pic("game/game_jdt.png", 394, H - 431)
    fill = pack.pictures["game/game_jdt1.png"][0]
    part = fill.crop((0, 0, int(fill.width * 0.45), fill.height))
    s.put(part, 420 - fill.width / 2, H - 438, (0, 0.5))
    s.char_map("45/", 410, H - 438)
    return s.img.convert("RGB")


def slide_screen(pack):
    s = Screen(pack)
    s.pic("game/gd_zyj_2.png", 400, 377)
    s.pic("game/gd_zyj_2.png", 400, 252)
    s.pic("game/gd_zj_1.png", 400, 168)
    s.road("TileMap", 9, -20, 90)
    bw, bh = G.BAR_1
    s.frame("za_D_1.png", 300, 90 + bh / 2 + G.BAR_LIFT)
    pw, ph = G.PLANE
    s.frame("Plane22.png", 560, 90 + 90)
    s.frame("eff_stufffly_1.png", 560 + pw / 2 - 10, 90 + 90, (0, 0.5))
    ow, oh = G.OBSTACLE_3
    s.frame("za_zhangai_3.png", 700, 90 + oh / 2 - G.OBSTACLE_SINK)
    hero = pack.armatures["08_nv"]
    s.put(render_pose(hero, "slide", 0, G.HERO_SCALE, size=(140, 80), origin=(70, 75)),
          300, 89 - 5, (0.5, 0))
    cw, ch = G.hero_collision()
    s.box(300 - cw / 2, 89, 300 + cw / 2, 89 + ch / 2, (255, 60, 60, 255))
    s.box(300 - bw / 2, 90 + G.BAR_LIFT, 300 + bw / 2, 90 + G.BAR_LIFT + bh, (60, 255, 60, 255))
    s.put(render_pose(pack.armatures["07_nv"], "jump", 10, G.HERO_SCALE, size=(120, 110),
                      origin=(60, 105)), 140, 89 + 60 - 5, (0.5, 0))
    s.frame("game_dj_juli.png", 400, H - 100)
    s.system_text("  不错哦,完成里程1000米", 400 - 220 + 20, H - 100, 26, (255, 255, 255, 255),
                  (0, 0.5))
    return s.img.convert("RGB")


def menu_screen(pack):
    s = Screen(pack)
    s.put(pack.layout_previews["MainScene.csb"], 0, 0, (0, 0))
    s.pic("rank/phb_db.png", 200, H / 2 + 20)
    view_left, view_bottom, view_h = 200 - 115, H / 2 + 20 - 150, 340 - 80
    top = view_bottom + view_h
    for i in range(5):
        y0 = top - 55 * (i + 1)
        if y0 < view_bottom:
            break
        s.pic("rank/phb_k.png", view_left, y0, (0, 0))
        h = 52
        if i < 3:
            s.pic(["rank/phb_jp.png", "rank/phb_yp.png", "rank/phb_tp.png"][i], view_left + 15,
                  y0 + h / 2)
        else:
            s.label("font/ziti_3.fnt", str(i + 1), view_left + 15, y0 + h / 2)
        s.pic("rank/phb_tx%d.png" % (i % 5 + 1), view_left + 55, y0 + h / 2)
        s.system_text("Player%d" % (i + 7), view_left + 80, y0 + h / 2 + 10, 15,
                      (0, 0, 0, 255), (0, 0.5))
        s.label("font/ziti_3.fnt", str(2400000 - i * 310000), view_left + 120, y0 + h / 2 - 10,
                scale=0.8)
    s.frame("coin01_0000.png", 620 - 75 + 15, 455 - 22 + 17, scale=1.2)
    s.label("font/ziti_2.fnt", "1000", 620, 455 - 22 + 25)
    s.label("font/ziti_2.fnt", "5", 310, 455 - 22 + 25)
    s.label("font/ziti_2.fnt", "356", 560 - 100 + 130, 412 - 22 + 25)
    s.label("font/power_time.fnt", "00:07:59", 455, 450)
    return s.img.convert("RGB")


def results_screen(pack):
    s = Screen(pack)
    s.put(run_screen(pack).convert("RGBA"), 0, 0, (0, 0))
    s.put(Image.new("RGBA", (800, H), (0, 0, 0, 160)), 0, 0, (0, 0))
    s.pic("count/count_db.png", 400, 240)
    ox, oy = 400 - 260, 240 - 200
    s.label("font/ziti_2.fnt", "28560", ox + 290, oy + H - 215)
    s.label("font/ziti_5.fnt", "28560", ox + 250, oy + H - 280, scale=1.5)
    s.label("font/ziti_2.fnt", "1000", ox + 250, oy + H - 310, (0, 0.5))
    s.label("font/ziti_2.fnt", "6000", ox + 250, oy + H - 340, (0, 0.5))
    s.label("font/ziti_2.fnt", "156", ox + 250, oy + H - 385, (0, 0.5))
    s.pic("count/count_new.png", 400 + 160, 240 + 40)
    s.pic("count/count_an.png", 400, H - 420)
    return s.img.convert("RGB")


def revive_screen(pack):
    s = Screen(pack)
    s.put(slide_screen(pack).convert("RGBA"), 0, 0, (0, 0))
    s.put(Image.new("RGBA", (800, H), (0, 0, 0, 160)), 0, 0, (0, 0))
    s.pic("share_button/msg.png", 400, 240)
    s.label("font/ziti_1.fnt", "马上复活", 400, 300)
    s.label("font/ziti_1.fnt", "花费2000金币", 400, 250)
    s.pic("share_button/btn_cancel.png", 315, 170)
    s.pic("share_button/btn_ok.png", 475, 170)
    return s.img.convert("RGB")


def mock_screens(pack):
    return [("run: hero, gap, bars, HUD, power bar at 45%", run_screen(pack)),
            ("run: slide under a bar, plane, spikes, banner", slide_screen(pack)),
            ("start menu with the board and labels", menu_screen(pack)),
            ("results panel", results_screen(pack)),
            ("revival offer", revive_screen(pack))]
