"""Single pictures: HUD, run buttons, tutorial, dialogs, results, leaderboard, menus' parts."""

from assetgen import backgrounds as B
from assetgen.paint import (Canvas, button, draw_coin, draw_cross, draw_giant, draw_heart,
                            draw_house, draw_magnet, draw_star, draw_trophy, panel, shade)

# Palette of the menus.
BLUE = ("#5cc8ff", "#1f7fd4", "#0f4c8a")
GREEN = ("#8ef06a", "#2fb54a", "#136b25")
RED = ("#ff8a7a", "#e0342b", "#7a0f0b")
ORANGE = ("#ffd36b", "#ff8a00", "#8a3f00")
GREY = ("#d0d4da", "#8a919c", "#3f444c")
PURPLE = ("#d9a6ff", "#9b4de0", "#4d1a80")


def _btn(w, h, colours, label=None, icon=None, pressed=False, size=None, radius=None):
    c = Canvas(w, h)
    button(c, (1, 1, w - 1, h - 1), colours[0], colours[1], colours[2], label=label,
           label_size=size, icon=icon, pressed=pressed, radius=radius)
    return c.finish()


def _round_btn(d, colours, icon, pressed=False, caption=None):
    c = Canvas(d, d)
    dy = 2 if pressed else 0
    c.circle(d / 2, d / 2 + 2, d / 2 - 1, fill=shade(colours[2], 0.8))
    c.circle(d / 2, d / 2 + dy, d / 2 - 2, fill=colours[2])
    c.circle(d / 2, d / 2 + dy, d / 2 - 5, fill=shade(colours[1], 0.85 if pressed else 1.0))
    c.circle(d / 2, d / 2 - d * 0.12 + dy, d / 2 - d * 0.2, fill=(255, 255, 255, 45))
    if caption:
        icon(c, d / 2, d * 0.42 + dy, d * 0.46)
        c.text((d / 2, d * 0.78 + dy), caption, d * 0.2, "#ffffff", stroke=2,
               stroke_fill=colours[2])
    else:
        icon(c, d / 2, d / 2 + dy, d * 0.56)
    return c.finish()


# -- run controls and HUD -----------------------------------------------------------------

def _jump_icon(c, cx, cy, s):
    c.polygon([(cx, cy - s * 0.5), (cx + s * 0.42, cy), (cx + s * 0.16, cy), (cx + s * 0.16, cy + s * 0.3),
               (cx - s * 0.16, cy + s * 0.3), (cx - s * 0.16, cy), (cx - s * 0.42, cy)],
              fill="#ffffff", outline="#0f4c8a", width=s * 0.05)


def _slide_icon(c, cx, cy, s):
    c.polygon([(cx - s * 0.5, cy + s * 0.1), (cx + s * 0.2, cy + s * 0.1), (cx + s * 0.2, cy - s * 0.12),
               (cx + s * 0.52, cy + s * 0.22), (cx + s * 0.2, cy + s * 0.56), (cx + s * 0.2, cy + s * 0.34),
               (cx - s * 0.5, cy + s * 0.34)], fill="#ffffff", outline="#8a3f00", width=s * 0.05)
    c.line([(cx - s * 0.5, cy - s * 0.2), (cx + s * 0.1, cy - s * 0.2)], (255, 255, 255, 180), s * 0.06)


def run_button(kind, pressed):
    d = 100
    colours = BLUE if kind == "jump" else ORANGE
    c = Canvas(d, d)
    dy = 3 if pressed else 0
    c.circle(d / 2, d / 2 + 3, d / 2 - 1, fill=(0, 0, 0, 90))
    c.circle(d / 2, d / 2 + dy, d / 2 - 3, fill=colours[2])
    c.circle(d / 2, d / 2 + dy, d / 2 - 7,
             fill=shade(colours[1], 0.75) if pressed else colours[1])
    c.circle(d / 2, d / 2 - 12 + dy, d / 2 - 20, fill=(255, 255, 255, 50))
    if kind == "jump":
        _jump_icon(c, d / 2, d / 2 - 8 + dy, 50)
        c.text((d / 2, d - 22 + dy), "跳", 20, "#ffffff", stroke=2, stroke_fill=colours[2])
    else:
        _slide_icon(c, d / 2, d / 2 - 20 + dy, 52)
        c.text((d / 2, d - 22 + dy), "滑", 20, "#ffffff", stroke=2, stroke_fill=colours[2])
    if pressed:
        c.circle(d / 2, d / 2 + dy, d / 2 - 4, outline=(255, 255, 255, 200), width=3)
    return c.finish()


