/*
 * Draws a frame's command list on the CPU into an RGBA picture. render() clears the picture and
 * takes the commands in list order, so later ones cover earlier ones. Each draw method combines
 * the command's transform with the flip from design space to pixels, then hands fill() a small
 * function that colours one covered pixel through blend(). Decoded textures are kept by path
 * between frames, and text is drawn from one coverage mask per line.
 */
#include "SoftRenderer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "PngCodec.h"
#include "engine/Services.h"

namespace desktop {

namespace {

bool finite(const engine::Transform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.tx) && std::isfinite(t.ty);
}

uint8_t mul255(unsigned a, unsigned b) {
    // Adding 127 rounds to the nearest value, and 255 acts as exactly one: mul255(x, 255) is x,
    // while mul255(128, 128) is 64.
    return static_cast<uint8_t>((a * b + 127u) / 255u);
}

// Blends one straight-alpha source pixel onto the opaque picture.
void blend(uint8_t* dst, const uint8_t src[3], unsigned alpha, bool additive) {
    if (alpha == 0) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (additive) {
            // Additive light is scaled by alpha and capped: 200 plus a full-alpha 100 gives 255,
            // where a plain cast would wrap to 44.
            dst[i] = static_cast<uint8_t>(
                std::min(255u, static_cast<unsigned>(dst[i]) + mul255(src[i], alpha)));
        } else {
            // The two weights add up to 255, so the result fits a byte: 200 over 100 at alpha 128
            // gives 150.
            dst[i] = static_cast<uint8_t>((src[i] * alpha + dst[i] * (255u - alpha) + 127u) / 255u);
        }
    }
    dst[3] = 255;
}

// Calls `shade(localX, localY)` for every picture pixel whose centre falls inside the rectangle
// (0, 0)-(width, height) of local space, where `toPixel` maps local space to picture pixels.
// `shade` returns false to leave the pixel alone.
template <typename Shade>
void fill(Image& image, const engine::Transform& toPixel, float width, float height,
          Shade&& shade) {
    // Written as !(x > 0) so that NaN is turned away as well as zero and negative sizes.
    if (!finite(toPixel) || !(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) ||
        !std::isfinite(height)) {
        return;
    }
    // Computed in double so that the products of two floats are not rounded before the
    // subtraction.
    const double det =
        static_cast<double>(toPixel.a) * toPixel.d - static_cast<double>(toPixel.b) * toPixel.c;
    if (std::fabs(det) < 1e-9) {
        return;  // squashed to a line or a point: nothing covers a pixel centre
    }
    const engine::Vec2 corners[4] = {toPixel.apply({0, 0}), toPixel.apply({width, 0}),
                                     toPixel.apply({0, height}), toPixel.apply({width, height})};
    // The transform is affine, so the rectangle becomes a parallelogram and the box around its
    // four corners holds every pixel it can cover.
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const engine::Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    const int x0 = static_cast<int>(std::max(0.0f, std::floor(minX)));
    const int y0 = static_cast<int>(std::max(0.0f, std::floor(minY)));
    const int x1 = static_cast<int>(std::min(static_cast<float>(image.width), std::ceil(maxX)));
    const int y1 = static_cast<int>(std::min(static_cast<float>(image.height), std::ceil(maxY)));
    // Going from pixel back to local space visits each pixel at most once, which leaves no holes
    // under scaling or rotation.
    const engine::Transform toLocal = toPixel.inverse();
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const engine::Vec2 p =
                toLocal.apply({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
            // The lower edges count as inside and the upper ones do not, so two rectangles that
            // share an edge do not both claim a centre lying on it. At scale 1, a width of 2 from
            // x = 0 covers the centres 0.5 and 1.5.
            if (p.x < 0.0f || p.y < 0.0f || p.x >= width || p.y >= height) {
                continue;
            }
            shade(image.pixel(x, y), p.x, p.y);
        }
    }
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    for (char ch : text) {
        if (ch == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    // The text after the last newline is a line even when empty: "a\n" gives "a" and "", and an
    // empty text gives one empty line.
    lines.push_back(current);
    return lines;
}

}  // namespace

SoftRenderer::SoftRenderer(int width, int height, engine::Size design)
    : image_(std::max(1, width), std::max(1, height)), design_(design) {
    // pixelFromWorld() divides by the design size, so zero, negative and NaN sizes are replaced
    // here.
    if (!(design_.width > 0.0f) || !(design_.height > 0.0f)) {
        design_ = engine::Size(800.0f, 480.0f);
    }
}

const Image* SoftRenderer::texture(const std::string& path) {
    auto found = textures_.find(path);
    if (found == textures_.end()) {
        std::optional<Image> decoded;
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            decoded = decodePng(bytes.str(), path);
        } else {
            engine::logWith(engine::LogLevel::Error, "render", "texture not found: %s",
                            path.c_str());
        }
        // A texture that is missing or cannot be decoded is stored as an empty entry, so the file
        // is not read again for each quad that names it.
        found = textures_.emplace(path, std::move(decoded)).first;
    }
    return found->second ? &*found->second : nullptr;
}

