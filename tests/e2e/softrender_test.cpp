// The software renderer's upright fast paths against its per-pixel path: every quad, rectangle
// and text line must come out with the same pixels either way.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "PngCodec.h"
#include "PngWriter.h"
#include "SoftRenderer.h"
#include "TextRasterizer.h"
#include "engine/Render.h"
#include "engine/Types.h"

namespace {

namespace fs = std::filesystem;
using engine::Transform;

// 32 x 16 texels. The left half runs through every alpha from 0 to 255 with colours that differ
// channel by channel; the right half is blocks of fully opaque and fully clear texels, as most
// sprites are.
desktop::Image testTexture() {
    desktop::Image image(32, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = image.pixel(x, y);
            // i counts 0 to 255 over one 16 x 16 half, row by row: x 3, y 1 gives 19. As the left
            // half's alpha it takes each value once, and x % 16 gives the right half the same red
            // and green and blue.
            const int i = y * 16 + (x % 16);
            p[0] = static_cast<uint8_t>((i * 7 + 13) % 256);
            p[1] = static_cast<uint8_t>((i * 3 + 101) % 256);
            p[2] = static_cast<uint8_t>(255 - i);
            if (x < 16) {
                p[3] = static_cast<uint8_t>(i);
            } else {
                // Blocks are 3 texels wide and 2 high, alternately opaque and clear. Since 16 / 3
                // is 5, the first block is cut to the two columns 16 and 17, so the runs do not
                // all have one length.
                p[3] = ((x / 3 + y / 2) % 2 == 0) ? 255 : 0;
            }
        }
    }
    return image;
}

// 64 x 32 texels in bands across: wide opaque runs, as background strips and road tiles have,
// with clear gaps and a fringe of partial alpha between them.
desktop::Image bandTexture() {
    desktop::Image image(64, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 8);
            p[2] = static_cast<uint8_t>((x + y) * 3);
            // The pattern repeats every 32 texels and moves left by one every four rows, so runs
            // end at different places from row to row. In row 0, x 0 to 21 is opaque, 22 and 23
            // have alpha 82 and 83, 24 to 29 is clear, and 30 and 31 have 200.
            const int band = (x + y / 4) % 32;
            p[3] = band < 22   ? 255
                   : band < 24 ? static_cast<uint8_t>(60 + band)
                   : band < 30 ? 0
                               : 200;
        }
    }
    return image;
}

// 40 x 24 texels, every one opaque, as the sky and the far layers are.
desktop::Image opaqueTexture() {
    desktop::Image image(40, 24);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 40; ++x) {
            uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<uint8_t>(x * 6);
            p[1] = static_cast<uint8_t>(y * 10);
            // Stays between 138 and 200, and the two channels above stay under 256 as well, so no
            // colour wraps round.
            p[2] = static_cast<uint8_t>(200 - x - y);
            p[3] = 255;
        }
    }
    return image;
}

// Coverage that runs from clear to full across and down, with a hole, like a glyph's edges.
class PatternText : public desktop::TextRasterizer {
  public:
    explicit PatternText(uint8_t offset = 0) : offset_(offset) {}
    std::optional<desktop::CoverageMask> renderLine(const std::string& utf8,
                                                    int pixelSize) override {
        // An empty string gives a mask without pixels, not nullopt; the text drawn in the tests
        // below has a blank line in it.
        if (utf8.empty()) {
            return desktop::CoverageMask{};
        }
        desktop::CoverageMask mask;
        // Two letters at size 30 give 2 * 30 / 2 + 1 = 31 wide and 30 high. The added 1 keeps the
        // width above 0 for a single letter at size 1.
        mask.width = static_cast<int>(utf8.size()) * pixelSize / 2 + 1;
        mask.height = pixelSize;
        mask.coverage.resize(static_cast<std::size_t>(mask.width) * mask.height);
        for (int y = 0; y < mask.height; ++y) {
            for (int x = 0; x < mask.width; ++x) {
                // On a row, one pixel in five is clear, and the next row has its holes one to the
                // left, so they form slanting lines. The values between them climb by 37 per pixel
                // and wrap at 256.
                const bool hole = (x + y) % 5 == 0;
                mask.coverage[static_cast<std::size_t>(y) * mask.width + x] =
                    static_cast<uint8_t>(hole ? 0 : (x * 37 + y * 11 + offset_) % 256);
            }
        }
        return mask;
    }

  private:
    uint8_t offset_;
};

class SoftRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("runa-softrender-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        texturePath_ = (dir_ / "sheet.png").string();
        // Draw commands name their texture by path, so the sheets must be on disk as PNG files
        // before a renderer draws. A failed write ends SetUp, and the test body does not run.
        ASSERT_TRUE(desktop::writePngFile(testTexture(), texturePath_));
        bandsPath_ = (dir_ / "bands.png").string();
        ASSERT_TRUE(desktop::writePngFile(bandTexture(), bandsPath_));
        opaquePath_ = (dir_ / "opaque.png").string();
        ASSERT_TRUE(desktop::writePngFile(opaqueTexture(), opaquePath_));
    }
    void TearDown() override {
        // With an error code given, a failed removal is dropped instead of thrown out of TearDown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // A backdrop of differing colours, so every blend meets many picture values.
    engine::DrawCommand backdrop() const {
        engine::DrawCommand cmd;
        cmd.kind = engine::DrawCommand::Kind::Quad;
        // 32 texels times 25 is 800 and 16 times 30 is 480, so the sheet covers the whole 800 x
        // 480 design area.
        cmd.transform = Transform::scaling(800.0f / 32.0f, 480.0f / 16.0f);
        cmd.size = {32, 16};
        cmd.color = {255, 255, 255, 255};
        cmd.texture = texturePath_;
        cmd.textureRect = {{0, 0}, {32, 16}};
        return cmd;
    }

    // Draws the list both ways on a renderer of the given size and compares every pixel.
    // `drawn`: whether the last command must change the picture at all.
    void expectSamePixels(const engine::DrawList& list, int width, int height, bool drawn,
                          desktop::TextRasterizer* text = nullptr) {
        // One renderer draws both ways, so the switch to the reference path is what sets the two
        // pictures apart.
        desktop::SoftRenderer renderer(width, height);
        renderer.setTextRasterizer(text);
        renderer.render(list);
        // A copy, since the next render writes over the renderer's image.
        const std::vector<uint8_t> fast = renderer.image().rgba;
        renderer.setReferencePath(true);
        renderer.render(list);
        const std::vector<uint8_t> reference = renderer.image().rgba;
        ASSERT_EQ(fast.size(), reference.size());
        for (std::size_t i = 0; i < fast.size(); ++i) {
            // Reports the first difference and stops, so one wrong quad does not print thousands
            // of lines. With four bytes to a pixel at width 800, byte 3205 is in pixel 801, which
            // is x 1, y 1, channel 1.
            if (fast[i] != reference[i]) {
                const std::size_t pixel = i / 4;
                ADD_FAILURE() << "pixel (" << pixel % static_cast<std::size_t>(width) << ", "
                              << pixel / static_cast<std::size_t>(width) << ") channel " << i % 4
                              << ": fast " << int{fast[i]} << ", per pixel " << int{reference[i]};
                return;
            }
        }
        // The list is drawn once more without its last command, still by the reference path, and
        // compared with the full picture. This catches a case in which both ways agree because
        // neither drew a thing. Writing i + 1 < size rather than i < size - 1 keeps an empty list
        // from wrapping below zero.
        engine::DrawList without;
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            without.add(list.commands()[i]);
        }
        renderer.render(without);
        EXPECT_EQ(renderer.image().rgba != reference, drawn)
            << (drawn ? "the command drew nothing" : "the command drew something");
    }

    fs::path dir_;
    std::string texturePath_;
    std::string bandsPath_;
    std::string opaquePath_;
};

// One entry of the quad table. size is the quad's size before the transform and textureRect the
// part of sheet.png it shows, in texels; where the two differ the texture is stretched. With
// rotated set the sides are swapped: a 12 x 20 quad reads a 20 x 12 area.
struct QuadCase {
    const char* name;
    Transform transform;
    engine::Size size;
    engine::Rect textureRect;
    bool rotated;
    engine::Color4 color;
    bool additive;
    // False where the quad must leave the picture as it was; expectSamePixels fails on a mismatch
    // in either direction.
    bool drawn;
};

// The scale is applied first, then the turn, then the shift, so x, y is where the quad's own
// origin ends up. At 180 degrees the quad reaches left from there: 32 units at scale 3 go from
// 700.5 to 604.5.
Transform turned(float degrees, float scale, float x, float y) {
    return Transform::translation(x, y) * Transform::rotation(degrees) *
           Transform::scaling(scale, scale);
}

