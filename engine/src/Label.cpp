/*
 * Turns text into draw commands in three ways: glyphs of a .fnt bitmap font, cells of a picture
 * grid, or one text command with an estimated size. Relayout decodes the UTF-8 text and sets the
 * content size; for the two picture-based labels it also rebuilds the glyph quads, which draw then
 * copies out with the current colour. A .fnt is parsed into a plain structure and checked against
 * its page pictures before a font takes it over, so layout can index pages without checks. A label
 * needs its font or texture before its first useful layout.
 */
#include "engine/Label.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "engine/FileSystem.h"
#include "engine/Render.h"
#include "engine/Services.h"

namespace engine {

namespace {

constexpr const char* kTag = "label";
// Stands in for bytes that are not valid UTF-8. It is then looked up like any other code, so
// damaged text shows up in the missing-glyph warning unless the font has a glyph for it.
constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kNewline = '\n';
constexpr uint32_t kMaxCodePoint = 0x10FFFF;
// Larger values than these in a .fnt are no font anyone made; they would only overflow the maths.
constexpr long kMaxFontValue = 1 << 20;
// Also bounds the page scans: readPage compares a new id with those before it, and checkFont makes
// at most 256 by 256 comparisons.
constexpr std::size_t kMaxPages = 256;

float alignFactor(TextAlign align) {
    switch (align) {
        case TextAlign::Left:
            return 0.0f;
        case TextAlign::Center:
            return 0.5f;
        case TextAlign::Right:
            return 1.0f;
    }
    // Reached only by a value outside the three cases, which is then treated as left.
    return 0.0f;
}

// Maps the factors 0, 0.5 and 1 to 0, 1 and 2, so the order follows alignFactor and not the enum's
// own values.
int alignIndex(TextAlign align) {
    return static_cast<int>(alignFactor(align) * 2.0f);
}

std::string describeCodes(const std::vector<uint32_t>& codes) {
    std::string out;
    char buffer[16];
    for (uint32_t c : codes) {
        // The longest code point gives " U+10FFFF", nine characters and the closing NUL, which
        // fits the buffer.
        std::snprintf(buffer, sizeof buffer, "%sU+%04X", out.empty() ? "" : " ", c);
        out += buffer;
    }
    return out;
}

// Keeps each code once, in the order of first appearance, so a text that repeats a missing
// character names it once in the warning.
void noteMissing(std::vector<uint32_t>& missing, uint32_t code) {
    if (std::find(missing.begin(), missing.end(), code) == missing.end()) {
        missing.push_back(code);
    }
}

Color4 tint(const Color3& c, float opacity) {
    // Adding 0.5 before the cast rounds to the nearest step: an opacity of 0.5 gives 127.5 + 0.5 =
    // 128, and 1 gives 255.5, cut to 255. The clamp keeps the result within a byte.
    const float a = std::clamp(opacity, 0.0f, 1.0f) * 255.0f + 0.5f;
    return Color4{c.r, c.g, c.b, static_cast<uint8_t>(a)};
}

// The next quad of a layout that refills `quads` from the front: quads kept from the last
// layout are written over, so their texture names keep their storage and a text that changes
// every frame (a score) costs no allocation per glyph.
GlyphQuad& nextQuad(std::vector<GlyphQuad>& quads, std::size_t& used) {
    // Growing may move the vector, so the returned reference holds only until the next call. A
    // reused quad still carries its old glyph: the caller has to write every field, and to cut the
    // vector to `used` at the end.
    if (used == quads.size()) {
        quads.emplace_back();
    }
    return quads[used++];
}

void drawQuads(const std::vector<GlyphQuad>& quads, DrawList& list, const Transform& transform,
               const Color4& color) {
    for (const GlyphQuad& q : quads) {
        DrawCommand& cmd = list.next();
        cmd.kind = DrawCommand::Kind::Quad;
        // The box's corner goes into the transform, and only its width and height into the
        // command's size.
        cmd.transform = transform * Transform::translation(q.box.origin.x, q.box.origin.y);
        cmd.size = q.box.size;
        cmd.color = color;
        cmd.texture = q.texture;
        cmd.textureRect = q.textureRect;
    }
}

// ---- .fnt lines -------------------------------------------------------------------------------

// One line of a .fnt file: its tag ("char", "page", ...) and its key=value pairs, quotes removed.
struct FntLine {
    // The tag, keys and values are views into the parsed text, so a line must not outlive that
    // text.
    std::string_view tag;
    std::vector<std::pair<std::string_view, std::string_view>> values;

