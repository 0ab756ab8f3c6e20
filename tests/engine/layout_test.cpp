// Layout files: the shipped screens hold every widget the game binds, damaged files give nothing
// and one log line, smaller faults are logged and the rest of the screen loads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/FileSystem.h"
#include "engine/Layout.h"
#include "engine/Node.h"
#include "engine/SpriteFrames.h"
#include "engine/Widgets.h"
#include "testkit.h"

using engine::BitmapText;
using engine::Button;
using engine::CheckBox;
using engine::ImageView;
using engine::LayoutReader;
using engine::LoadingBar;
using engine::LoadingBarDirection;
using engine::Panel;
using engine::Size;
using engine::Text;
using engine::TextureSource;
using engine::Vec2;
using engine::Widget;

namespace {

// Names `format` filled with each of `numbers`.
std::vector<std::string> numbered(const char* format, std::initializer_list<int> numbers) {
    // The names come out in the order of the numbers: "btn_buy_%d" with {1, 2} gives btn_buy_1 and
    // btn_buy_2.
    std::vector<std::string> out;
    for (int n : numbers) {
        char name[64];
        // The format has to take exactly one int. A result longer than 63 characters is cut to fit
        // the buffer, and the shortened name would then be looked up in vain.
        std::snprintf(name, sizeof name, format, n);
        out.emplace_back(name);
    }
    return out;
}

// Wraps the JSON of a root widget in a valid header. The root text is pasted in unchecked, so a
// test can pass a broken or odd root and know that the header is not what fails.
std::string layoutWithRoot(const std::string& root) {
    return R"({"format": "runa-layout", "version": 1, "designSize": {"width": 800, "height": 480},
              "root": )" +
           root + "}";
}

// A widget of `type` with the keys in `extra` (a JSON fragment ending in a comma, or empty).
std::string widgetJson(const std::string& type, const std::string& name, const std::string& extra,
                       const std::string& children = "") {
    // The children key always follows `extra`, which is why a non-empty `extra` needs its trailing
    // comma. `children` holds objects separated by commas, with none after the last. Names are
    // pasted without escaping, which lets a test put raw bytes into one. Type Panel, name w and
    // nothing else gives {"type": "Panel", "name": "w", "children": []}.
    return R"({"type": ")" + type + R"(", "name": ")" + name + "\", " + extra + R"("children": [)" +
           children + "]}";
}

// Fixture for the layout tests: it makes the shipped resources findable, writes two small pictures
// into the test's data directory and reads back what was logged. The tests clear logs->lines
// themselves when they want to count the lines of one load only.
class LayoutTest : public testkit::EngineTest {
  protected:
    // The two pictures differ in size, 40 x 20 and 60 x 30, so a widget that takes its size from a
    // picture shows which one it used. EachWidgetTypeReadsItsOwnKeys relies on the 40 x 20 of
    // a.png.
    void SetUp() override {
        EngineTest::SetUp();
        engine::FileSystem::instance().addSearchPath("res");
        testkit::writeFile(dataDir + "/pic/a.png", testkit::pngHeader(40, 20));
        testkit::writeFile(dataDir + "/pic/b.png", testkit::pngHeader(60, 30));
    }

    // Gives the full path of a picture written in SetUp. Pictures report this same path as their
    // name, so tests compare name() with it.
    std::string pic(const char* name) const { return dataDir + "/pic/" + name + ".png"; }

    // Lines at warning level or above.
    std::size_t complaints() const {
        // Counts over whatever logs->lines holds now, so lines from an earlier load count too
        // unless the test cleared them. The comparison relies on the log levels being declared in
        // order of severity.
        std::size_t n = 0;
        for (const testkit::LogLine& line : logs->lines) {
            n += line.level >= engine::LogLevel::Warning ? 1 : 0;
        }
        return n;
    }

    // Joins the log into one text for failure messages, so a failed load shows the reader's own
    // reasons beside the assertion.
    std::string allLines() const {
        std::string out;
        for (const testkit::LogLine& line : logs->lines) {
            out += "[" + line.tag + "] " + line.message + "\n";
        }
        return out;
    }
};

// ---- the shipped layouts ------------------------------------------------------------------------

struct ShippedLayout {
    // Passed to LayoutReader::load as it stands, and used as the trace label when a check fails.
    const char* file;
    // This list and the next four are looked up by type as well as by name: a widget with the
    // right name but another class counts as missing.
    std::vector<std::string> buttons;
    std::vector<std::string> checkBoxes;
    std::vector<std::string> images;
    std::vector<std::string> bitmapTexts;
    std::vector<std::string> bars;
    std::vector<std::string> anyWidgets;  // looked up only for their size or visibility
};

