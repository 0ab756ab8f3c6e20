/*
 * Reads sprite sheets stored as property lists and keeps their frames in a library, looked up by
 * name. Loading a sheet checks its overall shape, finds the texture beside it, then parses each
 * entry, turns it into a frame and files it under its name and aliases. A faulty entry is logged
 * and left out, while a missing frame dictionary, an unsupported format or a missing texture fails
 * the whole sheet. The library holds references to the frames, and each frame holds one to its
 * texture, so textures live at least as long as frames that use them.
 */
#include "engine/SpriteFrames.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/FileSystem.h"
#include "engine/PropertyList.h"
#include "engine/Services.h"

namespace engine {

namespace {

constexpr const char* kLogTag = "runa";

// Coordinates beyond this are damage, not art; it also keeps every value exact as a float.
constexpr double kMaxCoordinate = 1.0e6;

// ---- "{x,y}" and "{{x,y},{w,h}}" ---------------------------------------------------------

class BraceParser {
  public:
    // Keeps a view, not a copy, so the text must outlive the parser.
    explicit BraceParser(std::string_view text) : text_(text) {}

    // Reads "{x,y}" with optional blanks before each part. After a failure the position stays
    // where reading stopped, so the parser is of no further use.
    std::optional<Vec2> pair() {
        if (!expect('{')) {
            return std::nullopt;
        }
        const std::optional<float> first = number();
        if (!first || !expect(',')) {
            return std::nullopt;
        }
        const std::optional<float> second = number();
        if (!second || !expect('}')) {
            return std::nullopt;
        }
        return Vec2(*first, *second);
    }

    // Built from two pairs inside an outer brace: "{{2,4},{30,20}}" gives origin (2, 4) and size
    // 30 by 20. Negative sizes pass here and are turned down later by fitsTexture.
    std::optional<Rect> rect() {
        if (!expect('{')) {
            return std::nullopt;
        }
        const std::optional<Vec2> origin = pair();
        if (!origin || !expect(',')) {
            return std::nullopt;
        }
        const std::optional<Vec2> size = pair();
        if (!size || !expect('}')) {
            return std::nullopt;
        }
        return Rect(*origin, Size(size->x, size->y));
    }

    // Lets callers refuse trailing text: "{1,2}x" yields a pair, but this then returns false.
    bool atEnd() {
        skipSpace();
        return position_ == text_.size();
    }

  private:
    void skipSpace() {
        while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t' ||
                                            text_[position_] == '\n' || text_[position_] == '\r')) {
            ++position_;
        }
    }

    // Moves past the character only when it matches; blanks before it are skipped either way.
    bool expect(char c) {
        skipSpace();
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }

