// One game on every machine and in every build. The recording in tests/e2e/data was made by the
// x86-64 Release build (remake-bot-session there); this build, whatever its optimisation and
// sanitizers, must replay it to the very report the Release build wrote. scripts/test-arm makes
// the same check for the arm64 and armhf builds with a session it records afresh.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(RUNA_SOURCE_DIR) / "tests/e2e/data";

class OneGameTest : public e2e::ProgramTest {
  protected:
    OneGameTest() : ProgramTest("runa-one-game-") {}
};

}  // namespace

TEST_F(OneGameTest, ReleaseBuildsRecordingReplaysToItsReport) {
    const nlohmann::json expected = e2e::reportOf(kData / "bot-session.json");
    ASSERT_FALSE(expected.is_discarded()) << "no report in " << kData;
    // Its state checks, once a simulated second, are compared as it plays (status 4 at the first
    // that differs), so the way there is the same too, not only the end.
    ASSERT_NE(e2e::fileText(kData / "bot-session.rec").find("\ncheck 60 "), std::string::npos);
    ASSERT_EQ(run({"--headless", "--replay", (kData / "bot-session.rec").string(), "--data-dir",
                   (dir / "data").string(), "--report", (dir / "replayed.json").string()}),
              0)
        << lastLog;
    const nlohmann::json replayed = e2e::reportOf(dir / "replayed.json");
    ASSERT_FALSE(replayed.is_discarded());
    // A session worth the name: five runs played to their results.
    ASSERT_EQ(expected["runs"].size(), 5u);
    for (const auto& played : expected["runs"]) {
        EXPECT_EQ(played["ended"], "results");
    }
    EXPECT_EQ(e2e::withoutWallTime(replayed), expected)
        << "this build plays the Release build's recording another way; if the game is meant to "
           "play differently now, remake the recording with tests/e2e/data/remake-bot-session";
}

// Found as a difference between armhf and x86-64: the bot knew a run by the address of its
// control layer, and a new run's layer often takes the last one's memory (on x86-64 nearly
// always), so the bot counted the last run's revival against it and never revived again.
TEST_F(OneGameTest, BotRevivesOnceInEveryRunItCanPayFor) {
    // A first launch makes the save; then it is given gold for every revival of the session.
    ASSERT_EQ(run({"--headless", "--frames", "30", "--data-dir", (dir / "data").string()}), 0)
        << lastLog;
    const fs::path settings = dir / "data/settings.txt";
    std::string text = e2e::fileText(settings);
    const std::string goldKey = "s vxrunner7 ";
    const std::size_t at = text.find("\n" + goldKey);
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at - 1, goldKey + "MTAwMDAw");  // 100000 in Base64
    std::ofstream(settings, std::ios::binary) << text;

    // A sanitizer build holds freed memory back (its quarantine), which hides the reuse; without
    // it, memory is reused as in a plain build. Other builds ignore the variable.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string reuse = std::string(asan != nullptr ? asan : "") +
                              ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    ASSERT_EQ(run({"--headless", "--autoplay", "--runs", "4", "--seed", "5", "--data-dir",
                   (dir / "data").string(), "--report", (dir / "rich.json").string()},
                  {"env", "ASAN_OPTIONS=" + reuse}),
              0)
        << lastLog;
    const nlohmann::json report = e2e::reportOf(dir / "rich.json");
    ASSERT_FALSE(report.is_discarded());
    ASSERT_EQ(report["runs"].size(), 4u);
    for (const auto& played : report["runs"]) {
        SCOPED_TRACE(played.dump());
        EXPECT_GE(played["goldStart"].get<int>(), 2000);
        EXPECT_EQ(played["revivals"], 1);
    }
}