// The table of screens and the names looked up in each. A widget renamed or removed in a layout
// file makes the test below fail, so a deliberate change there needs the same change here.
std::vector<ShippedLayout> shippedLayouts() {
    // Joins several name lists into one, keeping their order, so that fixed names and numbered
    // ones can share a field.
    auto concat = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (auto& part : parts) {
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    };
    // The hero and pet screens hold the same widget names, so one description serves both. Its
    // file name stays empty until each copy below sets its own; this object itself is never
    // returned.
    const ShippedLayout panel = {
        "",
        concat({numbered("btn_upgrade_%d", {0, 1, 2}), {"btn_close"}}),
        numbered("chb_%d", {0, 1, 2}),
        {},
        concat({numbered("tbf_lv_%d", {0, 1, 2}), numbered("tbf_upgrade_%d", {0, 1, 2}),
                numbered("tbf_coin_%d", {0, 1, 2}), numbered("tbf_score_%d", {0, 1, 2})}),
        numbered("LoadingBar_%d", {0, 1, 2}),
        numbered("Image_select_%d", {0, 1, 2}),
    };
    // A full copy, so setting its file name leaves `panel` and the pet copy untouched.
    ShippedLayout hero = panel;
    hero.file = "HeroLayer.csb";
    ShippedLayout pet = panel;
    pet.file = "PetLayer.csb";
    return {
        {"MainScene.csb",
         concat({{"btn_coin", "btn_life", "btn_sign", "btn_set", "btn_achievement"},
                 numbered("btn_mode_%d", {1, 2, 3, 4})}),
         {},
         {"Image_light", "Image_unlock2", "Image_unlock3"},
         {},
         {},
         {"sp_max_mile"}},
        {"PropScene.csb",
         concat({{"btn_back", "btn_coin", "btn_life", "btn_hero", "btn_pet", "btn_start"},
                 numbered("btn_buy_%d", {1, 2, 3, 4})}),
         {},
         concat({{"Image_light"},
                 numbered("Image_%d", {1, 2, 3, 4}),
                 numbered("Image_coin_%d", {1, 2, 3, 4})}),
         {},
         {},
         concat({{"sp_max_mile"}, numbered("Image_bg_%d", {1, 2, 3, 4})})},
        hero,
        pet,
        {"SetLayer.csb", {"btn_close"}, {"chb_music", "chb_sound"}, {}, {}, {}, {}},
        {"signLayer.csb",
         {"btn_close", "btn_buy"},
         {},
         numbered("Image_%d", {1, 2, 3, 4, 5, 6, 7}),
         {},
         {},
         {}},
    };
}

// Checks each file of the table in turn: the root loads, the listed names are found with their
// types, and nothing at warning level or above is logged.
TEST_F(LayoutTest, EveryShippedLayoutLoadsWholeWithEveryWidgetTheScreensLookUp) {
    // Layouts are read after the sheets, as the game does.
    ASSERT_TRUE(engine::FrameLibrary::instance().loadSheet("box.plist"));
    for (const ShippedLayout& expected : shippedLayouts()) {
        SCOPED_TRACE(expected.file);
        // Without this, a complaint from one layout would also be counted against the layouts
        // after it.
        logs->lines.clear();
        Widget* root = LayoutReader::load(expected.file);
        // A missing root ends the whole test, so the layouts after it are not tried in that run.
        ASSERT_NE(root, nullptr) << allLines();
        // Takes the lookup as a parameter because each list needs another widget type. EXPECT lets
        // the loop go on, so one run reports all the missing names of a layout, not just the
        // first.
        auto check = [&](const std::vector<std::string>& names, auto typed) {
            for (const std::string& name : names) {
                EXPECT_NE(typed(name), nullptr) << name;
            }
        };
        // findWidgetAs gives null both for a name that is absent and for a widget of another type;
        // the log in the failure message tells the two apart.
        check(expected.buttons,
              [&](const std::string& n) { return engine::findWidgetAs<Button>(root, n); });
        check(expected.checkBoxes,
              [&](const std::string& n) { return engine::findWidgetAs<CheckBox>(root, n); });
        check(expected.images,
              [&](const std::string& n) { return engine::findWidgetAs<ImageView>(root, n); });
        check(expected.bitmapTexts,
              [&](const std::string& n) { return engine::findWidgetAs<BitmapText>(root, n); });
        check(expected.bars,
              [&](const std::string& n) { return engine::findWidgetAs<LoadingBar>(root, n); });
        check(expected.anyWidgets,
              [&](const std::string& n) { return engine::findWidget(root, n); });
        // Every picture and font of a shipped screen is there.
        EXPECT_EQ(complaints(), 0u) << allLines();
    }
}

