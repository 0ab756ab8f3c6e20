// The settings store: typed entries, the file they live in, damaged and hand-edited files, and
// saving that never leaves a torn file.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "engine/Settings.h"
#include "testkit.h"

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {

using Value = std::variant<std::string, int, float, bool>;

struct Entry {
    std::string key;
    Value value;
};

void writeFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
}

std::string readFile(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[512];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            text.append(buffer, n);
        }
        std::fclose(f);
    }
    return text;
}

void set(SettingsStore& store, const Entry& e) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                store.setString(e.key, v);
            } else if constexpr (std::is_same_v<T, int>) {
                store.setInt(e.key, v);
            } else if constexpr (std::is_same_v<T, float>) {
                store.setFloat(e.key, v);
            } else {
                store.setBool(e.key, v);
            }
        },
        e.value);
}

bool sameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return a == b && std::signbit(a) == std::signbit(b);
}

// Checks the entry through its own getter, and that every other getter treats it as absent.
void expectEntry(const SettingsStore& store, const Entry& e, const std::string& context) {
    SCOPED_TRACE(context + ", key \"" + e.key + "\"");
    ASSERT_TRUE(store.has(e.key));
    const std::string otherString =
        "\x01"
        "fallback";
    const int otherInt = 0x5EED;
    const float otherFloat = -77.25f;
    if (const auto* s = std::get_if<std::string>(&e.value)) {
        EXPECT_EQ(store.getString(e.key, otherString), *s);
    } else {
        EXPECT_EQ(store.getString(e.key, otherString), otherString);
    }
    if (const auto* i = std::get_if<int>(&e.value)) {
        EXPECT_EQ(store.getInt(e.key, otherInt), *i);
    } else {
        EXPECT_EQ(store.getInt(e.key, otherInt), otherInt);
    }
    if (const auto* f = std::get_if<float>(&e.value)) {
        EXPECT_PRED2(sameFloat, store.getFloat(e.key, otherFloat), *f);
    } else {
        EXPECT_EQ(store.getFloat(e.key, otherFloat), otherFloat);
    }
    if (const auto* b = std::get_if<bool>(&e.value)) {
        EXPECT_EQ(store.getBool(e.key, !*b), *b);
    } else {
        EXPECT_TRUE(store.getBool(e.key, true));
        EXPECT_FALSE(store.getBool(e.key, false));
    }
}

class SettingsTest : public testkit::EngineTest {
  protected:
    // Not the registry's own file, so that nothing else in the process touches it.
    std::string path() const { return dataDir + "/own-settings.txt"; }
};

// ---- round trip ---------------------------------------------------------------------------
TEST_F(SettingsTest, EveryTypeAndAwkwardTextSurvivesFlushAndReload) {
    const std::vector<Entry> entries = {
        {"text", std::string("plain")},
        {"empty text", std::string()},
        {"spaces", std::string("  leading and trailing  ")},
        {"lines", std::string("a\nb\r\nc\td")},
        {"percent", std::string("100% and %41 and %")},
        {"chinese", std::string("金币 不足，请充值")},
        {"controls", std::string("\x01\x1f\x7f")},
        {"nul", std::string("before\0after", 12)},
        {"hash", std::string("# not a comment")},
        {"base64", std::string("MTAwMA==")},
        {"int zero", 0},
        {"int negative", -1},
        {"int max", INT_MAX},
        {"int min", INT_MIN},
        {"float tenth", 0.1f},
        {"float tiny", -2.5e-7f},
        {"float max", FLT_MAX},
        {"float min", FLT_MIN},
        {"float denormal", std::numeric_limits<float>::denorm_min()},
        {"float stamp", 1773144000123.0f},
        {"float minus zero", -0.0f},
        {"float inf", std::numeric_limits<float>::infinity()},
        {"float -inf", -std::numeric_limits<float>::infinity()},
        {"float nan", std::numeric_limits<float>::quiet_NaN()},
        {"bool true", true},
        {"bool false", false},
        {"key with spaces", 1},
        {"multi\nline\nkey", 2},
        {"%25", 3},
        {"%", 4},
        {"中文键", std::string("值")},
        {"#hash key", 5},
        {"tab\tkey", 6},
        {"s i f b", true},
        {std::string("\0", 1), 7},
    };
    {
        SettingsStore store(path());
        for (const Entry& e : entries) {
            set(store, e);
        }
        ASSERT_EQ(store.size(), entries.size());
        ASSERT_TRUE(store.flush());
        EXPECT_FALSE(store.dirty());
    }
    SettingsStore reread(path());
    EXPECT_EQ(reread.skippedLines(), 0u);
    EXPECT_EQ(reread.size(), entries.size());
    for (const Entry& e : entries) {
        expectEntry(reread, e, "reloaded");
    }
    EXPECT_EQ(logs->lines.size(), 0u);
    // What was read is what would be written: nothing is pending.
    EXPECT_FALSE(reread.dirty());
    EXPECT_EQ(reread.serialize(), readFile(path()));
}

