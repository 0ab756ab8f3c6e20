"""Pictures the layout files use (under ui/): menu backgrounds, buttons, cards, panels."""

from assetgen import backgrounds as B
from assetgen.armature import HERO_TITLES, PET_TITLES
from assetgen.paint import (Canvas, draw_calendar, draw_check, draw_coin, draw_gear, draw_heart,
                            draw_lock, draw_star, draw_trophy, panel, shade)
from assetgen.pictures import BLUE, GREEN, GREY, ORANGE, PURPLE, RED, _btn, _round_btn


def menu_background(kind):
    c = Canvas(800, 480, ss=2)
    c.paste(B.far_strip(0 if kind == "main" else 3), (400, 130))
    c.paste(B.near_strip(0 if kind == "main" else 1), (400, 480 - 168))
    c.gradient((0, 400, 800, 480), "#7a4a1c", "#4a2c12")
    c.rect((0, 392, 800, 410), fill="#4fc23a")
    c.rect((0, 0, 800, 52), fill=(10, 30, 60, 150))
    if kind == "prop":
        # A stage for the hero and the pet on the right.
        # A stage for the hero and the pet on the right; the hero's feet stand on its top at
        # y 320, its caption is on the front, below them.
        c.ellipse((450, 318, 710, 372), fill=(0, 0, 0, 80))
        c.ellipse((460, 320, 700, 362), fill="#d9902a", outline="#8a3f00", width=3)
        c.rect((460, 306, 700, 342), fill="#d9902a")
        c.line([(461, 306), (461, 342)], "#8a3f00", 3)
        c.line([(699, 306), (699, 342)], "#8a3f00", 3)
        c.ellipse((460, 288, 700, 326), fill="#ffd36b", outline="#8a3f00", width=3)
        c.text((580, 345), "出发准备", 17, "#5a2400")
    return c.finish()


def light_rays(d=220):
    import math
    c = Canvas(d, d)
    for k in range(12):
        a0 = math.radians(k * 30)
        a1 = math.radians(k * 30 + 14)
        c.polygon([(d / 2, d / 2), (d / 2 + d * math.cos(a0), d / 2 + d * math.sin(a0)),
                   (d / 2 + d * math.cos(a1), d / 2 + d * math.sin(a1))],
                  fill=(255, 240, 150, 90))
    c.radial(d / 2, d / 2, d / 2 - 2, (255, 255, 220, 120), (255, 255, 220, 0), steps=24)
    # Clip to a disc so the rays end softly inside the picture.
    from PIL import Image, ImageChops, ImageDraw
    mask = Image.new("L", c.img.size, 0)
    ImageDraw.Draw(mask).ellipse([0, 0, c.img.width - 1, c.img.height - 1], fill=255)
    c.img.putalpha(ImageChops.multiply(c.img.getchannel("A"), mask))
    return c.finish()


def counter_pill(w, h, icon=None, caption=None, caption_right=None):
    c = Canvas(w, h)
    c.rect((2, 2, w - 2, h - 2), fill=(10, 30, 60, 190), outline="#ffd21a", width=2.5, radius=h / 2)
    if icon == "coin_socket":
        c.circle(18, h - 20, 17, fill=(0, 0, 0, 110))
    elif icon == "heart":
        draw_heart(c, 20, h / 2, 14)
    if caption:
        c.text((38, h / 2), caption, 16, "#ffd21a", stroke=1.5, stroke_fill="#0f2a4d")
    if caption_right:
        c.text((w - 16, h / 2), caption_right, 15, "#ffffff", stroke=1.5, stroke_fill="#0f2a4d")
    return c.finish()


def mode_button(n):
    colours = [GREEN, BLUE, ORANGE, PURPLE][n - 1]
    text = ["普通模式", "极速模式", "赏金模式", "更多模式"][n - 1]
    sub = ["轻松奔跑", "速度更快", "完成任务赢道具", "敬请期待"][n - 1]
    c = Canvas(240, 60)
    from assetgen.paint import button
    button(c, (1, 1, 239, 59), colours[0], colours[1], colours[2], radius=18)
    c.text((120, 21), text, 24, "#ffffff", stroke=2.5, stroke_fill=colours[2])
    c.text((120, 44), sub, 13, "#ffffff", stroke=1.5, stroke_fill=colours[2])
    return c.finish()


def lock_badge(price):
    c = Canvas(56, 56)
    c.rect((2, 2, 54, 54), fill=(20, 20, 30, 210), outline="#c9ced6", width=2, radius=11)
    draw_lock(c, 28, 22, 26)
    c.text((28, 45), str(price), 13, "#ffd21a", stroke=1.5, stroke_fill="#5a2d0c")
    return c.finish()


def icon_button(kind):
    caption = {"sign": "签到", "set": "设置", "achievement": "成就"}[kind]
    icon = {"sign": lambda c, x, y, s: draw_calendar(c, x, y, s),
            "set": lambda c, x, y, s: draw_gear(c, x, y, s),
            "achievement": lambda c, x, y, s: draw_trophy(c, x, y, s)}[kind]
    colours = {"sign": RED, "set": GREY, "achievement": ORANGE}[kind]
    return _round_btn(76, colours, icon, caption=caption)