    // A key given twice yields its first value. A bare word is found too, with an empty value,
    // which differs from nullopt for an absent key.
    std::optional<std::string_view> find(std::string_view key) const {
        for (const auto& [k, v] : values) {
            if (k == key) {
                return v;
            }
        }
        return std::nullopt;
    }
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Never fails: whatever does not fit key=value becomes a bare word or an empty value, and the
// readers decide whether that matters. For example, `page id=0 file="a b.png"` gives the tag
// `page` and the pairs id/0 and file/a b.png; the quotes let the value hold a space.
FntLine splitFntLine(std::string_view line) {
    FntLine out;
    std::size_t i = 0;
    auto skipSpaces = [&] {
        while (i < line.size() && isSpace(line[i])) {
            ++i;
        }
    };
    skipSpaces();
    const std::size_t tagStart = i;
    while (i < line.size() && !isSpace(line[i])) {
        ++i;
    }
    out.tag = line.substr(tagStart, i - tagStart);
    while (true) {
        skipSpaces();
        if (i >= line.size()) {
            break;
        }
        const std::size_t keyStart = i;
        // The loop in the outer scan still moves on when the key is empty, because the character
        // it stopped at is then '=' and is stepped over below.
        while (i < line.size() && line[i] != '=' && !isSpace(line[i])) {
            ++i;
        }
        const std::string_view key = line.substr(keyStart, i - keyStart);
        if (i >= line.size() || line[i] != '=') {
            out.values.emplace_back(key, std::string_view());  // a bare word: key without value
            continue;
        }
        ++i;  // '='
        std::string_view value;
        if (i < line.size() && line[i] == '"') {
            const std::size_t valueStart = ++i;
            while (i < line.size() && line[i] != '"') {
                ++i;
            }
            value = line.substr(valueStart, i - valueStart);
            // A value whose closing quote is absent runs to the end of the line.
            if (i < line.size()) {
                ++i;  // closing quote
            }
        } else {
            const std::size_t valueStart = i;
            while (i < line.size() && !isSpace(line[i])) {
                ++i;
            }
            value = line.substr(valueStart, i - valueStart);
        }
        out.values.emplace_back(key, value);
    }
    return out;
}

// Reads a whole-number field; absent fields give `fallback`, anything that is no number in
// range gives nullopt.
std::optional<long> intField(const FntLine& line, std::string_view key, long fallback) {
    const std::optional<std::string_view> text = line.find(key);
    if (!text) {
        return fallback;
    }
    long value = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be the number: "12px" stops before its end and is refused, and so is an
    // empty value. The limit of 1048576 either way also means that the later casts to float are
    // exact.
    if (ec != std::errc() || ptr != end || value < -kMaxFontValue || value > kMaxFontValue) {
        return std::nullopt;
    }
    return value;
}

struct PageEntry {
    long id = 0;
    std::string file;
};

// What parseFnt collects before anything is checked against the pictures. Glyphs and kernings stay
// in file order, repeats included, so that BitmapFont::init can let the last one win.
struct ParsedFont {
    float lineHeight = 0;
    float base = 0;
    std::vector<PageEntry> pages;
    std::vector<std::pair<uint32_t, BitmapGlyph>> glyphs;
    std::vector<std::pair<uint64_t, float>> kernings;
};

// Packs an ordered pair into one key: 0x41 and 0x56 give 0x4100000056, while the reverse pair
// gives another key. The cast has to come before the shift, as shifting a 32-bit value by 32 is
// undefined.
uint64_t pairKey(uint32_t first, uint32_t second) {
    return (static_cast<uint64_t>(first) << 32) | second;
}

// The readers of the lines the labels use: each adds its line to `font`, or says what is wrong
// with it.
using LineFault = std::optional<std::string>;

LineFault readCommon(const FntLine& line, ParsedFont& font) {
    const std::optional<long> height = intField(line, "lineHeight", 0);
    // An absent lineHeight falls back to 0 and so fails here like a zero or negative one.
    if (!height || *height <= 0) {
        return "common line without a positive lineHeight";
    }
    // Without a base field the base is the full line height. Unlike the height, it may be zero or
    // negative.
    const std::optional<long> base = intField(line, "base", *height);
    if (!base) {
        return "common line with a base that is no number";
    }
    font.lineHeight = static_cast<float>(*height);
    font.base = static_cast<float>(*base);
    return std::nullopt;
}

LineFault readPage(const FntLine& line, ParsedFont& font) {
    const std::optional<long> id = intField(line, "id", -1);
    const std::optional<std::string_view> file = line.find("file");
    // The fallback of -1 makes an absent id fail the same test as a negative one. Valid ids are 0
    // to 255.
    if (!id || *id < 0 || static_cast<std::size_t>(*id) >= kMaxPages) {
        return "page line without a valid id";
    }
    if (!file || file->empty()) {
        return "page line without a file";
    }
    // Duplicates must be refused here: checkFont counts on distinct ids when it compares them with
    // the number of pages.
    for (const PageEntry& p : font.pages) {
        if (p.id == *id) {
            return "page id " + std::to_string(*id) + " given twice";
        }
    }
    font.pages.push_back(PageEntry{*id, std::string(*file)});
    return std::nullopt;
}

LineFault readChar(const FntLine& line, ParsedFont& font) {
    const std::optional<long> id = intField(line, "id", -1);
    if (!id || *id < 0 || *id > static_cast<long>(kMaxCodePoint)) {
        return "char line without a valid id";
    }
    const std::optional<long> x = intField(line, "x", 0);
    const std::optional<long> y = intField(line, "y", 0);
    const std::optional<long> w = intField(line, "width", 0);
    const std::optional<long> h = intField(line, "height", 0);
    const std::optional<long> xo = intField(line, "xoffset", 0);
    const std::optional<long> yo = intField(line, "yoffset", 0);
    const std::optional<long> adv = intField(line, "xadvance", 0);
    const std::optional<long> page = intField(line, "page", 0);
    // One unreadable field condemns the whole font; an absent field counts as 0 and passes.
    if (!x || !y || !w || !h || !xo || !yo || !adv || !page) {
        return "char " + std::to_string(*id) + " has a field that is no number";
    }
    // Offsets and the advance may be negative, as glyphs can reach back over their neighbours; a
    // place in the picture or a page number may not. Whether the page exists is tested in
    // BitmapFont::init, since a page line may follow the char lines that use it.
    if (*x < 0 || *y < 0 || *w < 0 || *h < 0 || *page < 0) {
        return "char " + std::to_string(*id) + " has a negative place or size";
    }
    BitmapGlyph g;
    g.rect = Rect(static_cast<float>(*x), static_cast<float>(*y), static_cast<float>(*w),
                  static_cast<float>(*h));
    g.xOffset = static_cast<float>(*xo);
    g.yOffset = static_cast<float>(*yo);
    g.xAdvance = static_cast<float>(*adv);
    g.page = static_cast<std::size_t>(*page);
    font.glyphs.emplace_back(static_cast<uint32_t>(*id), g);
    return std::nullopt;
}

LineFault readKerning(const FntLine& line, ParsedFont& font) {
    const std::optional<long> first = intField(line, "first", -1);
    const std::optional<long> second = intField(line, "second", -1);
    const std::optional<long> amount = intField(line, "amount", 0);
    // An absent first or second falls back to -1 and is refused, while an absent amount simply
    // means no shift.
    if (!first || !second || !amount || *first < 0 || *second < 0 ||
        *first > static_cast<long>(kMaxCodePoint) || *second > static_cast<long>(kMaxCodePoint)) {
        return "kerning line with a bad pair or amount";
    }
    font.kernings.emplace_back(
        pairKey(static_cast<uint32_t>(*first), static_cast<uint32_t>(*second)),
        static_cast<float>(*amount));
    return std::nullopt;
}

// What the whole file must have once every line is read: the line height, pages numbered from
// 0 without a gap, and at least one character.
LineFault checkFont(const ParsedFont& font, bool sawCommon) {
    if (!sawCommon) {
        return "no common line with the line height";
    }
    if (font.pages.empty()) {
        return "no page line";
    }
    // With n distinct ids, finding each of 0 to n-1 proves there is no gap. Ids 0 and 2 make two
    // pages, the search for 1 fails, and the message says they do not run from 0 to 1.
    for (std::size_t id = 0; id < font.pages.size(); ++id) {
        const bool present =
            std::any_of(font.pages.begin(), font.pages.end(),
                        [id](const PageEntry& p) { return static_cast<std::size_t>(p.id) == id; });
        if (!present) {
            return "page ids do not run from 0 to " + std::to_string(font.pages.size() - 1);
        }
    }
    if (font.glyphs.empty()) {
        return "no char line";
    }
    return std::nullopt;
}

// Parses the text of a .fnt; on damage returns the reason and the line number in `why`.
std::optional<ParsedFont> parseFnt(const std::string& bytes, std::string& why) {
    ParsedFont font;
    bool sawCommon = false;
    int lineNumber = 0;
    std::size_t start = 0;
    // Including the end position handles a last line with no newline as well as an empty file.
    // Text that ends in a newline gives one more, empty line, whose empty tag matches no reader.
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        ++lineNumber;
        const FntLine line = splitFntLine(std::string_view(bytes).substr(start, end - start));
        start = end + 1;

        LineFault fault;
        if (line.tag == "common") {
            fault = readCommon(line, font);
            sawCommon = sawCommon || !fault;
        } else if (line.tag == "page") {
            fault = readPage(line, font);
        } else if (line.tag == "char") {
            fault = readChar(line, font);
        } else if (line.tag == "kerning") {
            fault = readKerning(line, font);
        }
        // info, chars, kernings and anything else carry nothing the labels use.
        if (fault) {
            // The first fault ends the parse; no partly read font is returned.
            why = "line " + std::to_string(lineNumber) + ": " + *fault;
            return std::nullopt;
        }
    }
    if (LineFault fault = checkFont(font, sawCommon)) {
        why = *fault;
        return std::nullopt;
    }
    // After the checks the ids are 0 to n-1, so sorting puts each page at the index equal to its
    // id. Glyphs refer to pages by that index.
    std::sort(font.pages.begin(), font.pages.end(),
              [](const PageEntry& a, const PageEntry& b) { return a.id < b.id; });
    return font;
}

}  // namespace

// ---- UTF-8 ------------------------------------------------------------------------------------

std::vector<uint32_t> decodeUtf8(const std::string& text) {
    // Allocates a new vector at each call; the labels use decodeUtf8Into instead, to keep the
    // storage of their code buffer.
    std::vector<uint32_t> out;
    decodeUtf8Into(text, out);
    return out;
}

void decodeUtf8Into(const std::string& text, std::vector<uint32_t>& out) {
    out.clear();
    // Each code point takes at least one byte, so the byte count is enough room and the loop never
    // has to grow the vector.
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = bytes[i];
        std::size_t length = 0;
        uint32_t code = 0;
        uint32_t minimum = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The lead byte tells the length and gives the top bits of the code. The minimum is the
        // smallest value that needs this length, used below to refuse overlong forms.
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1Fu;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0Fu;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07u;
            minimum = 0x10000;
        }
        // The length is still 0 for a lone continuation byte or a lead of 0xF8 and above. The
        // second test refuses a sequence cut off by the end of the text before its bytes are read.
        bool valid = length != 0 && i + length <= n;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = bytes[i + k];
            if ((next & 0xC0) != 0x80) {
                valid = false;
            } else {
                // Each continuation byte adds six bits: 0xC3 0xA9 starts with 3, and 3 * 64 + 0x29
                // gives 0xE9.
                code = (code << 6) | (next & 0x3Fu);
            }
        }
        // Overlong forms, surrogates and values past the last code point are no characters.
        if (valid &&
            (code < minimum || code > kMaxCodePoint || (code >= 0xD800 && code <= 0xDFFF))) {
            valid = false;
        }
        if (valid) {
            out.push_back(code);
            i += length;
        } else {
            // Only one byte is skipped, so a good character right after a damaged one is not lost:
            // 0xE2 0x82 0x41 gives two replacements and then 'A'.
            out.push_back(kReplacement);
            ++i;
        }
    }
}

