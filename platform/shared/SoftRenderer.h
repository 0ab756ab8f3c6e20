#pragma once
// The software renderer: turns the engine's draw list into an RGBA picture, without a GPU or a
// window, so the headless runner, the screenshot tests and the window all see the same pixels.
//
// The picture covers the design area (800 x 480 points, y up) stretched to its own size. Quads
// sample their texture with the nearest texel; everything blends in straight alpha onto an opaque
// picture, or adds for additive commands. Integer arithmetic throughout keeps every frame
// bit-identical on every run.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Display.h"
#include "Image.h"
#include "TextRasterizer.h"
#include "engine/Render.h"
#include "engine/Types.h"

namespace front {

// The picture pixels that may hold centres of a local rectangle (0, 0)-(width, height), clipped
// to the picture, and the way back from pixels to local space.
struct PixelCover {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    engine::Transform toLocal;
    // Neither rotated nor skewed: local x follows the column alone and local y the row alone.
    bool upright() const { return toLocal.b == 0.0f && toLocal.c == 0.0f; }
    // The local point of a pixel centre, as the per-pixel path finds it.
    float localX(int x) const { return toLocal.a * (static_cast<float>(x) + 0.5f) + toLocal.tx; }
    float localY(int y) const { return toLocal.d * (static_cast<float>(y) + 0.5f) + toLocal.ty; }
};

// A picture row of a quad worked out once for the picture rows that repeat its texture row (see
// SoftRenderer.cpp): per byte, what the texel brings and what stays of the pixel below, or what
// it adds.
struct ShadedRow {
    std::vector<uint16_t> part;
    std::vector<uint16_t> keep;
    std::vector<uint8_t> add;
};

class SoftRenderer : public engine::RenderBackend {
  public:
    SoftRenderer(int width, int height, engine::Size design = kDesignSize);

    // Draws the list over a cleared picture. Does nothing while disabled (the headless runner
    // draws only the frames it keeps).
    void render(const engine::DrawList& list) override;
    // A disabled renderer also spares the stage the frame's draw list.
    bool wantsFrame() const override { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    // Not owned; without one, text commands draw nothing. The lines it sets are kept, so it must
    // set the same text at the same size the same way every time.
    void setTextRasterizer(TextRasterizer* text) {
        if (text != text_) {
            lines_.clear();
            lineCount_ = 0;
        }
        text_ = text;
    }
    // Opaque black by default.
    void setClearColor(engine::Color4 color) { clear_ = color; }
    // Forgets every decoded picture and text line (the system is short of memory); each is made
    // again when it is next drawn, to the same pixels. Not while a list is being drawn.
    void dropCaches() {
        textures_.clear();
        lines_.clear();
        lineCount_ = 0;
    }

    const Image& image() const { return image_; }
    // Draws every pixel through the full inverse transform, as rotated quads always are, instead
    // of stepping along rows. Slow; kept so tests can hold the fast path to the same pixels.
    void setReferencePath(bool on) { reference_ = on; }
    // How many frames were drawn so far.
    uint64_t framesDrawn() const { return framesDrawn_; }

    // The decoded picture at `path` (a full path), read once; nullptr (logged once) when it
    // cannot be read or decoded.
    const Image* texture(const std::string& path);

    // A decoded picture with its texels sorted into runs once, when it is read: most of a sprite
    // is wholly opaque or wholly clear, and a run of those is one copy or nothing at all.
    struct Picture {
        Image image;
        // Per texture row, its runs in order along it: each one's class in the top two bits
        // (kOpaqueRun, kClearRun, or neither: texels to blend, short opaque and clear stretches
        // among them) and the column just past its last texel in the low bits. Row y's runs are
        // runs[rowRuns[y]] up to runs[rowRuns[y + 1]]. A few words a row, where a word per texel
        // would be read from cold memory every frame.
        std::vector<uint32_t> runs;
        std::vector<uint32_t> rowRuns;
        static constexpr uint32_t kOpaqueRun = 1u << 30;
        static constexpr uint32_t kClearRun = 2u << 30;
        static constexpr uint32_t kRunEnd = (1u << 30) - 1;
        // The run of texture row `y` that holds column `x`.
        const uint32_t* runAt(int y, int x) const;
    };

  private:
    // Where a quad's upright rows go (see layOutQuad).
    struct QuadRows {
        const Picture* picture = nullptr;
        PixelCover area;
        bool perPixel = false;    // rotated, skewed or odd: every pixel on its own
        bool contiguous = false;  // the columns step texel by texel
        std::size_t first = 0;    // the first column (of columns_) inside the texture
        int x0 = 0;               // its picture column
        int count = 0;            // columns inside the texture
    };
    const Picture* picture(const std::string& path);
    // The quad's area, and for upright quads columns_ and rows_; false when nothing is drawn.
    bool layOutQuad(const engine::DrawCommand& cmd, QuadRows& out);
    // `hidden`: which of hiddenFrom_ and hiddenTo_ the commands after it paint opaque, or -1.
    void drawQuad(const engine::DrawCommand& cmd, int hidden);
    // The upright rows of a quad whose columns do not step texel by texel (scaled, or a frame
    // stored turned).
    void drawSteppedRows(const QuadRows& rows, engine::Color4 tint, bool additive);
    // Clears the picture but where the list paints it opaque (findOpaqueCover).
    void clearBelow(const engine::DrawList& list);
    void findOpaqueCover(const engine::DrawList& list);
    void drawRect(const engine::DrawCommand& cmd);
    void drawText(const engine::DrawCommand& cmd);
    // The mask of one text line, set once and kept: labels repeat frame after frame.
    const CoverageMask* line(std::string_view utf8, int pixelSize);

    Image image_;
    engine::Size design_;
    bool enabled_ = true;
    TextRasterizer* text_ = nullptr;
    engine::Color4 clear_{0, 0, 0, 255};
    uint64_t framesDrawn_ = 0;
    // By full path; an empty entry remembers a picture that failed, so it is logged once.
    std::map<std::string, std::optional<Picture>> textures_;
    bool reference_ = false;
    // Per column and per row of the quad being drawn: where its texel lies (-1 for none).
    std::vector<std::ptrdiff_t> columns_;
    std::vector<std::ptrdiff_t> rows_;
    ShadedRow shaded_;
    // Per picture row, the pixels that the list paints opaque; the same for what follows each of
    // the first commands, one picture's rows after another (hiddenBy_: which, or -1 for none).
    std::vector<int> coverFrom_;
    std::vector<int> coverTo_;
    std::vector<int> hiddenFrom_;
    std::vector<int> hiddenTo_;
    std::vector<int> hiddenBy_;
    std::vector<uint32_t> clearRow_;  // the clear colour as the picture's words
    // Text line masks by pixel size and text; an empty entry remembers a line that cannot be set.
    std::map<int, std::map<std::string, std::optional<CoverageMask>, std::less<>>> lines_;
    std::size_t lineCount_ = 0;
};

}  // namespace front

// The desktop's tools, benchmarks and tests name it from there.
namespace desktop {
using front::SoftRenderer;
}  // namespace desktop