// Finding the widgets is not enough for some screens. This test pins the starting state, nesting
// and placement in the shipped files that the screens take for granted.
TEST_F(LayoutTest, ShippedLayoutsKeepWhatTheScreensRelyOn) {
    ASSERT_TRUE(engine::FrameLibrary::instance().loadSheet("box.plist"));
    // The settings dialog only unselects a switch that is off, so both start selected.
    Widget* set = LayoutReader::load("SetLayer.csb");
    ASSERT_NE(set, nullptr);
    for (const char* name : {"chb_music", "chb_sound"}) {
        CheckBox* box = engine::findWidgetAs<CheckBox>(set, name);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isSelected()) << name;
    }
    // The price texts are looked up inside their own upgrade buttons.
    for (const char* file : {"HeroLayer.csb", "PetLayer.csb"}) {
        Widget* root = LayoutReader::load(file);
        ASSERT_NE(root, nullptr);
        for (int i = 0; i < 3; ++i) {
            const std::string button = "btn_upgrade_" + std::to_string(i);
            Widget* upgrade = engine::findWidget(root, button);
            ASSERT_NE(upgrade, nullptr);
            // The search starts at the button, not at the root, so a price text moved elsewhere in
            // the layout fails here even though the whole-screen lookup above would still find it.
            EXPECT_NE(engine::findWidgetAs<BitmapText>(upgrade, "tbf_upgrade_" + std::to_string(i)),
                      nullptr)
                << file << " " << button;
        }
    }
    // Screens are laid out in design points and added at the layer's origin.
    Widget* main = LayoutReader::load("MainScene.csb");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->getContentSize(), Size(800, 480));
    // A layout that leaves the anchor out gets (0.5, 0.5), as AbsentKeysTakeTheirDefaults shows,
    // so the file has to state (0, 0) for its root. With a centred anchor the screen would sit
    // half its size too far left and down.
    EXPECT_EQ(main->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(main->getPosition(), Vec2(0, 0));
}

// ---- files that do not load -------------------------------------------------------------------

TEST_F(LayoutTest, DamagedFilesGiveNothingAndOneLogLine) {
    // One leaf inside kMaxDepth panels makes kMaxDepth + 1 levels, the smallest tree that is
    // refused. TheDepthLimitItselfStillLoads builds the tree one level smaller.
    std::string tooDeep = widgetJson("Panel", "leaf", "");
    for (int i = 0; i < LayoutReader::kMaxDepth; ++i) {
        tooDeep = widgetJson("Panel", "", "", tooDeep);
    }
    // These brackets are never closed, so the text is no JSON in any case. The point is that the
    // reader returns at all: one nested call for each of 100000 levels could exhaust the stack.
    const std::string brackets(100000, '[');
    // The same for objects, which nest through a key and its value rather than directly: 50000
    // levels of {"a": with nothing closed. The lambda runs at once, so the finished string can be
    // const.
    const std::string objects = [] {
        std::string s;
        for (int i = 0; i < 50000; ++i) {
            s += R"({"a":)";
        }
        return s;
    }();
    // `what` names the case in failure messages; `bytes` is the entire file content handed to the
    // parser.
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The header cases mostly spoil one key and keep a root that is valid in itself, so it is the
    // header that gets them refused. The text cut at 60 bytes ends inside the "width" key of the
    // design size, in the middle of a string.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not JSON", "this is no layout"},
        {"cut short", layoutWithRoot(widgetJson("Panel", "root", "")).substr(0, 60)},
        {"an array", "[1, 2, 3]"},
        {"a string", "\"runa-layout\""},
        {"no format", R"({"version": 1, "root": {"type": "Panel"}})"},
        {"another format", R"({"format": "other", "version": 1, "root": {"type": "Panel"}})"},
        {"format not a string", R"({"format": 7, "version": 1, "root": {"type": "Panel"}})"},
        {"no version", R"({"format": "runa-layout", "root": {"type": "Panel"}})"},
        {"a newer version",
         R"({"format": "runa-layout", "version": 2, "root": {"type": "Panel"}})"},
        {"version as text",
         R"({"format": "runa-layout", "version": "1", "root": {"type": "Panel"}})"},
        {"version 1.5", R"({"format": "runa-layout", "version": 1.5, "root": {"type": "Panel"}})"},
        {"no root", R"({"format": "runa-layout", "version": 1})"},
        {"root not an object", R"({"format": "runa-layout", "version": 1, "root": [1]})"},
        {"root null", R"({"format": "runa-layout", "version": 1, "root": null})"},
        {"widgets too deep", layoutWithRoot(tooDeep)},
        {"brackets too deep", brackets},
        {"objects too deep", objects},
        {"bytes that are no UTF-8", layoutWithRoot(widgetJson("Panel", "\xff\xfe", ""))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logs->lines.clear();
        // parse works on bytes in memory; the name given with them is only checked as part of the
        // log line below.
        EXPECT_EQ(LayoutReader::parse(c.bytes, "bad.csb"), nullptr);
        // This has to be an ASSERT, since the next line reads lines[0]. Lines of every level count
        // here, so an extra informational line would fail the case too.
        ASSERT_EQ(logs->lines.size(), 1u) << allLines();
        EXPECT_NE(logs->lines[0].message.find("bad.csb"), std::string::npos) << allLines();
    }
}