// ---- BitmapFont -------------------------------------------------------------------------------

BitmapFont* BitmapFont::createWithFile(const std::string& fntName) {
    return createAutoreleased<BitmapFont>(fntName);
}

// Works on local copies until every check has passed and only then sets the members, so a failed
// init leaves the font as it was. Each failure is logged before returning false.
bool BitmapFont::init(const std::string& fntName) {
    FileSystem& files = FileSystem::instance();
    const std::string full = files.fullPathFor(fntName);
    if (full.empty()) {
        logWith(LogLevel::Error, kTag, "bitmap font not found: %s", fntName.c_str());
        return false;
    }
    // Reads by the resolved path, so the text comes from the same file that the page folder is
    // derived from.
    const std::optional<std::string> bytes = files.readFile(full);
    if (!bytes) {
        return false;  // the file system has said why
    }
    std::string why;
    std::optional<ParsedFont> parsed = parseFnt(*bytes, why);
    if (!parsed) {
        logWith(LogLevel::Error, kTag, "bitmap font %s is damaged: %s", full.c_str(), why.c_str());
        return false;
    }

    // Page names are taken relative to the .fnt's own folder; join leaves an absolute name as it
    // is.
    const std::string folder = FileSystem::directoryOf(full);
    std::vector<RefPtr<Texture>> pages;
    for (const PageEntry& entry : parsed->pages) {
        const std::string pagePath = FileSystem::join(folder, entry.file);
        // Asked apart from loading, so that the log tells an absent picture from an unreadable
        // one.
        if (!files.exists(pagePath)) {
            logWith(LogLevel::Error, kTag, "bitmap font %s: page picture %s not found",
                    full.c_str(), entry.file.c_str());
            return false;
        }
        Texture* texture = TextureLibrary::instance().load(pagePath);
        if (texture == nullptr) {
            logWith(LogLevel::Error, kTag, "bitmap font %s: page picture %s cannot be read",
                    full.c_str(), entry.file.c_str());
            return false;
        }
        pages.emplace_back(texture);
    }
    for (const auto& [code, glyph] : parsed->glyphs) {
        // BitmapFontLabel::relayout indexes the pages by this number without a test, so a glyph on
        // an unknown page has to be refused here.
        if (glyph.page >= pages.size()) {
            logWith(LogLevel::Error, kTag,
                    "bitmap font %s is damaged: char %u is on page %zu of %zu", full.c_str(), code,
                    glyph.page, pages.size());
            return false;
        }
        const Texture& page = *pages[glyph.page];
        // Touching the edge is allowed: a glyph at x 240 with width 16 ends at 256 and fits a page
        // 256 pixels wide.
        if (glyph.rect.maxX() > static_cast<float>(page.pixelsWide()) ||
            glyph.rect.maxY() > static_cast<float>(page.pixelsHigh())) {
            logWith(LogLevel::Error, kTag,
                    "bitmap font %s is damaged: char %u reaches outside its %ux%u page",
                    full.c_str(), code, page.pixelsWide(), page.pixelsHigh());
            return false;
        }
    }

    path_ = full;
    lineHeight_ = parsed->lineHeight;
    base_ = parsed->base;
    pages_ = std::move(pages);
    for (const auto& [code, glyph] : parsed->glyphs) {
        glyphs_[code] = glyph;  // a char given twice keeps its last line
    }
    for (const auto& [key, amount] : parsed->kernings) {
        kernings_[key] = amount;
    }
    // The table points into glyphs_, so it is filled after the last insertion. Code that changes
    // glyphs_ later must update these slots as well.
    for (uint32_t code = 0; code < ascii_.size(); ++code) {
        const auto it = glyphs_.find(code);
        ascii_[code] = it == glyphs_.end() ? nullptr : &it->second;
    }
    return true;
}

