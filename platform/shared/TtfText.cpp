/*
 * Finds a font file and sets single lines of text with SDL_ttf, handing back only how strongly
 * each pixel is covered. The constructor settles the path, starts the library and tries one size.
 * After that renderLine takes the font for the wanted size from a cache that font() fills on
 * demand, draws the line in white and copies out the alpha. The fonts stay open until the
 * destructor closes them.
 */
#include "TtfText.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "engine/Services.h"

namespace front {

std::string findCjkFont() {
    std::vector<std::string> candidates;
    if (const char* env = std::getenv("RUNA_FONT"); env != nullptr && *env != '\0') {
        candidates.emplace_back(env);
    }
    for (const char* path : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                             "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                             "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                             "/usr/share/fonts/truetype/arphic/uming.ttc"}) {
        candidates.emplace_back(path);
    }
    for (const std::string& path : candidates) {
        // Tests only that the file opens for reading, not that it holds a font: an unreadable
        // RUNA_FONT falls through to the list, while a readable file of another kind is returned
        // and fails later in font().
        if (std::ifstream(path, std::ios::binary).good()) {
            return path;
        }
    }
    return "";
}

TtfText::TtfText(std::string fontPath, int face)
    : path_(fontPath.empty() ? findCjkFont() : fontPath), face_(face < 0 ? 0 : face) {
    if (path_.empty()) {
        engine::logWith(engine::LogLevel::Warning, "text",
                        "no CJK font found (install fonts-wqy-microhei or set RUNA_FONT); "
                        "system-font text will not show");
        return;
    }
    if (TTF_Init() != 0) {
        engine::logWith(engine::LogLevel::Error, "text", "the font library did not start: %s",
                        TTF_GetError());
        return;
    }
    initialised_ = true;
    // This first try also fills fonts_, so a failure here is logged and later sizes that fail stay
    // quiet.
    usable_ = font(12) != nullptr;
}

TtfText::~TtfText() {
    for (auto& [size, f] : fonts_) {
        if (f != nullptr) {
            TTF_CloseFont(f);
        }
    }
    // Comes after the fonts are closed, since they need the library running, and only balances a
    // TTF_Init that succeeded.
    if (initialised_) {
        TTF_Quit();
    }
}

TTF_Font* TtfText::font(int pixelSize) {
    auto found = fonts_.find(pixelSize);
    if (found != fonts_.end()) {
        return found->second;
    }
    TTF_Font* f = TTF_OpenFontIndex(path_.c_str(), pixelSize, face_);
    if (f == nullptr && fonts_.empty()) {
        engine::logWith(engine::LogLevel::Error, "text", "cannot open the font %s: %s",
                        path_.c_str(), TTF_GetError());
    }
    // A null is kept too, so a size that failed is not opened again for every line.
    fonts_.emplace(pixelSize, f);
    return f;
}

std::optional<CoverageMask> TtfText::renderLine(const std::string& utf8, int pixelSize) {
    if (!initialised_ || pixelSize <= 0) {
        return std::nullopt;
    }
    if (utf8.empty()) {
        return CoverageMask{};
    }
    TTF_Font* f = font(pixelSize);
    if (f == nullptr) {
        return std::nullopt;
    }
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(f, utf8.c_str(), white);
    if (rendered == nullptr) {
        return std::nullopt;
    }
    // Fixes the layout the loop below reads: 32-bit words with alpha in the top byte.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (argb == nullptr) {
        return std::nullopt;
    }
    CoverageMask mask;
    mask.width = argb->w;
    mask.height = argb->h;
    mask.coverage.resize(static_cast<std::size_t>(mask.width) * mask.height);
    SDL_LockSurface(argb);
    for (int y = 0; y < mask.height; ++y) {
        // Rows are stepped by pitch, in bytes, because a surface row may be padded beyond width *
        // 4.
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * argb->pitch);
        for (int x = 0; x < mask.width; ++x) {
            // For example, a half-covered edge pixel 0x80FFFFFF gives 0x80, or 128.
            mask.coverage[static_cast<std::size_t>(y) * mask.width + x] =
                static_cast<uint8_t>(row[x] >> 24);
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return mask;
}

}  // namespace front