    std::optional<float> number() {
        skipSpace();
        double value = 0.0;
        const char* begin = text_.data() + position_;
        const char* end = text_.data() + text_.size();
        // from_chars ignores the locale, so a decimal point is read the same everywhere. It does
        // not skip leading blanks, which is why skipSpace runs first.
        const auto [stop, error] = std::from_chars(begin, end, value);
        // from_chars also accepts "inf" and "nan", hence the finite check.
        if (error != std::errc() || !std::isfinite(value) || std::fabs(value) > kMaxCoordinate) {
            return std::nullopt;
        }
        // The stop pointer is at the first character that is not part of the number: for "12,5" it
        // is the comma, and the position moves on by 2.
        position_ += static_cast<std::size_t>(stop - begin);
        return static_cast<float>(value);
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

std::optional<Vec2> parsePoint(const std::string& text) {
    BraceParser parser(text);
    std::optional<Vec2> point = parser.pair();
    return point && parser.atEnd() ? point : std::nullopt;
}

std::optional<Rect> parseRect(const std::string& text) {
    BraceParser parser(text);
    std::optional<Rect> rect = parser.rect();
    return rect && parser.atEnd() ? rect : std::nullopt;
}

// A rotated frame lies turned in the texture: its height runs across and its width down.
bool fitsTexture(const Texture& texture, const Rect& rect, bool rotated) {
    // A frame of 30 by 50 at x = 90 in a texture 128 wide ends at 120 and fits, but rotated it
    // runs 50 across, ends at 140 and is refused.
    const float across = rotated ? rect.size.height : rect.size.width;
    const float down = rotated ? rect.size.width : rect.size.height;
    return rect.origin.x >= 0.0f && rect.origin.y >= 0.0f && across >= 0.0f && down >= 0.0f &&
           rect.origin.x + across <= static_cast<float>(texture.pixelsWide()) &&
           rect.origin.y + down <= static_cast<float>(texture.pixelsHigh());
}

// ---- frame entries ------------------------------------------------------------------------

// The keys a frame entry uses for the same things: format 1/2 and format 3.
struct FrameKeys {
    const char* rect;
    const char* offset;
    const char* rotated;
    const char* sourceSize;
};
constexpr FrameKeys kFormat2Keys = {"frame", "offset", "rotated", "sourceSize"};
constexpr FrameKeys kFormat3Keys = {"textureRect", "spriteOffset", "textureRotated",
                                    "spriteSourceSize"};

// What one entry says before a SpriteFrame is made of it. Optional keys that are absent leave the
// defaults here, except that the original size falls back to the rectangle's size.
struct FrameEntry {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
    std::vector<std::string> aliases;  // other names of the same frame (format 3)
};

class SheetReader {
  public:
    // Stores references, so the sheet name and the texture must outlive the reader.
    SheetReader(const std::string& sheetName, Texture& texture)
        : sheetName_(sheetName), texture_(texture) {}

    // The entry, or nullopt after one log line saying what is wrong with it.
    std::optional<FrameEntry> read(const std::string& name, const PlistValue& value) const {
        if (value.asDict() == nullptr) {
            return bad(name, "is not a dictionary");
        }
        // The key set is chosen entry by entry, from whether "textureRect" is present, and not
        // from the format number in the metadata.
        const FrameKeys& keys =
            value.find(kFormat3Keys.rect) != nullptr ? kFormat3Keys : kFormat2Keys;
        FrameEntry entry;

        const PlistValue* rectValue = value.find(keys.rect);
        if (rectValue == nullptr) {
            return bad(name, "has no frame rectangle");
        }
        const std::string* rectText = rectValue->asString();
        const std::optional<Rect> rect = rectText != nullptr ? parseRect(*rectText) : std::nullopt;
        if (!rect) {
            return bad(name, "has a frame rectangle that is not \"{{x,y},{w,h}}\"");
        }
        entry.rect = *rect;

        if (const PlistValue* rotated = value.find(keys.rotated)) {
            const std::optional<bool> flag = rotated->asBoolean();
            if (!flag) {
                return bad(name, "has a rotated flag that is not <true/> or <false/>");
            }
            entry.rotated = *flag;
        }
        if (const PlistValue* offset = value.find(keys.offset)) {
            const std::string* text = offset->asString();
            const std::optional<Vec2> point = text != nullptr ? parsePoint(*text) : std::nullopt;
            if (!point) {
                return bad(name, "has an offset that is not \"{x,y}\"");
            }
            entry.offset = *point;
        }
        // Set before looking for a source size, so an entry without one counts as untrimmed.
        entry.originalSize = entry.rect.size;
        if (const PlistValue* sourceSize = value.find(keys.sourceSize)) {
            const std::string* text = sourceSize->asString();
            const std::optional<Vec2> size = text != nullptr ? parsePoint(*text) : std::nullopt;
            if (!size || size->x < 0.0f || size->y < 0.0f) {
                return bad(name, "has a source size that is not \"{w,h}\"");
            }
            entry.originalSize = Size(size->x, size->y);
        }
        // Aliases are read leniently: anything but an array, and items that are empty or not
        // strings, are passed over without losing the frame. The keys above drop the entry when
        // malformed.
        if (const PlistValue* aliases = value.find("aliases")) {
            if (const PlistArray* list = aliases->asArray()) {
                for (const PlistValue& alias : *list) {
                    if (const std::string* text = alias.asString();
                        text != nullptr && !text->empty()) {
                        entry.aliases.push_back(*text);
                    }
                }
            }
        }
        // Comes after parsing because it needs both the rectangle and the rotated flag.
        if (!fitsTexture(texture_, entry.rect, entry.rotated)) {
            return bad(name, "reaches outside its texture");
        }
        return entry;
    }

  private:
    // Returns the empty result itself, so each check above can log and give up in one statement.
    std::optional<FrameEntry> bad(const std::string& name, const char* why) const {
        logWith(LogLevel::Warning, kLogTag, "%s: frame \"%s\" %s; left out", sheetName_.c_str(),
                name.c_str(), why);
        return std::nullopt;
    }

    const std::string& sheetName_;
    Texture& texture_;
};

// The sheet's texture: the first of its named candidates that exists beside the sheet.
Texture* findTexture(const std::string& sheetName, const std::string& sheetPath,
                     const PlistValue& sheet) {
    // Listed in order of preference: the two metadata names, then the sheet's own name with a .png
    // extension.
    std::vector<std::string> candidates;
    if (const PlistValue* metadata = sheet.find("metadata")) {
        for (const char* key : {"textureFileName", "realTextureFileName"}) {
            const std::string name = metadata->stringFor(key);
            if (!name.empty()) {
                candidates.push_back(name);
            }
        }
    }
    const std::size_t slash = sheetPath.find_last_of('/');
    // For "ui/hero.plist" this adds "hero.png"; the folder is put back by the join below. Since it
    // is added unconditionally, the list is not empty and front() further down is valid.
    candidates.push_back(FileSystem::replaceExtension(
        slash == std::string::npos ? sheetPath : sheetPath.substr(slash + 1), ".png"));

    const std::string folder = FileSystem::directoryOf(sheetPath);
    for (const std::string& candidate : candidates) {
        const std::string path = FileSystem::join(folder, candidate);
        if (FileSystem::instance().exists(path)) {
            // The first file that exists decides the matter: if it fails to load, later candidates
            // are not tried.
            return TextureLibrary::instance().load(path);  // logs when damaged
        }
    }
    logWith(LogLevel::Warning, kLogTag, "%s: texture \"%s\" not found beside the sheet",
            sheetName.c_str(), candidates.front().c_str());
    return nullptr;
}

}  // namespace

// ---- SpriteFrame --------------------------------------------------------------------------

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rect, bool rotated, Vec2 offset,
                                 Size originalSize) {
    return createAutoreleased<SpriteFrame>(texture, rect, rotated, offset, originalSize);
}

