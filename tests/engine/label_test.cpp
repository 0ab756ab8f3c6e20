// Labels measure their text the moment it is set (layout by width works headless) and hand the
// renderer one quad per glyph, or one text run for platform fonts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/FileSystem.h"
#include "engine/Label.h"
#include "engine/Render.h"
#include "engine/Stage.h"
#include "testkit.h"

using engine::BitmapFontLabel;
using engine::CharMapLabel;
using engine::DrawCommand;
using engine::DrawList;
using engine::FontLibrary;
using engine::Rect;
using engine::Size;
using engine::SystemFontLabel;
using engine::TextAlign;
using engine::Transform;
using engine::Vec2;

namespace {

// A page of 64 x 32 with three glyphs, a space and a kerning pair A-B of -1.
constexpr const char* kSmallFont =
    "info face=\"t\" size=10\n"
    "common lineHeight=12 base=9 scaleW=64 scaleH=32 pages=1\n"
    "page id=0 file=\"t.png\"\n"
    "chars count=4\n"
    "char id=65    x=0  y=0 width=6  height=8  xoffset=1 yoffset=2 xadvance=7  page=0 chnl=15\n"
    "char id=66    x=8  y=0 width=5  height=8  xoffset=0 yoffset=2 xadvance=6  page=0 chnl=15\n"
    "char id=32    x=0  y=0 width=0  height=0  xoffset=0 yoffset=0 xadvance=4  page=0 chnl=15\n"
    "char id=25104 x=16 y=4 width=10 height=10 xoffset=0 yoffset=1 xadvance=11 page=0 chnl=15\n"
    "kerning first=65 second=66 amount=-1\n";

// "成", U+6210, the glyph with id 25104.
const std::string kCheng = "\xE6\x88\x90";

// Writes a small font and its page into the data directory for each test, so the expected sizes
// can be worked out by hand from the numbers in kSmallFont.
class LabelTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The library is shared by the whole process and keeps fonts by file, so a font loaded by
        // an earlier test could otherwise stand in for the one written here.
        FontLibrary::instance().clear();
        fontPath = dataDir + "/fonts/t.fnt";
        testkit::writeFile(fontPath, kSmallFont);
        // A header stating 64 x 32 is enough, since these tests draw nothing on a screen and need
        // just the page size.
        testkit::writeFile(dataDir + "/fonts/t.png", testkit::pngHeader(64, 32));
    }
    void TearDown() override {
        FontLibrary::instance().clear();
        EngineTest::TearDown();
    }

    // Visits the label under an identity transform, so the commands hold positions in the parent's
    // space. The commands are copied out because the list ends with this function.
    static std::vector<DrawCommand> drawn(engine::Label* label) {
        DrawList list;
        label->visit(list, Transform(), 1.0f);
        const auto drawn = list.commands();
        return {drawn.begin(), drawn.end()};
    }

    std::string fontPath;
};

TEST_F(LabelTest, BitmapFontLabelMeasuresAdvancesKerningAndLines) {
    // The width is the sum of the advances plus kerning, not the extent of the visible glyphs. The
    // height is the number of lines times the line height of 12.
    struct Case {
        std::string text;
        Size size;
    };
    const Case cases[] = {
        {"", {0, 12}},  // an empty text is still one line high
        {"A", {7, 12}},
        {"AB", {7 - 1 + 6, 12}},   // the kerning pair pulls B in
        {"BA", {6 + 7, 12}},       // no pair the other way round
        {"A B", {7 + 4 + 6, 12}},  // the space has only an advance
        {kCheng + "A", {11 + 7, 12}},
        {"AB\nA", {12, 24}},  // the widest line, two lines high
        {"A\n\n", {7, 36}},
    };
    BitmapFontLabel* label = BitmapFontLabel::create("", fontPath);
    ASSERT_NE(label, nullptr);
    for (const Case& c : cases) {
        // One label goes through each text in turn and is measured with no frame in between, so
        // the size must be up to date as soon as setString returns.
        label->setString(c.text);
        EXPECT_EQ(label->getContentSize(), c.size) << '"' << c.text << '"';
    }
}

