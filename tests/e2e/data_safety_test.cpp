// The headless runner on saves and asset packs that a player's machine can hold: text in the
// store that is not UTF-8, and packs with which the game cannot go on.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Session.h"
#include "e2e_util.h"

namespace {

namespace fs = std::filesystem;

// Runs the executable as a child process on damaged input and judges it by its exit status, its
// log and its JSON report; one test calls the UTF-8 repair function directly instead. The fixture
// gives each test that starts the program a fresh folder, into which a broken store or a damaged
// copy of the resources is written before the run. A time limit wraps every such run, so a session
// that hangs becomes a failed status check.
class DataSafetyTest : public e2e::ProgramTest {
  protected:
    DataSafetyTest() : ProgramTest("runa-safety-") {}

    // Runs the executable with `args` under a time limit of `limitSeconds` (an endless session
    // is killed). Returns the exit status.
    int run(const std::vector<std::string>& args, int limitSeconds) {
        // The qualified name is needed because this run hides the base's. A killed session comes
        // back as neither 0 nor 3, the two statuses the tests expect.
        return ProgramTest::run(args, {"timeout", "-s", "KILL", std::to_string(limitSeconds)});
    }

    // Makes the parent folders first and replaces a file already there. The stream closes on
    // return, so the bytes are written before the executable starts.
    void writeFile(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
};

TEST(ValidUtf8, ReplacesEveryByteOutsideAWellFormedSequence) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    // One replacement stands for each bad byte, not for each bad sequence: E4 B8 lacks its third
    // byte and gives two, while a following x is kept. The explicit length 3 keeps the NUL inside
    // the string.
    const struct {
        std::string in, out;
    } cases[] = {
        {"MTAwMA==", "MTAwMA=="},
        {"小明 \xC3\xA9 \xF0\x9F\x8F\x83", "小明 \xC3\xA9 \xF0\x9F\x8F\x83"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xFF\xFE", r + r},
        {"\x80x", r + "x"},
        {"\xC0\x80", r + r},                  // an overlong NUL
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
        {"\xE4\xB8", r + r},                  // cut short
        {"\xE4\xB8x", r + r + "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(desktop::validUtf8(c.in), c.out) << c.in;
    }
}

TEST_F(DataSafetyTest, TextThatIsNotUtf8ReachesTheReportReplaced) {
    // Bad bytes stand in a value and in a key. In C3 28 only C3 is replaced, since 28 is a plain
    // "(".
    writeFile(dir / "data/settings.txt",
              "# runa settings 1\n"
              "s vxrunner99 \xFF\xFE%00ok\n"
              "s name\xC3 \xC3\x28\n"
              "s note ok\n");
    ASSERT_EQ(run({"--headless", "--frames", "30", "--data-dir", (dir / "data").string(),
                   "--report", (dir / "report.json").string()},
                  120),
              0)
        << lastLog;
    const nlohmann::json report =
        nlohmann::json::parse(e2e::fileText(dir / "report.json"), nullptr, false);
    // With exceptions off, a parse error gives a discarded value; raw invalid UTF-8 in the report
    // would end here too.
    ASSERT_FALSE(report.is_discarded()) << "the report is no JSON";
    const nlohmann::json& store = report["store"];
    // Two replacements of three bytes, the NUL written as %00, and "ok" make 9; without the length
    // the literal would end at the NUL.
    EXPECT_EQ(store.value("vxrunner99", ""), std::string("\xEF\xBF\xBD\xEF\xBF\xBD\0ok", 9));
    EXPECT_EQ(store.value("name\xEF\xBF\xBD", ""), "\xEF\xBF\xBD(");
    EXPECT_EQ(store.value("note", ""), "ok");
}

TEST_F(DataSafetyTest, ASessionThatCannotGoOnEndsWithStatus3NamingTheScreen) {
    const struct {
        const char* name;
        std::function<void(const fs::path& res)> damage;
        const char* screen;
    } cases[] = {
        {"the hero's armature missing",
         [](const fs::path& res) { fs::remove(res / "armature/09_nan.ExportJson"); }, "PropScene"},
        {"box.png unusable",
         [this](const fs::path& res) { writeFile(res / "box.png", "not a picture"); }, "PropScene"},
        {"the start menu's layout missing",
         [](const fs::path& res) { fs::remove(res / "MainScene.csb"); }, "VXStart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pack = dir / ("pack-" + std::to_string(&c - cases));
        fs::create_directories(pack);
        // Damage is done to a copy, one per case, so the source tree stays whole. --res takes the
        // folder that holds res, not res itself.
        fs::copy(fs::path(RUNA_SOURCE_DIR) / "res", pack / "res", fs::copy_options::recursive);
        c.damage(pack / "res");
        const auto start = std::chrono::steady_clock::now();
        const int status = run({"--headless", "--autoplay", "--runs", "2", "--res", pack.string(),
                                "--data-dir", (pack / "data").string()},
                               240);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(status, 3) << lastLog.substr(0, 2000);
        EXPECT_NE(lastLog.find(std::string("runa: no progress for a simulated minute on the "
                                           "screen ") +
                               c.screen),
                  std::string::npos)
            << lastLog.substr(0, 2000);
        // A minute of a fault met every frame is a few lines a second at most.
        EXPECT_LT(std::count(lastLog.begin(), lastLog.end(), '\n'), 600) << "a flood";
        // Tighter than the 240-second kill, so a session that ends properly but too slowly fails
        // as well.
        EXPECT_LT(wall, 120.0);
    }
}

}  // namespace