const engine::Color4 kWhite{255, 255, 255, 255};
const engine::Rect kSheet{{0, 0}, {32, 16}};
// The left half of the sheet, where the alphas run from 0 to 255, for cases that should blend
// partial alpha nearly everywhere.
const engine::Rect kRamp{{0, 0}, {16, 16}};

// Written out, a transform is four numbers for scale and skew and then the shift. A negative scale
// flips about the origin: at -2.5 with shift 400.2 the 32 units run from 320.2 to 400.2. The quad
// shifted to -100, -100 ends at -68, -84, so it is the one entry with drawn false. The entry at
// scale 1e6 is 32 million units wide, so its edges lie far outside the picture and have to be cut
// to it before rows are walked.
const QuadCase kQuads[] = {
    {"one to one", Transform::translation(100, 100), {32, 16}, kSheet, false, kWhite, false, true},
    // At the picture's own scale (800 x 480) a row is walked by the texture's runs; these start
    // and end inside runs, and tint or add what the runs hold.
    {"one to one, starting inside runs",
     Transform::translation(-7, 30),
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"one to one, part of the sheet",
     Transform::translation(210, 100),
     {11, 9},
     {{19, 3}, {11, 9}},
     false,
     kWhite,
     false,
     true},
    {"one to one, tinted",
     Transform::translation(300, 100),
     {32, 16},
     kSheet,
     false,
     {200, 100, 50, 255},
     false,
     true},
    {"one to one, faint",
     Transform::translation(400, 100),
     {32, 16},
     kSheet,
     false,
     {255, 255, 255, 100},
     false,
     true},
    {"one to one, additive",
     Transform::translation(500, 100),
     {32, 16},
     kSheet,
     false,
     {255, 200, 100, 255},
     true,
     true},
    {"scaled up, sub-pixel",
     {3.7f, 0, 0, 3.7f, 200.3f, 150.6f},
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"scaled down",
     {0.45f, 0, 0, 0.45f, 50.55f, 60.1f},
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"stretched", {1, 0, 0, 1, 10.25f, 20.75f}, {70, 23}, kSheet, false, kWhite, false, true},
    {"flipped across",
     {-2.5f, 0, 0, 2.5f, 400.2f, 100.4f},
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"flipped down",
     {2.2f, 0, 0, -2.2f, 300.6f, 300.5f},
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"off the left and bottom",
     {5, 0, 0, 5, -30.5f, -20.25f},
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"off the right and top",
     {6, 0, 0, 6, 780.7f, 460.1f},
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"wholly off",
     Transform::translation(-100, -100),
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     false},
    {"far larger than the picture",
     {1e6f, 0, 0, 1e6f, -3e6f, -5e6f},
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"under a pixel",
     {0.3f, 0, 0, 0.3f, 10.6f, 10.6f},
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"tinted", {2, 0, 0, 2, 100.5f, 50}, {16, 16}, kRamp, false, {200, 100, 50, 255}, false, true},
    {"half opacity",
     {2, 0, 0, 2, 100.5f, 50},
     {32, 16},
     kSheet,
     false,
     {255, 255, 255, 128},
     false,
     true},
    {"tinted and faint",
     {3, 0, 0, 3, 120, 90.3f},
     {16, 16},
     kRamp,
     false,
     {90, 250, 180, 37},
     false,
     true},
    {"additive", {4, 0, 0, 4, 200, 100}, {32, 16}, kSheet, false, kWhite, true, true},
    {"additive, tinted and faint",
     {4, 0, 0, 4, 200.5f, 100.5f},
     {16, 16},
     kRamp,
     false,
     {255, 120, 30, 200},
     true,
     true},
    {"part of the sheet, fractional",
     {3, 0, 0, 3, 40, 40},
     {10, 7},
     {{3.5f, 2.25f}, {10, 7}},
     false,
     kWhite,
     false,
     true},
    {"area past the sheet's edge",
     {3, 0, 0, 3, 500, 200},
     {20, 20},
     {{20, 4}, {20, 20}},
     false,
     kWhite,
     false,
     true},
    {"frame stored turned",
     {3, 0, 0, 3, 300.3f, 200.7f},
     {12, 20},
     {{4, 2}, {20, 12}},
     true,
     kWhite,
     false,
     true},
    {"frame stored turned, flipped, tinted",
     {-3, 0, 0, 3, 600.3f, 200.7f},
     {12, 20},
     {{4, 2}, {20, 12}},
     true,
     {100, 200, 255, 180},
     false,
     true},
    {"turned 30 degrees",
     turned(30, 4, 400.5f, 240.5f),
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"turned a quarter, tinted, additive",
     turned(90, 3, 200, 300),
     {32, 16},
     kSheet,
     false,
     {180, 255, 90, 220},
     true,
     true},
    {"skewed", {3, 0.5f, 1.2f, 2, 100, 100}, {32, 16}, kSheet, false, kWhite, false, true},
    // Turned quads are walked row by row between the edges the transform gives; these put the
    // edges where an estimate could miss by a pixel.
    {"turned, tinted and faint",
     turned(-35, 3.3f, 500.4f, 120.8f),
     {16, 16},
     kRamp,
     false,
     {90, 250, 180, 97},
     false,
     true},
    {"turned, hanging off the left and top",
     turned(50, 6, -40.3f, 430.6f),
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"turned, hanging off the right and bottom, additive",
     turned(-120, 5, 790.2f, 15.7f),
     {32, 16},
     kSheet,
     false,
     {255, 120, 30, 200},
     true,
     true},
    {"turned, a speck",
     turned(70, 0.3f, 333.3f, 222.2f),
     {16, 16},
     kRamp,
     false,
     kWhite,
     true,
     true},
    {"turned a hair off upright",
     turned(0.01f, 4, 150.5f, 150.5f),
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"turned half round",
     turned(180, 3, 700.5f, 400.5f),
     {32, 16},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"turned, larger than the picture",
     turned(20, 40, 100, -300),
     {32, 16},
     kSheet,
     false,
     {200, 220, 255, 255},
     false,
     true},
    // Turned quads find their texels eight pixels at a time; these take the other sums of the
    // mapping: a size other than the texture area's, a frame stored turned, and an area that
    // reaches past the sheet, so lanes fall outside it mid-row.
    {"turned, stretched to another size",
     turned(25, 3.3f, 300.5f, 200.2f),
     {20, 11},
     kSheet,
     false,
     kWhite,
     false,
     true},
    {"turned, frame stored turned, tinted",
     turned(-40, 2.7f, 420.3f, 260.6f),
     {12, 20},
     {{4, 2}, {20, 12}},
     true,
     {100, 200, 255, 180},
     false,
     true},
    {"turned, area past the sheet's edge, additive",
     turned(60, 4, 560.7f, 240.1f),
     {20, 20},
     {{20, 4}, {20, 20}},
     false,
     {255, 120, 30, 200},
     true,
     true},
    {"turned, far larger than the picture",
     turned(20, 1e5f, -5e5f, -8e5f),
     {16, 16},
     kRamp,
     false,
     kWhite,
     false,
     true},
};