const BitmapGlyph* BitmapFont::glyph(uint32_t code) const {
    // An empty slot already means that the font has no such glyph, so low codes never need the
    // map.
    if (code < ascii_.size()) {
        return ascii_[code];
    }
    const auto it = glyphs_.find(code);
    return it == glyphs_.end() ? nullptr : &it->second;
}

float BitmapFont::kerning(uint32_t first, uint32_t second) const {
    // Spares fonts without kerning a lookup for every pair of neighbours.
    if (kernings_.empty()) {
        return 0.0f;
    }
    const auto it = kernings_.find(pairKey(first, second));
    return it == kernings_.end() ? 0.0f : it->second;
}

FontLibrary& FontLibrary::instance() {
    static FontLibrary library;
    return library;
}

// Keyed by full path, so different names that resolve to one file share one font. Failed loads are
// not kept and are tried again at the next call.
BitmapFont* FontLibrary::load(const std::string& fntName) {
    const std::string full = FileSystem::instance().fullPathFor(fntName);
    if (!full.empty()) {
        const auto it = fonts_.find(full);
        if (it != fonts_.end()) {
            return it->second.get();
        }
    }
    // For a name that was not found, the name as given is passed on, so that BitmapFont::init logs
    // the error with the name the caller used.
    BitmapFont* font = BitmapFont::createWithFile(full.empty() ? fntName : full);
    if (font == nullptr) {
        return nullptr;
    }
    fonts_[font->path()] = font;
    return font;
}

