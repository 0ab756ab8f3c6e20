/*
 * Reads a PNG's pixel size from its first 33 bytes and keeps one texture object per resolved file
 * path. A texture holds a path and a size; no pixels are decoded here. Loading resolves the name,
 * looks in the cache and, on a miss, has the new texture read and check the file's header before
 * it is stored under its path. A plain lookup resolves the name the same way but never creates a
 * texture.
 */
#include "engine/Texture.h"

#include <array>
#include <cstring>

#include "engine/FileSystem.h"
#include "engine/Services.h"

namespace engine {

namespace {

constexpr const char* kLogTag = "runa";

// Signature (8) + IHDR length (4) + type (4) + data (13) + CRC (4).
constexpr std::size_t kPngHeadBytes = 33;
constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                        '\r', '\n', 0x1A, '\n'};

// Table for the reflected CRC-32 that PNG uses, built at compile time. Each entry is one byte
// value after its eight shift steps, so crc32 needs a single lookup per byte.
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

// Starting from all ones and inverting at the end belong to the PNG checksum; without either, the
// result would not match the stored value.
uint32_t crc32(const unsigned char* bytes, std::size_t count) {
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        c = kCrcTable[(c ^ bytes[i]) & 0xFFu] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// Each byte is widened before its shift, since a promoted signed int would overflow for a top byte
// of 0x80 or more. Bytes 00 00 01 00 give 256.
uint32_t bigEndian32(const unsigned char* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}

PngSize damaged(const std::string& sourceName, const char* why) {
    logWith(LogLevel::Warning, kLogTag, "%s: not a usable PNG (%s)", sourceName.c_str(), why);
    return {};
}

}  // namespace

PngSize readPngSize(const std::string& bytes, const std::string& sourceName) {
    if (bytes.size() < kPngHeadBytes) {
        return damaged(sourceName, "shorter than its header");
    }
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
    if (std::memcmp(head, kPngSignature.data(), kPngSignature.size()) != 0) {
        return damaged(sourceName, "no PNG signature");
    }
    // Offsets from the start of the file: 8 is the chunk length, 12 the type, 16 the width, 20 the
    // height and 29 the checksum.
    if (bigEndian32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) {
        return damaged(sourceName, "no IHDR chunk first");
    }
    // The checksum covers type and data, 4 + 13 = 17 bytes, but not the length field.
    if (crc32(head + 12, 17) != bigEndian32(head + 29)) {
        return damaged(sourceName, "IHDR checksum mismatch");
    }
    const PngSize size{bigEndian32(head + 16), bigEndian32(head + 20)};
    if (size.width == 0 || size.height == 0) {
        return damaged(sourceName, "zero width or height");
    }
    if (size.width > Texture::kMaxSide || size.height > Texture::kMaxSide) {
        logWith(LogLevel::Warning, kLogTag, "%s: not a usable PNG (%ux%u is larger than %ux%u)",
                sourceName.c_str(), size.width, size.height, Texture::kMaxSide, Texture::kMaxSide);
        return {};
    }
    return size;
}

// ---- Texture ------------------------------------------------------------------------------

Texture* Texture::createWithFile(const std::string& name) {
    return createAutoreleased<Texture>(name);
}

bool Texture::init(const std::string& name) {
    const FileSystem& files = FileSystem::instance();
    const std::optional<std::string> head = files.readFileHead(name, kPngHeadBytes);
    if (!head) {
        return false;  // already logged
    }
    const PngSize size = readPngSize(*head, name);
    // A failed read yields a zero size and a good one never has a zero width, so the width alone
    // tells them apart.
    if (size.width == 0) {
        return false;
    }
    path_ = files.fullPathFor(name);
    width_ = size.width;
    height_ = size.height;
    return true;
}

// ---- TextureLibrary -------------------------------------------------------------------------

TextureLibrary& TextureLibrary::instance() {
    static TextureLibrary library;
    return library;
}

TextureLibrary::~TextureLibrary() = default;

// The cache holds a reference to what it returns. A failure is not remembered, so the next call
// tries the file again.
Texture* TextureLibrary::load(const std::string& name) {
    const std::string fullPath = FileSystem::instance().fullPathFor(name);
    if (!fullPath.empty()) {
        if (auto found = textures_.find(fullPath); found != textures_.end()) {
            return found->second.get();
        }
    }
    // A missing file goes through here too, so that it is logged once, by the reader.
    Texture* texture = Texture::createWithFile(fullPath.empty() ? name : fullPath);
    if (texture == nullptr) {
        return nullptr;
    }
    textures_.emplace(texture->path(), RefPtr<Texture>(texture));
    return texture;
}

Texture* TextureLibrary::find(const std::string& name) const {
    const std::string fullPath = FileSystem::instance().fullPathFor(name);
    if (fullPath.empty()) {
        return nullptr;
    }
    auto found = textures_.find(fullPath);
    return found != textures_.end() ? found->second.get() : nullptr;
}

void TextureLibrary::clear() {
    // Releasing can run destructors; let them see an empty cache rather than a half-cleared map.
    std::unordered_map<std::string, RefPtr<Texture>> old;
    old.swap(textures_);
}

}  // namespace engine
