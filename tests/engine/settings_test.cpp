// The settings store: typed entries, the file they live in, damaged and hand-edited files, and
// saving that never leaves a torn file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "engine/Settings.h"
#include "testkit.h"

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {

using testkit::PrintTo;

using Value = std::variant<std::string, int, float, bool>;

// One key with the value it should hold. The alternative inside the variant is also the type under
// test: set() picks the setter from it and expectEntry() the getter, so {"gold", 7} means an int
// and {"gold", true} a bool. Text is spelled std::string(...) so that no conversion from a pointer
// takes part in that choice.
struct Entry {
    std::string key;
    Value value;
};

// Opens in binary mode so that the bytes land exactly as given, line ends included. A failing
// ASSERT returns from this helper alone, not from the calling test, and needs the void return type
// to compile.
void writeFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
}

// Returns "" both for an empty file and for one that cannot be opened. The failed-flush test leans
// on this: where the folder is missing, the text before and after the flush is "" and still
// compares equal.
std::string readFile(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[512];
        std::size_t n = 0;
        // fread returns 0 at the end of the file and on an error, so either ends the loop.
        // Appending by count keeps NUL bytes and takes just the filled part of a short last chunk.
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            text.append(buffer, n);
        }
        std::fclose(f);
    }
    return text;
}

void set(SettingsStore& store, const Entry& e) {
    // The visitor is instantiated once per alternative, so the setter is chosen by the exact
    // stored type and an int cannot slide into setFloat or setBool.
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
                // bool is what remains after the three tests above. An alternative added to Value
                // needs its own branch, or it would end up here whenever it converts to bool.
                store.setBool(e.key, v);
            }
        },
        e.value);
}

// Equality for values that went through the file, without a tolerance. Plain == is wrong at both
// ends: NaN would differ from itself, and -0.0f would pass for 0.0f although its sign was lost.
bool sameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    // The sign test matters for zeros alone, since other equal floats have equal signs.
    return a == b && std::signbit(a) == std::signbit(b);
}

// Checks the entry through its own getter, and that every other getter treats it as absent.
void expectEntry(const SettingsStore& store, const Entry& e, const std::string& context) {
    // The helper runs inside loops over many entries, so a failure has to carry the context and
    // the key to be traceable.
    SCOPED_TRACE(context + ", key \"" + e.key + "\"");
    // Stops here when the key is absent, as the getters below would then merely report their
    // fallbacks.
    ASSERT_TRUE(store.has(e.key));
    // The fallbacks are odd values that no entry in these tests stores, so getting one back proves
    // the getter saw nothing of its type. The literal is split because a hex escape takes every
    // hex digit that follows: joined, \x01 would swallow the "fa" of "fallback".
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
        // EXPECT_EQ would fail for a NaN that was reloaded correctly, hence the predicate.
        EXPECT_PRED2(sameFloat, store.getFloat(e.key, otherFloat), *f);
    } else {
        EXPECT_EQ(store.getFloat(e.key, otherFloat), otherFloat);
    }
    if (const auto* b = std::get_if<bool>(&e.value)) {
        // The fallback is the opposite of the expected value. With true stored, false is passed,
        // so a result of true can have come from the store alone.
        EXPECT_EQ(store.getBool(e.key, !*b), *b);
    } else {
        // Two calls are needed for a bool: one fallback could match by chance, but getting both
        // back shows that the getter returns whatever it was handed.
        EXPECT_TRUE(store.getBool(e.key, true));
        EXPECT_FALSE(store.getBool(e.key, false));
    }
}

// Adds one path below dataDir to the shared fixture. The tests open it with store after store,
// because a second store sees just what reached the disk, while the first would also answer from
// memory.
class SettingsTest : public testkit::EngineTest {
  protected:
    // Not the registry's own file, so that nothing else in the process touches it.
    std::string path() const { return dataDir + "/own-settings.txt"; }
};