// The counterpart of the "widgets too deep" case: together they fix the limit exactly, so a change
// of the comparison by one fails one of the two tests.
TEST_F(LayoutTest, TheDepthLimitItselfStillLoads) {
    std::string tree = widgetJson("Button", "deepest", "");
    // The loop starts at 1 because the button is already the first level: kMaxDepth - 1 panels
    // around it make kMaxDepth levels in all.
    for (int i = 1; i < LayoutReader::kMaxDepth; ++i) {
        tree = widgetJson("Panel", "", "", tree);
    }
    Widget* root = LayoutReader::parse(layoutWithRoot(tree));
    ASSERT_NE(root, nullptr) << allLines();
    EXPECT_NE(engine::findWidgetAs<Button>(root, "deepest"), nullptr);
}

// A file that cannot be read behaves like a damaged one: a null root and a single log line, with
// an empty name treated no differently.
TEST_F(LayoutTest, MissingFilesGiveNothingAndOneLogLine) {
    for (const char* name : {"NoSuchScene.csb", "", "ui"}) {
        SCOPED_TRACE(name);
        logs->lines.clear();
        EXPECT_EQ(LayoutReader::load(name), nullptr);
        EXPECT_EQ(logs->lines.size(), 1u) << allLines();
    }
}

// A screen opened again builds new widgets from the file read the first time; what one screen
// changes in its widgets leaves the next one alone. A file rewritten on disk is read anew.
TEST_F(LayoutTest, AFileIsReadOnceAndEveryLoadBuildsItsOwnWidgets) {
    const std::string file = dataDir + "/ui/once.csb";
    // The design size is damaged: said when the file is read, not again at every load.
    const auto layout = [](const char* text) {
        return R"({"format": "runa-layout", "version": 1, "designSize": 5, "root": )" +
               widgetJson("Panel", "root", "",
                          widgetJson("Text", "t", std::string(R"("text": ")") + text + "\", ")) +
               "}";
    };
    testkit::writeFile(file, layout("first"));

    Widget* one = LayoutReader::load(file);
    Widget* two = LayoutReader::load(file);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    // Two loads, one message: the second load was served from what the first one had read.
    EXPECT_EQ(logs->count("designSize"), 1u) << allLines();
    // Asking twice without a change on disk gives the same definition, not an equal one built
    // again and logged again.
    EXPECT_EQ(LayoutReader::definition(file), LayoutReader::definition(file));

    Text* text = engine::findWidgetAs<Text>(one, "t");
    ASSERT_NE(text, nullptr);
    // The change goes through the first screen's widget. Were widgets or their text shared with
    // the stored definition, the third load would show this string instead of "first".
    text->setString("changed by its screen");
    Widget* three = LayoutReader::load(file);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(engine::findWidgetAs<Text>(three, "t")->getString(), "first");

    // Kept from before the rewrite, so that the comparison at the end can tell a fresh definition
    // from the old one.
    const auto before = LayoutReader::definition(file);
    // The new text is 13 characters longer, so the file changes in size as well as in content,
    // even if both writes get the same timestamp.
    testkit::writeFile(file, layout("second, and longer"));
    Widget* four = LayoutReader::load(file);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(engine::findWidgetAs<Text>(four, "t")->getString(), "second, and longer");
    EXPECT_NE(LayoutReader::definition(file), before);
    // One message for each of the two versions read. The definition calls and the repeated loads
    // in between added none.
    EXPECT_EQ(logs->count("designSize"), 2u) << allLines();
}

// ---- what a layout says ---------------------------------------------------------------------

