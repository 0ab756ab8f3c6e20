#pragma once
// Text on screen, in three kinds:
//  - BitmapFontLabel: glyphs cut from the pages of a bitmap font (.fnt, see
//    docs/formats/bitmap-font.md), one quad per glyph;
//  - CharMapLabel: glyphs from a picture of fixed-size cells, one quad per character;
//  - SystemFontLabel: text for the front end's font rasteriser, one text command; headless it is
//    measured with a fixed estimate (see SystemFontLabel).
//
// Every label is anchored at its centre, and its content size follows setString at once, so
// layout by width works without drawing. setString with the text the label already shows does
// nothing at all (the HUD sets its labels every frame), which also keeps the "missing glyph" log
// line to one per new text.
//
// Text is UTF-8; bytes that are no valid UTF-8 stand for U+FFFD. Lines break at '\n' only; an
// empty text is one empty line.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Texture.h"
#include "engine/Types.h"

namespace engine {

// Where each line sits across the label's width.
enum class TextAlign { Left, Center, Right };

// The code points of UTF-8 text; an invalid or cut byte sequence gives U+FFFD for its first byte
// and decoding goes on with the next one.
std::vector<uint32_t> decodeUtf8(const std::string& text);
// The same into `out` (its old contents replaced), which keeps its storage between texts.
void decodeUtf8Into(const std::string& text, std::vector<uint32_t>& out);

// ---- bitmap fonts ---------------------------------------------------------------------------

// One glyph of a bitmap font, as its .fnt line gives it.
struct BitmapGlyph {
    Rect rect;             // in its page, pixels, origin top left; {0, 0, 0, 0} for blanks
    float xOffset = 0;     // from the pen to the picture's left edge
    float yOffset = 0;     // from the line top down to the picture's top edge
    float xAdvance = 0;    // how far the pen moves after this glyph
    std::size_t page = 0;  // index into BitmapFont::pages()
};

// A parsed .fnt file and its page textures. Immutable once loaded; shared through the font library.
class BitmapFont : public Ref {
  public:
    // Reads `fntName` (found through the file system) and the page pictures it names (beside
    // it). Autoreleased; nullptr with one log line when the file or a page is missing or the
    // file is damaged. Prefer FontLibrary, which reads each file once.
    static BitmapFont* createWithFile(const std::string& fntName);
    bool init(const std::string& fntName);

    // The full path the font was read from.
    const std::string& path() const { return path_; }
    // Distance between the tops of two lines, points.
    float lineHeight() const { return lineHeight_; }
    // From the line top down to the base line, points.
    float base() const { return base_; }
    // The glyph of `code`, or nullptr when the font lacks it.
    const BitmapGlyph* glyph(uint32_t code) const;
    // Extra pen movement between `first` and a following `second` (0 for most pairs).
    float kerning(uint32_t first, uint32_t second) const;
    // Page textures by page id (ids run 0 .. pages - 1).
    const std::vector<RefPtr<Texture>>& pages() const { return pages_; }
    std::size_t glyphCount() const { return glyphs_.size(); }

    BitmapFont() = default;

  private:
    std::string path_;      // "" until init
    float lineHeight_ = 0;  // > 0 after init
    float base_ = 0;
    std::unordered_map<uint32_t, BitmapGlyph> glyphs_;  // by code point
    // The glyphs of the first 128 code points (digits above all, which the HUD sets every few
    // frames) without a search; nullptr where the font lacks one. Point into glyphs_.
    std::array<const BitmapGlyph*, 128> ascii_{};
    std::unordered_map<uint64_t, float> kernings_;  // (first << 32 | second) -> amount
    std::vector<RefPtr<Texture>> pages_;            // never empty after init
};

// Every bitmap font read so far, by full path, retained until cleared.
class FontLibrary {
  public:
    static FontLibrary& instance();

    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The font of `fntName`, read on first use; names that lead to the same file give the same
    // font. nullptr (logged) when it cannot be read; a failed read is tried again next time.
    BitmapFont* load(const std::string& fntName);
    // Drops the library's reference to every font; fonts still used by labels live on.
    void clear();
    std::size_t size() const { return fonts_.size(); }

  private:
    FontLibrary() = default;
    ~FontLibrary() = default;

    std::unordered_map<std::string, RefPtr<BitmapFont>> fonts_;  // by full path
};

// ---- labels ---------------------------------------------------------------------------------

// What every label shares: its text and its alignment.
class Label : public Node {
  public:
    bool init() override;

    // Lays the text out again when it differs from what the label shows.
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // Left by default.
    void setAlignment(TextAlign align);
    TextAlign getAlignment() const { return align_; }

  protected:
    Label() = default;
    ~Label() override = default;

    // Measures the text (sets the content size) and, for glyph labels, places the glyphs.
    virtual void relayout() = 0;
    // Sets the text and lays it out even when it is unchanged (creation steps: an empty text
    // still has a height).
    void layOut(const std::string& text);

    // The text's code points for relayout; kept between layouts so that a text that changes
    // every frame is decoded without an allocation.
    std::vector<uint32_t> codes_;