bool SpriteFrame::init(Texture* texture, const Rect& rect, bool rotated, Vec2 offset,
                       Size originalSize) {
    if (texture == nullptr) {
        logWith(LogLevel::Warning, kLogTag, "sprite frame without a texture");
        return false;
    }
    // Repeats the sheet reader's test, because frames can also be created directly, without a
    // sheet.
    if (!fitsTexture(*texture, rect, rotated)) {
        logWith(LogLevel::Warning, kLogTag, "sprite frame reaches outside %s",
                texture->path().c_str());
        return false;
    }
    texture_ = RefPtr<Texture>(texture);
    rect_ = rect;
    rotated_ = rotated;
    offset_ = offset;
    // A default-constructed size means that none was given, so the frame is taken as untrimmed.
    originalSize_ = originalSize == Size() ? rect.size : originalSize;
    return true;
}

// ---- FrameLibrary ---------------------------------------------------------------------

FrameLibrary& FrameLibrary::instance() {
    static FrameLibrary library;
    return library;
}

FrameLibrary::~FrameLibrary() = default;

bool FrameLibrary::loadSheet(const std::string& plistName) {
    const std::string sheetPath = FileSystem::instance().fullPathFor(plistName);
    // Sheets are remembered by full path, so two names that resolve to the same file load it once.
    // An empty path is not looked up and goes on to the reader below.
    if (!sheetPath.empty() && loadedSheets_.count(sheetPath) != 0) {
        return true;
    }
    // Shared: a sheet removed and added again is not parsed again.
    const std::shared_ptr<const PlistValue> sheet = sharedPropertyList(plistName);
    if (!sheet) {
        return false;  // logged by the reader
    }
    const PlistValue* frames = sheet->find("frames");
    if (frames == nullptr || frames->asDict() == nullptr) {
        logWith(LogLevel::Warning, kLogTag, "%s: not a sprite sheet (no \"frames\" dictionary)",
                plistName.c_str());
        return false;
    }
    if (const PlistValue* metadata = sheet->find("metadata")) {
        const PlistValue* format = metadata->find("format");
        // Metadata without a format counts as format 2. A format that is not an integer gives no
        // number and is refused below.
        const std::optional<int64_t> number = format != nullptr ? format->asInteger() : 2;
        if (!number || *number < 1 || *number > 3) {
            logWith(LogLevel::Warning, kLogTag,
                    "%s: unsupported sprite sheet format (1, 2 and 3 are read)", plistName.c_str());
            return false;
        }
    }
    Texture* texture = findTexture(plistName, sheetPath, *sheet);
    if (texture == nullptr) {
        return false;
    }

    const SheetReader reader(plistName, *texture);
    for (const auto& [name, value] : *frames->asDict()) {
        const std::optional<FrameEntry> entry = reader.read(name, value);
        if (!entry) {
            // One unusable entry does not cost the sheet its other frames.
            continue;
        }
        SpriteFrame* frame = SpriteFrame::create(texture, entry->rect, entry->rotated,
                                                 entry->offset, entry->originalSize);
        if (frame == nullptr) {
            continue;  // logged by init
        }
        // Name and aliases share a single frame object; no copies are made for the aliases.
        add(frame, name);
        for (const std::string& alias : entry->aliases) {
            add(frame, alias);
        }
    }
    // Reached even when some entries were left out, so a second load returns true at once and does
    // not log them again. The failures above return earlier, which leaves the sheet free to be
    // tried again.
    loadedSheets_.insert(sheetPath);
    return true;
}