TEST_F(LayoutTest, CommonKeysPlaceTheWidgets) {
    // Nearly all the values differ from the defaults tested in AbsentKeysTakeTheirDefaults, so a
    // key that is ignored shows up as a wrong value. The fractions 80.5 and 0.5 are exact in a
    // float, which allows the plain equality checks below.
    const std::string child = widgetJson("ImageView", "img",
                                         R"("tag": 7, "position": {"x": 120, "y": 80.5},
           "anchor": {"x": 0, "y": 1}, "size": {"width": 40, "height": 20}, "visible": false,
           "scale": {"x": 2, "y": 0.5}, "rotation": 30, "opacity": 128,
           "color": {"r": 10, "g": 20, "b": 30}, "picture": {"file": ")" +
                                             pic("a") + R"("},)");
    const std::string root =
        widgetJson("Panel", "root",
                   R"("size": {"width": 800, "height": 480}, "anchor": {"x": 0, "y": 0},)", child);
    Widget* layout = LayoutReader::parse(layoutWithRoot(root));
    ASSERT_NE(layout, nullptr) << allLines();
    auto* img = engine::findWidgetAs<ImageView>(layout, "img");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->getParent(), layout);
    EXPECT_EQ(img->getTag(), 7);
    EXPECT_EQ(img->getPosition(), Vec2(120, 80.5f));
    EXPECT_EQ(img->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(img->getContentSize(), Size(40, 20));
    EXPECT_FALSE(img->isVisible());
    EXPECT_EQ(img->getScaleX(), 2.0f);
    EXPECT_EQ(img->getScaleY(), 0.5f);
    EXPECT_EQ(img->getRotation(), 30.0f);
    EXPECT_EQ(img->getOpacity(), 128);
    // The outer parentheses keep the commas inside the braces from being read as further arguments
    // of the macro.
    EXPECT_EQ(img->getColor(), (engine::Color3{10, 20, 30}));
    EXPECT_EQ(img->picture().source(), TextureSource::File);
    EXPECT_EQ(complaints(), 0u) << allLines();
}

TEST_F(LayoutTest, AbsentKeysTakeTheirDefaults) {
    // Written by hand because widgetJson always adds a name and a children list, and here both
    // have to be absent.
    Widget* layout = LayoutReader::parse(layoutWithRoot(R"({"type": "Panel"})"));
    ASSERT_NE(layout, nullptr) << allLines();
    EXPECT_EQ(layout->getName(), "");
    EXPECT_EQ(layout->getTag(), -1);
    EXPECT_EQ(layout->getPosition(), Vec2(0, 0));
    EXPECT_EQ(layout->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(layout->getContentSize(), Size(0, 0));
    EXPECT_TRUE(layout->isVisible());
    EXPECT_EQ(layout->getScaleX(), 1.0f);
    EXPECT_EQ(layout->getOpacity(), 255);
    EXPECT_EQ(layout->getColor(), engine::colors::white);
    EXPECT_EQ(layout->getChildrenCount(), 0u);
    // Leaving keys out is no fault: the defaults apply without a warning.
    EXPECT_EQ(complaints(), 0u) << allLines();
}

TEST_F(LayoutTest, SiblingsDrawByZOrderThenFileOrder) {
    // An absent zOrder counts as 0. The values in file order are 5, 0, -1, 0, so the drawing order
    // is under (-1), first (0), second (0), top (5), with the tie settled by the place in the
    // file.
    const std::string children = widgetJson("Panel", "top", R"("zOrder": 5,)") + "," +
                                 widgetJson("Panel", "first", "") + "," +
                                 widgetJson("Panel", "under", R"("zOrder": -1,)") + "," +
                                 widgetJson("Panel", "second", "");
    Widget* layout = LayoutReader::parse(layoutWithRoot(widgetJson("Panel", "root", "", children)));
    ASSERT_NE(layout, nullptr) << allLines();
    std::vector<std::string> order;
    // getChildren is read without sorting here, so the list itself has to be in drawing order
    // already.
    for (engine::Node* child : layout->getChildren()) {
        order.push_back(child->getName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"under", "first", "second", "top"}));
}