TEST_F(SettingsTest, SettersReplaceAcrossTypesAndRemoveDeletes) {
    SettingsStore store(path());
    store.setString("gold", "lots");
    store.setInt("gold", 10);
    expectEntry(store, {"gold", 10}, "string replaced by int");
    store.setBool("gold", true);
    expectEntry(store, {"gold", true}, "int replaced by bool");
    store.setInt("other", 1);
    store.remove("gold");
    store.remove("never there");
    EXPECT_FALSE(store.has("gold"));
    EXPECT_EQ(store.getInt("gold", 9), 9);
    ASSERT_TRUE(store.flush());

    SettingsStore reread(path());
    EXPECT_FALSE(reread.has("gold"));
    EXPECT_EQ(reread.getInt("other"), 1);
    EXPECT_EQ(reread.size(), 1u);
}

TEST_F(SettingsTest, EmptyKeysAreRefused) {
    SettingsStore store(path());
    store.setInt("", 5);
    store.setString("", "x");
    EXPECT_EQ(store.size(), 0u);
    EXPECT_FALSE(store.has(""));
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(logs->count("settings: an entry needs a key"), 2u);
}

// ---- what gets written, and when -----------------------------------------------------------
TEST_F(SettingsTest, WritesOnlyWhenSomethingChanged) {
    {
        SettingsStore store(path());
        EXPECT_TRUE(store.flush());
        EXPECT_FALSE(fs::exists(path())) << "nothing changed, so nothing is written";

        store.setInt("gold", 100);
        EXPECT_TRUE(store.dirty());
        ASSERT_TRUE(store.flush());
        EXPECT_FALSE(store.dirty());
        store.setInt("gold", 100);
        EXPECT_FALSE(store.dirty()) << "the same value again changes nothing";
        store.remove("absent");
        EXPECT_FALSE(store.dirty());

        store.setInt("gold", 200);  // left for the destructor
    }
    {
        SettingsStore store(path());
        EXPECT_EQ(store.getInt("gold"), 200);
        store.setInt("gold", 300);
        store.discardUnwritten();  // as if the process were killed here
    }
    EXPECT_EQ(SettingsStore(path()).getInt("gold"), 200);
}

TEST_F(SettingsTest, WritesTheDocumentedFormat) {
    SettingsStore store(path());
    store.setString("vxrunner7", "MTAwMA==");
    store.setString("player name", "小明");
    store.setInt("UD_LIFE", 5);
    store.setFloat("speed", 1.5f);
    store.setBool("sound", true);
    store.setString("nickname", "");
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(readFile(path()),
              "# runa settings 1\n"
              "i UD_LIFE 5\n"
              "s nickname\n"
              "s player%20name 小明\n"
              "b sound 1\n"
              "f speed 1.5\n"
              "s vxrunner7 MTAwMA==\n");
}

// ---- reading damaged and hand-edited files -------------------------------------------------
struct FileCase {
    const char* name;
    std::string text;
    std::vector<Entry> expected;
    std::size_t skipped;
};

std::ostream& operator<<(std::ostream& out, const FileCase& c) {
    return out << c.name;
}

class SettingsFileTest : public SettingsTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(SettingsFileTest, LoadsEveryGoodLineAndSkipsTheRest) {
    const FileCase& c = GetParam();
    writeFile(path(), c.text);

    SettingsStore store(path());
    EXPECT_EQ(store.skippedLines(), c.skipped);
    EXPECT_EQ(store.size(), c.expected.size());
    for (const Entry& e : c.expected) {
        expectEntry(store, e, c.name);
    }
    EXPECT_FALSE(store.dirty()) << "loading alone writes nothing";
    if (c.skipped > 0) {
        ASSERT_EQ(logs->lines.size(), 1u);
        EXPECT_EQ(logs->lines[0].message, "settings: skipped " + std::to_string(c.skipped) +
                                              " damaged line(s) in " + path());
    } else {
        EXPECT_EQ(logs->lines.size(), 0u);
    }
}

constexpr char kGarbageBytes[] = "\xFF\xFE\x00\x01\x89PNG\x1A\x7F %zz\xC3\x28 \t\x80";
const std::string kGarbage(kGarbageBytes, sizeof kGarbageBytes - 1);