// ---- round trip ---------------------------------------------------------------------------
TEST_F(SettingsTest, EveryTypeAndAwkwardTextSurvivesFlushAndReload) {
    // The entries aim at what a line-based format can lose: separators, line breaks, escapes,
    // comment marks and the limits of each type. The key "%25" written unescaped would come back
    // as "%" and collide with the entry of that name. Strings holding a NUL are given a length,
    // since the pointer constructor would stop early: "before", the NUL and "after" make 6 + 1 + 5
    // = 12 bytes.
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
        // Equal counts show that no setter refused an entry and that no two keys in the list are
        // the same.
        ASSERT_EQ(store.size(), entries.size());
        ASSERT_TRUE(store.flush());
        EXPECT_FALSE(store.dirty());
    }
    SettingsStore reread(path());
    // No line skipped, the same count and a match for each entry together rule out lost, altered
    // and extra entries.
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

// A key holds one entry whatever its type. After setInt replaces the text, expectEntry() also
// demands that getString falls back, so a leftover of the old type would be noticed.
TEST_F(SettingsTest, SettersReplaceAcrossTypesAndRemoveDeletes) {
    SettingsStore store(path());
    store.setString("gold", "lots");
    store.setInt("gold", 10);
    expectEntry(store, {"gold", 10}, "string replaced by int");
    store.setBool("gold", true);
    expectEntry(store, {"gold", true}, "int replaced by bool");
    store.setInt("other", 1);
    store.remove("gold");
    // Removing a key that is not there is allowed and leaves the other entries alone.
    store.remove("never there");
    EXPECT_FALSE(store.has("gold"));
    EXPECT_EQ(store.getInt("gold", 9), 9);
    ASSERT_TRUE(store.flush());

    // A second store shows that the removal reached the file and was not just a change in memory.
    SettingsStore reread(path());
    EXPECT_FALSE(reread.has("gold"));
    EXPECT_EQ(reread.getInt("other"), 1);
    EXPECT_EQ(reread.size(), 1u);
}

// Both setters must refuse and log, one line per call, and leave the store clean. The file format
// could not carry such an entry anyway: the case "i  1" further down is counted as a line with a
// missing field.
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
        // Having nothing to write counts as success, so true does not imply that a file exists.
        EXPECT_TRUE(store.flush());
        EXPECT_FALSE(fs::exists(path())) << "nothing changed, so nothing is written";

        store.setInt("gold", 100);
        EXPECT_TRUE(store.dirty());
        ASSERT_TRUE(store.flush());
        EXPECT_FALSE(store.dirty());
        // dirty() follows from comparing values, not from a setter having been called. Without
        // that comparison each repeated save of the same state would rewrite the file.
        store.setInt("gold", 100);
        EXPECT_FALSE(store.dirty()) << "the same value again changes nothing";
        store.remove("absent");
        EXPECT_FALSE(store.dirty());

        store.setInt("gold", 200);  // left for the destructor
    }
    {
        SettingsStore store(path());
        // No flush was called for 200, so finding it here shows that the destructor of the store
        // above wrote it.
        EXPECT_EQ(store.getInt("gold"), 200);
        store.setInt("gold", 300);
        // Drops the pending 300, so this store's destructor has nothing to write and the file
        // stays at 200.
        store.discardUnwritten();  // as if the process were killed here
    }
    EXPECT_EQ(SettingsStore(path()).getInt("gold"), 200);
}