TEST_F(LabelTest, BitmapGlyphQuadsSitOnTheLineAndAlignWithinTheWidestLine) {
    BitmapFontLabel* label = BitmapFontLabel::create("AB", fontPath);
    ASSERT_NE(label, nullptr);
    const auto& quads = label->glyphQuads();
    // One quad for each of the two letters, in text order.
    ASSERT_EQ(quads.size(), 2u);
    // Offsets run down from the line top (12); the node's y runs up.
    EXPECT_EQ(quads[0].box, Rect(1, 12 - 2 - 8, 6, 8));
    EXPECT_EQ(quads[0].textureRect, Rect(0, 0, 6, 8));
    // B starts at the advance of A less the kerning, 7 - 1 = 6, and has no x offset of its own.
    EXPECT_EQ(quads[1].box, Rect(6, 2, 5, 8));
    EXPECT_EQ(quads[1].textureRect, Rect(8, 0, 5, 8));
    // The font file names its page plainly as t.png, and the label looks for it beside the font
    // file.
    EXPECT_NE(quads[1].texture.find("fonts/t.png"), std::string::npos);

    struct Case {
        TextAlign align;
        float secondLineX;  // where the A of the shorter second line is drawn
    };
    // The first line is 12 wide and the second 7, which leaves 5 to share out. Centred, that is
    // 2.5 plus the x offset of 1, so 3.5; on the right it is 5 + 1 = 6.
    const Case cases[] = {{TextAlign::Left, 1}, {TextAlign::Center, 3.5f}, {TextAlign::Right, 6}};
    for (const Case& c : cases) {
        BitmapFontLabel* two = BitmapFontLabel::create("AB\nA", fontPath, c.align);
        ASSERT_NE(two, nullptr);
        // The line break makes no quad, so index 2 is the A of the second line.
        ASSERT_EQ(two->glyphQuads().size(), 3u);
        EXPECT_FLOAT_EQ(two->glyphQuads()[2].box.origin.x, c.secondLineX);
        // The last line stands on y 0 of the node, so its glyphs sit exactly as high as those of a
        // label with one line.
        EXPECT_FLOAT_EQ(two->glyphQuads()[2].box.origin.y, 0 + 12 - 2 - 8);
    }
}

// A label re-laid out over its old glyphs (longer, shorter, more and fewer lines) shows exactly
// what a label made afresh with that text shows.
TEST_F(LabelTest, RelaidOutLabelMatchesAFreshOne) {
    // The number of quads goes 3, 6, 1, 0, 3, 3, 2, so the label has to grow, shrink, empty itself
    // and fill up again.
    const std::string texts[] = {"AB\nA", "ABABAB", "A", "", "B\n\nAB", "A B" + kCheng, "BA"};
    // With right alignment each glyph's place depends on the widest line, so a width left over
    // from the previous text would show as a shift.
    for (TextAlign align : {TextAlign::Left, TextAlign::Right}) {
        BitmapFontLabel* reused = BitmapFontLabel::create("", fontPath, align);
        ASSERT_NE(reused, nullptr);
        for (const std::string& text : texts) {
            SCOPED_TRACE('"' + text + '"');
            reused->setString(text);
            BitmapFontLabel* fresh = BitmapFontLabel::create(text, fontPath, align);
            ASSERT_NE(fresh, nullptr);
            EXPECT_EQ(reused->getContentSize(), fresh->getContentSize());
            const auto& got = reused->glyphQuads();
            const auto& want = fresh->glyphQuads();
            // Stops here on a mismatch, because the loop below uses one index for both lists.
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].box, want[i].box) << i;
                EXPECT_EQ(got[i].textureRect, want[i].textureRect) << i;
                EXPECT_EQ(got[i].texture, want[i].texture) << i;
            }
        }
    }
}

TEST_F(LabelTest, BitmapLabelDrawsOneTintedQuadPerVisibleGlyphAroundItsAnchor) {
    BitmapFontLabel* label = BitmapFontLabel::create("A B", fontPath);
    ASSERT_NE(label, nullptr);
    label->setPosition(100, 50);
    label->setColor({255, 0, 0});
    label->setOpacity(51);
    const auto cmds = drawn(label);
    // The space has a box of 0 x 0 and merely moves B along by its advance.
    ASSERT_EQ(cmds.size(), 2u) << "the space draws nothing";
    for (const DrawCommand& cmd : cmds) {
        EXPECT_EQ(cmd.kind, DrawCommand::Kind::Quad);
        EXPECT_EQ(cmd.color, (engine::Color4{255, 0, 0, 51}));
    }
    // Centred anchor: the content (17 x 12) spans 91.5 .. 108.5 and 44 .. 56.
    const Vec2 b = cmds[1].transform.apply({0, 0});
    // Left edge 91.5, then 7 for A and 4 for the space, gives 102.5. The kerning pair does not
    // count, as A and B are not neighbours.
    EXPECT_FLOAT_EQ(b.x, 100 - 8.5f + 7 + 4);
    // Bottom edge 44 plus the 2 by which the glyph stands above the foot of its line gives 46.
    EXPECT_FLOAT_EQ(b.y, 50 - 6 + 2);
    EXPECT_EQ(cmds[1].size, Size(5, 8));
    EXPECT_EQ(cmds[1].textureRect, Rect(8, 0, 5, 8));
}

