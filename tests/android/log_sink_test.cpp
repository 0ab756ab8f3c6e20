// The Android log sink: levels become logcat priorities, long messages are split so that the
// system log does not cut them, and nothing is split inside a UTF-8 character.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AndroidLog.h"
#include "engine/Services.h"

namespace {

using runa::android::AndroidLogSink;
using runa::android::LogPriority;

struct Written {
    int priority;
    std::string tag, text;
};

// Filled by record(), which as a plain function can reach no fixture member.
std::vector<Written> gWritten;

void record(int priority, const char* tag, const char* text) {
    gWritten.push_back({priority, tag, text});
}

// Built on the bare gtest fixture, so it has to undo its own global changes: the log writer and
// the shared Services, into which one test puts its own sink.
class AndroidLogSinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gWritten.clear();
        runa::android::setLogWriter(&record);
    }
    void TearDown() override {
        runa::android::setLogWriter(nullptr);
        engine::Services::instance().reset();
    }
};

TEST_F(AndroidLogSinkTest, LevelsBecomePrioritiesAndAnEmptyTagGetsTheDefault) {
    struct Case {
        engine::LogLevel level;
        std::string tag;
        LogPriority priority;
        std::string writtenTag;
    };
    // The last row leaves the tag empty and expects "runa" in its place; the others must arrive
    // unchanged.
    const std::vector<Case> cases = {
        {engine::LogLevel::Debug, "main", LogPriority::Debug, "main"},
        {engine::LogLevel::Info, "jni", LogPriority::Info, "jni"},
        {engine::LogLevel::Warning, "assets", LogPriority::Warn, "assets"},
        {engine::LogLevel::Error, "", LogPriority::Error, "runa"},
    };
    AndroidLogSink sink;
    for (const Case& c : cases) {
        // Cleared each round so that entry 0 belongs to this case.
        gWritten.clear();
        sink.write(c.level, c.tag, "hello");
        // ASSERT rather than EXPECT, because the lines below index entry 0, which must exist.
        ASSERT_EQ(gWritten.size(), 1u);
        EXPECT_EQ(gWritten[0].priority, static_cast<int>(c.priority)) << c.writtenTag;
        EXPECT_EQ(gWritten[0].tag, c.writtenTag);
        EXPECT_EQ(gWritten[0].text, "hello");
    }
}

TEST_F(AndroidLogSinkTest, EngineLogCallsArriveThroughTheInstalledSink) {
    // The sink is handed over through a unique_ptr, so Services owns it from here on.
    engine::Services::instance().setLogSink(std::make_unique<AndroidLogSink>());
    engine::logWith(engine::LogLevel::Debug, "main", "%s", "runa_android_init");
    // This call names neither level nor tag, so only its text is checked below.
    engine::log("Invalid spriteFrameName: %s", "box_1.png");
    ASSERT_EQ(gWritten.size(), 2u);
    EXPECT_EQ(gWritten[0].priority, static_cast<int>(LogPriority::Debug));
    EXPECT_EQ(gWritten[0].tag, "main");
    EXPECT_EQ(gWritten[0].text, "runa_android_init");
    EXPECT_EQ(gWritten[1].text, "Invalid spriteFrameName: box_1.png");
}

TEST_F(AndroidLogSinkTest, LongMessagesArriveWholeInSeveralEntries) {
    std::string message;
    // Lines take 14 bytes with a one-digit number, 15 with two and 16 with three, the two
    // characters being 3 bytes each. The loop ends after 570 lines: 140 + 1350 + 7520 = 9010
    // bytes.
    for (int i = 0; message.size() < 9000; ++i) {
        message += "跑酷 line " + std::to_string(i) + "\n";
    }
    AndroidLogSink().write(engine::LogLevel::Info, "runa", message);
    ASSERT_EQ(gWritten.size(), 3u);
    std::string joined;
    for (const Written& w : gWritten) {
        EXPECT_LE(w.text.size(), runa::android::kMaxLogEntryBytes);
        EXPECT_EQ(w.priority, static_cast<int>(LogPriority::Info));
        joined += w.text;
    }
    // Plain joining restores the message, so splitting may neither drop the newlines nor add any
    // mark of its own.
    EXPECT_EQ(joined, message);
}

TEST_F(AndroidLogSinkTest, ClearingTheWriterGoesBackToTheSystemLog) {
    runa::android::setLogWriter(nullptr);
    // Clearing does not store a null: logWriter() then returns the system writer, so there is
    // always a function to call.
    EXPECT_EQ(runa::android::logWriter(), &runa::android::writeSystemLog);
    ::testing::internal::CaptureStderr();
    AndroidLogSink().write(engine::LogLevel::Warning, "jni", "host call skipped");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "W/jni: host call skipped\n");
    // Nothing here shows that record(), installed by SetUp, is no longer called.
    EXPECT_TRUE(gWritten.empty());
}

struct SplitCase {
    const char* name;
    std::string text;
    // May be smaller than one character: with a limit of 1, each 4-byte "😀" still becomes a piece
    // of its own, over the limit, since cutting it would break it.
    std::size_t maxBytes;
    // Empty text gives one empty piece, not none.
    std::vector<std::string> pieces;
};

// Test names carry the case's name; gtest would otherwise print the bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitForLogTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitForLogTest, PiecesJoinBackAndKeepCharactersWhole) {
    const SplitCase& c = GetParam();
    // With a limit of 8, "abcdefg跑x" is cut after 7 bytes: "跑" would fill bytes 8 to 10, so the
    // cut moves back to where it starts. Stray continuation bytes offer no such start, so "ab"
    // with six of them, 8 bytes in all, is cut at the limit of 4 into 4 and 4.
    const std::vector<std::string> pieces = runa::android::splitForLog(c.text, c.maxBytes);
    EXPECT_EQ(pieces, c.pieces);
}

// "跑" is 3 bytes (E8 B7 91), "😀" 4 (F0 9F 98 80).
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitForLogTest,
    ::testing::Values(SplitCase{"Empty", "", 8, {""}}, SplitCase{"Short", "abc", 8, {"abc"}},
                      SplitCase{"ExactlyFull", "abcdefgh", 8, {"abcdefgh"}},
                      SplitCase{"OneOver", "abcdefghi", 8, {"abcdefgh", "i"}},
                      SplitCase{"CjkStraddlesTheEnd", "abcdefg跑x", 8, {"abcdefg", "跑x"}},
                      SplitCase{"CjkEndsExactly", "ab跑跑x", 8, {"ab跑跑", "x"}},
                      SplitCase{"FourByteStraddles", "abcde😀", 8, {"abcde", "😀"}},
                      SplitCase{"OnlyCjk", "跑跑跑", 4, {"跑", "跑", "跑"}},
                      SplitCase{"TooSmallALimitStillHoldsACharacter", "😀😀", 1, {"😀", "😀"}},
                      SplitCase{
                          "MalformedRunIsCutWhereItIs",
                          std::string("ab") + std::string(6, '\x80'),
                          4,
                          {std::string("ab") + std::string(2, '\x80'), std::string(4, '\x80')}}),
    [](const ::testing::TestParamInfo<SplitCase>& param) { return std::string(param.param.name); });

}  // namespace