def hud_frame(w, h, icon, caption=None, caption_right=None):
    c = Canvas(w, h)
    c.rect((2, 2, w - 2, h - 2), fill=(10, 30, 60, 170), outline="#ffd21a", width=2.5, radius=h / 2)
    icon(c, h * 0.55, h / 2)
    if caption:
        c.text((h * 0.55 + 34, h / 2), caption, 15, "#ffffff", stroke=1.5, stroke_fill="#0f2a4d")
    if caption_right:
        c.text((w - 18, h / 2), caption_right, 15, "#ffffff", stroke=1.5, stroke_fill="#0f2a4d")
    return c.finish()


def _flag(c, cx, cy):
    c.mark((cx - 10, cy - 13, cx + 11, cy + 13))
    c.line([(cx - 8, cy + 12), (cx - 8, cy - 12)], "#ffffff", 2.5)
    c.polygon([(cx - 7, cy - 12), (cx + 10, cy - 6), (cx - 7, cy)], fill="#e8332e")


def _crown(c, cx, cy):
    c.mark((cx - 14, cy - 13, cx + 14, cy + 9))
    c.polygon([(cx - 13, cy + 8), (cx - 13, cy - 8), (cx - 6, cy), (cx, cy - 12), (cx + 6, cy),
               (cx + 13, cy - 8), (cx + 13, cy + 8)], fill="#ffd21a", outline="#8a5200", width=1.5)


def hud_score():
    return hud_frame(200, 44, lambda c, x, y: draw_star(c, x, y, 14))


def hud_distance():
    return hud_frame(170, 44, _flag, caption_right="米")


def hud_best():
    return hud_frame(210, 46, _crown, caption="最佳")


def best_line():
    """game/line.png: placed 10 px below the best label's middle; the stripe is at the bottom of
    the picture so that it underlines the digits instead of striking through them."""
    c = Canvas(90, 24)
    c.rect((1, 18, 89, 23), fill="#ff3355", outline="#7a0f1b", width=1, radius=2.5)
    return c.finish()


def _pause_icon(c, cx, cy, s):
    c.rect((cx - s * 0.3, cy - s * 0.35, cx - s * 0.08, cy + s * 0.35), fill="#ffffff", radius=s * 0.05)
    c.rect((cx + s * 0.08, cy - s * 0.35, cx + s * 0.3, cy + s * 0.35), fill="#ffffff", radius=s * 0.05)


def _play_icon(c, cx, cy, s):
    c.polygon([(cx - s * 0.25, cy - s * 0.38), (cx + s * 0.38, cy), (cx - s * 0.25, cy + s * 0.38)],
              fill="#ffffff")


def power_frame():
    c = Canvas(420, 40)
    c.rect((2, 2, 418, 38), fill=(10, 30, 60, 190), outline="#ffd21a", width=2.5, radius=18)
    c.rect((74, 8, 398, 32), fill=(0, 0, 0, 120), outline="#0f2a4d", width=2, radius=10)
    c.text((40, 20), "能量", 18, "#ffd21a", stroke=2, stroke_fill="#5a2d0c")
    return c.finish()


def power_fill():
    c = Canvas(320, 18)
    c.gradient((0, 0, 320, 18), "#9bf06a", "#ff8a00", radius=8, horizontal=True)
    c.rect((4, 2, 316, 7), fill=(255, 255, 255, 90), radius=3)
    return c.finish()


def tool_button(kind, usable):
    d = 56
    colours = (RED if kind == 1 else ORANGE) if usable else GREY
    c = Canvas(d, d)
    c.circle(d / 2, d / 2 + 2, d / 2 - 1, fill=(0, 0, 0, 80))
    c.circle(d / 2, d / 2, d / 2 - 2, fill=colours[2])
    c.circle(d / 2, d / 2, d / 2 - 5, fill=colours[0] if usable else "#b8bcc4")
    # The count badge sits in the lower left corner (10, 10 from it): the icon keeps to the
    # upper right, clear of three digits.
    if kind == 1:
        draw_magnet(c, 31, 25, 24)
    else:
        draw_giant(c, 32, 24, 28)
    if not usable:
        c.circle(d / 2, d / 2, d / 2 - 5, fill=(120, 124, 132, 150))
        draw_cross(c, d / 2 + 14, d / 2 - 14, 14, fill="#e0342b")
    return c.finish()


# -- tutorial -----------------------------------------------------------------------------