void FontLibrary::clear() {
    // A font asked for after this is read from its file again.
    fonts_.clear();
}

// ---- Label ------------------------------------------------------------------------------------

bool Label::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void Label::setString(const std::string& text) {
    // An unchanged text costs nothing, so a caller may set the same text every frame.
    if (text == text_) {
        return;
    }
    text_ = text;
    relayout();
}

// Lays out even when the text is unchanged, unlike setString. The init methods need that: a label
// created with the text it already holds, such as an empty one, must still get its content size.
void Label::layOut(const std::string& text) {
    text_ = text;
    relayout();
}

void Label::setAlignment(TextAlign align) {
    if (align == align_) {
        return;
    }
    // The new value is stored first, as relayout reads it back to place the lines.
    align_ = align;
    relayout();
}

// ---- BitmapFontLabel --------------------------------------------------------------------------

BitmapFontLabel* BitmapFontLabel::create(const std::string& text, const std::string& fntFile,
                                         TextAlign align) {
    return createAutoreleased<BitmapFontLabel>(text, fntFile, align);
}

bool BitmapFontLabel::init(const std::string& text, const std::string& fntFile, TextAlign align) {
    Label::init();
    BitmapFont* font = FontLibrary::instance().load(fntFile);
    if (font == nullptr) {
        return false;
    }
    // Set before the alignment and the text, because relayout without a font only clears the
    // quads.
    font_ = font;
    setAlignment(align);
    layOut(text);
    return true;
}