TEST_F(SoftRenderTest, QuadsMatchThePerPixelPath) {
    // At 800 x 480 one design unit is one pixel. At 533 x 320 a unit is about 0.67 pixel and at
    // 1031 x 617 about 1.29, with a slight difference between across and down, so the one to one
    // cases are scaled there and edges fall inside pixels.
    const std::pair<int, int> sizes[] = {{800, 480}, {533, 320}, {1031, 617}};
    for (const QuadCase& c : kQuads) {
        for (const auto& [width, height] : sizes) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width) + " x " +
                         std::to_string(height));
            engine::DrawCommand cmd;
            cmd.kind = engine::DrawCommand::Kind::Quad;
            cmd.transform = c.transform;
            cmd.size = c.size;
            cmd.color = c.color;
            cmd.texture = texturePath_;
            cmd.textureRect = c.textureRect;
            cmd.rotated = c.rotated;
            cmd.additive = c.additive;
            engine::DrawList list;
            // The order matters: the backdrop gives the quad something to blend with, and the
            // command that drawn speaks of has to be last.
            list.add(backdrop());
            list.add(cmd);
            expectSamePixels(list, width, height, c.drawn);
        }
    }
}

// Used twice: as a plain rectangle, and as the box and colour of a text command.
struct RectCase {
    const char* name;
    Transform transform;
    engine::Size size;
    engine::Color4 color;
    bool additive;
};

