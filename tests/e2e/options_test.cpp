// The command line as a newcomer meets it: options that cannot be honoured are refused at once
// with one line and status 2, before anything is played or opened; the run's choices given on
// the command line, or left to the save, are the ones the run gets.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

namespace fs = std::filesystem;

// Processor time of every child process that has ended and been waited for.
double childProcessorSeconds() {
    rusage used{};
    getrusage(RUSAGE_CHILDREN, &used);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(used.ru_utime) + seconds(used.ru_stime);
}

class OptionsTest : public e2e::ProgramTest {
  protected:
    OptionsTest() : ProgramTest("runa-options-") {}

    // Runs the executable with `args` under `environment` (words after env) and a time limit
    // against hangs; the processor time it took in `lastSeconds` (its wall time depends on how
    // busy the machine is). Returns the exit status.
    int run(const std::vector<std::string>& args,
            const std::vector<std::string>& environment = {}) {
        std::vector<std::string> prefix = {"env"};
        prefix.insert(prefix.end(), environment.begin(), environment.end());
        prefix.insert(prefix.end(), {"timeout", "-s", "KILL", "60"});
        const double before = childProcessorSeconds();
        const int status = ProgramTest::run(args, prefix);
        lastSeconds = childProcessorSeconds() - before;
        return status;
    }

    double lastSeconds = 0.0;
};

struct Refusal {
    const char* what;
    std::vector<std::string> args;  // "@" stands for the test's folder
    const char* line;               // what the one line says
    std::function<void(const fs::path& dir)> prepare;
    std::vector<std::string> environment = {};  // words after env
};

