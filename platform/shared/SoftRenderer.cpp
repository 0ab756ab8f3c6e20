#include "SoftRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "PngCodec.h"
#include "engine/Services.h"

namespace front {

namespace {

bool finite(const engine::Transform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.tx) && std::isfinite(t.ty);
}

// (n + 127) / 255 rounded down, for n up to 255 * 255: the blend's rounding without a division.
inline unsigned div255(unsigned n) {
    n += 127u;
    return (n + 1u + (n >> 8)) >> 8;
}

inline uint8_t mul255(unsigned a, unsigned b) {
    return static_cast<uint8_t>(div255(a * b));
}

// Blends one straight-alpha source pixel onto the opaque picture.
inline void blend(uint8_t* dst, const uint8_t src[3], unsigned alpha, bool additive) {
    if (alpha == 0) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (additive) {
            dst[i] = static_cast<uint8_t>(
                std::min(255u, static_cast<unsigned>(dst[i]) + mul255(src[i], alpha)));
        } else {
            dst[i] = static_cast<uint8_t>(div255(src[i] * alpha + dst[i] * (255u - alpha)));
        }
    }
    dst[3] = 255;
}

using Cover = PixelCover;

// False when nothing can be covered: a bad transform or size, a rectangle squashed to a line, or
// one wholly off the picture.
bool cover(const Image& image, const engine::Transform& toPixel, float width, float height,
           Cover& out) {
    if (!finite(toPixel) || !(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) ||
        !std::isfinite(height)) {
        return false;
    }
    const double det =
        static_cast<double>(toPixel.a) * toPixel.d - static_cast<double>(toPixel.b) * toPixel.c;
    if (std::fabs(det) < 1e-9) {
        return false;  // squashed to a line or a point: nothing covers a pixel centre
    }
    const engine::Vec2 corners[4] = {toPixel.apply({0, 0}), toPixel.apply({width, 0}),
                                     toPixel.apply({0, height}), toPixel.apply({width, height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const engine::Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) ||
        !std::isfinite(maxY)) {
        return false;
    }
    // Clamped in float first, so a corner far off the picture never overflows an int.
    const float w = static_cast<float>(image.width);
    const float h = static_cast<float>(image.height);
    out.x0 = static_cast<int>(std::clamp(std::floor(minX), 0.0f, w));
    out.y0 = static_cast<int>(std::clamp(std::floor(minY), 0.0f, h));
    out.x1 = static_cast<int>(std::clamp(std::ceil(maxX), 0.0f, w));
    out.y1 = static_cast<int>(std::clamp(std::ceil(maxY), 0.0f, h));
    if (out.x0 >= out.x1 || out.y0 >= out.y1) {
        return false;
    }
    out.toLocal = toPixel.inverse();
    return true;
}

// Calls `shade(pixel, localX, localY)` for every picture pixel whose centre falls inside the
// rectangle, mapping each centre back through the full inverse transform. The path for rotated
// and skewed rectangles, and the measure the upright fast paths are held to.
template <typename Shade>
void fillEachPixel(Image& image, const Cover& area, float width, float height, Shade&& shade) {
    for (int y = area.y0; y < area.y1; ++y) {
        for (int x = area.x0; x < area.x1; ++x) {
            const engine::Vec2 p =
                area.toLocal.apply({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
            if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < width && p.y < height)) {
                continue;
            }
            shade(image.pixel(x, y), p.x, p.y);
        }
    }
}

// The pixels fillEachPixel shades, found row by row. Along a row each local coordinate moves one
// way only (each step of the transform's sum rounds the same way for every pixel), so the
// centres inside make one stretch. Its ends are estimated from the transform a pixel wide of the
// mark, then trimmed by the per-pixel test itself; a row whose stretch is not pinned down that
// way (nothing inside the estimate, or the test passing just past it) is walked whole. Calls
// `row(y, first, last)` with columns that hold every centre inside on that row; the caller still
// tests each pixel, as a row walked whole holds pixels outside.
template <typename Row>
void forEachSpan(const Cover& area, float width, float height, Row&& row) {
    const engine::Transform& m = area.toLocal;
    const auto local = [&](int x, int y) {
        return m.apply({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
    };
    const auto inside = [&](engine::Vec2 p) {
        return p.x >= 0.0f && p.y >= 0.0f && p.x < width && p.y < height;
    };
    for (int y = area.y0; y < area.y1; ++y) {
        // Where 0 <= slope * cx + offset <= size for a centre cx, in doubles.
        const double cy = static_cast<double>(y) + 0.5;
        double lo = -1e300;
        double hi = 1e300;
        const auto within = [&](double slope, double offset, double size) {
            if (slope == 0.0) {
                if (!(offset >= 0.0 && offset <= size)) {
                    lo = 1e300;
                }
                return;
            }
            double from = -offset / slope;
            double to = (size - offset) / slope;
            if (from > to) {
                std::swap(from, to);
            }
            lo = std::max(lo, from);
            hi = std::min(hi, to);
        };
        within(m.a, m.c * cy + m.tx, width);
        within(m.b, m.d * cy + m.ty, height);
        int first = area.x0;
        int last = area.x0;
        if (lo <= hi) {
            const auto column = [&](double cx) {
                return static_cast<int>(std::clamp(std::floor(cx - 0.5),
                                                   static_cast<double>(area.x0),
                                                   static_cast<double>(area.x1)));
            };
            first = std::max(area.x0, column(lo) - 1);
            last = std::min(area.x1, column(hi) + 2);
        }
        while (first < last && !inside(local(first, y))) {
            ++first;
        }
        while (last > first && !inside(local(last - 1, y))) {
            --last;
        }
        const bool pinned = first < last && (first == area.x0 || !inside(local(first - 1, y))) &&
                            (last == area.x1 || !inside(local(last, y)));
        if (!pinned) {
            first = area.x0;
            last = area.x1;
        }
        row(y, first, last);
    }
}

template <typename Shade>
void fillSpans(Image& image, const Cover& area, float width, float height, Shade&& shade) {
    const engine::Transform& m = area.toLocal;
    if (!finite(m)) {
        fillEachPixel(image, area, width, height, shade);
        return;
    }
    forEachSpan(area, width, height, [&](int y, int first, int last) {
        for (int x = first; x < last; ++x) {
            const engine::Vec2 p =
                m.apply({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
            if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < width && p.y < height)) {
                continue;
            }
            shade(image.pixel(x, y), p.x, p.y);
        }
    });
}

// Every pixel through the full inverse transform for the reference path, else row by row.
template <typename Shade>
void fillTurned(bool reference, Image& image, const Cover& area, float width, float height,
                Shade&& shade) {
    if (reference) {
        fillEachPixel(image, area, width, height, shade);
    } else {
        fillSpans(image, area, width, height, shade);
    }
}

// For an upright rectangle: narrows `area` to the columns and rows whose centres fall inside it.
// False when none do.
bool narrow(Cover& area, float width, float height) {
    const auto inside = [](float p, float size) { return p >= 0.0f && p < size; };
    while (area.x0 < area.x1 && !inside(area.localX(area.x0), width)) {
        ++area.x0;
    }
    while (area.x1 > area.x0 && !inside(area.localX(area.x1 - 1), width)) {
        --area.x1;
    }
    while (area.y0 < area.y1 && !inside(area.localY(area.y0), height)) {
        ++area.y0;
    }
    while (area.y1 > area.y0 && !inside(area.localY(area.y1 - 1), height)) {
        --area.y1;
    }
    return area.x0 < area.x1 && area.y0 < area.y1;
}

// The texel index of texture coordinate `t` (floored), or -1 outside 0..size.
inline int texel(float t, int size) {
    return t >= 0.0f && t < static_cast<float>(size) ? static_cast<int>(t) : -1;
}

// How a quad's texels meet the picture: untouched (white tint, full opacity), tinted or faded,
// or added for glow.
enum class QuadMode { Plain, Tinted, Additive };

// A texel tinted by the command's colour, then blended or added (the per-pixel path).
inline void shadeTexel(uint8_t* dst, const uint8_t* t, engine::Color4 tint, bool additive) {
    if (t[3] == 0) {
        return;  // the clear parts of a sprite, most of many
    }
    const uint8_t rgb[3] = {mul255(t[0], tint.r), mul255(t[1], tint.g), mul255(t[2], tint.b)};
    blend(dst, rgb, mul255(t[3], tint.a), additive);
}

// Straight-alpha texels blended onto the picture, one after another. A pixel is worked as one
// 32-bit word: red and blue side by side in two 16-bit lanes, green on its own, each lane
// rounded exactly as div255 rounds (no lane carries into the next: 255 * 255 + 255 < 65536).
inline void blendSpan(uint8_t* __restrict dst, const uint8_t* __restrict t, int count) {
    static_assert(std::endian::native == std::endian::little, "pixels are read as words");
    for (int i = 0; i < count; ++i) {
        uint32_t src;
        uint32_t below;
        std::memcpy(&src, t + i * 4, 4);
        std::memcpy(&below, dst + i * 4, 4);
        // Little-endian words of R, G, B, A bytes: A << 24 | B << 16 | G << 8 | R.
        const uint32_t alpha = src >> 24;
        const uint32_t keep = 255u - alpha;
        uint32_t rb = (src & 0x00FF00FFu) * alpha + (below & 0x00FF00FFu) * keep + 0x007F007Fu;
        rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        uint32_t g = ((src >> 8) & 0xFFu) * alpha + ((below >> 8) & 0xFFu) * keep + 0x7Fu;
        g = ((g + 1u + (g >> 8)) >> 8) & 0xFFu;
        const uint32_t out = rb | (g << 8) | 0xFF000000u;
        std::memcpy(dst + i * 4, &out, 4);
    }
}

// Texels tinted and faded by the command's colour, then blended or added, one after another.
// Free of branches, so the compiler turns it into vector code; a clear texel leaves its pixel as
// it was either way.
template <bool additive>
inline void tintSpan(uint8_t* __restrict dst, const uint8_t* __restrict t, int count,
                     engine::Color4 tint) {
    for (int i = 0; i < count; ++i) {
        const unsigned alpha = mul255(t[i * 4 + 3], tint.a);
        const unsigned rgb[3] = {mul255(t[i * 4 + 0], tint.r), mul255(t[i * 4 + 1], tint.g),
                                 mul255(t[i * 4 + 2], tint.b)};
        for (int c = 0; c < 3; ++c) {
            uint8_t& out = dst[i * 4 + c];
            if constexpr (additive) {
                out = static_cast<uint8_t>(std::min(255u, out + unsigned{mul255(rgb[c], alpha)}));
            } else {
                out = static_cast<uint8_t>(div255(rgb[c] * alpha + out * (255u - alpha)));
            }
        }
        dst[i * 4 + 3] = 255;
    }
}

// Asks for every cache line of `bytes` from `p` on, without waiting for any.
inline void prefetch(const void* p, std::size_t bytes) {
    constexpr std::size_t kLine = 64;
    const auto* const from = static_cast<const uint8_t*>(p);
    for (std::size_t at = 0; at < bytes; at += kLine) {
        __builtin_prefetch(from + at);
    }
}

using Picture = SoftRenderer::Picture;

// Opaque and clear stretches shorter than this are blended with what surrounds them: a run costs
// a turn of the row loop and a hard-to-predict branch, more than blending a few texels does
// (blending gives an opaque texel's own colour and leaves a pixel under a clear one as it was).
constexpr int kShortestRun = 8;

// Every row's runs.
void findRuns(Picture& picture) {
    const Image& image = picture.image;
    picture.runs.clear();
    picture.rowRuns.assign(static_cast<std::size_t>(image.height) + 1, 0);
    const auto kindOf = [](uint8_t alpha) {
        return alpha == 255 ? Picture::kOpaqueRun : alpha == 0 ? Picture::kClearRun : 0u;
    };
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.pixel(0, y);
        // Stretches of one alpha class, short ones joined into the blended stretch around them.
        int start = 0;
        int blendStart = -1;  // where the blended stretch being gathered began
        const auto emit = [&](int to, uint32_t kind) {
            picture.runs.push_back(kind | static_cast<uint32_t>(to));
        };
        while (start < image.width) {
            const uint32_t kind = kindOf(row[start * 4 + 3]);
            int end = start + 1;
            while (end < image.width && kindOf(row[end * 4 + 3]) == kind) {
                ++end;
            }
            if (kind == 0 || end - start < kShortestRun) {
                if (blendStart < 0) {
                    blendStart = start;
                }
            } else {
                if (blendStart >= 0) {
                    emit(start, 0);
                    blendStart = -1;
                }
                emit(end, kind);
            }
            start = end;
        }
        if (blendStart >= 0) {
            emit(image.width, 0);
        }
        picture.rowRuns[static_cast<std::size_t>(y) + 1] =
            static_cast<uint32_t>(picture.runs.size());
    }
}

// One picture row of an upright quad at the texture's own scale: `count` texels from `t` on,
// which is column `x` of its texture row, walked by the row's runs from `run` (the one holding
// column `x`) on.
template <QuadMode mode>
void shadeRow(uint8_t* dst, const uint8_t* t, const uint32_t* run, int x, int count,
              engine::Color4 tint) {
    int i = 0;
    while (i < count) {
        const uint32_t here = *run++;
        const int length = std::min(static_cast<int>(here & Picture::kRunEnd) - x - i, count - i);
        const uint32_t kind = here & ~Picture::kRunEnd;
        if (kind == Picture::kClearRun) {
            // Nothing shows through a clear texel, whatever the tint.
        } else if (mode == QuadMode::Plain && kind == Picture::kOpaqueRun) {
            std::memcpy(dst + i * 4, t + i * 4, static_cast<std::size_t>(length) * 4);
        } else if (mode == QuadMode::Plain) {
            blendSpan(dst + i * 4, t + i * 4, length);
        } else {
            tintSpan<mode == QuadMode::Additive>(dst + i * 4, t + i * 4, length, tint);
        }
        i += length;
    }
}

// Works out a picture row of a quad whose pixels do not step texel by texel, from the texels
// `columns` picks in `texRow`. Per byte of the row: for blending, what the texel brings (its
// tinted colour times its opacity) and how much of the pixel below stays (255 less the opacity);
// for added light, the tinted colour times the opacity. The alpha byte gets part 255 * 255 and
// keep 0, or 255 to add, both of which give the picture's 255. A clear texel has part 0 and keep
// 255, which leaves its pixel as it was; an opaque untinted one keeps nothing and gives its own
// colour: the same bytes as blending texel by texel.
void shadeRowOnce(ShadedRow& out, const uint8_t* texRow, const std::ptrdiff_t* columns, int count,
                  engine::Color4 tint, bool additive) {
    const std::size_t bytes = static_cast<std::size_t>(count) * 4;
    if (additive) {
        out.add.resize(bytes);
    } else {
        out.part.resize(bytes);
        out.keep.resize(bytes);
    }
    const bool plain = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * 4;
        if (i > 0 && columns[i] == columns[i - 1]) {
            // The texel of the pixel before (scaled up): copied, not worked out again.
            if (additive) {
                std::memcpy(&out.add[at], &out.add[at - 4], 4);
            } else {
                std::memcpy(&out.part[at], &out.part[at - 4], 4 * sizeof(uint16_t));
                std::memcpy(&out.keep[at], &out.keep[at - 4], 4 * sizeof(uint16_t));
            }
            continue;
        }
        const uint8_t* const t = texRow + columns[i];
        const unsigned alpha = plain ? t[3] : mul255(t[3], tint.a);
        const unsigned rgb[3] = {plain ? t[0] : mul255(t[0], tint.r),
                                 plain ? t[1] : mul255(t[1], tint.g),
                                 plain ? t[2] : mul255(t[2], tint.b)};
        for (std::size_t c = 0; c < 3; ++c) {
            if (additive) {
                out.add[at + c] = mul255(rgb[c], alpha);
            } else {
                out.part[at + c] = static_cast<uint16_t>(rgb[c] * alpha);
                out.keep[at + c] = static_cast<uint16_t>(255u - alpha);
            }
        }
        if (additive) {
            out.add[at + 3] = 255;
        } else {
            out.part[at + 3] = 255 * 255;
            out.keep[at + 3] = 0;
        }
    }
}

// div255(part + below * keep) for every byte of a shaded row: one loop without a branch, in
// 16-bit lanes (part + below * keep is at most 255 * 255, and the rounding stays under 65536).
void blendShaded(uint8_t* __restrict dst, const ShadedRow& row, int count) {
    const std::size_t bytes = static_cast<std::size_t>(count) * 4;
    const uint16_t* __restrict const part = row.part.data();
    const uint16_t* __restrict const keep = row.keep.data();
    for (std::size_t i = 0; i < bytes; ++i) {
        const auto n = static_cast<uint16_t>(part[i] + dst[i] * keep[i] + 127u);
        dst[i] = static_cast<uint8_t>((n + 1u + (n >> 8u)) >> 8u);
    }
}

void addShaded(uint8_t* __restrict dst, const ShadedRow& row, int count) {
    const std::size_t bytes = static_cast<std::size_t>(count) * 4;
    const uint8_t* __restrict const add = row.add.data();
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned sum = dst[i] + unsigned{add[i]};
        dst[i] = static_cast<uint8_t>(sum > 255u ? 255u : sum);
    }
}