def start_banner():
    """guide/game_yxks.png. It crosses the screen's middle, where the fly-prop offer stands (its
    button 50 px above the middle, its bar on it): the ribbon hangs in the lower part of the
    picture, below the bar, and the upper part is left clear."""
    c = Canvas(360, 150)
    c.rect((4, 92, 356, 148), fill="#1f7fd4", outline="#0f2a4d", width=4, radius=24)
    c.gradient((10, 97, 350, 143), "#5cc8ff", "#1f7fd4", radius=20)
    c.text((180, 120), "游戏开始", 36, "#ffffff", stroke=3, stroke_fill="#0f2a4d")
    draw_star(c, 40, 120, 14)
    draw_star(c, 320, 120, 14)
    return c.finish()


def hand():
    c = Canvas(56, 72)
    # A pointing hand: the index finger up with its tip at the top centre (anchor 0.5, 1.0),
    # the other fingers folded into the fist on its right.
    c.rect((10, 2, 24, 42), fill="#ffe0c2", outline="#6b3a1a", width=2.5, radius=7)
    c.rect((8, 32, 50, 64), fill="#ffe0c2", outline="#6b3a1a", width=2.5, radius=11)
    for x0 in (24, 33, 42):
        c.rect((x0 - 1, 28, x0 + 9, 42), fill="#ffe0c2", outline="#6b3a1a", width=2, radius=5)
    c.line([(14, 50), (30, 50)], "#6b3a1a", 1.5)
    c.rect((10, 60, 48, 70), fill="#2f7fe0", outline="#0f2a4d", width=2, radius=3)
    return c.finish()


def ring():
    """guide/help_Index2.png: rings the 100 px run buttons from outside, clear of their captions."""
    c = Canvas(124, 124)
    c.circle(62, 62, 59, outline=(255, 230, 80, 230), width=5)
    c.circle(62, 62, 53, outline=(255, 255, 255, 200), width=3)
    return c.finish()


def tip_bubble(text, icon):
    c = Canvas(460, 130)
    c.rect((6, 8, 454, 122), fill=(255, 255, 255, 235), outline="#1f7fd4", width=4, radius=24)
    c.polygon([(210, 120), (250, 120), (230, 129)], fill="#1f7fd4")
    icon(c, 62, 65)
    c.text((262, 52), text[0], 30, "#0f2a4d", stroke=0)
    c.text((262, 94), text[1], 20, "#e0342b")
    return c.finish()


def _tip_icon(kind):
    def fn(c, x, y):
        c.circle(x, y, 40, fill="#e0f3ff", outline="#1f7fd4", width=3)
        if kind == "jump":
            _jump_icon(c, x, y - 6, 44)
        elif kind == "slide":
            _slide_icon(c, x, y - 16, 46)
        elif kind == "magnet":
            draw_magnet(c, x, y, 44)
        else:
            draw_giant(c, x, y + 2, 50)
    return fn


# -- dialogs ------------------------------------------------------------------------------

def message_panel():
    c = Canvas(400, 280)
    panel(c, (6, 6, 394, 272), "#fff8e6", "#ffe2a8", "#b36b00", radius=22, rim_width=5)
    c.rect((30, 26, 370, 30), fill=(179, 107, 0, 90), radius=2)
    return c.finish()


def common_bg():
    c = Canvas(720, 380)
    panel(c, (6, 22, 714, 374), "#eaf6ff", "#b9dcf7", "#1f5fa8", radius=24, rim_width=5,
          header="成就", header_colour="#1f7fd4")
    return c.finish()


def achievement_card():
    c = Canvas(180, 300)
    c.rect((4, 4, 176, 296), fill="#fffdf5", outline="#b36b00", width=3, radius=16)
    c.rect((12, 12, 168, 50), fill="#ffd36b", radius=10)
    draw_trophy(c, 90, 140, 46)
    c.rect((20, 180, 160, 218), fill=(31, 127, 212, 40), radius=8)
    c.rect((20, 186, 160, 216), outline=(31, 127, 212, 0), width=1)
    return c.finish()


def results_panel():
    """count/count_db.png: the results picture; the numbers are drawn by the game."""
    c = Canvas(520, 400)
    panel(c, (8, 24, 512, 394), "#fff8e6", "#ffd98a", "#b36b00", radius=26, rim_width=5,
          header="游戏结束", header_colour="#e0342b")
    for y_up, caption, half in ((265, "最高分", 17), (200, "总分", 14), (170, "距离", 13),
                                (140, "分数", 13), (95, "金币", 17)):
        y = 400 - y_up
        c.rect((40, y - half, 480, y + half), fill=(179, 107, 0, 40), radius=half * 0.6)
        c.text((110, y), caption, 20 if half < 15 else 22, "#7a3f00")
    draw_coin(c, 170, 400 - 95, 12)
    return c.finish()