void SoftRenderer::render(const engine::DrawList& list) {
    if (!enabled_) {
        return;
    }
    for (std::size_t i = 0; i < image_.rgba.size(); i += 4) {
        image_.rgba[i] = clear_.r;
        image_.rgba[i + 1] = clear_.g;
        image_.rgba[i + 2] = clear_.b;
        // The picture is kept opaque whatever the clear colour's alpha, because blend() takes the
        // destination as opaque.
        image_.rgba[i + 3] = 255;
    }
    for (const engine::DrawCommand& cmd : list.commands()) {
        switch (cmd.kind) {
            case engine::DrawCommand::Kind::Quad:
                drawQuad(cmd);
                break;
            case engine::DrawCommand::Kind::Rect:
                drawRect(cmd);
                break;
            case engine::DrawCommand::Kind::Text:
                drawText(cmd);
                break;
        }
    }
    ++framesDrawn_;
}

namespace {

// Design space (y up) to picture pixels (y down).
engine::Transform pixelFromWorld(const Image& image, engine::Size design) {
    const float sx = static_cast<float>(image.width) / design.width;
    const float sy = static_cast<float>(image.height) / design.height;
    // With a design of 800x480 and a picture of 1600x960, both scales are 2: design y 0 lands on
    // pixel row 960, the bottom edge, and y 480 on row 0.
    return engine::Transform{sx, 0.0f, 0.0f, -sy, 0.0f, design.height * sy};
}

}  // namespace

void SoftRenderer::drawRect(const engine::DrawCommand& cmd) {
    if (cmd.color.a == 0) {
        return;
    }
    // The right-hand transform applies first: local space to design space, then to pixels.
    const engine::Transform toPixel = pixelFromWorld(image_, design_) * cmd.transform;
    const uint8_t rgb[3] = {cmd.color.r, cmd.color.g, cmd.color.b};
    fill(image_, toPixel, cmd.size.width, cmd.size.height,
         [&](uint8_t* dst, float, float) { blend(dst, rgb, cmd.color.a, cmd.additive); });
}