void FrameLibrary::add(SpriteFrame* frame, const std::string& name) {
    if (frame == nullptr) {
        return;
    }
    // The latest frame wins: a name that is already taken, even by another sheet, now leads to the
    // new frame.
    frames_.insert_or_assign(name, RefPtr<SpriteFrame>(frame));
}

// The pointer returned is borrowed from the library. A caller that needs it after clear, or after
// the name is replaced, must retain it.
SpriteFrame* FrameLibrary::frame(const std::string& name) const {
    auto found = frames_.find(name);
    if (found == frames_.end()) {
        logWith(LogLevel::Warning, kLogTag, "Invalid spriteFrameName: %s", name.c_str());
        return nullptr;
    }
    return found->second.get();
}

bool FrameLibrary::isSheetLoaded(const std::string& plistName) const {
    const std::string sheetPath = FileSystem::instance().fullPathFor(plistName);
    return !sheetPath.empty() && loadedSheets_.count(sheetPath) != 0;
}

void FrameLibrary::clear() {
    // Releasing frames can release their textures; keep the library consistent meanwhile.
    std::unordered_map<std::string, RefPtr<SpriteFrame>> old;
    // The old map is destroyed at the closing brace, when both members are already empty. Code
    // that runs during those releases and asks the library for a frame finds an empty map, not one
    // half torn down.
    old.swap(frames_);
    loadedSheets_.clear();
}

}  // namespace engine