std::string fileCaseName(const ::testing::TestParamInfo<FileCase>& param) {
    std::string name;
    for (const char* c = param.param.name; *c != '\0'; ++c) {
        const bool word =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        name += word ? *c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileTest,
    ::testing::Values(
        FileCase{"empty", "", {}, 0}, FileCase{"header only", "# runa settings 1\n", {}, 0},
        FileCase{"no trailing line break", "i gold 7", {{"gold", 7}}, 0},
        FileCase{"truncated mid-line",
                 "# runa settings 1\ni gold 100\nb music 1\ni lif",
                 {{"gold", 100}, {"music", true}},
                 1},
        FileCase{"truncated mid-escape", "i gold 1\ns name two%2", {{"gold", 1}}, 1},
        FileCase{"binary garbage between good lines",
                 "i a 1\n" + kGarbage + "\ni b 2\n" + kGarbage,
                 {{"a", 1}, {"b", 2}},
                 2},
        FileCase{"a JSON file", "{\n  \"gold\": 100,\n  \"name\": \"x\"\n}\n", {}, 4},
        FileCase{"hand-edited int that is no number",
                 "i gold abc\ni gems 12abc\ni coins 1.5\ni keys \xEF\xBC\x91\n",
                 {},
                 4},
        FileCase{"ints out of range are skipped, not wrapped",
                 "i gold 99999999999\ni a 2147483648\ni b -2147483649\ni c "
                 "18446744073709551616\n",
                 {},
                 4},
        FileCase{"negative values and the int limits are kept",
                 "i debt -42\ni max 2147483647\ni min -2147483648\ni plus +7\ni zero -0\n",
                 {{"debt", -42}, {"max", INT_MAX}, {"min", INT_MIN}, {"plus", 7}, {"zero", 0}},
                 0},
        FileCase{"unknown type letters", "x gold 1\nI gold 2\nss gold 3\n- gold 4\n", {}, 4},
        FileCase{"missing and extra fields",
                 "i\ni gold\nb music\nf speed\ni gold 1 2\ns name two words\n",
                 {},
                 6},
        FileCase{"text without a value is empty",
                 "s nick\ns other \n",
                 {{"nick", std::string()}, {"other", std::string()}},
                 0},
        FileCase{"broken escapes", "s k%zz v\ns k v%4\ns %G0 v\ns k %\ni %%20 1\n", {}, 5},
        FileCase{"bad bools and floats",
                 "b flag 2\nb flag yes\nf speed fast\nf speed 1e99\nf speed 1.5.2\nb flag -1\n",
                 {},
                 6},
        FileCase{"hand-edit friendly spacing, comments and Windows line ends",
                 "  i   gold\t500  \r\n\r\n   \n# a note\r\nb music true\nb sound false\r\n"
                 "f speed 1.5e3\nf slow -.25\n",
                 {{"gold", 500},
                  {"music", true},
                  {"sound", false},
                  {"speed", 1500.0f},
                  {"slow", -0.25f}},
                 0},
        FileCase{"a key written twice: the last line wins, whatever its type",
                 "i gold 1\ni gold 2\ni lives 3\ns gold three\n",
                 {{"gold", std::string("three")}, {"lives", 3}},
                 0},
        FileCase{"escaped and raw UTF-8",
                 "s name 小明\ns %E5%B0%8F key%20one\ns %e5%b0%8f%e6%98%8e x\n",
                 {{"name", std::string("小明")},
                  {"小", std::string("key one")},
                  {"小明", std::string("x")}},
                 0},
        FileCase{"a NUL byte in a key is kept; a missing key is a missing field",
                 "i %00x 1\ni  1\n",
                 {{std::string("\0x", 2), 1}},
                 1},
        FileCase{"lines without a line feed at all", "i a 1\ri b 2\r", {}, 1}),
    fileCaseName);

TEST_F(SettingsTest, TheDocumentedExampleLoads) {
    writeFile(path(),
              "# runa settings 1\n"
              "i LIFE_RECOVER_START 0\n"
              "f TAG_RANK_TIME 1.773144e+12\n"
              "i UD_LIFE 5\n"
              "b sound 1\n"
              "s vxrunner7 MTAwMA==\n"
              "s player%20name 小明\n");
    SettingsStore store(path());
    EXPECT_EQ(store.skippedLines(), 0u);
    EXPECT_EQ(store.getInt("LIFE_RECOVER_START", -1), 0);
    EXPECT_EQ(store.getFloat("TAG_RANK_TIME"), 1.773144e12f);
    EXPECT_EQ(store.getInt("UD_LIFE"), 5);
    EXPECT_TRUE(store.getBool("sound"));
    EXPECT_EQ(store.getString("vxrunner7"), "MTAwMA==");
    EXPECT_EQ(store.getString("player name"), "小明");
}

TEST_F(SettingsTest, UnreadableFileIsLoggedAndTheStoreStartsEmpty) {
    fs::create_directories(path());  // a folder where the file should be
    SettingsStore store(path());
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(logs->count("settings: cannot read " + path()), 1u);
}

TEST_F(SettingsTest, ParseMergesIntoTheEntriesAndCountsAsUnwritten) {
    SettingsStore store(path());
    store.setInt("kept", 1);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.parse("i added 2\nnonsense\ni kept 3\n"), 1u);
    EXPECT_EQ(store.getInt("added"), 2);
    EXPECT_EQ(store.getInt("kept"), 3);
    EXPECT_TRUE(store.dirty());
}