def back_button():
    c = Canvas(64, 56)
    from assetgen.paint import button
    button(c, (1, 1, 63, 55), BLUE[0], BLUE[1], BLUE[2], radius=16)
    c.polygon([(12, 24), (30, 10), (30, 18), (50, 18), (50, 30), (30, 30), (30, 38)], fill="#ffffff",
              outline=BLUE[2], width=1.5)
    c.text((32, 44), "返回", 11, "#ffffff")
    return c.finish()


PROP_ROWS = {1: ("磁铁", "吸取附近金币"), 2: ("巨人", "变大撞碎障碍"), 3: ("飞行", "高空飞行吃金币"),
             4: ("护盾", "抵挡一次伤害")}


def prop_row(n):
    name, desc = PROP_ROWS[n]
    c = Canvas(340, 72)
    c.rect((2, 2, 338, 70), fill=(255, 250, 235, 235), outline="#b36b00", width=3, radius=16)
    c.circle(38, 36, 28, fill="#ffe7a8", outline="#d99100", width=2)
    c.text((76, 22), name, 22, "#7a3f00", anchor="lm")
    c.text((76, 53), desc, 12, "#9a6a30", anchor="lm")
    # The game writes the owned count at (240, 23) of the row, up to three digits wide; its
    # caption stands under it.
    c.text((240, 55), "拥有", 12, "#7a3f00")
    return c.finish()


def hero_card(kind, index, portrait):
    title = (list(HERO_TITLES.values()) if kind == "hero" else list(PET_TITLES.values()))[index]
    colours = [BLUE, RED, GREEN][index] if kind == "hero" else [ORANGE, BLUE, RED][index]
    c = Canvas(230, 360)
    c.rect((4, 4, 226, 356), fill="#fffdf5", outline=colours[2], width=4, radius=20)
    c.gradient((12, 12, 218, 200), shade(colours[0], 1.2), colours[0], radius=14)
    c.paste(portrait, (115, 196), (0.5, 1.0))
    c.rect((12, 12, 130, 44), fill=colours[1], radius=12)
    c.text((66, 28), title, 20, "#ffffff", stroke=2, stroke_fill=colours[2])
    for y, caption in ((230, "等级"), (262, "金币加成"), (292, "分数加成")):
        c.text((20, y), caption, 16, "#5a3a10", anchor="lm")
    draw_coin(c, 100, 262, 8)
    draw_star(c, 100, 292, 8)
    return c.finish()


def big_panel(caption, colour):
    c = Canvas(780, 460, ss=2)
    panel(c, (8, 28, 772, 452), "#eaf6ff", "#b9dcf7", shade(colour, 0.6), radius=26, rim_width=5,
          header=caption, header_colour=colour)
    return c.finish()


def check_box():
    c = Canvas(44, 44)
    c.rect((3, 3, 41, 41), fill="#ffffff", outline="#1f5fa8", width=3, radius=9)
    return c.finish()


def check_mark():
    c = Canvas(44, 44)
    draw_check(c, 22, 22, 34)
    return c.finish()


def select_mark():
    c = Canvas(120, 34)
    c.rect((2, 2, 118, 32), fill="#2fb54a", outline="#136b25", width=2, radius=14)
    c.text((60, 17), "已选择", 18, "#ffffff", stroke=1.5, stroke_fill="#136b25")
    return c.finish()


def level_bar_bg():
    c = Canvas(112, 16)
    c.rect((1, 1, 111, 15), fill="#3b4252", outline="#1a1f2a", width=2, radius=7)
    return c.finish()


def level_bar():
    c = Canvas(108, 12)
    c.gradient((0, 0, 108, 12), "#ffe14d", "#ff8a00", radius=5, horizontal=True)
    return c.finish()


def upgrade_button():
    c = Canvas(180, 46)
    from assetgen.paint import button
    button(c, (1, 1, 179, 45), ORANGE[0], ORANGE[1], ORANGE[2], radius=14)
    c.text((38, 20), "升级", 18, "#ffffff", stroke=2, stroke_fill=ORANGE[2])
    draw_coin(c, 78, 21, 10)
    return c.finish()


def switch(on):
    c = Canvas(96, 44)
    if on:
        c.rect((2, 2, 94, 42), fill="#2fb54a", outline="#136b25", width=3, radius=20)
        c.circle(72, 22, 16, fill="#ffffff", outline="#136b25", width=2)
        c.text((32, 22), "开", 18, "#ffffff")
    else:
        c.rect((2, 2, 94, 42), fill="#9aa2ad", outline="#3f444c", width=3, radius=20)
        c.circle(24, 22, 16, fill="#ffffff", outline="#3f444c", width=2)
        c.text((64, 22), "关", 18, "#ffffff")
    return c.finish()