def new_record():
    c = Canvas(130, 70)
    pts = []
    import math
    for k in range(24):
        r = 34 if k % 2 == 0 else 26
        a = math.radians(k * 15)
        pts.append((65 + r * 1.8 * math.cos(a), 35 + r * math.sin(a)))
    c.polygon(pts, fill="#ff3355", outline="#7a0f1b", width=2.5)
    c.text((65, 35), "新纪录", 22, "#ffffff", stroke=2, stroke_fill="#7a0f1b")
    return c.finish()


# -- leaderboard --------------------------------------------------------------------------

def rank_card():
    c = Canvas(230, 52)
    c.rect((2, 2, 228, 50), fill=(255, 255, 255, 230), outline="#1f5fa8", width=2, radius=10)
    c.rect((8, 6, 32, 46), fill=(31, 127, 212, 40), radius=6)
    return c.finish()


AVATARS = [
    ("#ffb3a7", "#2b1d12", "#e8332e"), ("#ffe0c2", "#f08a1f", "#2f7fe0"),
    ("#f4cfa8", "#7a3fd1", "#2fbf5a"), ("#d9a06b", "#1a1a1a", "#ffd21a"),
    ("#ffe8d6", "#c9ced6", "#9b4de0"),
    ("#c68a5a", "#5a3214", "#16a3a3"),
]


def avatar(k):
    skin, hair, shirt = AVATARS[k]
    c = Canvas(40, 40)
    c.rect((1, 1, 39, 39), fill=shade(shirt, 1.5), outline=shade(shirt, 0.6), width=2, radius=8)
    c.pieslice((6, 26, 34, 52), 180, 360, shirt)
    c.circle(20, 18, 10, fill=skin, outline="#3a2a1a", width=1.5)
    c.pieslice((9, 6, 31, 24), 180, 360, hair)
    c.circle(17, 19, 1.4, fill="#1a1a1a")
    c.circle(24, 19, 1.4, fill="#1a1a1a")
    c.text((33, 33), str(k + 1), 10, "#ffffff", stroke=1.5, stroke_fill="#1a1a1a", word=False)
    return c.finish()


def medal(place):
    cols = {1: ("#ffd21a", "#8a5200"), 2: ("#d9dee6", "#5f6670"), 3: ("#e09a5a", "#6b3a10")}[place]
    c = Canvas(28, 32)
    c.polygon([(6, 0), (12, 12), (16, 12), (22, 0)], fill="#e8332e")
    c.circle(14, 19, 11.5, fill=cols[0], outline=cols[1], width=2)
    c.text((14, 19.5), str(place), 13, cols[1], bold=True, word=False)
    return c.finish()


def rank_board():
    c = Canvas(230, 340)
    c.rect((2, 2, 228, 338), fill=(15, 45, 90, 215), outline="#ffd21a", width=3, radius=16)
    c.rect((10, 10, 220, 48), fill="#1f7fd4", radius=10)
    c.text((115, 29), "排行榜", 22, "#ffffff", stroke=2, stroke_fill="#0f2a4d")
    draw_trophy(c, 40, 29, 24)
    draw_trophy(c, 190, 29, 24)
    return c.finish()


# -- fly prop bar, heart, menus' small parts -----------------------------------------------

def fly_bar_frame():
    c = Canvas(220, 24)
    c.rect((1, 1, 219, 23), fill=(10, 30, 60, 200), outline="#ffd21a", width=2, radius=11)
    return c.finish()


def fly_bar():
    c = Canvas(200, 14)
    c.gradient((0, 0, 200, 14), "#8fe3ff", "#2a7fd4", radius=7)
    return c.finish()


def flying_heart():
    c = Canvas(40, 36)
    draw_heart(c, 20, 19, 17)
    return c.finish()


def dialog_button(label, colours, w=130, h=56, pressed=False):
    return _btn(w, h, colours, label=label, pressed=pressed, size=h * 0.42)


def close_button():
    return _round_btn(56, RED, lambda c, x, y, s: draw_cross(c, x, y, s))


