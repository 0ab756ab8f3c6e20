#pragma once
// System-font text through SDL_ttf with one CJK-capable font for every font name the game asks
// for, so Chinese and Latin text both show. Needs no window: only the font library.

#include <map>
#include <optional>
#include <string>

#include "TextRasterizer.h"

typedef struct _TTF_Font TTF_Font;

namespace front {

// The first readable font of: $RUNA_FONT, then the CJK fonts Debian's font packages install.
// "" when none is there.
std::string findCjkFont();

class TtfText : public TextRasterizer {
  public:
    // `fontPath` "" means findCjkFont(); `face` picks the face of a font collection. Without a
    // usable font every line comes out as nullopt (one log line says so at construction).
    explicit TtfText(std::string fontPath = "", int face = 0);
    ~TtfText() override;
    TtfText(const TtfText&) = delete;
    TtfText& operator=(const TtfText&) = delete;

    bool usable() const { return usable_; }
    const std::string& fontPath() const { return path_; }

    std::optional<CoverageMask> renderLine(const std::string& utf8, int pixelSize) override;

  private:
    TTF_Font* font(int pixelSize);

    std::string path_;
    int face_ = 0;
    bool usable_ = false;
    bool initialised_ = false;
    std::map<int, TTF_Font*> fonts_;  // by pixel size; null for a size that failed
};

}  // namespace front

// The desktop's tools, benchmarks and tests name it from there.
namespace desktop {
using front::findCjkFont;
using front::TtfText;
}  // namespace desktop