bool BitmapFontLabel::setFontFile(const std::string& fntFile) {
    BitmapFont* font = FontLibrary::instance().load(fntFile);
    // A font that fails to load leaves the label with its old font and layout.
    if (font == nullptr) {
        return false;
    }
    font_ = font;
    relayout();
    return true;
}

const std::string& BitmapFontLabel::getFontFile() const {
    // The method returns a reference, so the empty answer needs a string that outlives the call.
    static const std::string none;
    return font_ ? font_->path() : none;
}

// Goes over the codes twice, first to measure the lines and then to place the quads. Both passes
// must skip, kern and advance alike, or the lines would be aligned by widths they do not have.
void BitmapFontLabel::relayout() {
    if (!font_) {
        quads_.clear();
        return;
    }
    const BitmapFont& font = *font_;
    decodeUtf8Into(getString(), codes_);
    std::vector<uint32_t> missing;

    // First the widths, so that each line can be aligned within the widest. Lines end at '\n';
    // there is always at least one (possibly empty) line.
    widths_.clear();
    {
        float pen = 0.0f;
        const BitmapGlyph* previous = nullptr;
        uint32_t previousCode = 0;
        for (uint32_t code : codes_) {
            if (code == kNewline) {
                // Negative advances or kernings can leave the pen below zero; such a line counts
                // as having no width.
                widths_.push_back(std::max(0.0f, pen));
                pen = 0.0f;
                // Prevents kerning between the last glyph of one line and the first of the next.
                previous = nullptr;
                continue;
            }
            const BitmapGlyph* g = font.glyph(code);
            if (g == nullptr) {
                noteMissing(missing, code);
                // `previous` stays as it is, so the glyphs on both sides of a missing one are
                // kerned as neighbours.
                continue;
            }
            if (previous != nullptr) {
                pen += font.kerning(previousCode, code);
            }
            pen += g->xAdvance;
            previous = g;
            previousCode = code;
        }
        // The last line has no newline to close it. This push also means that widths_ is never
        // empty, which max_element and widths_[0] below rely on; "A\n" counts as two lines.
        widths_.push_back(std::max(0.0f, pen));
    }
    const float width = *std::max_element(widths_.begin(), widths_.end());
    const float height = font.lineHeight() * static_cast<float>(widths_.size());
    setContentSize(Size(width, height));

    const float factor = alignFactor(getAlignment());
    std::size_t used = 0;
    std::size_t line = 0;
    // Font offsets run down from the line top; the node's y runs up.
    float top = height;
    // The spare width is shared out by the factor: in a label 100 wide, a line of 60 starts at 0,
    // 20 or 40 for left, center or right.
    float pen = (width - widths_[0]) * factor;
    const BitmapGlyph* previous = nullptr;
    uint32_t previousCode = 0;
    for (uint32_t code : codes_) {
        if (code == kNewline) {
            ++line;
            // With a line height of 20 and three lines the height is 60, and the line tops are at
            // 60, 40 and 20. Computing from the line number avoids adding up rounding errors.
            top = height - font.lineHeight() * static_cast<float>(line);
            pen = (width - widths_[line]) * factor;
            previous = nullptr;
            continue;
        }
        const BitmapGlyph* g = font.glyph(code);
        if (g == nullptr) {
            continue;
        }
        if (previous != nullptr) {
            pen += font.kerning(previousCode, code);
        }
        // A glyph without a picture area, as a space often is, moves the pen but makes no quad.
        if (g->rect.size.width > 0.0f && g->rect.size.height > 0.0f) {
            GlyphQuad& q = nextQuad(quads_, used);
            // The box starts at its lower edge: with the line top at 60, an offset of 4 and a
            // height of 12, y is 60 - 4 - 12 = 44.
            q.box = Rect(pen + g->xOffset, top - g->yOffset - g->rect.size.height,
                         g->rect.size.width, g->rect.size.height);
            q.textureRect = g->rect;
            q.texture = font.pages()[g->page]->path();
        }
        pen += g->xAdvance;
        previous = g;
        previousCode = code;
    }
    // Drops the quads left over from a longer text, which would otherwise still be drawn.
    quads_.resize(used);
    if (!missing.empty()) {
        logWith(LogLevel::Warning, kTag, "bitmap font %s has no glyph for %s in \"%s\"",
                font.path().c_str(), describeCodes(missing).c_str(), getString().c_str());
    }
}