TEST_F(SettingsTest, WritesTheDocumentedFormat) {
    SettingsStore store(path());
    // The keys are set out of order on purpose, to show that the output order does not depend on
    // the calls.
    store.setString("vxrunner7", "MTAwMA==");
    store.setString("player name", "小明");
    store.setInt("UD_LIFE", 5);
    store.setFloat("speed", 1.5f);
    store.setBool("sound", true);
    store.setString("nickname", "");
    ASSERT_TRUE(store.flush());
    // Lines are ordered by the bytes of the key, capitals before small letters, and the type
    // letter in front plays no part: "i UD_LIFE" leads and "b sound" stands between two text and
    // float lines. A space in a key becomes %20, UTF-8 stays raw, and an empty text ends right
    // after its key without a trailing space.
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
    // The complete result, not a sample: the test compares the number of entries too, so an
    // unexpected extra one fails.
    std::vector<Entry> expected;
    // Counts lines, not faults within them. Zero also means that nothing may be logged.
    std::size_t skipped;
};

// SettingsTest is no parameterized fixture itself, so the parameter interface is mixed in. That
// gives a test path() and logs together with GetParam().
class SettingsFileTest : public SettingsTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(SettingsFileTest, LoadsEveryGoodLineAndSkipsTheRest) {
    const FileCase& c = GetParam();
    writeFile(path(), c.text);

    SettingsStore store(path());
    EXPECT_EQ(store.skippedLines(), c.skipped);
    // Catches entries made out of damaged lines, which the loop over the expected ones would not
    // see.
    EXPECT_EQ(store.size(), c.expected.size());
    for (const Entry& e : c.expected) {
        expectEntry(store, e, c.name);
    }
    EXPECT_FALSE(store.dirty()) << "loading alone writes nothing";
    if (c.skipped > 0) {
        // One summary for the whole file, however many lines were damaged, so a file full of
        // garbage cannot flood the log.
        ASSERT_EQ(logs->lines.size(), 1u);
        EXPECT_EQ(logs->lines[0].message, "settings: skipped " + std::to_string(c.skipped) +
                                              " damaged line(s) in " + path());
    } else {
        EXPECT_EQ(logs->lines.size(), 0u);
    }
}

// An array rather than a pointer, because the bytes include a NUL: sizeof knows the full length,
// where strlen would stop at it. There is no line feed among them, so each use counts as one
// damaged line.
constexpr char kGarbageBytes[] = "\xFF\xFE\x00\x01\x89PNG\x1A\x7F %zz\xC3\x28 \t\x80";
// The 1 taken off is the terminator the compiler adds to the literal.
const std::string kGarbage(kGarbageBytes, sizeof kGarbageBytes - 1);

// A line is used whole or skipped whole. "i a 2147483648" is one past INT_MAX and is dropped, not
// clamped. "i gold 1 2" and "s name two words" have a field too many, so a space inside a text
// must be escaped. In "i %%20 1" the first % is followed by "%2", which are not two hex digits.
// Only a line feed ends a line: "i a 1\ri b 2\r" is a single line with too many fields, which
// gives one skip and no entries.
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
    testkit::CaseName());

TEST_F(SettingsTest, TheDocumentedExampleLoads) {
    writeFile(path(),
              "# runa settings 1\n"
              "i LIFE_RECOVER_START 0\n"
              "f TAG_RANK_TIME 1.773144e+12\n"
              "i UD_LIFE 5\n"
              "b sound 1\n"
              "s vxrunner7 MTAwMA==\n"
              "s player%20name 小明\n");
    // The lines above are not sorted by key, so loading must not depend on the order that saving
    // produces.
    SettingsStore store(path());
    EXPECT_EQ(store.skippedLines(), 0u);
    // The stored value is 0, so -1 is passed as the fallback to tell an entry that was read from
    // one that is absent.
    EXPECT_EQ(store.getInt("LIFE_RECOVER_START", -1), 0);
    // Compared exactly: the exponent form in the file must give the same float as the literal in
    // the code.
    EXPECT_EQ(store.getFloat("TAG_RANK_TIME"), 1.773144e12f);
    EXPECT_EQ(store.getInt("UD_LIFE"), 5);
    EXPECT_TRUE(store.getBool("sound"));
    EXPECT_EQ(store.getString("vxrunner7"), "MTAwMA==");
    EXPECT_EQ(store.getString("player name"), "小明");
}

