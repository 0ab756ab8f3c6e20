"""docs/assets.md: what the pack holds, the sizes chosen and why, and every file's size."""

import math
import struct

from assetgen import geometry as G


def _jump_time_above(speed, height, gravity=G.GRAVITY):
    """Seconds a jump of `speed` spends at or above `height` (0 when it never gets there)."""
    disc = speed * speed - 2 * gravity * height
    if disc < 0:
        return 0.0
    r = math.sqrt(disc)
    return 2 * r / gravity


def _time_to_land(speed, height, gravity=G.GRAVITY):
    """Seconds until a jump comes down to `height` above its start (negative: below)."""
    disc = speed * speed - 2 * gravity * height
    return (speed + math.sqrt(disc)) / gravity


def png_size(data):
    w, h = struct.unpack(">II", data[16:24])
    return "%dx%d" % (w, h)


def geometry_section():
    cw, ch = G.hero_collision()
    apex = G.JUMP_SPEED ** 2 / (2 * G.GRAVITY)
    air = 2 * G.JUMP_SPEED / G.GRAVITY
    reach = air * G.BASE_SPEED
    spring_apex = G.SPRING_SPEED ** 2 / (2 * G.GRAVITY)
    widest = max(G.GAP_OPEN_SPANS)
    need = widest - cw
    rows = []
    for dh in (0, 30, 60):
        t = _time_to_land(G.JUMP_SPEED, dh)
        rows.append("| %+d px | %.0f px | %.0f px | %s |" % (
            dh, t * G.BASE_SPEED, t * G.BASE_SPEED + cw,
            "yes" if t * G.BASE_SPEED + cw >= widest else "no: an air jump does it"))
    body = G.ROAD_HEIGHT - G.ROAD_LIP
    bottoms = ", ".join("%d" % (top - body) for top in G.ROAD_TOP_LINES)
    obstacles = []
    for name, (w, h), cut in (("za_zhangai_1.png (type 4)", G.OBSTACLE_1, 0),
                              ("za_zhangai_2.png (type 5)", G.OBSTACLE_2, 0),
                              ("za_zhangai_3.png (type 6)", G.OBSTACLE_3, 10)):
        above = h - G.OBSTACLE_SINK - cut
        t = _jump_time_above(G.JUMP_SPEED, above)
        box_w = w - (40 if cut else 0)
        obstacles.append("| %s | %dx%d | %d px | %.0f px | %.0f px |" % (
            name, w, h, above, t * G.BASE_SPEED, box_w + cw))
    plane_w, plane_h = G.PLANE
    plane_low = 90 - plane_h / 2 - 5
    plane_high = 90 + plane_h / 2 - 15
    slide_time = (600 - G.BAR_2[0] / 2 + 5 * G.BAR_2[0] - (250 - cw / 2)) / G.BASE_SPEED
    lines = [
        "## Sizes that make the rules play",
        "",
        "Every number below follows from the run's physics: first jump %d px/s up, gravity "
        "%d px/s², base speed %d px/s, the hero's collision box (armature content size × 0.4, "
        "width × 0.8). `tools/assetgen/assetgen/geometry.py` holds the sizes; this section is "
        "written from it." % (G.JUMP_SPEED, G.GRAVITY, G.BASE_SPEED),
        "",
        "### Roads",
        "",
        "- Caps %d × %d px, middle tiles %d × %d px (\"TileMap_0_*\" and \"TileMap_gold_0_*\" "
        "alike). The top %d px of the art (grass, gold rim) stand above the surface the hero "
        "walks on, because a road's collision box is its cap height − %d = %d px tall and hangs "
        "below its top line." % (G.ROAD_CAP_WIDTH, G.ROAD_HEIGHT, G.ROAD_TILE_WIDTH,
                                 G.ROAD_HEIGHT, G.ROAD_LIP, G.ROAD_LIP, body),
        "- With top lines 90, 120 and 150 the road bodies end at y = %s: every road reaches "
        "below the screen bottom (caps of at least 165 px are needed; %d leaves 5 px)." % (
            bottoms, G.ROAD_HEIGHT),
        "- A road of n middle tiles is %d + %d·n px wide: 1 tile %d px, the start road (12) "
        "%d px, the longest table road (16) %d px, a gold road (4) %d px, the guide road (50) "
        "%d px. The 16-tile road is 7 crowd cells (165 px) wide, so it is the road that can "
        "spell \"HAPPY\" or \"HELLO\" in coins (5 crowds need 1155 to 1319 px)." % (
            2 * G.ROAD_CAP_WIDTH, G.ROAD_TILE_WIDTH, G.road_width(1), G.road_width(12),
            G.road_width(16), G.road_width(4), G.road_width(50)),
        "",
        "### The hero",
        "",
        "- All three armatures have the content size %d × %d. At scale 0.4 the standing "
        "collision box is %.1f × %.0f px; sliding halves the height to %.0f px. The collision "
        "sprite's frame \"game_dj_mb.png\" is %d × %d, the scaled box, so the armature (placed at "
        "half the frame width) stands centred in it." % (
            G.HERO_CONTENT[0], G.HERO_CONTENT[1], cw, ch, ch / 2, G.HERO_BODY_FRAME[0],
            G.HERO_BODY_FRAME[1]),
        "- Floating bars hang with their bottom %d px above the road. A standing hero (top at "
        "%.0f px above the surface: it stands 1 px inside the road) is stopped; a sliding hero "
        "(top at %.0f px) passes with %.0f px to spare. Standing height must lie between 50 and "
        "100 px; %.0f does." % (G.BAR_LIFT, ch - 1, ch / 2 - 1, G.BAR_LIFT - (ch / 2 - 1),
                                ch),
        "- Giant form scales by 1.5: %.0f × %.0f px." % (cw * 1.5, ch * 1.5),
        "- The shield glow \"eff_herogq.png\" is %d × %d; the game scales it to the hero's "
        "height." % G.SHIELD_GLOW,
        "",
        "### Jumps and gaps",
        "",
        "- A first jump rises %.0f px and lands after %.3f s, %.0f px further at base speed; a "
        "spring launch (%d px/s) rises %.0f px." % (apex, air, reach, G.SPRING_SPEED,
                                                    spring_apex),
        "- Gaps leave %s px open. The hero clears an open span when its travel in the air plus "
        "its own width (%.1f px) covers it, so the widest gap (%d px) needs %.0f px of travel:"
        % (", ".join(str(s) for s in G.GAP_OPEN_SPANS), cw, widest, need),
        "",
        "| next road | travel of one jump | plus the hero's width | clears %d px with one jump |"
        % widest,
        "|---|---|---|---|",
    ] + rows + [
        "",
        "Roads lower than the one the hero leaves give even more time. The widest gap up to a "
        "road 60 px higher takes an air jump, which every hero has.",
        "",
        "### Obstacles, planes, bars, coins",
        "",
        "Ground obstacles sink %d px into the road. One jump must clear them: the table gives the "
        "time above each obstacle's top as distance at base speed, against what must pass "
        "under the hero (obstacle box + hero width)." % G.OBSTACLE_SINK,
        "",
        "| frame | size | top above road | distance above it | needed |",
        "|---|---|---|---|---|",
    ] + obstacles + [
        "",
        "- Type 6 (spikes) has a box 40 px narrower and 10 px lower than its picture; its art "
        "puts the tallest spike in the middle.",
        "- The plane \"Plane22.png\" is %d × %d and flies at road top + 90; its box spans %.0f "
        "to %.0f px above that road. A standing hero (%.0f px) is hit, a sliding one (%.0f px) "
        "passes under it, and a first jump (%.0f px) clears it." % (
            plane_w, plane_h, plane_low, plane_high, ch - 1, ch / 2 - 1, apex),
        "- Floating bars: \"za_D_1.png\" %d × %d, \"za_D_2.png\" %d × %d. They reach from 50 px "
        "above the road to near the top of the screen, so they are slid under, not jumped. "
        "They are at most 66 px wide: the tutorial's 1.5 s slide must cover its row of five "
        "bars (with %d px bars it ends %.2f s after the slide starts)." % (
            G.BAR_1[0], G.BAR_1[1], G.BAR_2[0], G.BAR_2[1], G.BAR_2[0], slide_time),
        "- Coins are %d × %d: a little under the 33 px spacing of rows, arcs and letters. "
        "Props %d × %d, the bonus gem %d × %d, blocks in gaps %d × %d (centred on the gap's top "
        "line, so their top is 32 px above it)." % (
            G.COIN + G.PROP + G.GEM + G.BRICK),
        "- The spring is %d × %d (every frame the same size, so it does not jump while it "
        "plays); frame 03 rests, 02 and 01 stretch." % G.SPRING,
        "",
    ]
    return "\n".join(lines)