void SoftRenderer::drawQuad(const engine::DrawCommand& cmd) {
    if (cmd.color.a == 0 || cmd.texture.empty()) {
        return;
    }
    const Image* tex = texture(cmd.texture);
    if (tex == nullptr) {
        return;
    }
    const engine::Rect& r = cmd.textureRect;
    if (!(r.size.width > 0.0f) || !(r.size.height > 0.0f) || !std::isfinite(r.origin.x) ||
        !std::isfinite(r.origin.y) || !std::isfinite(r.size.width) ||
        !std::isfinite(r.size.height)) {
        return;
    }
    const engine::Transform toPixel = pixelFromWorld(image_, design_) * cmd.transform;
    // Not checked here: fill() returns before shading unless both are positive and finite, so the
    // divisions below cannot be by zero.
    const float w = cmd.size.width;
    const float h = cmd.size.height;
    fill(image_, toPixel, w, h, [&](uint8_t* dst, float lx, float ly) {
        // Upright picture coordinates: u across, v down from the top.
        const float u = lx / w * r.size.width;
        // Local y runs up and texture rows run down, hence h - ly: with h 10 and a frame 20 high,
        // ly 7.5 gives v 5.
        const float v = (h - ly) / h * r.size.height;
        // A rotated frame lies a quarter turn clockwise: upright rows run down the texture from
        // the right edge of its area.
        const float tx = cmd.rotated ? r.origin.x + r.size.height - v : r.origin.x + u;
        // For an area at (100, 50) with upright size 30x20, the upright top left corner reads from
        // x 120, y 50, and going right in the picture goes down the texture.
        const float ty = cmd.rotated ? r.origin.y + u : r.origin.y + v;
        // Takes the single texel under the point, without smoothing. A bare cast would round -0.5
        // up to 0 and let it pass the bounds test.
        const int ix = static_cast<int>(std::floor(tx));
        const int iy = static_cast<int>(std::floor(ty));
        if (ix < 0 || iy < 0 || ix >= tex->width || iy >= tex->height) {
            return;
        }
        const uint8_t* t = tex->pixel(ix, iy);
        // The command's colour tints the texel and its alpha scales the texel's own; white at 255
        // leaves the texture as it is.
        const uint8_t rgb[3] = {mul255(t[0], cmd.color.r), mul255(t[1], cmd.color.g),
                                mul255(t[2], cmd.color.b)};
        blend(dst, rgb, mul255(t[3], cmd.color.a), cmd.additive);
    });
}

void SoftRenderer::drawText(const engine::DrawCommand& cmd) {
    if (text_ == nullptr || cmd.color.a == 0 || cmd.text.empty() || !std::isfinite(cmd.fontSize) ||
        cmd.fontSize <= 0.0f) {
        return;
    }
    const int pixelSize = std::clamp(static_cast<int>(std::lround(cmd.fontSize)), 1, 512);
    const float lineHeight = cmd.fontSize * 1.2f;
    const engine::Transform toPixel = pixelFromWorld(image_, design_) * cmd.transform;
    const uint8_t rgb[3] = {cmd.color.r, cmd.color.g, cmd.color.b};
    const std::vector<std::string> lines = splitLines(cmd.text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<CoverageMask> mask = text_->renderLine(lines[i], pixelSize);
        if (!mask || mask->width <= 0 || mask->height <= 0) {
            // A line without a mask is skipped, but its index still counts, so the lines after it
            // keep their places.
            continue;
        }
        const float mw = static_cast<float>(mask->width);
        const float mh = static_cast<float>(mask->height);
        float left = 0.0f;
        // Values other than 1 (centred) and 2 (right) align left. In a box 200 wide, a mask of 80
        // starts at 60 when centred and at 120 when right-aligned.
        if (cmd.horizontalAlign == 1) {
            left = (cmd.size.width - mw) / 2.0f;
        } else if (cmd.horizontalAlign == 2) {
            left = cmd.size.width - mw;
        }
        // Lines stack down from the top of the content box, each centred in its line height.
        const float lineTop = cmd.size.height - static_cast<float>(i) * lineHeight;
        // For a box 60 high and font size 20, the line height is 24; a mask 18 high on the first
        // line gets its bottom at 39, leaving 3 free above and below it.
        const float bottom = lineTop - (lineHeight + mh) / 2.0f;
        const engine::Transform toLinePixel =
            toPixel * engine::Transform::translation(left, bottom);
        // One mask pixel is one design unit here, so a picture larger than the design enlarges the
        // glyphs.
        fill(image_, toLinePixel, mw, mh, [&](uint8_t* dst, float lx, float ly) {
            const int mx = std::min(mask->width - 1, static_cast<int>(lx));
            // Mask rows count from the top while ly counts from the bottom. At ly 0 a mask 18 high
            // would give row 18, so the minimum holds it at 17.
            const int my = std::min(mask->height - 1, static_cast<int>(mh - ly));
            const uint8_t cover = mask->coverage[static_cast<std::size_t>(my) * mask->width + mx];
            blend(dst, rgb, mul255(cover, cmd.color.a), cmd.additive);
        });
    }
}

}  // namespace desktop
