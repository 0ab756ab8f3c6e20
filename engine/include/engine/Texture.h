#pragma once
// Textures and the texture library.
//
// The engine core never decodes pixels: a Texture knows where its picture is and how large it is,
// read from the PNG header. Front ends that draw decode the file at `path()` themselves.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Texture : public Ref {
  public:
    // The largest width or height accepted; larger headers are treated as damaged.
    static constexpr uint32_t kMaxSide = 16384;

    // Reads the PNG header of `name` (found through the file system). Autoreleased; nullptr,
    // with one log line, when the file is missing, is no PNG, or has a damaged or oversized
    // header.
    static Texture* createWithFile(const std::string& name);

    bool init(const std::string& name);

    // The full path the picture was found at.
    const std::string& path() const { return path_; }
    uint32_t pixelsWide() const { return width_; }
    uint32_t pixelsHigh() const { return height_; }
    // The same size in points (one pixel is one point).
    Size contentSize() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }

  private:
    std::string path_;     // "" until init
    uint32_t width_ = 0;   // pixels
    uint32_t height_ = 0;  // pixels
};

struct PngSize {
    uint32_t width = 0;
    uint32_t height = 0;
};
// The size from the start of a PNG file: the signature, then an IHDR chunk with a correct CRC.
// Logs one line naming `sourceName` and gives {0, 0} when the bytes are no valid PNG header or
// either side is 0 or above Texture::kMaxSide.
PngSize readPngSize(const std::string& bytes, const std::string& sourceName);

// Every texture loaded by name, kept (retained) until cleared.
class TextureLibrary {
  public:
    static TextureLibrary& instance();

    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;

    // The texture of `name`, loaded on first use. Names that lead to the same file give the same
    // texture. nullptr (logged) when it cannot be loaded; a failed load is tried again next time.
    Texture* load(const std::string& name);
    // The loaded texture of `name`, or nullptr without loading or logging.
    Texture* find(const std::string& name) const;
    // Drops the library's reference to every texture; textures still in use elsewhere live on.
    void clear();
    std::size_t size() const { return textures_.size(); }

  private:
    TextureLibrary() = default;
    ~TextureLibrary();

    std::unordered_map<std::string, RefPtr<Texture>> textures_;  // by full path
};

}  // namespace engine