  private:
    std::string text_;  // "" by default
    TextAlign align_ = TextAlign::Left;
};

// One glyph quad of a label, in the label's own space (y up).
struct GlyphQuad {
    Rect box;             // where it is drawn: bottom left and size, points
    Rect textureRect;     // the part of the texture, pixels, origin top left
    std::string texture;  // full path of its texture
};

// Text set in a bitmap font. Content size: the widest line's advances (kerning included) by
// lineHeight × lines. Characters the font lacks are left out (no space) and named in one log
// line per new text.
class BitmapFontLabel : public Label {
  public:
    // nullptr (logged) when the font cannot be read.
    static BitmapFontLabel* create(const std::string& text, const std::string& fntFile,
                                   TextAlign align = TextAlign::Left);
    using Label::init;
    bool init(const std::string& text, const std::string& fntFile, TextAlign align);

    // Switches to another font; a font that cannot be read leaves the label as it was (logged).
    bool setFontFile(const std::string& fntFile);
    // The full path of the font; "" for a label without one.
    const std::string& getFontFile() const;
    BitmapFont* getFont() const { return font_.get(); }
    // Glyph quads as laid out for the current text, in drawing order.
    const std::vector<GlyphQuad>& glyphQuads() const { return quads_; }

    // One quad per visible glyph, tinted with the label's colour and opacity.
    void draw(DrawList& list, const Transform& transform, float opacity) override;

    BitmapFontLabel() = default;

  protected:
    ~BitmapFontLabel() override = default;
    void relayout() override;

  private:
    RefPtr<BitmapFont> font_;       // null only before init
    std::vector<GlyphQuad> quads_;  // empty until laid out
    std::vector<float> widths_;     // of each line, kept between layouts
};

// Text set from a picture of fixed-size cells: the cell of character code c is number
// c - firstChar, counting left to right, then top to bottom (as many cells to a row as the picture
// is wide). Content size: cell width × characters by the cell height. A character outside the
// map takes an empty cell and is named in one log line per new text.
class CharMapLabel : public Label {
  public:
    // nullptr (logged) when the picture is missing, a cell side is not a positive finite number,
    // or not a single cell fits in the picture.
    static CharMapLabel* create(const std::string& text, const std::string& pictureFile,
                                float cellWidth, float cellHeight, uint32_t firstChar);
    using Label::init;
    bool init(const std::string& text, const std::string& pictureFile, float cellWidth,
              float cellHeight, uint32_t firstChar);

    Texture* getTexture() const { return texture_.get(); }
    // How many characters the picture holds.
    std::size_t cellCount() const { return columns_ * rows_; }
    const std::vector<GlyphQuad>& glyphQuads() const { return quads_; }

    void draw(DrawList& list, const Transform& transform, float opacity) override;

    CharMapLabel() = default;

  protected:
    ~CharMapLabel() override = default;
    void relayout() override;

  private:
    RefPtr<Texture> texture_;  // null only before init
    float cellWidth_ = 0;      // > 0 after init
    float cellHeight_ = 0;     // > 0 after init
    uint32_t firstChar_ = 0;
    std::size_t columns_ = 0;  // cells per row of the picture
    std::size_t rows_ = 0;
    std::vector<GlyphQuad> quads_;
};

// Text in a font of the platform, drawn by the front end as one text command.
//
// Headless there is no rasteriser, so the label measures with a fixed estimate: each ASCII
// character is 0.55 × the font size wide and every other character (Chinese, say) 1.0 × the size;
// each line is 1.2 × the size high. With dimensions, a width or height above 0 replaces the
// estimate on that side (lines still break at '\n' only).
class SystemFontLabel : public Label {
  public:
    static constexpr float kAsciiWidth = 0.55f;  // × font size
    static constexpr float kOtherWidth = 1.0f;   // × font size
    static constexpr float kLineHeight = 1.2f;   // × font size
    static constexpr float kDefaultFontSize = 12.0f;

    // A font size that is not positive and finite is logged and taken as kDefaultFontSize.
    static SystemFontLabel* create(const std::string& text, const std::string& fontName,
                                   float fontSize, const Size& dimensions = {},
                                   TextAlign align = TextAlign::Left);
    using Label::init;
    bool init(const std::string& text, const std::string& fontName, float fontSize,
              const Size& dimensions, TextAlign align);

    void setFontName(const std::string& name);
    const std::string& getFontName() const { return fontName_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    // {0, 0} (measure both sides) by default.
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return dimensions_; }
    // The text's own colour, white and opaque by default; the node's colour and opacity tint it
    // further.
    void setTextColor(const Color4& color) { textColor_ = color; }
    const Color4& getTextColor() const { return textColor_; }

    void draw(DrawList& list, const Transform& transform, float opacity) override;

    SystemFontLabel() = default;

  protected:
    ~SystemFontLabel() override = default;
    void relayout() override;

  private:
    std::string fontName_;  // "" until init
    float fontSize_ = kDefaultFontSize;
    Size dimensions_;   // {0, 0}: measured
    Color4 textColor_;  // opaque white
};

}  // namespace engine
