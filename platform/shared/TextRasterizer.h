#pragma once
// Turns one line of system-font text into a coverage mask for the software renderer. The renderer
// knows nothing about fonts, so a test can hand it a made-up rasteriser.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace front {

// 0 (none) .. 255 (full) coverage per pixel, rows from the top.
struct CoverageMask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // width * height
};

class TextRasterizer {
  public:
    virtual ~TextRasterizer() = default;
    // The line `utf8` (no line breaks) set `pixelSize` pixels high. An empty mask for an empty
    // line; nullopt when the text cannot be set at all.
    virtual std::optional<CoverageMask> renderLine(const std::string& utf8, int pixelSize) = 0;
};

}  // namespace front

// The desktop's tools, benchmarks and tests name it from there.
namespace desktop {
using front::CoverageMask;
using front::TextRasterizer;
}  // namespace desktop