TEST_F(SoftRenderTest, RectanglesAndTextMatchThePerPixelPath) {
    // The faint case has alpha 3 of 255, so its blend changes a channel by a few steps at most,
    // and its -1 scale flips it down. The see-through one starts at -50 and is 1000 wide, so it
    // passes both sides of the picture.
    const RectCase cases[] = {
        {"opaque", {1, 0, 0, 1, 10.5f, 20.25f}, {300.3f, 100.6f}, {10, 200, 30, 255}, false},
        {"see-through", {1, 0, 0, 1, -50, 300}, {1000, 150}, {0, 0, 0, 150}, false},
        {"faint", {2, 0, 0, -1, 100, 300}, {50, 60}, {255, 255, 255, 3}, false},
        {"additive", {1, 0, 0, 1, 600.7f, 10.2f}, {300, 300}, {100, 50, 200, 170}, true},
        {"turned", turned(-20, 1, 300, 200), {200, 90}, {200, 30, 30, 200}, false},
    };
    PatternText text;
    for (const RectCase& c : cases) {
        for (const engine::DrawCommand::Kind kind :
             {engine::DrawCommand::Kind::Rect, engine::DrawCommand::Kind::Text}) {
            const bool isText = kind == engine::DrawCommand::Kind::Text;
            SCOPED_TRACE(std::string(isText ? "text " : "rectangle ") + c.name);
            engine::DrawCommand cmd;
            cmd.kind = kind;
            cmd.transform = c.transform;
            cmd.size = c.size;
            cmd.color = c.color;
            cmd.additive = c.additive;
            if (isText) {
                // Two line breaks in a row make an empty line between two lines of different
                // length.
                cmd.text = "score\n\nhigh score 1234";
                cmd.fontSize = 23.4f;
                // The widths give 300 % 3 = 0, 1000 % 3 = 1 and 50 % 3 = 2 in the first three
                // cases, so the alignments 0, 1 and 2 are each drawn.
                cmd.horizontalAlign = static_cast<int>(c.size.width) % 3;
            }
            engine::DrawList list;
            list.add(backdrop());
            list.add(cmd);
            expectSamePixels(list, 800, 480, true, &text);
            expectSamePixels(list, 533, 320, true, &text);
        }
    }
}