TEST_F(LabelTest, MissingGlyphsAreSkippedAndLoggedOncePerNewText) {
    BitmapFontLabel* label = BitmapFontLabel::create("AxA", fontPath);
    ASSERT_NE(label, nullptr);
    // Two advances of 7: the missing glyph leaves no gap.
    EXPECT_EQ(label->getContentSize().width, 14);
    EXPECT_EQ(logs->count("U+0078"), 1u);
    label->setString("AxA");  // the HUD sets its labels every frame
    // Setting the text it already has does not lay the label out again, so a missing glyph cannot
    // fill the log frame by frame.
    EXPECT_EQ(logs->count("U+0078"), 1u);
    label->setString("xx");
    // The new text lacks the glyph twice but adds one line, since a character is reported once per
    // text.
    EXPECT_EQ(logs->count("U+0078"), 2u);
    // Bytes that are no UTF-8 are a replacement character, which the font lacks too.
    label->setString("A\xFF");
    EXPECT_EQ(label->getContentSize().width, 7);
    EXPECT_EQ(logs->count("U+FFFD"), 1u);
}

TEST_F(LabelTest, DamagedOrMissingFontsMakeNoLabelAndSayWhy) {
    struct Case {
        const char* name;
        std::string fnt;
        const char* logged;
    };
    // These lines make a sound font when put together. Each case leaves out or spoils one of them,
    // so the failure can have one cause.
    const std::string page = "page id=0 file=\"t.png\"\n";
    const std::string glyph =
        "char id=65 x=0 y=0 width=6 height=8 xoffset=0 yoffset=0 xadvance=7\n";
    const std::string common = "common lineHeight=12 base=9\n";
    // The outside case starts at x 60 and is 6 wide, so it ends at 66 on a page 64 wide.
    const Case cases[] = {
        {"nocommon", page + glyph, "no common line"},
        {"zeroheight", "common lineHeight=0\n" + page + glyph, "lineHeight"},
        {"nopage", common + glyph, "no page"},
        {"nochars", common + page, "no char"},
        {"badnumber", common + page + "char id=65 x=zz\n", "no number"},
        {"outside", common + page + "char id=65 x=60 y=0 width=6 height=8 xadvance=7\n", "outside"},
        {"otherpage", common + page + "char id=65 x=0 y=0 width=6 height=8 page=1\n", "page 1"},
        {"nopicture", common + "page id=0 file=\"gone.png\"\n" + glyph, "gone.png"},
    };
    for (const Case& c : cases) {
        // Each case has a file of its own, so a font kept from one cannot answer for the next.
        const std::string path = dataDir + "/bad/" + c.name + ".fnt";
        testkit::writeFile(path, c.fnt);
        testkit::writeFile(dataDir + "/bad/t.png", testkit::pngHeader(64, 32));
        const std::size_t before = logs->lines.size();
        EXPECT_EQ(BitmapFontLabel::create("A", path), nullptr) << c.name;
        // Exactly one line: the first problem found ends the loading, and the label adds no second
        // complaint.
        EXPECT_EQ(logs->lines.size(), before + 1) << c.name;
        // Counted over the whole log so far, so the phrase must not turn up in the line of an
        // earlier case either.
        EXPECT_EQ(logs->count(c.logged), 1u) << c.name;
    }
    EXPECT_EQ(BitmapFontLabel::create("A", "font/none.fnt"), nullptr);
}

TEST_F(LabelTest, ChangingFontKeepsTheLabelWhenTheNewFontFails) {
    BitmapFontLabel* label = BitmapFontLabel::create("AB", fontPath);
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->setFontFile(dataDir + "/nothing.fnt"));
    // The failed call must not half replace the font: the size is still 7 - 1 + 6 wide and 12
    // high, from the old one.
    EXPECT_EQ(label->getContentSize(), Size(12, 12));
    EXPECT_NE(label->getFontFile().find("t.fnt"), std::string::npos);
}

