"""The pack being built: every output file as bytes, plus what the review pages need."""

import io


def png_bytes(img):
    """PNG bytes of an RGBA picture, without any time or text chunks."""
    buf = io.BytesIO()
    img.convert("RGBA").save(buf, "PNG", optimize=False, compress_level=9)
    return buf.getvalue()


class Pack:
    def __init__(self):
        # Path relative to the repository root -> bytes.
        self.files = {}
        # Picture path under res/ -> (PIL image, kind); drives the contact sheet and the docs.
        self.pictures = {}
        # Sheet plist path under res/ -> {frame name: PIL image}.
        self.sheets = {}
        # Sheet texture path under res/ -> {frame name: (x, y, w, h) in the texture}.
        self.sheet_rects = {}
        # Per-file notes for the asset list (pixel size, duration, purpose).
        self.notes = {}
        # Armature name -> the definition (for the contact sheet's poses).
        self.armatures = {}
        # Layout path -> preview picture.
        self.layout_previews = {}
        # Bitmap font path -> a loaded font (for layout previews).
        self.bitmap_fonts = {}

    def add(self, path, data, note=""):
        if path in self.files:
            raise ValueError("written twice: " + path)
        self.files[path] = data
        if note:
            self.notes[path] = note

    def add_text(self, path, text, note=""):
        self.add(path, text.encode("utf-8"), note)

    def add_picture(self, res_path, img, kind, note=""):
        """A PNG under res/; kind groups it on the contact sheet."""
        self.pictures[res_path] = (img, kind)
        self.add("res/" + res_path, png_bytes(img), note or kind)

    def picture_size(self, res_path):
        img, _ = self.pictures[res_path]
        return img.size

    def frame_size(self, name):
        for frames in self.sheets.values():
            if name in frames:
                return frames[name].size
        raise KeyError(name)

    def frame_image(self, name):
        for frames in self.sheets.values():
            if name in frames:
                return frames[name]
        raise KeyError(name)