// A frame of many commands over each other, as a screen of play is: what a later command paints
// opaque is not drawn underneath, and the picture must come out as if everything were.
TEST_F(SoftRenderTest, OverlappingCommandsMatchThePerPixelPath) {
    const auto quad = [](const std::string& texture, Transform transform, engine::Size size,
                         engine::Rect part, engine::Color4 color, bool additive) {
        engine::DrawCommand cmd;
        cmd.kind = engine::DrawCommand::Kind::Quad;
        cmd.transform = transform;
        cmd.size = size;
        cmd.color = color;
        cmd.texture = texture;
        cmd.textureRect = part;
        cmd.additive = additive;
        return cmd;
    };
    const auto rect = [](Transform transform, engine::Size size, engine::Color4 color,
                         bool additive) {
        engine::DrawCommand cmd;
        cmd.kind = engine::DrawCommand::Kind::Rect;
        cmd.transform = transform;
        cmd.size = size;
        cmd.color = color;
        cmd.additive = additive;
        return cmd;
    };
    const engine::Rect bands{{0, 0}, {64, 32}};
    engine::DrawList list;
    list.add(backdrop());
    // Opaque and large, from 50, 40 to 550, 340: it hides the backdrop there, and later tiles hide
    // parts of it in turn.
    list.add(rect(Transform::translation(50, 40), {500, 300}, {20, 40, 60, 255}, false));
    // Steps of 61 with tiles 64 wide make neighbours overlap by 3 columns, and the heights go 60,
    // 69, 78, 87 and start again. The first tile begins at -20, so its left part is cut off.
    for (int i = 0; i < 12; ++i) {
        // Tiles side by side and over each other, some hanging off the picture.
        list.add(quad(bandsPath_,
                      Transform::translation(-20.0f + 61.0f * static_cast<float>(i),
                                             60.0f + 9.0f * static_cast<float>(i % 4)),
                      {64, 32}, bands, kWhite, false));
    }
    // The area's size equals the quad's, so at 800 x 480 this is still one texel to a pixel, but
    // it starts inside the sheet at 10, 5.
    list.add(quad(bandsPath_, Transform::translation(100, 70), {40, 20}, {{10, 5}, {40, 20}},
                  kWhite, false));
    // The tint keeps alpha 255, so opaque texels still hide what is below. The two quads after it,
    // one at alpha 150 and one additive, mix with what is below and so must not hide it.
    list.add(quad(bandsPath_, Transform::translation(90, 65), {64, 32}, bands, {200, 180, 90, 255},
                  false));
    list.add(quad(bandsPath_, Transform::translation(130, 75), {64, 32}, bands,
                  {255, 255, 255, 150}, false));
    list.add(quad(bandsPath_, Transform::translation(160, 62), {64, 32}, bands, kWhite, true));
    // An opaque strip over the tiles, followed by one at alpha 120 that hides nothing: what it
    // darkens must have been drawn.
    list.add(rect(Transform::translation(140, 80), {90, 12}, {250, 10, 10, 255}, false));
    list.add(rect(Transform::translation(60, 50), {300, 40}, {0, 0, 0, 120}, false));
    list.add(quad(bandsPath_, turned(15, 2, 300, 90), {64, 32}, bands, kWhite, false));
    // The fractions put the quad's edges between pixels even at 800 x 480, unlike the tiles placed
    // at whole numbers.
    list.add(
        quad(bandsPath_, Transform::translation(170.5f, 66.25f), {64, 32}, bands, kWhite, false));
    // Spans the full 800 across, so on its 30 rows what was added before it is hidden. The tile
    // after it runs from 90 to 122 and so lies partly on the strip and partly on the older layers.
    list.add(rect(Transform::translation(0, 100), {800, 30}, {90, 90, 200, 255}, false));
    list.add(quad(bandsPath_, Transform::translation(20, 90), {64, 32}, bands, kWhite, false));
    for (const auto& [width, height] : {std::pair{800, 480}, std::pair{533, 320}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        expectSamePixels(list, width, height, true);
    }
}

// The picture is cleared, and a command drawn, only where no later command paints it opaque.
// Whatever a frame before left must not show through anywhere else.
TEST_F(SoftRenderTest, OpaqueLayersLeaveTheClearWhereItShows) {
    const auto quad = [](const std::string& texture, Transform transform, engine::Size size,
                         engine::Color4 color) {
        engine::DrawCommand cmd;
        cmd.kind = engine::DrawCommand::Kind::Quad;
        cmd.transform = transform;
        cmd.size = size;
        cmd.color = color;
        cmd.texture = texture;
        // The area starts at the sheet's corner and has the quad's own size, so the texture is not
        // stretched before the transform.
        cmd.textureRect = {{0, 0}, size};
        return cmd;
    };
    const auto rect = [](Transform transform, engine::Size size, engine::Color4 color) {
        engine::DrawCommand cmd;
        cmd.kind = engine::DrawCommand::Kind::Rect;
        cmd.transform = transform;
        cmd.size = size;
        cmd.color = color;
        return cmd;
    };
    const auto added = [](engine::DrawCommand cmd) {
        cmd.additive = true;
        return cmd;
    };
    const engine::Size tile{40, 24};
    const auto at = [](float x, float y) { return Transform::translation(x, y); };
    struct Case {
        const char* name;
        std::vector<engine::DrawCommand> commands;
    };
    // Hidden and open parts meet in these layouts. In the second case the band spans 300 to 364
    // and the tile on it 310 to 350, so 10 columns stay open on the left and 14 on the right. In
    // the third, the last tile bridges the gap from 140 to 170 between the first two. In the last,
    // the invisible tile reaches 540 and the opaque one 535, so the strip between must show the
    // clear colour.
    const std::vector<Case> cases = {
        {"tiles side by side, a layer over them, a gap below",
         {quad(opaquePath_, at(100, 300), tile, kWhite),
          quad(opaquePath_, at(139, 300), tile, kWhite),
          quad(opaquePath_, at(120, 290), tile, kWhite),
          quad(bandsPath_, at(110, 260), {64, 32}, kWhite)}},
        {"a band with an opaque tile over its middle, a tile hidden whole by a tinted one",
         {quad(bandsPath_, at(300, 100), {64, 32}, kWhite),
          quad(opaquePath_, at(310, 104), tile, kWhite),
          quad(opaquePath_, at(400, 100), tile, kWhite),
          quad(opaquePath_, at(400, 100), tile, {200, 90, 255, 255})}},
        {"tiles apart on the same rows",
         {quad(opaquePath_, at(100, 300), tile, kWhite),
          quad(opaquePath_, at(170, 303), tile, kWhite),
          quad(opaquePath_, at(140, 295), tile, kWhite)}},
        {"a see-through layer first, then an opaque one over it and past it",
         {quad(bandsPath_, at(100, 300), {64, 32}, kWhite),
          quad(opaquePath_, at(90, 305), tile, kWhite),
          quad(opaquePath_, at(150, 305), tile, kWhite)}},
        {"an opaque rectangle, a faint one past it, an opaque tile past both",
         {rect(at(50.5f, 100.25f), {200, 60}, {10, 200, 30, 255}),
          rect(at(40, 110), {260, 20}, {255, 255, 255, 90}),
          quad(opaquePath_, at(240, 105), tile, kWhite)}},
        {"opaque tiles faint, added, scaled and turned, one tinted",
         {quad(opaquePath_, at(300, 200), tile, {255, 255, 255, 200}),
          added(quad(opaquePath_, at(350, 195), tile, kWhite)),
          quad(opaquePath_, {2.5f, 0, 0, 2.5f, 330, 210}, tile, kWhite),
          quad(opaquePath_, at(310, 190), tile, {200, 90, 255, 255}),
          quad(opaquePath_, turned(10, 1, 400, 220), tile, kWhite)}},
        {"an invisible tile first, then one opaque tile",
         {quad(opaquePath_, at(500, 50), tile, {255, 255, 255, 0}),
          quad(opaquePath_, at(495, 45), tile, kWhite)}},
    };
    // A first frame that fills the whole picture. Rendered before the list under test, it leaves
    // pixels that would show wherever the clear was wrongly left out.
    engine::DrawList before;
    before.add(backdrop());
    for (const Case& c : cases) {
        for (const auto& [width, height] : {std::pair{800, 480}, std::pair{533, 320}}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width) + " x " +
                         std::to_string(height));
            engine::DrawList list;
            for (const engine::DrawCommand& cmd : c.commands) {
                list.add(cmd);
            }
            // Made anew for each case and size, so the frame before is the backdrop and not the
            // last case.
            desktop::SoftRenderer renderer(width, height);
            renderer.setClearColor({30, 60, 90, 255});
            renderer.render(before);
            renderer.render(list);
            // A renderer of its own with no earlier frame, so leftovers cannot stand in both
            // pictures and go unnoticed. It needs the same clear colour, or the open parts would
            // differ.
            desktop::SoftRenderer reference(width, height);
            reference.setClearColor({30, 60, 90, 255});
            reference.setReferencePath(true);
            reference.render(list);
            const std::vector<uint8_t>& fast = renderer.image().rgba;
            const std::vector<uint8_t>& measure = reference.image().rgba;
            ASSERT_EQ(fast.size(), measure.size());
            std::size_t differing = 0;
            for (std::size_t i = 0; i < fast.size(); ++i) {
                // Counts differing bytes, up to four for a pixel, so a failure shows how much is
                // wrong.
                differing += fast[i] != measure[i] ? 1 : 0;
            }
            EXPECT_EQ(differing, 0u);
        }
    }
}