// Where a point of a quad's content rectangle finds its texel: u across and v down the upright
// picture, then the texture's own x and y. A rotated frame lies a quarter turn clockwise:
// upright rows run down the texture from the right edge of its area.
struct QuadMapping {
    const engine::DrawCommand& cmd;
    float w;
    float h;
    float u(float lx) const { return lx / w * cmd.textureRect.size.width; }
    float v(float ly) const { return (h - ly) / h * cmd.textureRect.size.height; }
    float texX(float u, float v) const {
        const engine::Rect& r = cmd.textureRect;
        return cmd.rotated ? r.origin.x + r.size.height - v : r.origin.x + u;
    }
    float texY(float u, float v) const {
        const engine::Rect& r = cmd.textureRect;
        return cmd.rotated ? r.origin.y + u : r.origin.y + v;
    }
};

// A texel tinted by the command's colour, then blended or added, without a test for a clear
// texel: one that is clear gives div255(below * 255), or adds nothing, which is the pixel as it
// was (the picture is opaque throughout, so its alpha byte is 255 already).
template <QuadMode mode>
inline void shadeTexelEvenIfClear(uint8_t* dst, const uint8_t* t, engine::Color4 tint) {
    if constexpr (mode == QuadMode::Plain) {
        blendSpan(dst, t, 1);
    } else {
        const unsigned alpha = mul255(t[3], tint.a);
        const unsigned rgb[3] = {mul255(t[0], tint.r), mul255(t[1], tint.g), mul255(t[2], tint.b)};
        for (int c = 0; c < 3; ++c) {
            if constexpr (mode == QuadMode::Additive) {
                dst[c] =
                    static_cast<uint8_t>(std::min(255u, dst[c] + unsigned{mul255(rgb[c], alpha)}));
            } else {
                dst[c] = static_cast<uint8_t>(div255(rgb[c] * alpha + dst[c] * (255u - alpha)));
            }
        }
        dst[3] = 255;
    }
}

