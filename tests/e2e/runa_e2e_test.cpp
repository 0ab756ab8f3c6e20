// The game as a player, CI or a reviewer starts it: the `runa` executable in a window under a
// virtual display and headless, read back through its screenshots, reports and recordings.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PngCodec.h"
#include "e2e_util.h"

namespace {

namespace fs = std::filesystem;

using e2e::fileText;
using e2e::withoutWallTime;

class RunaTest : public e2e::ProgramTest {
  protected:
    RunaTest() : ProgramTest("runa-e2e-") {}

    nlohmann::json report(const fs::path& path) { return e2e::reportOf(path); }
};

// A real picture: many colours, not a cleared screen.
void expectRealPicture(const fs::path& file, int width, int height) {
    const std::string bytes = fileText(file);
    ASSERT_FALSE(bytes.empty()) << file << " was not written";
    const auto image = desktop::decodePng(bytes, file.string());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, width);
    EXPECT_EQ(image->height, height);
    std::set<uint32_t> colours;
    for (std::size_t i = 0; i + 3 < image->rgba.size(); i += 4) {
        colours.insert(static_cast<uint32_t>(image->rgba[i]) << 16 |
                       static_cast<uint32_t>(image->rgba[i + 1]) << 8 | image->rgba[i + 2]);
    }
    EXPECT_GE(colours.size(), 16u) << file << " is nearly one colour";
}

TEST_F(RunaTest, WindowUnderVirtualDisplayDrawsARealPicture) {
    if (!e2e::onPath("xvfb-run")) {
        GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    }
    const fs::path shot = dir / "window.png";
    const int status =
        run({"--frames", "300", "--mute", "--data-dir", (dir / "data").string(), "--screenshot",
             "300:" + shot.string()},
            // SDL loads X11 helpers at run time and unloads them at exit with
            // allocations still held, which the leak checker cannot even name;
            // the headless tests check the same session code for leaks.
            // Without a session bus, D-Bus would fork a helper to start one, and a fork inside a
            // sanitized process can deadlock on the allocator's lock; the time limit turns any
            // hang into a failure.
            {"env", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1", "SDL_AUDIODRIVER=dummy",
             "DBUS_SESSION_BUS_ADDRESS=disabled:", "timeout", "240", "xvfb-run", "-a", "-s",
             "-screen 0 1024x768x24"});
    ASSERT_EQ(status, 0) << lastLog;
    expectRealPicture(shot, 800, 480);
}

// A sound device that is not there: the audio library's own lines are held back, one of ours
// says that there is no sound, and the game plays on without it.
TEST_F(RunaTest, WindowWithoutItsSoundDeviceSaysSoInOneLine) {
    if (!e2e::onPath("xvfb-run")) {
        GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    }
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "plain");
        std::vector<std::string> args = {"--frames", "30", "--data-dir", (dir / "data").string()};
        if (verbose) {
            args.push_back("--verbose");
        }
        // See the test above for the environment; sound card 7 is on no machine.
        ASSERT_EQ(run(args, {"env", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                             "SDL_AUDIODRIVER=alsa", "AUDIODEV=hw:7",
                             "DBUS_SESSION_BUS_ADDRESS=disabled:", "timeout", "240", "xvfb-run",
                             "-a", "-s", "-screen 0 1024x768x24"}),
                  0)
            << lastLog;
        EXPECT_EQ(count(lastLog, "no sound: "), 1u) << lastLog;
        // The library's lines reach the terminal only when asked for.
        EXPECT_EQ(count(lastLog, "ALSA lib ") > 0, verbose) << lastLog;
    }
}

TEST_F(RunaTest, HeadlessFirstSceneScreenshotHasContent) {
    const fs::path shot = dir / "first.png";
    ASSERT_EQ(run({"--headless", "--frames", "90", "--data-dir", (dir / "data").string(),
                   "--screenshot", "60:" + shot.string()}),
              0)
        << lastLog;
    expectRealPicture(shot, 800, 480);
}

TEST_F(RunaTest, ReplayReproducesTheRecordedSessionsReport) {
    const std::vector<std::string> input = {"--tap",      "30:400,240", "--tap",
                                            "200:700,60", "--key",      "260:6"};
    std::vector<std::string> first = {"--headless",
                                      "--frames",
                                      "400",
                                      "--seed",
                                      "7",
                                      "--data-dir",
                                      (dir / "a").string(),
                                      "--record",
                                      (dir / "session.rec").string(),
                                      "--report",
                                      (dir / "a.json").string()};
    first.insert(first.end(), input.begin(), input.end());
    ASSERT_EQ(run(first), 0) << lastLog;
    ASSERT_EQ(run({"--headless", "--data-dir", (dir / "b").string(), "--replay",
                   (dir / "session.rec").string(), "--report", (dir / "b.json").string()}),
              0)
        << lastLog;
    const auto recorded = report(dir / "a.json");
    const auto replayed = report(dir / "b.json");
    ASSERT_FALSE(recorded.is_discarded());
    ASSERT_FALSE(replayed.is_discarded());
    // The back key in frame 260 asks the host to leave, and the session ends there.
    EXPECT_EQ(recorded["frames"], 260);
    EXPECT_EQ(recorded["exitRequested"], true);
    EXPECT_EQ(withoutWallTime(recorded), withoutWallTime(replayed));
}

// The bot plays through the screens into a run and its results; played back without the bot,
// its recorded taps give the same game to the last stored value.
TEST_F(RunaTest, BotSessionReplaysToTheSameReport) {
    ASSERT_EQ(run({"--headless", "--autoplay", "--runs", "2", "--seed", "5", "--data-dir",
                   (dir / "a").string(), "--record", (dir / "bot.rec").string(), "--report",
                   (dir / "a.json").string()}),
              0)
        << lastLog;
    ASSERT_EQ(run({"--headless", "--data-dir", (dir / "b").string(), "--replay",
                   (dir / "bot.rec").string(), "--report", (dir / "b.json").string()}),
              0)
        << lastLog;
    const auto recorded = report(dir / "a.json");
    const auto replayed = report(dir / "b.json");
    ASSERT_FALSE(recorded.is_discarded());
    ASSERT_EQ(recorded["runs"].size(), 2u);
    for (const auto& played : recorded["runs"]) {
        EXPECT_GT(played["distance"].get<int>(), 0);
        EXPECT_NE(played["ended"], "unfinished");
    }
    EXPECT_EQ(withoutWallTime(recorded), withoutWallTime(replayed));
}

TEST_F(RunaTest, SameSeedSameReport) {
    const auto once = [&](const std::string& name) {
        EXPECT_EQ(run({"--headless", "--frames", "240", "--seed", "42", "--data-dir",
                       (dir / name).string(), "--report", (dir / (name + ".json")).string()}),
                  0)
            << lastLog;
        return withoutWallTime(report(dir / (name + ".json")));
    };
    EXPECT_EQ(once("first"), once("second"));
}

TEST_F(RunaTest, UnusableOptionsAreRefusedWithUsage) {
    EXPECT_EQ(run({"--frames", "many"}), 2);
    EXPECT_NE(lastLog.find("--frames"), std::string::npos) << lastLog;
}

}  // namespace
