"""docs/assets-contact-sheet.png: every picture and frame of the pack with its name."""

from PIL import Image, ImageDraw

from assetgen.armature import render_pose
from assetgen.paint import font
from assetgen.scenes import mock_screens

WIDTH = 1800
BG = (46, 52, 64, 255)
LABEL = (235, 238, 245, 255)
HEAD = (255, 210, 26, 255)


def _checker(w, h, s=8):
    img = Image.new("RGBA", (w, h), (200, 204, 212, 255))
    d = ImageDraw.Draw(img)
    for y in range(0, h, s):
        for x in range((y // s) % 2 * s, w, 2 * s):
            d.rectangle([x, y, x + s - 1, y + s - 1], fill=(172, 178, 188, 255))
    return img


def _fit(img, max_w, max_h):
    img = img.convert("RGBA")
    s = min(1.0, max_w / img.width, max_h / img.height)
    if s < 1.0:
        img = img.resize((max(1, int(img.width * s)), max(1, int(img.height * s))), Image.LANCZOS)
    return img


class Sheet:
    def __init__(self):
        self.rows = []  # (kind, payload)

    def section(self, title):
        self.rows.append(("head", title))

    def items(self, entries, max_w, max_h):
        self.rows.append(("items", (entries, max_w, max_h)))

    def render(self):
        label_font = font(12)
        head_font = font(22)
        parts = []
        y = 10
        for kind, payload in self.rows:
            if kind == "head":
                parts.append(("head", payload, y))
                y += 40
                continue
            entries, max_w, max_h = payload
            x, row_h = 10, 0
            for name, img in entries:
                thumb = _fit(img, max_w, max_h)
                # The cell is as wide as the whole name: a reviewer must read every name.
                cell_w = max(thumb.width + 8, int(label_font.getlength(name)) + 4) + 14
                cell_h = thumb.height + 34
                if x + cell_w > WIDTH - 10:
                    x, y, row_h = 10, y + row_h, 0
                parts.append(("item", (name, thumb, x, y), None))
                x += cell_w
                row_h = max(row_h, cell_h)
            y += row_h + 10
        out = Image.new("RGBA", (WIDTH, y + 10), BG)
        d = ImageDraw.Draw(out)
        for kind, payload, py in parts:
            if kind == "head":
                d.text((12, py), payload, font=head_font, fill=HEAD)
                d.line([(10, py + 32), (WIDTH - 10, py + 32)], fill=HEAD, width=1)
                continue
            name, thumb, x, iy = payload
            back = _checker(thumb.width + 8, thumb.height + 8)
            back.alpha_composite(thumb, (4, 4))
            out.alpha_composite(back, (x, iy))
            d.text((x, iy + thumb.height + 11), name, font=label_font, fill=LABEL)
        return out.convert("RGB")


def contact_sheet(pack):
    s = Sheet()
    for sheet, frames in sorted(pack.sheets.items()):
        s.section("%s — %d frames" % (sheet, len(frames)))
        s.items(sorted(frames.items()), 150, 140)
    groups = {}
    for path, (img, kind) in sorted(pack.pictures.items()):
        if kind in ("armature bone", "font page"):
            continue
        top = path.split("/")[0]
        groups.setdefault(top, []).append((path, img))
    for top in sorted(groups):
        big = top in ("brevola", "ui") or top == "game"
        s.section("pictures: %s/" % top)
        s.items(groups[top], 260 if big else 170, 160 if big else 120)
    s.section("armatures — every animation (middle frame), drawn at the run's scale x 2")
    for name, defn in pack.armatures.items():
        entries = []
        for a in defn["animations"]:
            img = render_pose(defn, a["name"], a["duration"] / 2, 0.8)
            entries.append(("%s %s" % (name, a["name"]), img))
        bones = [("armature/%s/%s.png" % (name, b["picture"]), defn["pictures"][b["picture"]])
                 for b in defn["bones"]]
        s.items(entries + bones, 150, 180)
    s.section("mock screens: the pack put together at the game's positions (red: the hero's "
              "collision box, green: a bar's)")
    s.items(mock_screens(pack), 580, 348)
    s.section("layouts (as laid out, before the code adds its labels; hidden widgets faded)")
    s.items(sorted(pack.layout_previews.items()), 580, 348)
    s.section("bitmap fonts")
    samples = []
    for path, bf in sorted(pack.bitmap_fonts.items()):
        samples.append((path, bf.render("花费2000金币 赏金模式规则 0123456789 Tips:abc")))
    s.items(samples, 860, 60)
    pages = [(p, img) for p, (img, kind) in sorted(pack.pictures.items()) if kind == "font page"]
    s.items(pages, 300, 300)
    return s.render()