TEST_F(LayoutTest, EachWidgetTypeReadsItsOwnKeys) {
    const std::string a = pic("a");
    const std::string b = pic("b");
    // One child for each widget type, plus a second button, so that a bare button and one with all
    // its keys set can be compared.
    const std::string children =
        widgetJson("Button", "plain", R"("normal": {"file": ")" + a + R"("},)") + "," +
        widgetJson("Button", "full",
                   R"("normal": {"file": ")" + a + R"("}, "pressed": {"file": ")" + b +
                       R"("}, "disabled": {"file": ")" + b +
                       R"("}, "zoomOnPress": false, "enabled": false,
            "title": {"text": "OK", "font": "arial", "fontSize": 24, "color": {"r": 1, "g": 2, "b": 3}},)") +
        "," +
        widgetJson("CheckBox", "box",
                   R"("box": {"file": ")" + a + R"("}, "mark": {"file": ")" + b +
                       R"("}, "selected": true,)") +
        "," + widgetJson("Text", "text", R"("text": "hello", "font": "arial", "fontSize": 10,
            "textColor": {"r": 255, "g": 0, "b": 0}, "size": {"width": 999, "height": 999},)") +
        "," + widgetJson("BitmapText", "bmf", R"("fntFile": "font/ziti_3.fnt", "text": "12",)") +
        "," +
        widgetJson(
            "LoadingBar", "bar",
            R"("picture": {"file": ")" + b + R"("}, "percent": 40, "direction": "rightToLeft",)") +
        "," +
        widgetJson("Panel", "panel",
                   R"("backgroundColor": {"r": 9, "g": 8, "b": 7},
            "backgroundOpacity": 100, "backgroundPicture": {"file": ")" +
                       a + R"("}, "clipping": true,)");
    Widget* layout = LayoutReader::parse(layoutWithRoot(widgetJson("Panel", "root", "", children)));
    ASSERT_NE(layout, nullptr) << allLines();
    // No complaint also means that each key used above was accepted as it is written here.
    EXPECT_EQ(complaints(), 0u) << allLines();

    Button* plain = engine::findWidgetAs<Button>(layout, "plain");
    ASSERT_NE(plain, nullptr);
    // Layout buttons zoom unless the file says otherwise; missing looks fall back to normal.
    EXPECT_TRUE(plain->isPressedActionEnabled());
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_TRUE(plain->isTouchEnabled());
    EXPECT_TRUE(plain->pressedPicture().empty());
    // No size was given for this button, so it takes the 40 x 20 of its normal picture.
    EXPECT_EQ(plain->getContentSize(), Size(40, 20));

    Button* full = engine::findWidgetAs<Button>(layout, "full");
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(full->isPressedActionEnabled());
    EXPECT_FALSE(full->isEnabled());
    EXPECT_EQ(full->pressedPicture().name(), b);
    // Compares addresses, because pressed and disabled use the same file and their names could not
    // tell which look is shown. The button is disabled by the file, so the disabled one is
    // expected.
    EXPECT_EQ(&full->shownPicture(), &full->disabledPicture());
    EXPECT_EQ(full->getTitleText(), "OK");
    EXPECT_EQ(full->getTitleFontSize(), 24.0f);
    EXPECT_EQ(full->getTitleColor(), (engine::Color3{1, 2, 3}));

    CheckBox* box = engine::findWidgetAs<CheckBox>(layout, "box");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(box->markPicture().name(), b);

    Text* text = engine::findWidgetAs<Text>(layout, "text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "hello");
    EXPECT_EQ(text->getFontSize(), 10.0f);
    EXPECT_EQ(text->getTextColor(), engine::colors::red);
    // Measured, not the file's estimate.
    EXPECT_EQ(text->getContentSize(), text->label()->getContentSize());

    BitmapText* bmf = engine::findWidgetAs<BitmapText>(layout, "bmf");
    ASSERT_NE(bmf, nullptr);
    EXPECT_EQ(bmf->getString(), "12");
    ASSERT_NE(bmf->label(), nullptr);
    // Only a width above zero is required, so the test does not depend on the glyph sizes of the
    // shipped font.
    EXPECT_GT(bmf->getContentSize().width, 0.0f);

    LoadingBar* bar = engine::findWidgetAs<LoadingBar>(layout, "bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getPercent(), 40.0f);
    EXPECT_EQ(bar->getDirection(), LoadingBarDirection::RightToLeft);

    Panel* panel = engine::findWidgetAs<Panel>(layout, "panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBackgroundColor(), (engine::Color3{9, 8, 7}));
    EXPECT_EQ(panel->getBackgroundOpacity(), 100);
    EXPECT_EQ(panel->backgroundPicture().name(), a);
    EXPECT_TRUE(panel->isClippingEnabled());
}

// In contrast to DamagedFilesGiveNothingAndOneLogLine, the header and the JSON are sound here and
// a single value or reference is wrong. The widget must still be built and at least one warning
// logged.
TEST_F(LayoutTest, SmallFaultsAreLoggedAndTheRestLoads) {
    struct Case {
        const char* what;
        std::string widget;
        // Runs on the widget named w after the load. An ASSERT inside a check leaves that check
        // only, so the later cases still run.
        std::function<void(Widget*)> check;
    };
    // Faults are handled per value, not per widget: a position with x "ten" and y 5 becomes (0,
    // 5), and a tag of 2.5 is not rounded but falls back to -1.
    const std::vector<Case> cases = {
        {"position of the wrong type",
         widgetJson("Panel", "w", R"("position": {"x": "ten", "y": 5},)"),
         [](Widget* w) { EXPECT_EQ(w->getPosition(), Vec2(0, 5)); }},
        {"size not an object", widgetJson("Panel", "w", R"("size": 12,)"),
         [](Widget* w) { EXPECT_EQ(w->getContentSize(), Size(0, 0)); }},
        {"visible as a number", widgetJson("Panel", "w", R"("visible": 0,)"),
         [](Widget* w) { EXPECT_TRUE(w->isVisible()); }},
        {"tag with a fraction", widgetJson("Panel", "w", R"("tag": 2.5,)"),
         [](Widget* w) { EXPECT_EQ(w->getTag(), -1); }},
        {"unknown type keeps name and children",
         widgetJson("Slider", "w", "", widgetJson("Button", "inner", "")),
         [](Widget* w) {
             // An unknown or absent type becomes a Panel, which lets the children below it load as
             // usual.
             EXPECT_NE(dynamic_cast<Panel*>(w), nullptr);
             EXPECT_NE(engine::findWidgetAs<Button>(w, "inner"), nullptr);
         }},
        {"no type", R"({"name": "w", "children": []})",
         [](Widget* w) { EXPECT_NE(dynamic_cast<Panel*>(w), nullptr); }},
        {"a child that is no object",
         widgetJson("Panel", "w", "", "17, " + widgetJson("Panel", "kept", "")),
         [](Widget* w) {
             // The number 17 is dropped and the panel after it is kept, so one bad entry does not
             // end the list.
             EXPECT_EQ(w->getChildrenCount(), 1u);
             EXPECT_NE(engine::findWidget(w, "kept"), nullptr);
         }},
        {"children not an array", R"({"type": "Panel", "name": "w", "children": {}})",
         [](Widget* w) { EXPECT_EQ(w->getChildrenCount(), 0u); }},
        {"a missing picture keeps the size",
         widgetJson("ImageView", "w", R"("picture": {"file": "ui/none.png"},
            "size": {"width": 30, "height": 10},)"),
         [](Widget* w) {
             auto* img = dynamic_cast<ImageView*>(w);
             ASSERT_NE(img, nullptr);
             EXPECT_TRUE(img->picture().empty());
             // With no picture to take a size from, the size in the file stands, so the widget
             // keeps its place in the layout.
             EXPECT_EQ(img->getContentSize(), Size(30, 10));
         }},
        {"a missing frame", widgetJson("ImageView", "w", R"("picture": {"frame": "nope.png"},)"),
         [](Widget* w) { EXPECT_TRUE(dynamic_cast<ImageView*>(w)->picture().empty()); }},
        {"a picture with both names",
         widgetJson("ImageView", "w", R"("picture": {"file": "a.png", "frame": "b.png"},)"),
         [](Widget* w) { EXPECT_TRUE(dynamic_cast<ImageView*>(w)->picture().empty()); }},
        {"a button without a normal look",
         widgetJson("Button", "w", R"("size": {"width": 50, "height": 40},)"),
         [](Widget* w) { EXPECT_EQ(w->getContentSize(), Size(50, 40)); }},
        {"a bitmap text whose font is missing",
         widgetJson("BitmapText", "w", R"("fntFile": "font/none.fnt", "text": "7",
            "size": {"width": 20, "height": 28},)"),
         [](Widget* w) {
             auto* t = dynamic_cast<BitmapText*>(w);
             ASSERT_NE(t, nullptr);
             // No label can be made without the font, yet the string and the size are kept on the
             // widget.
             EXPECT_EQ(t->label(), nullptr);
             EXPECT_EQ(t->getString(), "7");
             EXPECT_EQ(t->getContentSize(), Size(20, 28));
         }},
        {"an unknown bar direction", widgetJson("LoadingBar", "w", R"("direction": "upwards",)"),
         [](Widget* w) {
             EXPECT_EQ(dynamic_cast<LoadingBar*>(w)->getDirection(),
                       LoadingBarDirection::LeftToRight);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logs->lines.clear();
        // The faulty widget is put below a sound root, which also shows that the fault does not
        // spread to its parent.
        Widget* root =
            LayoutReader::parse(layoutWithRoot(widgetJson("Panel", "root", "", c.widget)));
        ASSERT_NE(root, nullptr) << allLines();
        EXPECT_GE(complaints(), 1u);
        Widget* w = engine::findWidget(root, "w");
        ASSERT_NE(w, nullptr) << allLines();
        c.check(w);
    }
}

TEST_F(LayoutTest, NumbersOutOfRangeAreClamped) {
    // Each value lies outside its range: opacity 300 becomes 255, the colour (-5, 256, 1e300)
    // becomes (0, 255, 255), percent 150 becomes 100, the tag stops at the largest int and the
    // width of -40 becomes 0 while the height of 10 stays.
    const std::string widget = widgetJson("LoadingBar", "w", R"("opacity": 300,
        "color": {"r": -5, "g": 256, "b": 1e300}, "percent": 150, "tag": 99999999999,
        "position": {"x": 1e300, "y": -1e300}, "size": {"width": -40, "height": 10},)");
    Widget* root = LayoutReader::parse(layoutWithRoot(widgetJson("Panel", "root", "", widget)));
    ASSERT_NE(root, nullptr) << allLines();
    auto* bar = engine::findWidgetAs<LoadingBar>(root, "w");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getOpacity(), 255);
    EXPECT_EQ(bar->getColor(), (engine::Color3{0, 255, 255}));
    EXPECT_EQ(bar->getPercent(), 100.0f);
    EXPECT_EQ(bar->getTag(), std::numeric_limits<int>::max());
    // 1e300 is beyond the range of a float and would turn into infinity if merely converted. Only
    // finiteness is required, not a particular limit.
    EXPECT_TRUE(std::isfinite(bar->getPositionX()));
    EXPECT_TRUE(std::isfinite(bar->getPositionY()));
    EXPECT_EQ(bar->getContentSize(), Size(0, 10));
}

TEST_F(LayoutTest, AFloodOfFaultsIsLoggedBriefly) {
    std::string children;
    for (int i = 0; i < 500; ++i) {
        // The comma goes before each entry but the first, since JSON allows none after the last.
        children += (i == 0 ? "" : ",") + std::string("17");
    }
    Widget* root = LayoutReader::parse(layoutWithRoot(widgetJson("Panel", "root", "", children)));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), 0u);
    // 500 faulty children must not give 500 lines. The bound is loose on purpose of the check: it
    // leaves the exact cut-off to the reader.
    EXPECT_LT(logs->lines.size(), 50u);
}

// ---- finding widgets --------------------------------------------------------------------------

TEST_F(LayoutTest, WidgetsAreFoundByNameAtAnyDepth) {
    // The tree is root with row and the second btn; row holds the first btn and a plain node, and
    // that node holds deep. Two widgets share the name btn to show which one a search returns.
    Panel* root = Panel::create();
    root->setName("root");
    Widget* row = Widget::create();
    row->setName("row");
    Button* first = Button::create();
    first->setName("btn");
    Button* second = Button::create();
    second->setName("btn");
    // A plain node between widgets does not hide what lies below it.
    engine::Node* holder = engine::Node::create();
    holder->setName("holder");
    Text* deep = Text::create();
    deep->setName("deep");
    holder->addChild(deep);
    row->addChild(first);
    row->addChild(holder);
    root->addChild(row);
    // Added last but with z-order -1, so it is drawn, and searched, before the row.
    root->addChild(second, -1);

    // The search includes the widget it starts from.
    EXPECT_EQ(engine::findWidget(root, "root"), root);
    EXPECT_EQ(engine::findWidget(root, "deep"), deep);
    EXPECT_EQ(row->findByName("deep"), deep);
    // The first in drawing order: the sibling drawn under the row comes first.
    EXPECT_EQ(engine::findWidget(root, "btn"), second);
    // Starting at the row limits the search to what lies below it, so the other btn is out of
    // reach.
    EXPECT_EQ(row->findByName("btn"), first);
    // The plain node is searched through but never returned, as it is no Widget, even though its
    // name matches.
    EXPECT_EQ(engine::findWidget(root, "holder"), nullptr);
    EXPECT_EQ(engine::findWidget(root, "none"), nullptr);
    EXPECT_EQ(engine::findWidget(nullptr, "root"), nullptr);

    logs->lines.clear();
    EXPECT_EQ(engine::findWidgetAs<Button>(root, "deep"), nullptr);
    EXPECT_EQ(engine::findWidgetAs<Button>(root, "none"), nullptr);
    // One line for the widget of the wrong type and one for the missing name: the typed lookup
    // reports both kinds of failure.
    EXPECT_EQ(logs->lines.size(), 2u);
    EXPECT_EQ(engine::findWidgetAs<Text>(root, "deep"), deep);
}

}  // namespace