def settings_panel():
    c = Canvas(420, 300)
    panel(c, (6, 24, 414, 294), "#eaf6ff", "#b9dcf7", "#1f5fa8", radius=24, rim_width=5,
          header="设置", header_colour="#1f7fd4")
    for y, caption in ((112, "音乐"), (192, "音效")):
        c.rect((30, y - 28, 390, y + 28), fill=(31, 95, 168, 40), radius=14)
        c.text((70, y), caption, 26, "#0f2a4d", anchor="lm")
    return c.finish()


def sign_panel():
    c = Canvas(660, 380, ss=2)
    panel(c, (6, 24, 654, 374), "#fff8e6", "#ffe2a8", "#b36b00", radius=24, rim_width=5,
          header="每日签到", header_colour="#e0342b")
    for i in range(7):
        cx = 330 + (i - 3) * 86
        c.rect((cx - 40, 90, cx + 40, 230), fill="#ffffff", outline="#d99100", width=3, radius=12)
        c.rect((cx - 40, 90, cx + 40, 118), fill="#ffd36b", radius=12)
        c.text((cx, 104), "第%d天" % (i + 1), 16, "#7a3f00")
        draw_coin(c, cx, 160, 20)
        c.text((cx, 206), str((i + 1) * 1000), 17, "#b36b00")
    c.text((330, 262), "连续签到第8天可得8000金币", 18, "#7a3f00")
    return c.finish()


def sign_mark():
    c = Canvas(72, 72)
    # Stamped over the day's coin; its amount below and its day above stay readable.
    c.circle(36, 36, 32, fill=(224, 52, 43, 200), outline="#7a0f0b", width=3)
    c.circle(36, 36, 25, outline=(255, 255, 255, 200), width=2)
    draw_check(c, 36, 37, 40, fill="#ffffff")
    return c.finish()


def ui_pictures(portraits):
    """{res path: (image, note)} for the pictures only the layout files name."""
    p = {}
    p["ui/main_bg.png"] = (menu_background("main"), "start menu background")
    p["ui/prop_bg.png"] = (menu_background("prop"), "pre-run background")
    p["ui/light.png"] = (light_rays(), "rotating light")
    # Wide enough for 9 999 999 beside the coin the game puts in the socket.
    p["ui/btn_coin.png"] = (counter_pill(180, 44, icon="coin_socket"), "gold view")
    p["ui/btn_life.png"] = (counter_pill(150, 44, icon="heart"), "heart view")
    p["ui/sp_max_mile.png"] = (counter_pill(200, 44, caption="最远", caption_right="米"),
                               "best distance view")
    for n in range(1, 5):
        p["ui/btn_mode_%d.png" % n] = (mode_button(n), "mode button %d" % n)
    p["ui/lock_3000.png"] = (lock_badge(3000), "lock over mode 2")
    p["ui/lock_5000.png"] = (lock_badge(5000), "lock over mode 3")
    for k in ("sign", "set", "achievement"):
        p["ui/btn_%s.png" % k] = (icon_button(k), "%s button" % k)
    p["ui/btn_back.png"] = (back_button(), "back")
    for n in range(1, 5):
        p["ui/prop_row_%d.png" % n] = (prop_row(n), "prop row %d" % n)
    p["ui/btn_buy_prop.png"] = (_btn(76, 44, GREEN, label="购买", size=18), "buy")
    p["ui/btn_hero.png"] = (_btn(130, 64, BLUE, label="英雄", size=26), "hero panel")
    p["ui/btn_pet.png"] = (_btn(130, 64, PURPLE, label="宠物", size=26), "pet panel")
    p["ui/btn_start.png"] = (_btn(190, 72, RED, label="开始", size=34), "start the run")
    p["ui/panel_hero.png"] = (big_panel("选择英雄", "#1f7fd4"), "hero panel")
    p["ui/panel_pet.png"] = (big_panel("选择宠物", "#9b4de0"), "pet panel")
    for i in range(3):
        p["ui/hero_card_%d.png" % i] = (hero_card("hero", i, portraits["hero"][i]), "hero card %d" % i)
        p["ui/pet_card_%d.png" % i] = (hero_card("pet", i, portraits["pet"][i]), "pet card %d" % i)
    p["ui/chb_box.png"] = (check_box(), "check box")
    p["ui/chb_mark.png"] = (check_mark(), "check mark")
    p["ui/select_mark.png"] = (select_mark(), "selected mark")
    p["ui/level_bar_bg.png"] = (level_bar_bg(), "level bar frame")
    p["ui/level_bar.png"] = (level_bar(), "level bar")
    p["ui/btn_upgrade.png"] = (upgrade_button(), "upgrade")
    p["ui/switch_off.png"] = (switch(False), "switch, off")
    p["ui/switch_on.png"] = (switch(True), "switch, on (drawn over the off state)")
    p["ui/panel_set.png"] = (settings_panel(), "settings panel")
    p["ui/panel_sign.png"] = (sign_panel(), "sign-in panel")
    p["ui/sign_mark.png"] = (sign_mark(), "signed day mark")
    p["ui/btn_sign_get.png"] = (_btn(160, 56, ORANGE, label="领取", size=24), "claim")
    return p