// The pixels of one picture row of a turned or skewed quad, from `first` to `last`, eight at a
// time: each pixel centre goes through the same float sums as QuadMapping's, in the same order,
// lane by lane (IEEE lanes round as the scalar sums do, and nothing is contracted), so each finds
// the texel the per-pixel path finds. The texels are then fetched and shaded one by one.
template <QuadMode mode>
void shadeTurnedRow(uint8_t* pictureRow, int y, int first, int last, const PixelCover& area,
                    const engine::DrawCommand& cmd, const Image& tex) {
    using Floats = float __attribute__((vector_size(32)));
    using Ints = int32_t __attribute__((vector_size(32)));
    constexpr int kLanes = 8;
    const engine::Transform& m = area.toLocal;
    const float w = cmd.size.width;
    const float h = cmd.size.height;
    const engine::Rect& r = cmd.textureRect;
    const float texW = static_cast<float>(tex.width);
    const float texH = static_cast<float>(tex.height);
    const float cy = static_cast<float>(y) + 0.5f;
    // The parts of the sums that are the same along the row, as the scalar sums find them first.
    const float xFromRow = m.c * cy;
    const float yFromRow = m.d * cy;
    const float turnedLeft = r.origin.x + r.size.height;
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(tex.width) * 4;
    const Ints lane = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int x0 = first; x0 < last; x0 += kLanes) {
        const Ints xs = lane + x0;
        const Floats cx = __builtin_convertvector(xs, Floats) + 0.5f;
        const Floats lx = m.a * cx + xFromRow + m.tx;
        const Floats ly = m.b * cx + yFromRow + m.ty;
        const Ints inside = (lx >= 0.0f) & (ly >= 0.0f) & (lx < w) & (ly < h) & (xs < last);
        const Floats u = lx / w * r.size.width;
        const Floats v = (h - ly) / h * r.size.height;
        const Floats tx = cmd.rotated ? turnedLeft - v : r.origin.x + u;
        const Floats ty = cmd.rotated ? r.origin.y + u : r.origin.y + v;
        const Ints ok = inside & (tx >= 0.0f) & (tx < texW) & (ty >= 0.0f) & (ty < texH);
        for (int i = 0; i < kLanes; ++i) {
            if (ok[i] == 0) {
                continue;
            }
            const uint8_t* const t = tex.rgba.data() +
                                     static_cast<std::ptrdiff_t>(static_cast<int>(ty[i])) * stride +
                                     static_cast<std::ptrdiff_t>(static_cast<int>(tx[i])) * 4;
            shadeTexelEvenIfClear<mode>(pictureRow + static_cast<std::ptrdiff_t>(x0 + i) * 4, t,
                                        cmd.color);
        }
    }
}

}  // namespace