TEST_F(LabelTest, GameFontsCoverTheirTextsAndMeasureFromTheFile) {
    // Reads the game's own files through a relative path, so the test has to run from a directory
    // that contains res.
    engine::FileSystem::instance().addSearchPath("res");
    BitmapFontLabel* label = BitmapFontLabel::create(" ", "font/ziti_1.fnt");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), Size(9, 38));
    label->setString("任务:");
    BitmapFontLabel* counts = BitmapFontLabel::create("1234567890", "font/ziti_2.fnt");
    ASSERT_NE(counts, nullptr);
    EXPECT_GT(counts->getContentSize().width, 0);
    // Covers both labels and each text set above, as a glyph missing from either font would have
    // been logged.
    EXPECT_EQ(logs->count("has no glyph"), 0u);
    // Loading the same name again returns the object the label already uses.
    EXPECT_EQ(FontLibrary::instance().load("font/ziti_1.fnt"), label->getFont())
        << "one font object per file";
}

// ---- character maps -----------------------------------------------------------------------

TEST_F(LabelTest, CharMapCellsComeFromThePictureByCodeFromTheFirstCharacter) {
    engine::FileSystem::instance().addSearchPath("res");
    // The power bar's map: 12 cells of 19 x 21 from the full stop (46) on.
    CharMapLabel* label = CharMapLabel::create("0/", "game/hero.png", 19, 21, 46);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->cellCount(), 12u);
    EXPECT_EQ(label->getContentSize(), Size(38, 21));
    ASSERT_EQ(label->glyphQuads().size(), 2u);
    // The cell is the character code less the first code: '0' is 48, so 48 - 46 = 2, and '/' is
    // 47, so 1.
    EXPECT_EQ(label->glyphQuads()[0].textureRect, Rect(2 * 19, 0, 19, 21));
    EXPECT_EQ(label->glyphQuads()[1].textureRect, Rect(1 * 19, 0, 19, 21));
    EXPECT_EQ(label->glyphQuads()[1].box, Rect(19, 0, 19, 21));

    struct Case {
        std::string text;
        float width;
        std::size_t quads;
    };
    // The width counts characters, 19 each, while the quads count cells that exist. So \"45%\" is
    // 57 wide but has two quads.
    const Case cases[] = {
        {"", 0, 0},
        {"100/", 76, 4},
        {"9.", 38, 2},
        {"45%", 57, 2},  // '%' lies before the map: an empty cell, logged
    };
    for (const Case& c : cases) {
        label->setString(c.text);
        EXPECT_EQ(label->getContentSize(), Size(c.width, 21)) << c.text;
        EXPECT_EQ(label->glyphQuads().size(), c.quads) << c.text;
    }
    EXPECT_EQ(logs->count("has no cell"), 1u);

    label->setPosition(410, 42);
    const auto cmds = drawn(label);
    ASSERT_EQ(cmds.size(), 2u);
    // The last text of the loop is still set. Its 57 x 21 are centred on the position, so the left
    // edge is 381.5 and the second cell starts at 400.5, with the bottom at 31.5.
    EXPECT_EQ(cmds[1].transform.apply({0, 0}), Vec2(410 - 28.5f + 19, 42 - 10.5f));
}

TEST_F(LabelTest, CharMapRowsRunTopToBottom) {
    testkit::writeFile(dataDir + "/map.png", testkit::pngHeader(40, 40));
    CharMapLabel* label = CharMapLabel::create("dc", dataDir + "/map.png", 20, 20, 'a');
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->glyphQuads().size(), 2u);
    // The picture holds two rows of two cells. 'd' is cell 3, so column 1 of row 1, and 'c' is
    // cell 2, column 0 of the same row. Here y runs down, as in the picture.
    EXPECT_EQ(label->glyphQuads()[0].textureRect, Rect(20, 20, 20, 20));
    EXPECT_EQ(label->glyphQuads()[1].textureRect, Rect(0, 20, 20, 20));
    label->setString("e");  // past the last of the four cells
    EXPECT_TRUE(label->glyphQuads().empty());
    // A character without a cell still takes up the width of one, so the text around it keeps its
    // place.
    EXPECT_EQ(label->getContentSize(), Size(20, 20));
}