// ---- saving ---------------------------------------------------------------------------------
TEST_F(SettingsTest, AStaleTemporaryFileIsIgnoredAndReplaced) {
    writeFile(path(), "# runa settings 1\ni gold 5\n");
    writeFile(path() + ".tmp", "# runa settings 1\ni gold 999\ni ha");  // an interrupted save

    SettingsStore store(path());
    EXPECT_EQ(store.getInt("gold"), 5);
    EXPECT_EQ(store.skippedLines(), 0u);
    store.setInt("gold", 6);
    ASSERT_TRUE(store.flush());

    EXPECT_FALSE(fs::exists(path() + ".tmp"));
    EXPECT_EQ(readFile(path()), "# runa settings 1\ni gold 6\n");
}

struct FailureCase {
    const char* name;
    // Prepares the folder and returns the store's path.
    std::function<std::string(const std::string& dataDir)> prepare;
    // Makes the next flush possible again, or does nothing when it cannot.
    std::function<void(const std::string& dataDir)> repair;
};

TEST_F(SettingsTest, AFailedFlushLogsKeepsTheEntriesAndLeavesTheOldFile) {
    const std::vector<FailureCase> cases = {
        {"folder missing", [](const std::string& d) { return d + "/missing/settings.txt"; },
         [](const std::string& d) { fs::create_directories(d + "/missing"); }},
        {"a folder stands where the file goes",
         [](const std::string& d) {
             fs::create_directories(d + "/isdir/settings.txt/inside");
             return d + "/isdir/settings.txt";
         },
         [](const std::string& d) { fs::remove_all(d + "/isdir/settings.txt"); }},
        {"a folder stands where the temporary file goes",
         [](const std::string& d) {
             fs::create_directories(d + "/tmpdir/settings.txt.tmp/inside");
             writeFile(d + "/tmpdir/settings.txt", "# runa settings 1\ni gold 1\n");
             return d + "/tmpdir/settings.txt";
         },
         [](const std::string& d) { fs::remove_all(d + "/tmpdir/settings.txt.tmp"); }},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.prepare(dataDir);
        const std::string before = readFile(file);
        {
            SettingsStore store(file);
            logs->lines.clear();  // a folder in the file's place was already logged as unreadable
            store.setInt("gold", 2);
            store.setString("name", "小明");

            EXPECT_FALSE(store.flush());
            ASSERT_EQ(logs->lines.size(), 1u);
            EXPECT_EQ(logs->lines[0].level, engine::LogLevel::Error);
            EXPECT_NE(logs->lines[0].message.find("settings: cannot"), std::string::npos);
            EXPECT_EQ(store.getInt("gold"), 2);
            EXPECT_EQ(store.getString("name"), "小明");
            EXPECT_TRUE(store.dirty());
            EXPECT_EQ(readFile(file), before);
            if (fs::is_regular_file(file + ".tmp")) {
                ADD_FAILURE() << "the temporary file was left behind";
            }

            // Still unwritten, so the next flush tries again and succeeds once it can.
            c.repair(dataDir);
            EXPECT_TRUE(store.flush());
        }
        SettingsStore reread(file);
        EXPECT_EQ(reread.getInt("gold"), 2);
        EXPECT_EQ(reread.getString("name"), "小明");
    }
}

TEST_F(SettingsTest, AStoreInMemoryOnlyWorksButNeverWrites) {
    SettingsStore store("");
    EXPECT_TRUE(store.inMemoryOnly());
    store.setInt("gold", 5);
    store.setString("name", "x");
    EXPECT_EQ(store.getInt("gold"), 5);
    EXPECT_EQ(store.getString("name"), "x");
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(fs::is_empty(dataDir));
}

}  // namespace
