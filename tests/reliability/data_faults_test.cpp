// Settings files the game did not write as it writes them: empty, cut off, in another format,
// edited by hand. The game loads what it can through its own readers (the stored values and the
// hearts), a damaged file costs one log line, and the next save leaves a clean file that keeps
// everything that loaded.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameData.h"
#include "LifeCD.h"
#include "VXGameSave.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "testkit.h"

namespace {

using testkit::PrintTo;

struct FileCase {
    const char* name;
    std::string text;  // the whole settings file
    int gold;          // stored value 7 as read
    int best;          // stored value 4 as read
    bool musicOn;      // stored value 0 as read
    int life;          // hearts after readGameData
    // Lines logged while loading, reading and saving once (-1: not checked, see below); a
    // damaged file adds the line that says where it was copied before the save replaced it.
    int logLines;
};

// The copies of damaged files the store kept in `dir`.
std::vector<std::string> damagedCopies(const std::string& dir) {
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind("settings.txt.damaged-", 0) == 0) {
            copies.push_back(entry.path().string());
        }
    }
    return copies;
}

// Bytes of every value, NUL and line breaks included, from a fixed seed.
std::string garbage(std::size_t size) {
    engine::SeededRandom random(77);
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        bytes += static_cast<char>(random.next() & 0xFF);
    }
    return bytes;
}

class DamagedFileTest : public testkit::EngineTest, public ::testing::WithParamInterface<FileCase> {
  protected:
    engine::SettingsStore& store() { return engine::Services::instance().settings(); }
};

TEST_P(DamagedFileTest, GameLoadsWhatItCanAndTheNextSaveHealsTheFile) {
    const FileCase& c = GetParam();
    testkit::writeFile(dataDir + "/settings.txt", c.text);
    reopenStore();

    const bool damaged = store().skippedLines() > 0;
    readGameData();
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGold), c.gold);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kBestScore), c.best);
    EXPECT_EQ(VXGameSave::getMusicSwitch(), c.musicOn);
    EXPECT_EQ(LIFE, c.life);

    // One save through the store rewrites the whole file in its own format. What was skipped is
    // not lost: the file as it was is kept beside the new one.
    VXGameSave::updateValue(StoreId::kRankScore, 77);
    if (c.logLines >= 0) {
        EXPECT_EQ(logs->lines.size(), static_cast<std::size_t>(c.logLines));
    }
    const std::vector<std::string> copies = damagedCopies(dataDir);
    if (damaged) {
        ASSERT_EQ(copies.size(), 1u);
        std::ifstream in(copies[0], std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(in)), {});
        EXPECT_TRUE(kept == c.text) << "the copy differs from the damaged file";
    } else {
        EXPECT_TRUE(copies.empty());
    }

    resetGameProcessState();
    reopenStore();
    logs->lines.clear();
    readGameData();
    EXPECT_EQ(store().skippedLines(), 0u);
    EXPECT_TRUE(logs->lines.empty());
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kRankScore), 77);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kGold), c.gold);
    EXPECT_EQ(VXGameSave::getDataById(StoreId::kBestScore), c.best);
    EXPECT_EQ(VXGameSave::getMusicSwitch(), c.musicOn);
    EXPECT_EQ(LIFE, c.life);
}

constexpr char kHeader[] = "# runa settings 1\n";

INSTANTIATE_TEST_SUITE_P(
    SettingsFiles, DamagedFileTest,
    ::testing::Values(
        // An empty file is read as a fresh install. (The store logs nothing for it.)
        FileCase{"empty", "", 0, 0, true, 5, 0},
        FileCase{"only blank lines", "\n\n  \r\n", 0, 0, true, 5, 0},
        FileCase{"cut off in the middle of a line",
                 std::string(kHeader) +
                     "i UD_LIFE 3\ns vxrunner4 MTIz\ns vxrunner7 MTAwMA==\ni LIFE_REC",
                 1000, 123, true, 3, 2},
        // Cut inside a stored value: its Base64 decodes as far as it goes ("MTA" is "10").
        FileCase{"cut off inside a stored value",
                 std::string(kHeader) + "s vxrunner4 MTIz\ns vxrunner7 MTA", 10, 123, true, 5, 0},
        FileCase{"cut off after a key", std::string(kHeader) + "s vxrunner4 MTIz\ni UD_LIFE", 0,
                 123, true, 5, 2},
        FileCase{"a JSON file", "{\n  \"vxrunner7\": \"MTAwMA==\",\n  \"UD_LIFE\": 3\n}\n", 0, 0,
                 true, 5, 2},
        FileCase{"an XML file",
                 "<?xml version=\"1.0\"?>\n<map>\n<string name=\"vxrunner7\">MTAwMA==</string>\n"
                 "<int name=\"UD_LIFE\" value=\"3\" />\n</map>\n",
                 0, 0, true, 5, 2},
        FileCase{"binary garbage", garbage(4096), 0, 0, true, 5, 2},
        FileCase{"a megabyte of garbage around good lines",
                 garbage(1 << 20) + "\ns vxrunner7 MTAwMA==\n" + garbage(1000) + "\ni UD_LIFE 2\n",
                 1000, 0, true, 2, 2},
        // Hand edits: the stored values read what the text says, saturated to the int range.
        FileCase{"negative gold and best score",
                 std::string(kHeader) + "s vxrunner7 LTUwMA==\ns vxrunner4 LTE=\n", -500, -1, true,
                 5, 0},
        FileCase{"huge gold and best score",
                 std::string(kHeader) + "s vxrunner7 OTk5OTk5OTk5OTk5OTk5\n"
                                        "s vxrunner4 LTk5OTk5OTk5OTk5OTk5OTk5OTk5\n",
                 INT_MAX, INT_MIN, true, 5, 0},
        // Hearts out of range are held to 0..5 by the hearts' own reader (one line).
        FileCase{"hearts negative", std::string(kHeader) + "i UD_LIFE -3\n", 0, 0, true, 5, 1},
        FileCase{"hearts huge", std::string(kHeader) + "i UD_LIFE 2147483647\n", 0, 0, true, 5, 1},
        FileCase{"hearts beyond the int range",
                 std::string(kHeader) + "i UD_LIFE 99999999999\ns vxrunner7 MTAwMA==\n", 1000, 0,
                 true, 5, 2},
        FileCase{"hearts written as text", std::string(kHeader) + "s UD_LIFE 3\n", 0, 0, true, 5,
                 -1},
        // Plain numbers where the game keeps Base64: "5000" decodes to bytes that are no
        // number, and an entry of another type reads as absent.
        FileCase{"gold as a plain number",
                 std::string(kHeader) + "s vxrunner7 5000\ni vxrunner4 300\ns vxrunner0 1\n", 0, 0,
                 true, 5, -1},
        FileCase{"music switched off by hand, Windows line ends",
                 std::string(kHeader) + "s vxrunner0 MQ==\r\ns vxrunner7 MTAwMA==\r\n", 1000, 0,
                 false, 5, 0}),
    testkit::CaseName());

}  // namespace