// What stands at a path, to tell whether anything wrote over it.
struct Standing {
    // For a missing path this stays false and the other fields keep their defaults, so two looks
    // at a missing path compare equal.
    bool exists = false;
    fs::file_type type = fs::file_type::none;
    // Renaming a new file over an old one changes the inode, so a replacement shows even if the
    // bytes and size are the same.
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;  // nanoseconds

    static Standing at(const std::string& path) {
        Standing s;
        struct stat st {};
        // lstat describes a link itself and not its target. With stat, a link replaced by a copy
        // of its target could go unnoticed.
        if (::lstat(path.c_str(), &st) != 0) {
            return s;
        }
        s.exists = true;
        // symlink_status for the same reason: a link has to be reported as a link.
        s.type = fs::symlink_status(path).type();
        s.inode = st.st_ino;
        s.size = st.st_size;
        // The seconds are widened to 64 bits before the multiplication. A present-day count of
        // about 1.7 billion seconds becomes 1.7e18 nanoseconds, which is far beyond 32 bits but
        // fits below the int64_t limit of about 9.2e18.
        s.modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
        return s;
    }
    // Compares field by field, so a change in any one of them counts as something having been
    // written over.
    bool operator==(const Standing&) const = default;
};

struct RefusedCase {
    const char* name;
    // Puts the thing at `path`; returns the file a link points to ("" for none).
    std::function<std::string(const std::string& path, const std::string& dataDir)> prepare;
    const char* reason;  // part of the log line and of refusedReason()
};

