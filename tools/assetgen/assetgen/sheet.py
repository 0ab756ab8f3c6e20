"""Sprite sheets: shelf packing and the XML property-list description (format 2)."""

from PIL import Image

from assetgen.pack import png_bytes

PLIST_HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n'
              '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
              '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
              '<plist version="1.0">\n')


def _shelf(sizes, width, padding):
    """Places (name, w, h) items row by row; returns positions and the used height."""
    x, y, row_h = padding, padding, 0
    placed = {}
    for name, w, h in sizes:
        if w + 2 * padding > width:
            return None, 0
        if x + w + padding > width:
            x, y, row_h = padding, y + row_h + padding, 0
        placed[name] = (x, y)
        x += w + padding
        row_h = max(row_h, h)
    return placed, y + row_h + padding


def pack_frames(frames, padding=2):
    """Packs {name: image} into one texture; returns (texture, {name: (x, y, w, h)}).

    Frames are sorted by height then name so the layout never depends on dict order. The
    texture width is the power of two that gives the smallest texture.
    """
    sizes = sorted(((n, im.width, im.height) for n, im in frames.items()),
                   key=lambda t: (-t[2], -t[1], t[0]))
    best = None
    for width in (128, 256, 512, 1024, 2048):
        placed, used = _shelf(sizes, width, padding)
        if placed is None:
            continue
        height = 1
        while height < used:
            height *= 2
        if best is None or width * height < best[0] * best[1]:
            best = (width, height, placed)
    width, height, placed = best
    tex = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    rects = {}
    for name, w, h in sizes:
        x, y = placed[name]
        tex.paste(frames[name], (x, y))
        rects[name] = (x, y, w, h)
    return tex, rects


def plist_sheet(texture_name, tex_size, rects):
    out = [PLIST_HEAD, "<dict>\n", "    <key>frames</key>\n", "    <dict>\n"]
    for name in sorted(rects):
        x, y, w, h = rects[name]
        out += [
            "        <key>%s</key>\n" % name,
            "        <dict>\n",
            "            <key>frame</key>\n",
            "            <string>{{%d,%d},{%d,%d}}</string>\n" % (x, y, w, h),
            "            <key>offset</key>\n",
            "            <string>{0,0}</string>\n",
            "            <key>rotated</key>\n",
            "            <false/>\n",
            "            <key>sourceColorRect</key>\n",
            "            <string>{{0,0},{%d,%d}}</string>\n" % (w, h),
            "            <key>sourceSize</key>\n",
            "            <string>{%d,%d}</string>\n" % (w, h),
            "        </dict>\n",
        ]
    out += [
        "    </dict>\n",
        "    <key>metadata</key>\n",
        "    <dict>\n",
        "        <key>format</key>\n",
        "        <integer>2</integer>\n",
        "        <key>size</key>\n",
        "        <string>{%d,%d}</string>\n" % tex_size,
        "        <key>textureFileName</key>\n",
        "        <string>%s</string>\n" % texture_name,
        "    </dict>\n",
        "</dict>\n",
        "</plist>\n",
    ]
    return "".join(out)


def add_sheet(pack, plist_path, frames, note):
    """Writes res/<plist_path> and its texture beside it (same base name, .png)."""
    tex_path = plist_path[:-len(".plist")] + ".png"
    tex_name = tex_path.rsplit("/", 1)[-1]
    tex, rects = pack_frames(frames)
    pack.sheets[plist_path] = dict(frames)
    pack.sheet_rects[tex_path] = dict(rects)
    pack.add("res/" + tex_path, png_bytes(tex),
             "texture of %s, %d frames" % (plist_path.rsplit("/", 1)[-1], len(frames)))
    pack.add_text("res/" + plist_path, plist_sheet(tex_name, tex.size, rects),
                  "%s: %d frames in %s" % (note, len(frames), tex_name))
    return tex, rects