SoftRenderer::SoftRenderer(int width, int height, engine::Size design)
    : image_(std::max(1, width), std::max(1, height)), design_(design) {
    if (!(design_.width > 0.0f) || !(design_.height > 0.0f)) {
        design_ = kDesignSize;
    }
}

const uint32_t* SoftRenderer::Picture::runAt(int y, int x) const {
    const uint32_t* const first = runs.data() + rowRuns[static_cast<std::size_t>(y)];
    const uint32_t* const last = runs.data() + rowRuns[static_cast<std::size_t>(y) + 1];
    return std::upper_bound(first, last, x, [](int column, uint32_t run) {
        return column < static_cast<int>(run & kRunEnd);
    });
}

const Image* SoftRenderer::texture(const std::string& path) {
    const Picture* found = picture(path);
    return found != nullptr ? &found->image : nullptr;
}

const SoftRenderer::Picture* SoftRenderer::picture(const std::string& path) {
    auto found = textures_.find(path);
    if (found == textures_.end()) {
        std::optional<Picture> decoded;
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            if (std::optional<Image> image = decodePng(bytes.str(), path)) {
                decoded = Picture{std::move(*image), {}, {}};
                findRuns(*decoded);
            }
        } else {
            engine::logWith(engine::LogLevel::Error, "render", "texture not found: %s",
                            path.c_str());
        }
        found = textures_.emplace(path, std::move(decoded)).first;
    }
    return found->second ? &*found->second : nullptr;
}

