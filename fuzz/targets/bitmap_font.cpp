// The bitmap-font reader on any .fnt file, with a label laid out in every font that loads.

#include <cstdint>
#include <string>

#include "engine/FileSystem.h"
#include "engine/Label.h"
#include "engine/Ref.h"
#include "engine/Texture.h"
#include "fuzz_support.h"

namespace {

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
        }
    }
    return ~crc;
}

std::string bigEndian(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
            static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

// The signature and header chunk of a PNG: all the engine reads of a picture headless.
std::string pngHeader(uint32_t width, uint32_t height) {
    const std::string chunk =
        "IHDR" + bigEndian(width) + bigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + chunk + bigEndian(crc32(chunk)) +
           std::string("\0\0\0\0IEND", 8);
}

std::string s_fontPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEngine();
    // The pages the seed fonts name, and one picture that is no picture.
    const std::string& dir = fuzz::scratchDir();
    fuzz::writeFileOrDie(dir + "/page0.png", pngHeader(256, 256));
    fuzz::writeFileOrDie(dir + "/page1.png", pngHeader(64, 32));
    fuzz::writeFileOrDie(dir + "/broken.png", "not a picture");
    s_fontPath = dir + "/fuzz.fnt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeFileOrDie(s_fontPath, std::string(reinterpret_cast<const char*>(data), size));
    // Each input is a new file under the same name: read it afresh.
    engine::FontLibrary::instance().clear();

    engine::BitmapFont* font = engine::BitmapFont::createWithFile(s_fontPath);
    if (font != nullptr) {
        FUZZ_CHECK(!font->pages().empty());
        FUZZ_CHECK(font->lineHeight() > 0);
        for (uint32_t code : {0u, 32u, 48u, 65u, 0x4E2Du, 0xFFFDu}) {
            if (const engine::BitmapGlyph* glyph = font->glyph(code)) {
                FUZZ_CHECK(glyph->page < font->pages().size());
            }
            font->kerning(code, 65u);
        }
        engine::BitmapFontLabel* label = engine::BitmapFontLabel::create(
            "AV 0123\n\xE4\xB8\xAD\xE6\x96\x87\xFF", s_fontPath, engine::TextAlign::Center);
        FUZZ_CHECK(label != nullptr);
        label->setString("W");
        label->setAlignment(engine::TextAlign::Right);
    }
    engine::FontLibrary::instance().clear();
    engine::AutoreleasePool::instance().drain();
    return 0;
}
