#pragma once
// Sprite frames and the frame library, loaded from sprite sheets (XML property lists in the
// texture-packer layout; docs/formats/sprite-sheet.md says exactly what is read).

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/Ref.h"
#include "engine/Texture.h"
#include "engine/Types.h"

namespace engine {

// One picture inside a texture.
class SpriteFrame : public Ref {
  public:
    // Autoreleased; nullptr when the texture is missing or the rectangle is negative or reaches
    // outside the texture.
    static SpriteFrame* create(Texture* texture, const Rect& rect, bool rotated = false,
                               Vec2 offset = {}, Size originalSize = {});

    // `originalSize` of {0, 0} means untrimmed: the rectangle's own size.
    bool init(Texture* texture, const Rect& rect, bool rotated, Vec2 offset, Size originalSize);

    Texture* texture() const { return texture_.get(); }
    const std::string& texturePath() const { return texture_->path(); }
    // In texture pixels, origin top left, with the picture's upright width and height. A rotated
    // frame is stored turned a quarter clockwise, so it covers rect.size.height pixels across and
    // rect.size.width pixels down in the texture.
    const Rect& rect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    // How far the trimmed picture's centre lies from the untrimmed picture's centre (y up).
    Vec2 offset() const { return offset_; }
    // The untrimmed picture's size; what a sprite of this frame measures.
    Size originalSize() const { return originalSize_; }

  private:
    RefPtr<Texture> texture_;  // never null after init
    Rect rect_;                // {0, 0, 0, 0} until init
    bool rotated_ = false;
    Vec2 offset_;        // {0, 0}: centred
    Size originalSize_;  // {0, 0} until init
};

// Every sprite frame by name, from the sheets loaded so far (retained until removed).
class FrameLibrary {
  public:
    static FrameLibrary& instance();

    FrameLibrary(const FrameLibrary&) = delete;
    FrameLibrary& operator=(const FrameLibrary&) = delete;

    // Reads the sheet `plistName` (found through the file system) and registers every frame in
    // it by name; a frame of a name already known replaces the old one. Its texture is named by
    // the sheet (textureFileName, else realTextureFileName, else the sheet's own name with .png)
    // and found beside the sheet. Loading a sheet that is already loaded does nothing. Returns
    // false (logged) when the sheet or its texture cannot be read; a frame entry that is damaged
    // is logged and left out, and the others still load.
    bool loadSheet(const std::string& plistName);
    // Registers one frame under `name` (retained); a null frame is ignored.
    void add(SpriteFrame* frame, const std::string& name);
    // The frame of `name`, or nullptr after logging "Invalid spriteFrameName: NAME".
    SpriteFrame* frame(const std::string& name) const;
    bool has(const std::string& name) const { return frames_.count(name) != 0; }
    bool isSheetLoaded(const std::string& plistName) const;
    // Forgets every frame and every loaded sheet.
    void clear();
    std::size_t size() const { return frames_.size(); }

  private:
    FrameLibrary() = default;
    ~FrameLibrary();

    std::unordered_map<std::string, RefPtr<SpriteFrame>> frames_;
    std::unordered_set<std::string> loadedSheets_;  // full paths of the sheets read so far
};

}  // namespace engine