void BitmapFontLabel::draw(DrawList& list, const Transform& transform, float opacity) {
    // Colour and opacity are applied here and not stored in the quads, so changing them needs no
    // new layout.
    drawQuads(quads_, list, transform, tint(getColor(), opacity));
}

// ---- CharMapLabel -----------------------------------------------------------------------------

CharMapLabel* CharMapLabel::create(const std::string& text, const std::string& pictureFile,
                                   float cellWidth, float cellHeight, uint32_t firstChar) {
    return createAutoreleased<CharMapLabel>(text, pictureFile, cellWidth, cellHeight, firstChar);
}

bool CharMapLabel::init(const std::string& text, const std::string& pictureFile, float cellWidth,
                        float cellHeight, uint32_t firstChar) {
    Label::init();
    // Both sides are divisors below. A minimum of 1 also keeps the column and row counts no larger
    // than the picture's pixel size.
    if (!std::isfinite(cellWidth) || !std::isfinite(cellHeight) || cellWidth < 1.0f ||
        cellHeight < 1.0f) {
        logWith(LogLevel::Error, kTag, "character map %s: cells of %g x %g points are no cells",
                pictureFile.c_str(), static_cast<double>(cellWidth),
                static_cast<double>(cellHeight));
        return false;
    }
    Texture* texture = TextureLibrary::instance().load(pictureFile);
    if (texture == nullptr) {
        return false;  // the texture library has said why
    }
    // The cast drops a partial cell: a picture 100 wide with cells of 16 gives 6.25, so 6 columns,
    // and the last 4 pixels are unused.
    const auto columns =
        static_cast<std::size_t>(static_cast<float>(texture->pixelsWide()) / cellWidth);
    const auto rows =
        static_cast<std::size_t>(static_cast<float>(texture->pixelsHigh()) / cellHeight);
    if (columns == 0 || rows == 0) {
        logWith(LogLevel::Error, kTag, "character map %s: no %g x %g cell fits in %ux%u",
                pictureFile.c_str(), static_cast<double>(cellWidth),
                static_cast<double>(cellHeight), texture->pixelsWide(), texture->pixelsHigh());
        return false;
    }
    // The texture and the whole grid have to be in place before layOut, as relayout computes every
    // cell from them.
    texture_ = texture;
    cellWidth_ = cellWidth;
    cellHeight_ = cellHeight;
    firstChar_ = firstChar;
    columns_ = columns;
    rows_ = rows;
    layOut(text);
    return true;
}

// Places all codes on one line, including newlines, which are looked up like other codes. The
// alignment therefore has nothing to shift.
void CharMapLabel::relayout() {
    if (!texture_) {
        quads_.clear();
        return;
    }
    std::vector<uint32_t> missing;
    float pen = 0.0f;
    std::size_t used = 0;
    decodeUtf8Into(getString(), codes_);
    for (uint32_t code : codes_) {
        // The lower bound is tested first because the subtraction is unsigned and would wrap: 45 -
        // 48 gives 4294967293.
        if (code < firstChar_ || code - firstChar_ >= cellCount()) {
            // An empty cell keeps the width a fixed-width text is laid out for.
            noteMissing(missing, code);
            pen += cellWidth_;
            continue;
        }
        // Cells are numbered row by row from firstChar_. With a first character of 48 and 6
        // columns, code 56 has index 8, so column 2 and row 1; cells of 16 x 20 then put its
        // picture area at (32, 20).
        const std::size_t index = code - firstChar_;
        const float column = static_cast<float>(index % columns_);
        const float row = static_cast<float>(index / columns_);
        GlyphQuad& q = nextQuad(quads_, used);
        q.box = Rect(pen, 0.0f, cellWidth_, cellHeight_);
        q.textureRect = Rect(column * cellWidth_, row * cellHeight_, cellWidth_, cellHeight_);
        q.texture = texture_->path();
        pen += cellWidth_;
    }
    quads_.resize(used);
    // Missing characters are included in the width. An empty text is 0 wide but still one cell
    // high.
    setContentSize(Size(pen, cellHeight_));
    if (!missing.empty()) {
        logWith(LogLevel::Warning, kTag, "character map %s has no cell for %s in \"%s\"",
                texture_->path().c_str(), describeCodes(missing).c_str(), getString().c_str());
    }
}

