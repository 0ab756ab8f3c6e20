// The first screens a player meets, reached headless with taps as a finger would, and checked in
// the picture (the buttons of that screen in their colours at their places) and in the report
// (what that screen leaves behind in the store), so a black, blank or wrong screen fails.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PngCodec.h"
#include "e2e_util.h"

namespace {

namespace fs = std::filesystem;

using e2e::fileText;
using e2e::shellQuoted;

using e2e::storedValue;

enum class Hue { Red, Orange, Yellow, Green, Blue, Purple };

const char* hueName(Hue hue) {
    switch (hue) {
        case Hue::Red:
            return "red";
        case Hue::Orange:
            return "orange";
        case Hue::Yellow:
            return "yellow";
        case Hue::Green:
            return "green";
        case Hue::Blue:
            return "blue";
        case Hue::Purple:
            return "purple";
    }
    return "?";
}

// The colour family of a pixel; none for greys, whites, blacks and dull colours.
std::optional<Hue> hueOf(uint8_t r8, uint8_t g8, uint8_t b8) {
    const float r = r8 / 255.0f;
    const float g = g8 / 255.0f;
    const float b = b8 / 255.0f;
    const float high = std::max({r, g, b});
    const float low = std::min({r, g, b});
    if (high < 0.25f || (high - low) / high < 0.35f) {
        return std::nullopt;
    }
    const float span = high - low;
    float degrees = 0.0f;
    if (high == r) {
        degrees = 60.0f * std::fmod((g - b) / span + 6.0f, 6.0f);
    } else if (high == g) {
        degrees = 60.0f * ((b - r) / span + 2.0f);
    } else {
        degrees = 60.0f * ((r - g) / span + 4.0f);
    }
    if (degrees < 15.0f || degrees >= 345.0f) {
        return Hue::Red;
    }
    if (degrees < 45.0f) {
        return Hue::Orange;
    }
    if (degrees < 70.0f) {
        return Hue::Yellow;
    }
    if (degrees < 170.0f) {
        return Hue::Green;
    }
    if (degrees >= 190.0f && degrees < 255.0f) {
        return Hue::Blue;
    }
    if (degrees >= 255.0f && degrees < 320.0f) {
        return Hue::Purple;
    }
    return std::nullopt;
}

// A place on the screen (touch space: design points, y down) where a screen shows a thing of a
// known colour, such as a button.
struct Spot {
    const char* what;
    int x;
    int y;
    Hue hue;
};

// The share of the 25 x 25 square around a spot that has the given colour family. Text and
// outlines on a button take some of it; a third is plenty for the button itself.
double hueShare(const desktop::Image& image, const Spot& spot) {
    int match = 0;
    int all = 0;
    for (int y = spot.y - 12; y <= spot.y + 12; ++y) {
        for (int x = spot.x - 12; x <= spot.x + 12; ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
                continue;
            }
            const uint8_t* rgb = image.pixel(x, y);
            const auto hue = hueOf(rgb[0], rgb[1], rgb[2]);
            match += hue == spot.hue ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(match) / all;
}

struct Screen {
    const char* name;
    bool returningPlayer;  // false: a first launch with a fresh data directory
    std::vector<std::string> taps;
    int frame;  // the screenshot is taken when this frame is drawn, and the session ends
    std::vector<Spot> spots;
    // What the screen has left in the report by then.
    void (*expectReport)(const nlohmann::json& report);
};

// Failure messages name the screen instead of dumping its bytes.
void PrintTo(const Screen& screen, std::ostream* out) {
    *out << screen.name;
}

void loadingSceneReport(const nlohmann::json& report) {
    // The first launch is set up once the armatures are in; the leaderboard's clock is first
    // started by the start menu, which has not been built.
    EXPECT_EQ(storedValue(report, 2), 1);
    EXPECT_EQ(storedValue(report, 7), 1000);
    EXPECT_FALSE(report["store"].contains("TAG_RANK_TIME"));
}

void startMenuReport(const nlohmann::json& report) {
    EXPECT_TRUE(report["store"].contains("TAG_RANK_TIME")) << "the leaderboard was not built";
    // No pre-run scene yet: today's sign-in has not been counted.
    EXPECT_EQ(storedValue(report, 24), std::nullopt);
    EXPECT_EQ(report["hearts"]["life"], 5);
}

void preRunSceneReport(const nlohmann::json& report) {
    // The first visit of the day counted the sign-in and offered day 1; its claim paid 1000.
    EXPECT_TRUE(storedValue(report, 24).has_value());
    EXPECT_EQ(storedValue(report, 26), 0);
    EXPECT_EQ(storedValue(report, 7), 2000);
    EXPECT_EQ(report["hearts"]["life"], 5);
    EXPECT_TRUE(report["runs"].empty());
}

void runReport(const nlohmann::json& report) {
    EXPECT_EQ(report["hearts"]["life"], 4) << "starting the run costs a heart";
    ASSERT_EQ(report["runs"].size(), 1u);
    EXPECT_EQ(report["runs"][0]["ended"], "unfinished");
    EXPECT_EQ(report["runs"][0]["mode"], 0);
}

const std::vector<Screen>& screens() {
    static const std::vector<Screen> all = {
        {"LoadingScene",
         false,
         {},
         30,
         {{"start button", 600, 380, Hue::Green},
          {"loading tip", 400, 430, Hue::Yellow},
          {"title", 560, 105, Hue::Yellow}},
         loadingSceneReport},
        // The loading scene's start button leads here; where it was, mode 4 now stands.
        {"StartMenu",
         false,
         {"40:660,380"},
         100,
         {{"normal mode", 520, 84, Hue::Green},
          {"fast mode", 520, 184, Hue::Blue},
          {"bounty mode", 520, 284, Hue::Orange},
          {"fourth mode", 660, 384, Hue::Purple},
          {"achievements", 740, 220, Hue::Orange}},
         startMenuReport},
        // Normal mode, then the sign-in offer of the first visit of the day is claimed.
        {"PreRunScene",
         false,
         {"40:660,380", "100:560,84", "160:400,370"},
         220,
         {{"start button", 680, 435, Hue::Red},
          {"hero button", 400, 435, Hue::Blue},
          {"pet button", 535, 435, Hue::Purple}},
         preRunSceneReport},
        // Normal mode, start: the heart flies, the run begins, the HUD and the buttons show.
        {"RunWithHud",
         true,
         {"40:660,380", "100:560,84", "160:700,435"},
         240,
         {{"jump button", 700, 410, Hue::Blue},
          {"slide button", 100, 410, Hue::Orange},
          {"pause toggle", 770, 29, Hue::Blue},
          {"magnet button", 620, 370, Hue::Red}},
         runReport},
    };
    return all;
}

class ScreensTest : public ::testing::TestWithParam<Screen> {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("runa-screens-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(dir);
        }
    }

    void writeReturningPlayer() { e2e::writeSave(dir / "data", e2e::kReturningPlayer); }

    // Runs the headless game; its output goes to a log that a failing test prints.
    int run(const std::vector<std::string>& args) {
        // The daily sign-in counts local days: the same day on every machine.
        std::string command = "TZ=UTC " + shellQuoted(RUNA_EXE);
        for (const auto& a : args) {
            command += " " + shellQuoted(a);
        }
        const fs::path log = dir / "runa.log";
        command += " >" + shellQuoted(log.string()) + " 2>&1 </dev/null";
        const int status = std::system(command.c_str());
        lastLog = fileText(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }

    fs::path dir;
    std::string lastLog;
};

TEST_P(ScreensTest, ReachedWithTapsAndShownOnScreen) {
    const Screen& screen = GetParam();
    if (screen.returningPlayer) {
        writeReturningPlayer();
    }
    const fs::path shot = dir / "screen.png";
    const fs::path reportFile = dir / "report.json";
    std::vector<std::string> args = {"--headless",
                                     "--seed",
                                     "1",
                                     "--frames",
                                     std::to_string(screen.frame),
                                     "--data-dir",
                                     (dir / "data").string(),
                                     "--screenshot",
                                     std::to_string(screen.frame) + ":" + shot.string(),
                                     "--report",
                                     reportFile.string()};
    for (const std::string& tap : screen.taps) {
        args.push_back("--tap");
        args.push_back(tap);
    }
    ASSERT_EQ(run(args), 0) << lastLog;

    const std::string bytes = fileText(shot);
    ASSERT_FALSE(bytes.empty()) << "no screenshot\n" << lastLog;
    const auto image = desktop::decodePng(bytes, shot.string());
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, 800);
    ASSERT_EQ(image->height, 480);
    std::set<uint32_t> colours;
    for (std::size_t i = 0; i + 3 < image->rgba.size(); i += 4) {
        colours.insert(static_cast<uint32_t>(image->rgba[i]) << 16 |
                       static_cast<uint32_t>(image->rgba[i + 1]) << 8 | image->rgba[i + 2]);
    }
    EXPECT_GE(colours.size(), 256u) << "a screen of pictures has many colours";
    for (const Spot& spot : screen.spots) {
        EXPECT_GE(hueShare(*image, spot), 0.3)
            << spot.what << " at (" << spot.x << ", " << spot.y << ") is not " << hueName(spot.hue)
            << "; picture kept in " << dir;
    }

    const auto report = nlohmann::json::parse(fileText(reportFile), nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << lastLog;
    EXPECT_EQ(report["frames"], screen.frame);
    screen.expectReport(report);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreensTest, ::testing::ValuesIn(screens()),
                         [](const ::testing::TestParamInfo<Screen>& param) {
                             return std::string(param.param.name);
                         });

// The colour check itself must tell a button from a black or a grey screen, or every check
// above would pass on nothing.
TEST(ScreenColours, FamiliesOfButtonColoursAndNoneForGreys) {
    struct Case {
        uint8_t r, g, b;
        std::optional<Hue> hue;
    };
    const Case cases[] = {
        {91, 208, 89, Hue::Green},    {36, 91, 148, Hue::Blue},      {255, 172, 49, Hue::Orange},
        {184, 118, 238, Hue::Purple}, {236, 85, 74, Hue::Red},       {255, 255, 0, Hue::Yellow},
        {0, 0, 0, std::nullopt},      {255, 255, 255, std::nullopt}, {128, 128, 128, std::nullopt},
        {40, 10, 10, std::nullopt},   {161, 171, 188, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hueOf(c.r, c.g, c.b), c.hue) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    const desktop::Image black(800, 480);
    EXPECT_EQ(hueShare(black, {"anything", 400, 240, Hue::Green}), 0.0);
}

}  // namespace