// Lines are set once and kept, so a new rasteriser must not be handed the old one's masks.
TEST_F(SoftRenderTest, TextFromANewRasteriserIsSetAfresh) {
    engine::DrawCommand cmd;
    cmd.kind = engine::DrawCommand::Kind::Text;
    cmd.transform = Transform::translation(100, 100);
    cmd.size = {300, 40};
    cmd.color = {255, 255, 255, 255};
    cmd.text = "go";
    cmd.fontSize = 30;
    engine::DrawList list;
    list.add(cmd);
    // Both give masks of one size for "go", but outside the holes the second one's coverage is
    // shifted by 100: at x 1, y 0 it is 137 against 37.
    PatternText first;
    PatternText second(100);
    desktop::SoftRenderer renderer(800, 480);
    renderer.setTextRasterizer(&first);
    renderer.render(list);
    // Copied, because the next render replaces the picture it is compared with.
    const std::vector<uint8_t> before = renderer.image().rgba;
    // From here on the masks set by the first rasteriser must not be used, though the text and its
    // size are unchanged.
    renderer.setTextRasterizer(&second);
    renderer.render(list);
    EXPECT_NE(renderer.image().rgba, before);
    // A renderer that has not met the first rasteriser gives the picture wanted. Differing from
    // before is not enough, as a mix of old and new masks would differ too.
    desktop::SoftRenderer fresh(800, 480);
    fresh.setTextRasterizer(&second);
    fresh.render(list);
    EXPECT_EQ(renderer.image().rgba, fresh.image().rgba);
}

}  // namespace