// Each case puts an obstacle at the path, opens a store on it, tries to save through flush() and
// through the destructor, and then compares what stands there with the snapshot taken before. The
// last part of the loop clears the path and checks that a new store can save.
TEST_F(SettingsTest, AFileItCannotUseIsNeverWrittenOver) {
    const std::string progress = "# runa settings 1\ni gold 50000\n";
    const std::vector<RefusedCase> cases = {
        {"a folder",
         [](const std::string& p, const std::string&) {
             // The inner folder makes the outer one non-empty, so a plain remove of the path could
             // not clear it away.
             fs::create_directories(p + "/inside");
             return std::string();
         },
         "not a regular file"},
        {"a link to the player's real file",
         [&](const std::string& p, const std::string& d) {
             // The target holds valid settings. A store that followed the link would load gold
             // 50000, and the check for zero entries would catch it.
             writeFile(d + "/real-settings.txt", progress);
             fs::create_symlink(d + "/real-settings.txt", p);
             return d + "/real-settings.txt";
         },
         "symbolic link"},
        {"a link to /dev/zero",
         [](const std::string& p, const std::string&) {
             // Reading this device never reaches an end, so following the link and reading to the
             // end of the file would not finish.
             fs::create_symlink("/dev/zero", p);
             return std::string("/dev/zero");
         },
         "symbolic link"},
        {"a FIFO nobody writes to",
         [](const std::string& p, const std::string&) {
             // An ordinary open for reading blocks on a FIFO until a writer appears, so a store
             // that opened it that way would hang the test.
             EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
             return std::string();
         },
         "not a regular file"},
        {"a file over the size bound",
         [&](const std::string& p, const std::string&) {
             std::string big = progress;
             // This comment line alone is kMaxFileBytes + 3 bytes long, counting "# " and the line
             // feed. The valid gold line comes first, so a store that read just the beginning of
             // the file would show an entry.
             big += "# " + std::string(SettingsStore::kMaxFileBytes, 'x') + "\n";
             writeFile(p, big);
             return std::string();
         },
         "larger than 4 MiB"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance from the first element is the index of the case, which gives each its own
        // folder. It needs c to be a reference into the vector; a copy would have an unrelated
        // address.
        const std::string dir = dataDir + "/" + std::to_string(&c - cases.data());
        fs::create_directories(dir);
        const std::string file = dir + "/settings.txt";
        const std::string linked = c.prepare(file, dir);
        const Standing before = Standing::at(file);
        // /dev/zero is left out because readFile() would append to its string without end.
        const std::string linkedBefore =
            linked.empty() || linked == "/dev/zero" ? "" : readFile(linked);
        // From here on the log holds just the lines of this store, which the exact counts below
        // rely on.
        logs->lines.clear();
        {
            SettingsStore store(file);
            EXPECT_EQ(store.size(), 0u);
            EXPECT_EQ(store.fileState(), engine::SettingsFile::Refused);
            EXPECT_NE(store.refusedReason().find(c.reason), std::string::npos)
                << store.refusedReason();
            ASSERT_EQ(logs->lines.size(), 1u);
            EXPECT_NE(logs->lines[0].message.find("settings: cannot read " + file),
                      std::string::npos)
                << logs->lines[0].message;
            EXPECT_NE(logs->lines[0].message.find(c.reason), std::string::npos);

            // The game plays on in memory; its saves change nothing on disk and say nothing
            // more.
            store.setInt("gold", 1000);
            // false reports that the value is not on disk, while the next check shows that it is
            // still available in memory.
            EXPECT_FALSE(store.flush());
            EXPECT_EQ(store.getInt("gold"), 1000);
            EXPECT_EQ(logs->lines.size(), 1u);
        }  // the destructor's flush too
        EXPECT_TRUE(Standing::at(file) == before) << "what stands at the path was replaced";
        EXPECT_FALSE(fs::exists(file + ".tmp"));
        // Holds for the link to a real file alone; in the other cases there are no bytes to
        // compare.
        if (!linkedBefore.empty()) {
            EXPECT_EQ(readFile(linked), linkedBefore);
        }

        // Once the player has moved it away there is nothing left to keep: saving resumes.
        fs::remove_all(file);
        // A fresh store looks at the path anew and finds nothing there, so it starts out able to
        // write.
        SettingsStore store(file);
        store.setInt("gold", 7);
        EXPECT_TRUE(store.flush());
        EXPECT_EQ(SettingsStore(file).getInt("gold"), 7);
    }
}

// This Linux file counts as a regular one of size 0, so neither the check of the type nor that of
// the size can refuse it. That leaves the failing read as the reason, and the store must not
// mistake it for an empty file it may replace.
TEST_F(SettingsTest, AFileThatCannotBeReadIsKeptAndTheStoreLivesInMemory) {
    // Its size says 0 and reading it fails: the read error, not an empty file.
    SettingsStore store("/proc/self/mem");
    EXPECT_EQ(store.fileState(), engine::SettingsFile::Refused);
    EXPECT_NE(store.refusedReason().find("cannot be read"), std::string::npos);
    EXPECT_EQ(logs->count("settings: cannot read /proc/self/mem"), 1u);
    store.setInt("gold", 1);
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(store.getInt("gold"), 1);
}

TEST_F(SettingsTest, ATextOverTheBoundIsRefusedWithOneLine) {
    // Taken from the store, so that the lengths below stay exactly at and one past the limit if it
    // changes.
    const std::size_t bound = SettingsStore::kMaxTextBytes;
    writeFile(path(),
              "i gold 5\n"
              "s fits " +
                  std::string(bound, 'a') + "\n" + "s long " + std::string(bound + 1, 'b') + "\n" +
                  // three escaped bytes undo to one: this text is within the bound
                  "s escaped " + std::string(bound / 2, 'c') + std::string("%20") + "\n" + "s " +
                  std::string(bound + 1, 'k') + " v\n" + "i lives 3\n");
    SettingsStore store(path());
    EXPECT_EQ(store.getInt("gold"), 5);
    EXPECT_EQ(store.getInt("lives"), 3);
    // The bound is inclusive: a text of exactly that many bytes is kept.
    EXPECT_EQ(store.getString("fits").size(), bound);
    // The escape %20 turns into one space, hence bound / 2 + 1 and not + 3.
    EXPECT_EQ(store.getString("escaped").size(), bound / 2 + 1);
    EXPECT_FALSE(store.has("long"));
    // Of the six lines, gold, fits, escaped and lives remain. The text of bound + 1 bytes and the
    // key of the same length are the two skipped.
    EXPECT_EQ(store.size(), 4u);
    EXPECT_EQ(store.skippedLines(), 2u);
    ASSERT_EQ(logs->lines.size(), 1u);
    EXPECT_EQ(logs->lines[0].message, "settings: skipped 2 damaged line(s) in " + path() +
                                          ", 2 of them with a text over 64 KiB");

    // The store never makes a file it would refuse.
    logs->lines.clear();
    // The setters apply the same limit to keys and texts as loading does. Otherwise a save could
    // write a line that the next start would drop.
    store.setString("long", std::string(bound + 1, 'b'));
    store.setInt(std::string(bound + 1, 'k'), 1);
    EXPECT_FALSE(store.has("long"));
    EXPECT_EQ(store.size(), 4u);
    EXPECT_EQ(logs->count("settings: a key or text over 64 KiB is refused"), 2u);
}

TEST_F(SettingsTest, ParseMergesIntoTheEntriesAndCountsAsUnwritten) {
    SettingsStore store(path());
    store.setInt("kept", 1);
    // Leaves the store clean, so that dirty() at the end can be due to parse() alone.
    ASSERT_TRUE(store.flush());
    // The result is the number of skipped lines, here the one reading "nonsense"; the good lines
    // around it still take effect.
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
    // The leftover holds 999 and a cut-off last line, so reading it would show up here or as a
    // skipped line below.
    EXPECT_EQ(store.getInt("gold"), 5);
    EXPECT_EQ(store.skippedLines(), 0u);
    store.setInt("gold", 6);
    ASSERT_TRUE(store.flush());

    // After a successful save the temporary name is free again, whatever stood there before.
    EXPECT_FALSE(fs::exists(path() + ".tmp"));
    EXPECT_EQ(readFile(path()), "# runa settings 1\ni gold 6\n");
}

// The store has to remove whatever occupies the temporary name before writing. Opening it as it
// stands would overwrite the target of a link, create the target of a dangling link, or block on a
// FIFO without a reader.
TEST_F(SettingsTest, WhateverALeftoverTemporaryFileIsItIsRemovedNotWrittenThrough) {
    const struct {
        const char* name;
        std::function<void(const std::string& temp, const std::string& dir)> prepare;
        std::string untouched;  // a file that must keep its bytes ("" for none)
        std::string absent;     // a file that must not come into being ("" for none)
    } cases[] = {
        {"a link to another file",
         [](const std::string& t, const std::string& d) {
             // The file behind the link has known bytes, compared after the save.
             writeFile(d + "/victim", "keep me\n");
             fs::create_symlink(d + "/victim", t);
         },
         "victim", ""},
        {"a link to nowhere",
         [](const std::string& t, const std::string& d) {
             // The target does not exist. Opening the link in a mode that creates files would
             // bring it into being.
             fs::create_symlink(d + "/created-through-the-link", t);
         },
         "", "created-through-the-link"},
        {"a FIFO", [](const std::string& t, const std::string&) { ::mkfifo(t.c_str(), 0600); }, "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // cases is a plain array here, so subtracting it from the address of c gives the index.
        const std::string dir = dataDir + "/" + std::to_string(&c - cases);
        fs::create_directories(dir);
        const std::string file = dir + "/settings.txt";
        c.prepare(file + ".tmp", dir);
        {
            SettingsStore store(file);
            store.setInt("gold", 9);
            ASSERT_TRUE(store.flush());
        }
        if (!c.untouched.empty()) {
            EXPECT_EQ(readFile(dir + "/" + c.untouched), "keep me\n");
        }
        if (!c.absent.empty()) {
            // symlink_status looks at the name itself, so even a dangling link left there would
            // count as existing.
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/" + c.absent)));
        }
        // A plain exists() follows links and would answer false for a leftover link to nowhere,
        // hiding it.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file + ".tmp")));
        // The result must be a real file and not the link carried over to the final name.
        ASSERT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
        // The player's own file, readable by nobody else.
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(SettingsStore(file).getInt("gold"), 9);
    }
}

TEST_F(SettingsTest, ATransactionWritesOnceWhenItEnds) {
    writeFile(path(), "# runa settings 1\ni gold 100\n");
    const std::string before = readFile(path());
    SettingsStore store(path());
    {
        // The guard begins a transaction and ends it when the scope closes; until then writing is
        // put off.
        engine::SettingsTransaction outer(store);
        store.setInt("gold", 80);
        EXPECT_TRUE(store.flush()) << "held, not failed";
        EXPECT_EQ(readFile(path()), before);
        {
            // Transactions nest. The end of this one must not write, or a half-finished outer
            // change would reach the disk.
            engine::SettingsTransaction inner(store);
            store.setInt("level", 2);
        }
        EXPECT_TRUE(store.inTransaction());
        EXPECT_EQ(readFile(path()), before) << "an inner transaction leaves the write to the outer";
        EXPECT_TRUE(store.dirty());
    }
    EXPECT_FALSE(store.inTransaction());
    EXPECT_FALSE(store.dirty());
    // Both changes arrive together, gold from the outer scope and level from the inner one.
    EXPECT_EQ(readFile(path()), "# runa settings 1\ni gold 80\ni level 2\n");

    // commit() writes at once; the end after it does nothing more.
    engine::SettingsTransaction early(store);
    store.setInt("gold", 60);
    EXPECT_TRUE(early.commit());
    // Read by a separate store while the guard is still in scope, so it was commit() that wrote
    // and not the guard's destructor.
    EXPECT_EQ(SettingsStore(path()).getInt("gold"), 60);
    EXPECT_TRUE(early.commit());

    // An end without a beginning still writes, and says so.
    store.setInt("gold", 40);
    // The guard above is still alive, yet this counts as an end without a beginning, which shows
    // that commit() had really closed its transaction.
    EXPECT_TRUE(store.endTransaction());
    EXPECT_EQ(logs->count("settings: a transaction ended that never began"), 1u);
    EXPECT_EQ(SettingsStore(path()).getInt("gold"), 40);
}

TEST_F(SettingsTest, AStoreClosedInsideATransactionStillWritesWhatItHolds) {
    {
        SettingsStore store(path());
        // Called directly and without a guard, so nothing ends the transaction before the
        // destructor runs. The destructor must write all the same, or the held change would be
        // lost.
        store.beginTransaction();
        store.setInt("gold", 3);
    }
    EXPECT_EQ(SettingsStore(path()).getInt("gold"), 3);
}

TEST_F(SettingsTest, ADamagedFileIsCopiedAsideBeforeTheFirstSaveReplacesIt) {
    // Two lines are damaged, one lacking a value and one with too many fields. The save drops
    // both, so the copy is the one place where their bytes survive.
    const std::string damaged = "# runa settings 1\ni gold 100\ni lif\xFF\xFE\ns name x y z\n";
    writeFile(path(), damaged);
    // The stamp is a constant, so the test depends on the fixture keeping the clock at that
    // second.
    const std::string copy = path() + ".damaged-20260310T120000Z";
    {
        SettingsStore store(path());
        EXPECT_EQ(store.fileState(), engine::SettingsFile::Damaged);
        EXPECT_EQ(store.getInt("gold"), 100);
        EXPECT_FALSE(fs::exists(copy)) << "loading alone writes nothing";
        // Drops the line about skipped lines from loading, so that the count below covers the save
        // alone.
        logs->lines.clear();

        store.setInt("gold", 90);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(readFile(copy), damaged);
        EXPECT_EQ(store.damagedCopy(), copy);
        EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_EQ(logs->lines.size(), 1u);
        EXPECT_EQ(logs->lines[0].message,
                  "settings: the damaged " + path() + " is kept as " + copy);

        // Kept once: later saves just replace the file.
        store.setInt("gold", 80);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(readFile(copy), damaged);
        EXPECT_EQ(logs->lines.size(), 1u);
    }
    // The save wrote good entries only, so the file is whole again. This store has nothing pending
    // and therefore does not write over the file damaged below when it is destroyed at the end.
    SettingsStore healed(path());
    EXPECT_EQ(healed.fileState(), engine::SettingsFile::Loaded);
    EXPECT_EQ(healed.getInt("gold"), 80);

    // Damaged again in the same second: the earlier copy stays, the new one gets a number.
    writeFile(path(), "i gold 1\nnonsense\n");
    {
        SettingsStore store(path());
        store.setInt("gold", 2);
        ASSERT_TRUE(store.flush());
    }
    EXPECT_EQ(readFile(copy), damaged);
    // A second copy under the first name would have destroyed the earlier one, so both are
    // compared byte for byte.
    EXPECT_EQ(readFile(copy + "-2"), "i gold 1\nnonsense\n");
}

TEST_F(SettingsTest, ADamagedFileThatCannotBeCopiedAsideIsNotReplaced) {
    writeFile(path(), "i gold 100\nnonsense\n");
    // A folder where every name the copy could take stands already.
    fs::create_directories(path() + ".damaged-20260310T120000Z");
    // With the unnumbered folder above this blocks 100 names, up to and including -100.
    for (int n = 2; n <= 100; ++n) {
        fs::create_directories(path() + ".damaged-20260310T120000Z-" + std::to_string(n));
    }
    SettingsStore store(path());
    logs->lines.clear();
    store.setInt("gold", 90);
    EXPECT_FALSE(store.flush());
    // Without a copy this file is the last trace of the damaged lines, so keeping it takes
    // precedence over saving gold 90.
    EXPECT_EQ(readFile(path()), "i gold 100\nnonsense\n");
    EXPECT_EQ(logs->count("so it is not replaced"), 1u);
    // The new value stays pending and can still be written by a later flush.
    EXPECT_TRUE(store.dirty());
}

// A way for flush() to fail and the step that lets it succeed. Both functions get the same
// dataDir, so repair can find what prepare built.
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
        {"a folder stands where the temporary file goes",
         [](const std::string& d) {
             // The folder is not empty, so it cannot be cleared away as a leftover file would be,
             // and the save has to fail.
             fs::create_directories(d + "/tmpdir/settings.txt.tmp/inside");
             writeFile(d + "/tmpdir/settings.txt", "# runa settings 1\ni gold 1\n");
             return d + "/tmpdir/settings.txt";
         },
         [](const std::string& d) { fs::remove_all(d + "/tmpdir/settings.txt.tmp"); }},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.prepare(dataDir);
        // "" where the folder is missing, which still serves for the comparison after the failed
        // flush.
        const std::string before = readFile(file);
        {
            SettingsStore store(file);
            logs->lines.clear();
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
            // Asks for a regular file and not for mere existence, because in the second case the
            // folder put there by prepare still stands at this name.
            if (fs::is_regular_file(file + ".tmp")) {
                ADD_FAILURE() << "the temporary file was left behind";
            }

            // Still unwritten, so the next flush tries again and succeeds once it can.
            c.repair(dataDir);
            EXPECT_TRUE(store.flush());
        }
        // Opened after the first store is gone, so both values must come from the file.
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
    // Unlike a flush held back by a transaction, this reports false: there is no later moment at
    // which the values would be written.
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(fs::is_empty(dataDir));
}

}  // namespace