TEST_F(LabelTest, CharMapRefusesCellsThatCannotBeCut) {
    testkit::writeFile(dataDir + "/map.png", testkit::pngHeader(40, 40));
    struct Case {
        const char* why;
        std::string file;
        float w, h;
    };
    // The case that is not a number needs its own check, because each ordering comparison with NaN
    // is false and a plain test for zero or less would let it by.
    const Case cases[] = {
        {"zero width", dataDir + "/map.png", 0, 20},
        {"not a number", dataDir + "/map.png", std::nanf(""), 20},
        {"wider than the picture", dataDir + "/map.png", 41, 20},
        {"missing picture", dataDir + "/none.png", 20, 20},
    };
    for (const Case& c : cases) {
        const std::size_t before = logs->lines.size();
        EXPECT_EQ(CharMapLabel::create("a", c.file, c.w, c.h, 'a'), nullptr) << c.why;
        // At least one line, as this test does not fix how many are written.
        EXPECT_GE(logs->lines.size(), before + 1) << c.why;
    }
}

// ---- system fonts -------------------------------------------------------------------------

TEST_F(LabelTest, SystemFontLabelEstimatesItsSizeFromTheText) {
    struct Case {
        std::string text;
        float fontSize;
        Size dimensions;
        Size expected;
    };
    // A Latin letter counts as 0.55 of the font size, a Chinese one as the full size, and a line
    // as 1.2 times the size. The mixed text at 20 gives 55 + 40 = 95 by 24. A dimension above zero
    // replaces the measured one, and a zero leaves it measured, as in the case with 300 and 0.
    const Case cases[] = {
        {"Tips:", 25, {}, {5 * 0.55f * 25, 1.2f * 25}},
        {"磁铁可是吸金神器哦", 25, {}, {9 * 25.0f, 30}},
        {"Tips:磁铁", 20, {}, {5 * 0.55f * 20 + 2 * 20, 24}},
        {"ab\nabcd", 10, {}, {4 * 5.5f, 24}},
        {"", 15, {}, {0, 18}},
        {"wide", 10, {300, 0}, {300, 12}},
        {"box", 10, {100, 50}, {100, 50}},
    };
    for (const Case& c : cases) {
        SystemFontLabel* label = SystemFontLabel::create(c.text, "arial", c.fontSize, c.dimensions);
        ASSERT_NE(label, nullptr);
        // Compared with a small tolerance because the factors 0.55 and 1.2 have no exact float
        // form.
        EXPECT_NEAR(label->getContentSize().width, c.expected.width, 1e-3) << c.text;
        EXPECT_NEAR(label->getContentSize().height, c.expected.height, 1e-3) << c.text;
    }
}

TEST_F(LabelTest, SystemFontLabelDrawsOneTextRunAndTakesBadSizesAsDefault) {
    SystemFontLabel* label = SystemFontLabel::create("我", "arial", 15);
    ASSERT_NE(label, nullptr);
    label->setTextColor({0, 0, 255, 255});
    label->setAlignment(TextAlign::Right);
    label->setOpacity(128);
    auto cmds = drawn(label);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].kind, DrawCommand::Kind::Text);
    EXPECT_EQ(cmds[0].text, "我");
    EXPECT_EQ(cmds[0].font, "arial");
    EXPECT_EQ(cmds[0].fontSize, 15);
    // The command carries the alignment as a plain number, and 2 stands for right.
    EXPECT_EQ(cmds[0].horizontalAlign, 2);
    EXPECT_EQ(cmds[0].color.b, 255);
    EXPECT_EQ(cmds[0].color.r, 0);
    // The text colour is fully opaque, so the alpha comes from the opacity. One step either way is
    // allowed for rounding.
    EXPECT_NEAR(cmds[0].color.a, 128, 1);
    // One full-width character at 15, and a line height of 1.2 * 15 = 18.
    EXPECT_EQ(cmds[0].size, Size(15, 18));

    label->setString("");
    EXPECT_TRUE(drawn(label).empty()) << "an empty text draws nothing";

    label->setFontSize(-3);
    // A size that cannot be used is replaced by the default and logged, so the label stays usable.
    EXPECT_EQ(label->getFontSize(), SystemFontLabel::kDefaultFontSize);
    EXPECT_EQ(logs->count("is no size"), 1u);
}

}  // namespace