def asset_table(pack):
    rows = ["| file | size | bytes | what |", "|---|---|---|---|"]
    total = 0
    counts = {}
    for path in sorted(p for p in pack.files if p.startswith("res/")):
        data = pack.files[path]
        total += len(data)
        ext = path.rsplit(".", 1)[-1]
        counts[ext] = counts.get(ext, 0) + 1
        note = pack.notes.get(path, "")
        size = png_size(data) if ext == "png" else ""
        if ext == "mp3":
            size = ", ".join(note.split(":")[0].split(", ")[1:])
            note = note.split(": ", 1)[-1] if ": " in note else note
        rows.append("| `%s` | %s | %d | %s |" % (path[4:], size, len(data), note))
    summary = "%d files, %d bytes (%.2f MB): %s." % (
        sum(counts.values()), total, total / 1e6,
        ", ".join("%d %s" % (n, e) for e, n in sorted(counts.items())))
    return "\n".join(rows), summary


HEAD = """# The asset pack

`res/` holds the game's complete placeholder asset pack under exactly the names the game's
code uses. It is generated by `tools/assetgen` and committed, so neither the build nor the
tests need the generator's tools. Replacing it with real art means writing files of the same
names and formats (the formats are described in `docs/formats/`); keep the sizes of this page
where the rules depend on them.

`docs/assets-contact-sheet.png` shows every picture, frame, armature pose, layout and font of
the pack with its name.

## Regenerating

```
cmake --build <build dir> --target assetgen        # when the generator's tools are found
/usr/bin/python3 tools/assetgen/generate.py         # the same, by hand
/usr/bin/python3 tools/assetgen/generate.py --check # regenerate in memory, compare with res/
```

The generator needs these Debian packages: `python3`, `python3-pil` (Pillow),
`fonts-wqy-microhei` (the CJK font every caption and bitmap font is drawn with,
`/usr/share/fonts/truetype/wqy/wqy-microhei.ttc`) and `lame` (MP3 encoding). It rewrites
`res/`, `tools/assetgen/manifest.json`, this page and the contact sheet.
Sounds are encoded, decoded again with `lame --decode` and scaled until their peak lies
between -3.4 and -3 dBFS.

It is deterministic: no clock, no random source (noise comes from fixed generators), PNGs
without time or text chunks, MP3s without tags that carry a date. Two runs give the same bytes;
`--check` verifies it. Other versions of Pillow, FreeType or lame may round pixels or frames
differently, so regenerate with one Debian release's packages.

## What is where

| kind | where | format |
|---|---|---|
| sprite sheets | `box.plist` + `box.png` (every road and track frame, drawn through one batch), `effect/effects.plist` + `effect/effects.png` | XML property list, format 2 (`docs/formats/sprite-sheet.md`); `textureFileName` is relative to the plist's folder |
| pictures | `brevola/`, `game/`, `new/`, `guide/`, `share_button/`, `count/`, `rank/`, `hero/`, `start/`, `heart/`; `ui/` for pictures only the layouts use | PNG, 8-bit RGBA |
| character map | `game/hero.png`: cells 19 × 21 for `./0123456789` from code 46; the `/` cell draws a percent sign | PNG (`docs/formats/character-map.md`) |
| bitmap fonts | `font/ziti_1.fnt`, `ziti_2`, `ziti_3`, `ziti_5`, `power_time` with their page PNGs | BMFont text (`docs/formats/bitmap-font.md`) |
| layouts | `MainScene.csb`, `PropScene.csb`, `HeroLayer.csb`, `PetLayer.csb`, `SetLayer.csb`, `signLayer.csb` | JSON (`docs/formats/ui-layout.md`) |
| armatures | `armature/<name>.ExportJson` with bone pictures in `armature/<name>/` | JSON (`docs/formats/armature.md`) |
| particles | `lz/*.plist` with their textures in `lz/` | XML property list (`docs/formats/particle.md`) |
| sounds | `sound/*.mp3` (named by the game as `res/sound/...`) | MP3, mono, 22050 Hz, 48 kbit/s music, 40 kbit/s effects; every file peaks at -3 dBFS at most, decoded |

`tools/assetgen/manifest.json` lists every name the code uses by kind (pictures, frames per
sheet, layouts with the widget names and types the code looks up, armatures with the
animations played, particle files, fonts, sounds) and every character the bitmap fonts must
cover. The generator refuses to write a pack that lacks any of them.

`res/marks.json` says, for every picture and sheet frame, where it is visible (its ink, alpha
above 24), where it carries words and icons (the boxes the generator drew them in), whether
the game's labels may stand on it (dialog panels, cards, counters, rows, backgrounds: a
"panel") and whether it only tints or rings what is under it (glows, the tutorial's ring). The
game does not read it; the screens' layout test (`tests/game/hud/screen_layout_test.cpp`) does,
to check every screen and dialog at the values players reach: no text covers another text or
an icon, none runs past its panel or card, and nothing drawn later covers one. A pack made by
hand writes this file too (its format is in `tools/assetgen/assetgen/marks.py`).

### Looks

- Box types: crate (wood, type 4), grey stone pillar (type 5), red spikes on a striped base
  (type 6, the one that hurts), red-and-white rocket plane (7), orange spring (8), brown beam on
  chains marked "低头" (9) and striped steel pipe marked "滑行" (10), gold coin (11), props in
  round badges: red magnet (15, "phb_tx1"), mushroom for the giant form (14, "phb_tx2"), rocket
  for flight (13, "phb_tx3"), green shield (17, "phb_tx4"), purple gem (16), red brick block
  (19), blue glass block (20).
- Heroes: "09_nan" a boy in blue with a red cap; "07_nv" a girl in pink with an orange
  ponytail; "08_nv" a girl in green with long purple hair and a purple cape (she glides).
- Pets: "pet1" a yellow chick, "pet2" a blue bubble spirit, "pet3" a small red dragon.
- Captions are Chinese, drawn with the CJK font; button pictures carry their label or icon;
  dialog panels carry their captions, so the game draws only the numbers on them.

### Widget choices in the layouts

- The gold and heart views ("btn_coin", "btn_life") are buttons that zoom off, so the labels
  the code adds keep still; the coin sprite the code adds sits in the gold view's left socket.
- Hero and pet cards: check box top right, level text left of the level bar, bonus texts
  right of their captions, the price text inside the upgrade button; "Image_select_%d" is
  hidden in the layout (the code shows the selected one).
- "chb_music" and "chb_sound" are selected in the layout (the code only unselects).
- In the pre-run rows, "Image_%d", "Image_coin_%d", the price and "btn_buy_%d" are children of
  "Image_bg_%d", so they slide in with their row; the count labels the code adds stand at
  x 270, above the caption "拥有", with room for three digits before the buy button.
- The start menu's mode buttons stand at y 396, 296, 196 and 96, so the note "新模式已解锁",
  which the code shows at y 345 or 245, falls between two buttons; the best distance sits
  under the leaderboard.
- The gold view is 180 wide: 9 999 999 fits beside the coin in its socket.
- The sign-in stamps sit on each day's coin (y 270), clear of the day's name and amount.

### Made to read at the top values

Gold up to 9 999 999, prop counts up to 999, scores up to 9 999 999, distances up to 99 999 m:

- "font/ziti_5.fnt" is 27 px: the final score at the code's scale 1.5 stays clear of the
  distance row 30 px below it and of the new-record badge.
- "font/ziti_3.fnt" is 18 px: the longest achievement caption, "单次分数1000000", fits its
  180 px card, and the prop counts fit their places.
- The prop buttons' icons keep to the upper right: the count the code puts 10 px from the
  lower left corner has room for three digits.
- "game/line.png" is 90 × 24 with its stripe at the bottom: placed 10 px below the best
  label's middle, it underlines the digits instead of striking them through.
- The start banner ("guide/game_yxks.png", 360 × 150) hangs its ribbon in the lower part, so
  it passes under the fly-prop offer's bar and button, which stand in the screen's middle.
- The pre-run stage's caption "出发准备" is on the stage's front, below the hero's feet.
- The tutorial's ring is 124 px: it circles the 100 px run buttons from outside their captions.

## Sound levels

Every file peaks at -3 dBFS (decoded). The desktop front end (`platform/desktop/SdlAudio.cpp`)
mixes the music at 0.45 and every effect at 0.5 of that, at most two voices of one effect at
a time, 12 dB down inside SDL_mixer's 16-bit sums; after the mix a stage without memory
brings the level back and bends only the samples above -1.9 dBFS towards a ceiling of
-0.2 dBFS. The gains never follow the signal, so nothing pumps and quiet and busy moments
play at one level; a run recorded through SDL's disk audio driver has no clipped sample
(`tests/e2e/sound_test.cpp`).

"""


def assets_md(pack):
    table, summary = asset_table(pack)
    return HEAD + geometry_section() + "\n## Every file\n\n" + summary + "\n\n" + table + "\n"