TEST_F(OptionsTest, EveryOptionThatCannotBeHonouredIsRefusedAtOnceWithOneLine) {
    const Refusal refusals[] = {
        {"zero frames", {"--headless", "--frames", "0"}, "--frames must be at least 1", nullptr},
        {"a recording of zero frames",
         {"--headless", "--replay", "@/zero.rec"},
         "ran 0 frames",
         [](const fs::path& d) {
             std::ofstream(d / "zero.rec") << "RUNA-RECORDING 2\nseed 1\nclock-start 0\nfps 60\n"
                                              "frames 0\nsave absent\nend\n";
         }},
        {"a missing resource folder",
         {"--headless", "--res", "@/nowhere"},
         "no asset pack: ",
         nullptr},
        {"an empty resource folder",
         {"--res", "@/pack"},
         "/pack/res is empty",
         [](const fs::path& d) { fs::create_directories(d / "pack/res"); }},
        {"an unknown mode",
         {"--headless", "--start", "run", "--mode", "9"},
         "unknown mode \"9\"",
         nullptr},
        {"the fourth button, which has no run",
         {"--headless", "--start", "run", "--mode", "3"},
         "unknown mode \"3\"",
         nullptr},
        {"an unknown hero",
         {"--headless", "--start", "run", "--hero", "7"},
         "unknown hero \"7\"",
         nullptr},
        {"an unknown pet",
         {"--headless", "--start", "run", "--pet", "5"},
         "unknown pet \"5\"",
         nullptr},
        {"runs without the bot", {"--headless", "--runs", "5"}, "needs --autoplay", nullptr},
        {"a hero without a run",
         {"--headless", "--hero", "1"},
         "--hero chooses for --start run",
         nullptr},
        {"a locked mode the save cannot pay for",
         {"--headless", "--autoplay", "--mode", "1"},
         "mode 1 (fast) is locked in this save",
         nullptr},
        {"a bounty run the save cannot pay for",
         {"--headless", "--autoplay", "--mode", "2", "--data-dir", "@/poor"},
         "costs 3000 gold a run",
         [](const fs::path& d) {
             e2e::writeSave(d / "poor", e2e::kReturningPlayer, {{"7", "2000"}, {"37", "1"}});
         }},
        {"a window where there is no display",
         {"--frames", "30", "--data-dir", "@/data"},
         "no display to open a window on",
         nullptr,
         {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER="}},
        {"a seed for a replay, which has its own",
         {"--headless", "--replay", "@/zero.rec", "--seed", "3"},
         "--seed cannot be used with --replay",
         nullptr},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        if (r.prepare) {
            r.prepare(dir);
        }
        std::vector<std::string> args;
        for (const std::string& a : r.args) {
            args.push_back(a[0] == '@' ? dir.string() + a.substr(1) : a);
        }
        EXPECT_EQ(run(args, r.environment), 2) << lastLog;
        EXPECT_NE(lastLog.find(r.line), std::string::npos) << lastLog;
        EXPECT_EQ(std::count(lastLog.begin(), lastLog.end(), '\n'), 1) << lastLog;
        EXPECT_EQ(lastLog.rfind("runa: ", 0), 0u) << lastLog;
        // Refused before anything is played or saved: at once, not after a session (a second of
        // a session's frames in this build takes far longer than a second).
        EXPECT_LT(lastSeconds, 1.0);
        EXPECT_FALSE(fs::exists(dir / "data"));
    }
}

TEST_F(OptionsTest, TheBotUnlocksALockedModeTheSaveCanPayForAndSaysSo) {
    e2e::writeSave(dir / "data", e2e::kReturningPlayer, {{"7", "5000"}, {"36", "0"}});
    ASSERT_EQ(run({"--headless", "--autoplay", "--mode", "1", "--runs", "1", "--data-dir",
                   (dir / "data").string(), "--report", (dir / "report.json").string()}),
              0)
        << lastLog;
    EXPECT_NE(lastLog.find("runa: the bot unlocks mode 1 (fast) in the start menu for 3000 gold"),
              std::string::npos)
        << lastLog;
    const nlohmann::json played = e2e::reportOf(dir / "report.json");
    ASSERT_EQ(played["runs"].size(), 1u) << played.dump();
    EXPECT_EQ(played["runs"][0]["mode"], 1);
    EXPECT_EQ(e2e::storedValue(played, 36), 1) << "the mode is unlocked in the save";
}

// --start run on a save: the hero and pet given, else the save's own; on a fresh save the
// choices given outlast the first launch's values.
TEST_F(OptionsTest, ARunStartedFromTheCommandLineGetsTheChosenHeroAndPet) {
    const struct {
        const char* what;
        bool returning;  // the save of a player who chose hero 2 and pet 1; else a fresh folder
        std::vector<std::string> choices;
        int hero;
        int pet;
    } cases[] = {
        {"the save's own choice", true, {}, 2, 1},
        {"no pet", true, {"--pet", "none"}, 2, -1},
        {"a hero and pet given", true, {"--hero", "0", "--pet", "2"}, 0, 2},
        {"a pet given on a fresh save", false, {"--pet", "2"}, 0, 2},
        {"the first launch's choice on a fresh save", false, {}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = dir / ("data-" + std::to_string(&c - cases));
        if (c.returning) {
            e2e::writeSave(data, e2e::kReturningPlayer, {{"14", "2"}, {"15", "1"}});
        }
        std::vector<std::string> args = {"--headless",  "--start",  "run",
                                         "--frames",    "120",      "--data-dir",
                                         data.string(), "--report", (dir / "report.json").string()};
        args.insert(args.end(), c.choices.begin(), c.choices.end());
        ASSERT_EQ(run(args), 0) << lastLog;
        const nlohmann::json played = e2e::reportOf(dir / "report.json");
        ASSERT_EQ(played["runs"].size(), 1u) << played.dump();
        EXPECT_EQ(played["runs"][0]["hero"], c.hero);
        EXPECT_EQ(played["runs"][0]["pet"], c.pet);
        EXPECT_EQ(e2e::storedValue(played, 14), c.hero);
        EXPECT_EQ(e2e::storedValue(played, 15), c.pet);
    }
}

}  // namespace

namespace {

TEST_F(OptionsTest, DebugLinesShowOnlyWithVerbose) {
    const std::string line = "LifeCD: stored UD_LIFE 9 is above 5";
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "plain");
        // More hearts stored than a player can hold: the game says so in a debug line.
        fs::create_directories(dir / "data");
        std::ofstream(dir / "data/settings.txt") << "# runa settings 1\ni UD_LIFE 9\n";
        std::vector<std::string> args = {"--headless", "--frames", "30", "--data-dir",
                                         (dir / "data").string()};
        if (verbose) {
            args.push_back("--verbose");
        }
        ASSERT_EQ(run(args), 0) << lastLog;
        EXPECT_EQ(lastLog.find(line) != std::string::npos, verbose) << lastLog;
        EXPECT_EQ(lastLog.find("[DEBUG]") != std::string::npos, verbose) << lastLog;
    }
}

}  // namespace