namespace {

// Design space (y up) to picture pixels (y down).
engine::Transform pixelFromWorld(const Image& image, engine::Size design) {
    const float sx = static_cast<float>(image.width) / design.width;
    const float sy = static_cast<float>(image.height) / design.height;
    return engine::Transform{sx, 0.0f, 0.0f, -sy, 0.0f, design.height * sy};
}

}  // namespace

void SoftRenderer::render(const engine::DrawList& list) {
    if (!enabled_) {
        return;
    }
    clearBelow(list);
    std::size_t index = 0;
    for (const engine::DrawCommand& cmd : list.commands()) {
        const int hidden = index < hiddenBy_.size() ? hiddenBy_[index] : -1;
        ++index;
        switch (cmd.kind) {
            case engine::DrawCommand::Kind::Quad:
                drawQuad(cmd, hidden);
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

void SoftRenderer::findOpaqueCover(const engine::DrawList& list) {
    const auto rows = static_cast<std::size_t>(image_.height);
    coverFrom_.assign(rows, 0);
    coverTo_.assign(rows, 0);
    hiddenBy_.clear();
    hiddenFrom_.clear();
    hiddenTo_.clear();
    if (reference_) {
        return;  // the measure draws everything over a picture cleared whole
    }
    // Per picture row, one stretch of pixels that some command paints opaque, whatever lies
    // below: what was there before is never seen. Blending touches only the pixel it blends, so
    // neither the clear nor any command drawn before the opaque one needs to draw there. The
    // background's layers come first; a few commands are enough. Walked from the last of them
    // back, so each command finds what the commands after it cover (kept once for every run of
    // commands between two that cover something).
    const auto paint = [&](int y, int from, int to) {
        int& a = coverFrom_[static_cast<std::size_t>(y)];
        int& b = coverTo_[static_cast<std::size_t>(y)];
        if (a == b || (from <= b && to >= a)) {
            a = a == b ? from : std::min(a, from);
            b = std::max(b, to);
        } else if (to - from > b - a) {
            a = from;  // apart from the stretch: the longer of the two is kept
            b = to;
        }
    };
    constexpr std::size_t kMostCommands = 16;
    const std::size_t count = std::min(kMostCommands, list.commands().size());
    hiddenBy_.assign(count, -1);
    bool changed = false;
    int kept = -1;
    for (std::size_t i = count; i-- > 0;) {
        if (changed) {
            hiddenFrom_.insert(hiddenFrom_.end(), coverFrom_.begin(), coverFrom_.end());
            hiddenTo_.insert(hiddenTo_.end(), coverTo_.begin(), coverTo_.end());
            ++kept;
            changed = false;
        }
        hiddenBy_[i] = kept;
        const engine::DrawCommand& cmd = list.commands()[i];
        if (cmd.color.a != 255 || cmd.additive) {
            continue;
        }
        if (cmd.kind == engine::DrawCommand::Kind::Rect) {
            Cover area;
            if (cover(image_, pixelFromWorld(image_, design_) * cmd.transform, cmd.size.width,
                      cmd.size.height, area) &&
                area.upright() && narrow(area, cmd.size.width, cmd.size.height)) {
                for (int y = area.y0; y < area.y1; ++y) {
                    paint(y, area.x0, area.x1);
                }
                changed = true;
            }
            continue;
        }
        QuadRows quad;
        if (cmd.kind != engine::DrawCommand::Kind::Quad || !layOutQuad(cmd, quad) ||
            quad.perPixel || !quad.contiguous) {
            continue;
        }
        // A row of texels painted opaque is one opaque run from its first texel to its last (a
        // tint at full opacity keeps an opaque texel opaque).
        const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(quad.picture->image.width) * 4;
        const int column = static_cast<int>(columns_[quad.first] / 4);
        for (int y = quad.area.y0; y < quad.area.y1; ++y) {
            const std::ptrdiff_t rowOffset = rows_[static_cast<std::size_t>(y - quad.area.y0)];
            if (rowOffset < 0) {
                continue;
            }
            const uint32_t run = *quad.picture->runAt(static_cast<int>(rowOffset / stride), column);
            if ((run & ~Picture::kRunEnd) == Picture::kOpaqueRun &&
                static_cast<int>(run & Picture::kRunEnd) >= column + quad.count) {
                paint(y, quad.x0, quad.x0 + quad.count);
                changed = true;
            }
        }
    }
}

void SoftRenderer::clearBelow(const engine::DrawList& list) {
    findOpaqueCover(list);
    const auto width = static_cast<std::size_t>(image_.width);
    const uint32_t colour = static_cast<uint32_t>(clear_.r) | static_cast<uint32_t>(clear_.g) << 8 |
                            static_cast<uint32_t>(clear_.b) << 16 | 0xFF000000u;
    clearRow_.resize(width);
    std::fill(clearRow_.begin(), clearRow_.end(), colour);
    const auto fill = [&](int y, std::size_t from, std::size_t to) {
        if (from < to) {
            std::memcpy(image_.pixel(static_cast<int>(from), y), clearRow_.data() + from,
                        (to - from) * 4);
        }
    };
    for (int y = 0; y < image_.height; ++y) {
        const auto row = static_cast<std::size_t>(y);
        if (coverFrom_[row] < coverTo_[row]) {
            fill(y, 0, static_cast<std::size_t>(coverFrom_[row]));
            fill(y, static_cast<std::size_t>(coverTo_[row]), width);
        } else {
            fill(y, 0, width);
        }
    }
}

void SoftRenderer::drawRect(const engine::DrawCommand& cmd) {
    if (cmd.color.a == 0) {
        return;
    }
    const engine::Transform toPixel = pixelFromWorld(image_, design_) * cmd.transform;
    const float w = cmd.size.width;
    const float h = cmd.size.height;
    Cover area;
    if (!cover(image_, toPixel, w, h, area)) {
        return;
    }
    const uint8_t rgb[3] = {cmd.color.r, cmd.color.g, cmd.color.b};
    if (reference_ || !area.upright()) {
        fillTurned(reference_, image_, area, w, h,
                   [&](uint8_t* dst, float, float) { blend(dst, rgb, cmd.color.a, cmd.additive); });
        return;
    }
    if (!narrow(area, w, h)) {
        return;
    }
    const unsigned alpha = cmd.color.a;
    // What the colour brings to every pixel, worked out once.
    unsigned part[3];
    for (int i = 0; i < 3; ++i) {
        part[i] = cmd.additive ? mul255(rgb[i], alpha) : rgb[i] * alpha;
    }
    const unsigned keep = 255u - alpha;
    for (int y = area.y0; y < area.y1; ++y) {
        uint8_t* dst = image_.pixel(area.x0, y);
        uint8_t* const end = image_.pixel(area.x1, y);
        if (cmd.additive) {
            for (; dst != end; dst += 4) {
                for (int i = 0; i < 3; ++i) {
                    dst[i] = static_cast<uint8_t>(std::min(255u, dst[i] + part[i]));
                }
                dst[3] = 255;
            }
        } else if (alpha == 255) {
            for (; dst != end; dst += 4) {
                dst[0] = rgb[0];
                dst[1] = rgb[1];
                dst[2] = rgb[2];
                dst[3] = 255;
            }
        } else {
            for (; dst != end; dst += 4) {
                for (int i = 0; i < 3; ++i) {
                    dst[i] = static_cast<uint8_t>(div255(part[i] + dst[i] * keep));
                }
                dst[3] = 255;
            }
        }
    }
}

bool SoftRenderer::layOutQuad(const engine::DrawCommand& cmd, QuadRows& out) {
    if (cmd.color.a == 0 || cmd.texture.empty()) {
        return false;
    }
    const Picture* pic = picture(cmd.texture);
    if (pic == nullptr || pic->image.empty()) {
        return false;
    }
    const Image* tex = &pic->image;
    const engine::Rect& r = cmd.textureRect;
    if (!(r.size.width > 0.0f) || !(r.size.height > 0.0f) || !std::isfinite(r.origin.x) ||
        !std::isfinite(r.origin.y) || !std::isfinite(r.size.width) ||
        !std::isfinite(r.size.height)) {
        return false;
    }
    const engine::Transform toPixel = pixelFromWorld(image_, design_) * cmd.transform;
    const float w = cmd.size.width;
    const float h = cmd.size.height;
    out.picture = pic;
    if (!cover(image_, toPixel, w, h, out.area)) {
        return false;
    }
    Cover& area = out.area;
    out.perPixel = reference_ || !area.upright();
    if (out.perPixel) {
        return true;
    }
    if (!narrow(area, w, h)) {
        return false;
    }
    const QuadMapping map{cmd, w, h};
    // Upright: a column picks one texture column (or row, for a rotated frame) and a picture row
    // one texture row (or column), so each is worked out once, as byte offsets into the texture.
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(tex->width) * 4;
    columns_.resize(static_cast<std::size_t>(area.x1 - area.x0));
    rows_.resize(static_cast<std::size_t>(area.y1 - area.y0));
    for (int x = area.x0; x < area.x1; ++x) {
        const float u = map.u(area.localX(x));
        std::ptrdiff_t offset = -1;
        if (cmd.rotated) {
            const int iy = texel(map.texY(u, 0.0f), tex->height);
            offset = iy < 0 ? -1 : iy * stride;
        } else {
            const int ix = texel(map.texX(u, 0.0f), tex->width);
            offset = ix < 0 ? -1 : ix * 4;
        }
        columns_[static_cast<std::size_t>(x - area.x0)] = offset;
    }
    for (int y = area.y0; y < area.y1; ++y) {
        const float v = map.v(area.localY(y));
        std::ptrdiff_t offset = -1;
        if (cmd.rotated) {
            const int ix = texel(map.texX(0.0f, v), tex->width);
            offset = ix < 0 ? -1 : ix * 4;
        } else {
            const int iy = texel(map.texY(0.0f, v), tex->height);
            offset = iy < 0 ? -1 : iy * stride;
        }
        rows_[static_cast<std::size_t>(y - area.y0)] = offset;
    }

    // Columns whose texel falls outside the texture come only at the ends, as the texture
    // coordinate grows or shrinks steadily across the quad.
    std::size_t first = 0;
    std::size_t last = columns_.size();
    while (first < last && columns_[first] < 0) {
        ++first;
    }
    while (last > first && columns_[last - 1] < 0) {
        --last;
    }
    if (first == last) {
        return false;
    }
    out.contiguous = !cmd.rotated;
    for (std::size_t i = first; i < last; ++i) {
        if (columns_[i] < 0) {
            // Not seen with finite numbers; the per-pixel path copes with anything.
            out.perPixel = true;
            return true;
        }
        if (i > first && columns_[i] != columns_[i - 1] + 4) {
            out.contiguous = false;
        }
    }
    out.first = first;
    out.x0 = area.x0 + static_cast<int>(first);
    out.count = static_cast<int>(last - first);
    return true;
}

void SoftRenderer::drawQuad(const engine::DrawCommand& cmd, int hidden) {
    QuadRows rows;
    if (!layOutQuad(cmd, rows)) {
        return;
    }
    const Image* tex = &rows.picture->image;
    const engine::Color4 tint = cmd.color;
    const QuadMapping map{cmd, cmd.size.width, cmd.size.height};
    const QuadMode mode = cmd.additive ? QuadMode::Additive
                          : tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255
                              ? QuadMode::Plain
                              : QuadMode::Tinted;
    if (rows.perPixel && !reference_ && finite(rows.area.toLocal)) {
        forEachSpan(rows.area, cmd.size.width, cmd.size.height, [&](int y, int first, int last) {
            uint8_t* const row = image_.pixel(0, y);
            switch (mode) {
                case QuadMode::Plain:
                    shadeTurnedRow<QuadMode::Plain>(row, y, first, last, rows.area, cmd, *tex);
                    break;
                case QuadMode::Tinted:
                    shadeTurnedRow<QuadMode::Tinted>(row, y, first, last, rows.area, cmd, *tex);
                    break;
                case QuadMode::Additive:
                    shadeTurnedRow<QuadMode::Additive>(row, y, first, last, rows.area, cmd, *tex);
                    break;
            }
        });
        return;
    }
    if (rows.perPixel) {
        fillTurned(reference_, image_, rows.area, cmd.size.width, cmd.size.height,
                   [&](uint8_t* dst, float lx, float ly) {
                       const float u = map.u(lx);
                       const float v = map.v(ly);
                       const int ix = texel(map.texX(u, v), tex->width);
                       const int iy = texel(map.texY(u, v), tex->height);
                       if (ix < 0 || iy < 0) {
                           return;
                       }
                       shadeTexel(dst, tex->pixel(ix, iy), tint, cmd.additive);
                   });
        return;
    }
    if (!rows.contiguous) {
        drawSteppedRows(rows, tint, cmd.additive);
        return;
    }
    const std::ptrdiff_t* const columns = columns_.data() + rows.first;
    const std::size_t rowCount = rows_.size();
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(tex->width) * 4;
    const int column = static_cast<int>(columns[0] / 4);
    const std::size_t rowsEach = static_cast<std::size_t>(image_.height);
    const int* const hiddenFrom =
        hidden < 0 ? nullptr : hiddenFrom_.data() + static_cast<std::size_t>(hidden) * rowsEach;
    const int* const hiddenTo =
        hidden < 0 ? nullptr : hiddenTo_.data() + static_cast<std::size_t>(hidden) * rowsEach;
    for (int y = rows.area.y0; y < rows.area.y1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y - rows.area.y0);
        const std::ptrdiff_t rowOffset = rows_[row];
        if (rowOffset < 0) {
            continue;
        }
        if (row + 1 < rowCount && rows_[row + 1] >= 0 && rows_[row + 1] != rowOffset) {
            // At sixty frames a second the texture is out of the caches when a frame begins, and
            // a row's runs and texels are read one after another: asked for a row ahead, they
            // arrive while this row is drawn.
            const std::ptrdiff_t next = rows_[row + 1] + columns[0];
            prefetch(tex->rgba.data() + next, static_cast<std::size_t>(rows.count) * 4);
            prefetch(rows.picture->runs.data() +
                         rows.picture->rowRuns[static_cast<std::size_t>(rows_[row + 1] / stride)],
                     1);
        }
        // Only the part that no later command paints over opaque: either end is cut off, and a
        // stretch inside the row is drawn over.
        int from = 0;
        int to = rows.count;
        if (hiddenFrom != nullptr) {
            const int a = hiddenFrom[y] - rows.x0;
            const int b = hiddenTo[y] - rows.x0;
            if (a < b && a <= from) {
                from = std::max(from, b);
            }
            if (a < b && b >= to) {
                to = std::min(to, a);
            }
            if (from >= to) {
                continue;
            }
        }
        const uint8_t* const t = tex->rgba.data() + rowOffset + columns[0] + from * 4;
        const uint32_t* const run =
            rows.picture->runAt(static_cast<int>(rowOffset / stride), column + from);
        uint8_t* const dst = image_.pixel(rows.x0 + from, y);
        switch (mode) {
            case QuadMode::Plain:
                shadeRow<QuadMode::Plain>(dst, t, run, column + from, to - from, tint);
                break;
            case QuadMode::Tinted:
                shadeRow<QuadMode::Tinted>(dst, t, run, column + from, to - from, tint);
                break;
            case QuadMode::Additive:
                shadeRow<QuadMode::Additive>(dst, t, run, column + from, to - from, tint);
                break;
        }
    }
}

void SoftRenderer::drawSteppedRows(const QuadRows& rows, engine::Color4 tint, bool additive) {
    const uint8_t* const texels = rows.picture->image.rgba.data();
    const std::ptrdiff_t* const columns = columns_.data() + rows.first;
    std::ptrdiff_t shaded = -1;  // the texture row the shaded row was worked out for
    for (int y = rows.area.y0; y < rows.area.y1; ++y) {
        const std::ptrdiff_t rowOffset = rows_[static_cast<std::size_t>(y - rows.area.y0)];
        if (rowOffset < 0) {
            continue;
        }
        if (rowOffset != shaded) {
            shadeRowOnce(shaded_, texels + rowOffset, columns, rows.count, tint, additive);
            shaded = rowOffset;
        }
        uint8_t* const dst = image_.pixel(rows.x0, y);
        if (additive) {
            addShaded(dst, shaded_, rows.count);
        } else {
            blendShaded(dst, shaded_, rows.count);
        }
    }
}

const CoverageMask* SoftRenderer::line(std::string_view utf8, int pixelSize) {
    // Labels that change every frame would grow the store without end; starting again now and
    // then costs a few lines set afresh.
    constexpr std::size_t kMaxLines = 512;
    auto& sized = lines_[pixelSize];
    auto found = sized.find(utf8);
    if (found == sized.end()) {
        if (lineCount_ >= kMaxLines) {
            for (auto& entry : lines_) {
                entry.second.clear();
            }
            lineCount_ = 0;
        }
        std::string text(utf8);
        std::optional<CoverageMask> mask = text_->renderLine(text, pixelSize);
        found = sized.emplace(std::move(text), std::move(mask)).first;
        ++lineCount_;
    }
    return found->second ? &*found->second : nullptr;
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
    const std::string_view text = cmd.text;
    std::size_t start = 0;
    for (std::size_t i = 0; start <= text.size(); ++i) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view lineText = text.substr(start, end - start);
        start = end + 1;
        const CoverageMask* mask = line(lineText, pixelSize);
        if (mask == nullptr || mask->width <= 0 || mask->height <= 0 ||
            mask->coverage.size() <
                static_cast<std::size_t>(mask->width) * static_cast<std::size_t>(mask->height)) {
            continue;
        }
        const float mw = static_cast<float>(mask->width);
        const float mh = static_cast<float>(mask->height);
        float left = 0.0f;
        if (cmd.horizontalAlign == 1) {
            left = (cmd.size.width - mw) / 2.0f;
        } else if (cmd.horizontalAlign == 2) {
            left = cmd.size.width - mw;
        }
        // Lines stack down from the top of the content box, each centred in its line height.
        const float lineTop = cmd.size.height - static_cast<float>(i) * lineHeight;
        const float bottom = lineTop - (lineHeight + mh) / 2.0f;
        const engine::Transform toLinePixel =
            toPixel * engine::Transform::translation(left, bottom);
        Cover area;
        if (!cover(image_, toLinePixel, mw, mh, area)) {
            continue;
        }
        const auto maskX = [&](float lx) {
            return std::min(mask->width - 1, static_cast<int>(lx));
        };
        const auto maskY = [&](float ly) {
            return std::min(mask->height - 1, static_cast<int>(mh - ly));
        };
        if (reference_ || !area.upright()) {
            fillTurned(reference_, image_, area, mw, mh, [&](uint8_t* dst, float lx, float ly) {
                const uint8_t coverage = mask->coverage[static_cast<std::size_t>(maskY(ly)) *
                                                            static_cast<std::size_t>(mask->width) +
                                                        static_cast<std::size_t>(maskX(lx))];
                blend(dst, rgb, mul255(coverage, cmd.color.a), cmd.additive);
            });
            continue;
        }
        if (!narrow(area, mw, mh)) {
            continue;
        }
        columns_.resize(static_cast<std::size_t>(area.x1 - area.x0));
        for (int x = area.x0; x < area.x1; ++x) {
            columns_[static_cast<std::size_t>(x - area.x0)] = maskX(area.localX(x));
        }
        const int count = area.x1 - area.x0;
        for (int y = area.y0; y < area.y1; ++y) {
            const uint8_t* const maskRow =
                mask->coverage.data() + static_cast<std::size_t>(maskY(area.localY(y))) *
                                            static_cast<std::size_t>(mask->width);
            uint8_t* dst = image_.pixel(area.x0, y);
            for (int j = 0; j < count; ++j, dst += 4) {
                const uint8_t coverage = maskRow[columns_[static_cast<std::size_t>(j)]];
                if (coverage != 0) {
                    blend(dst, rgb, mul255(coverage, cmd.color.a), cmd.additive);
                }
            }
        }
    }
}

}  // namespace front