void CharMapLabel::draw(DrawList& list, const Transform& transform, float opacity) {
    drawQuads(quads_, list, transform, tint(getColor(), opacity));
}

// ---- SystemFontLabel --------------------------------------------------------------------------

SystemFontLabel* SystemFontLabel::create(const std::string& text, const std::string& fontName,
                                         float fontSize, const Size& dimensions, TextAlign align) {
    return createAutoreleased<SystemFontLabel>(text, fontName, fontSize, dimensions, align);
}

bool SystemFontLabel::init(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextAlign align) {
    Label::init();
    // The setters may each lay out the text held so far; the closing layOut measures the new text
    // with all settings in place.
    fontName_ = fontName;
    setFontSize(fontSize);
    setDimensions(dimensions);
    setAlignment(align);
    layOut(text);
    return true;
}

void SystemFontLabel::setFontName(const std::string& name) {
    // Needs no relayout, since the size estimate uses the font size and not the font's name.
    fontName_ = name;
}

void SystemFontLabel::setFontSize(float size) {
    // The negated isfinite also catches NaN, which would pass the comparison with zero and spoil
    // every size computed from it.
    if (!std::isfinite(size) || size <= 0.0f) {
        logWith(LogLevel::Warning, kTag, "system font size %g is no size; using %g",
                static_cast<double>(size), static_cast<double>(kDefaultFontSize));
        size = kDefaultFontSize;
    }
    fontSize_ = size;
    relayout();
}

void SystemFontLabel::setDimensions(const Size& dimensions) {
    // A side that is zero, negative or not finite becomes 0, which relayout takes as a request to
    // use the estimated size.
    auto side = [](float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; };
    dimensions_ = Size(side(dimensions.width), side(dimensions.height));
    relayout();
}

// Estimates the size without asking a real font: each code counts as a fixed share of the font
// size, with one share for ASCII and another for the rest. Only newlines start a line here; a
// given width does not wrap the text or add to the height.
void SystemFontLabel::relayout() {
    decodeUtf8Into(getString(), codes_);
    float widest = 0.0f;
    float width = 0.0f;
    std::size_t lines = 1;
    for (uint32_t code : codes_) {
        if (code == kNewline) {
            widest = std::max(widest, width);
            width = 0.0f;
            ++lines;
            continue;
        }
        width += (code < 0x80 ? kAsciiWidth : kOtherWidth) * fontSize_;
    }
    // The last line ends without a newline, so its width is compared here.
    widest = std::max(widest, width);
    const float height = kLineHeight * fontSize_ * static_cast<float>(lines);
    // Each side is chosen on its own, so a fixed width can go with an estimated height.
    setContentSize(Size(dimensions_.width > 0.0f ? dimensions_.width : widest,
                        dimensions_.height > 0.0f ? dimensions_.height : height));
}

void SystemFontLabel::draw(DrawList& list, const Transform& transform, float opacity) {
    if (getString().empty()) {
        return;
    }
    const Color3& node = getColor();
    auto mix = [](uint8_t a, uint8_t b) {
        // Multiplies two channels as fractions of 255, rounded to the nearest: 128 with 128 gives
        // (16384 + 127) / 255 = 64, and 255 leaves the other value unchanged.
        return static_cast<uint8_t>((static_cast<unsigned>(a) * b + 127u) / 255u);
    };
    DrawCommand& cmd = list.next();
    cmd.kind = DrawCommand::Kind::Text;
    cmd.transform = transform;
    cmd.size = getContentSize();
    // The text's own alpha and the opacity multiply: an alpha of 128 at opacity 0.5 gives about
    // 0.251, which tint turns into 64. Only the alpha of tint's result is used, as the colour
    // channels are mixed separately.
    const float alpha = static_cast<float>(textColor_.a) / 255.0f * opacity;
    cmd.color = Color4{mix(textColor_.r, node.r), mix(textColor_.g, node.g),
                       mix(textColor_.b, node.b), tint(node, alpha).a};
    cmd.text = getString();
    cmd.font = fontName_;
    cmd.fontSize = fontSize_;
    cmd.horizontalAlign = alignIndex(getAlignment());
}

}  // namespace engine