def all_pictures(heroes):
    """{res path: (image, note)} for every picture the game names."""
    p = {}

    def put(path, img, note):
        p[path] = (img, note)

    put("brevola/gameTitleBg.png", B.title(heroes), "loading scene title")
    put("brevola/btn_home_start.png", _btn(200, 80, GREEN, label="开始游戏", size=32),
        "loading scene start button")
    put("game/sky_bg.png", B.sky(), "gold-area transition sky (drawn 4 times wider)")
    put("game/eff_scene.png", B.flash(), "gold-area flash")
    for t in range(4):
        put("game/gd_zyj_%d.png" % t, B.far_strip(t), "far parallax band, %s" % B.FAR_THEMES[t]["caption"])
    for t in range(3):
        put("game/gd_zj_%d.png" % t, B.near_strip(t), "near parallax band, %s" % B.NEAR_THEMES[t]["caption"])
    put("game/jk_yj.png", B.gold_world(), "gold-area backdrop")
    put("game/game_hx.png", run_button("slide", False), "slide button")
    put("game/game_hx_0.png", run_button("slide", True), "slide button pressed")
    put("game/game_ty.png", run_button("jump", False), "jump button")
    put("game/game_ty_0.png", run_button("jump", True), "jump button pressed")
    put("game/game_bx.png", hud_score(), "score frame")
    put("game/game_jl.png", hud_distance(), "distance frame")
    put("game/game_best.png", hud_best(), "best-distance frame")
    put("game/line.png", best_line(), "best beaten mark")
    put("game/game_zt.png", _round_btn(56, BLUE, _pause_icon), "pause")
    put("game/game_bf.png", _round_btn(56, GREEN, _play_icon), "resume")
    put("game/game_zjm.png", _round_btn(56, ORANGE, lambda c, x, y, s: draw_house(c, x, y, s)),
        "home")
    put("game/game_jdt.png", power_frame(), "power bar frame")
    put("game/game_jdt1.png", power_fill(), "power bar fill")
    put("new/new_tools_1.png", tool_button(1, True), "magnet button")
    put("new/new_tools_2.png", tool_button(2, True), "giant button")
    put("new/new_tools_no_1.png", tool_button(1, False), "magnet button, none left")
    put("new/new_tools_no_2.png", tool_button(2, False), "giant button, none left")
    put("guide/game_yxks.png", start_banner(), "run start banner")
    put("guide/help_Index1.png", hand(), "tutorial hand")
    put("guide/help_Index2.png", ring(), "tutorial ring")
    tips = {0: (("点击右下角按钮", "跳起越过障碍"), "jump"),
            1: (("按住左下角按钮", "滑行穿过横杆"), "slide"),
            6: (("点击磁铁道具", "吸取附近的金币"), "magnet"),
            7: (("点击巨人道具", "变大撞碎障碍"), "giant")}
    for n, (text, icon) in tips.items():
        put("guide/set_xs_wz%d.png" % n, tip_bubble(text, _tip_icon(icon)), "tutorial tip %d" % n)
    put("share_button/msg.png", message_panel(), "dialog panel (revival, bounty, unlock)")
    put("share_button/btn_ok.png", dialog_button("确定", GREEN), "OK")
    put("share_button/btn_cancel.png", dialog_button("取消", RED), "cancel")
    put("share_button/btn_close.png", close_button(), "close")
    put("share_button/common_bg.png", common_bg(), "achievements page")
    put("share_button/btn_get_no.png", dialog_button("未达成", GREY, 130, 50), "achievement open")
    put("share_button/btn_buy.png", dialog_button("领取", ORANGE, 130, 50), "achievement claimable")
    put("share_button/btn_get_yes.png", dialog_button("已领取", BLUE, 130, 50),
        "achievement claimed")
    put("heart/bank_db.png", achievement_card(), "achievement card")
    put("count/count_db.png", results_panel(), "results panel")
    put("count/count_new.png", new_record(), "new record badge")
    put("count/count_an.png", dialog_button("确定", GREEN, 160, 60), "results OK")
    put("rank/phb_db.png", rank_board(), "leaderboard background")
    put("rank/phb_k.png", rank_card(), "leaderboard row / rank card")
    # The player's avatar number is drawn as (int)(random × 5 + 1) with a random number that
    # can be exactly 1, so number 6 is as possible as 1 to 5.
    for k in range(6):
        put("rank/phb_tx%d.png" % (k + 1), avatar(k), "avatar %d" % (k + 1))
    put("rank/phb_jp.png", medal(1), "gold medal")
    put("rank/phb_yp.png", medal(2), "silver medal")
    put("rank/phb_tp.png", medal(3), "bronze medal")
    put("hero/stage_lvxtk.png", fly_bar_frame(), "fly prop time bar frame")
    put("hero/stage_lvxt.png", fly_bar(), "fly prop time bar")
    put("start/start_x.png", flying_heart(), "the heart that flies to start")
    return p

