// The recording file: what is written reads back the same, the save's lines exactly as they
// stood; version 1 files are still read; anything else is refused with the line that is wrong.

#include <gtest/gtest.h>

#include <string>

#include "Recording.h"

namespace {

using desktop::InputEvent;
using desktop::Recording;

// Fills each part of a recording with values at the edge of what its text form must carry, then
// formats it, parses the text and compares part by part.
TEST(RecordingFileTest, WhatIsWrittenReadsBackTheSame) {
    Recording r;
    // The largest 64-bit unsigned value, 2^64 - 1: a parser that went through a signed 64-bit
    // number could not return it.
    r.seed = 18446744073709551615ull;
    r.clockStartMicros = -5;
    r.fps = 30;
    r.frames = 400;
    // Blanks, a text that is no UTF-8, an empty line: the save comes back byte for byte.
    r.save = desktop::RecordedSave{"damaged",
                                   "# runa settings 1\ns name  two%20blanks\n\ns odd \xFF\xFE\n"};
    // The -1 must survive as a negative number; the refusal table below shows the other end, where
    // pet 3 and mode 3 are turned away.
    r.start = desktop::RecordedStart{2, 1, -1};
    // The first hash begins with a zero digit, which has to be kept in the text because a hash
    // shorter than 16 digits is refused; the second has every bit set.
    r.checks = {{60, 0x0123456789abcdefull}, {120, 0xffffffffffffffffull}};
    InputEvent touch = front::touchEvent(engine::TouchPhase::Moved, 2001, 0.1f, -479.5f);
    touch.frame = 3;
    InputEvent key = front::keyEvent(6, true);
    // Shares frame 3 with the touch, so the two must come back in the order they were recorded,
    // not merely by frame.
    key.frame = 3;
    InputEvent away = front::lifecycleEvent(InputEvent::Kind::Background);
    // The last frame an event may have: with 400 frames they count from 0 to 399, and the table
    // below has an event in frame 400 refused.
    away.frame = 399;
    r.events = {touch, key, away};

    std::string error;
    const std::optional<Recording> back = desktop::parseRecording(formatRecording(r), error);
    // Stops the test here on a refusal, since the lines below dereference the result.
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->version, Recording::kVersion);
    EXPECT_EQ(back->seed, r.seed);
    EXPECT_EQ(back->clockStartMicros, r.clockStartMicros);
    EXPECT_EQ(back->fps, r.fps);
    EXPECT_EQ(back->frames, r.frames);
    ASSERT_TRUE(back->save.has_value());
    EXPECT_EQ(back->save->file, "damaged");
    EXPECT_EQ(back->save->text, r.save->text);
    ASSERT_TRUE(back->start.has_value());
    EXPECT_EQ(back->start->mode, 2);
    EXPECT_EQ(back->start->hero, 1);
    EXPECT_EQ(back->start->pet, -1);
    // The size is asserted before the elements are indexed.
    ASSERT_EQ(back->checks.size(), 2u);
    EXPECT_EQ(back->checks[0].frame, 60u);
    EXPECT_EQ(back->checks[0].hash, 0x0123456789abcdefull);
    EXPECT_EQ(back->checks[1].hash, 0xffffffffffffffffull);
    EXPECT_EQ(back->events, r.events);
}

// The text has no save line, which version 2 would refuse, and the version read stays 1 instead of
// being raised to the current one.
TEST(RecordingFileTest, AVersionOneFileIsReadWithoutASave) {
    std::string error;
    const std::optional<Recording> r = desktop::parseRecording(
        "RUNA-RECORDING 1\nseed 7\nclock-start 1773144000000000\nfps 60\nframes 400\n"
        "event 30 touch began 2001 660 380\nevent 31 touch ended 2001 660 380\nend\n",
        error);
    ASSERT_TRUE(r.has_value()) << error;
    EXPECT_EQ(r->version, 1);
    EXPECT_FALSE(r->save.has_value());
    EXPECT_TRUE(r->checks.empty());
    EXPECT_EQ(r->events.size(), 2u);
}

TEST(RecordingFileTest, AnythingElseIsRefusedNamingTheLine) {
    const std::string head =
        "RUNA-RECORDING 2\nseed 7\nclock-start 0\nfps 60\nframes 400\nsave loaded\n";
    // Some texts stop at the faulty line without an "end"; that line's error must then be reported
    // rather than the file being cut short.
    const struct {
        const char* what;
        std::string text;
        // A part of the expected message, not the whole of it.
        const char* error;
    } cases[] = {
        {"empty", "", "line 1: empty file"},
        {"another format", "PNG\n", "line 1: not a runa recording"},
        {"a later version", "RUNA-RECORDING 3\n", "line 1: recording version 3 is not supported"},
        {"zero frames",
         "RUNA-RECORDING 2\nseed 7\nclock-start 0\nfps 60\nframes 0\nsave absent\nend\n",
         "ran 0 frames"},
        {"no save", "RUNA-RECORDING 2\nseed 7\nclock-start 0\nfps 60\nframes 9\nend\n",
         "lacks its \"save\" line"},
        {"a save line before the save", "RUNA-RECORDING 2\nsave-line s a b\n",
         "line 2: a save line outside the save"},
        {"a save of another kind", head + "save lost\n", "line 7: \"save\" takes absent"},
        {"a short hash", head + "check 60 abc\nend\n", "line 7: \"check\" takes"},
        {"a hash that is no number", head + "check 60 0123456789abcdeg\nend\n", "line 7"},
        {"checks out of order", head + "check 120 0000000000000000\ncheck 60 0000000000000000\n",
         "line 8: checks out of frame order"},
        {"a check after the end", head + "check 460 0000000000000000\nend\n",
         "a check after the last recorded frame"},
        {"a start of no mode", head + "start-run 3 0 0\nend\n", "line 7: \"start-run\""},
        {"a start of no pet", head + "start-run 0 0 3\nend\n", "line 7: \"start-run\""},
        {"an event after the end", head + "event 400 key 6 down\nend\n",
         "event after the last recorded frame"},
        {"cut short", head + "event 3 key 6 down\n", "cut short"},
        {"text after the end", head + "end\nseed 8\n", "line 8: text after \"end\""},
        {"version 2 in a version 1 file",
         "RUNA-RECORDING 1\nseed 7\nclock-start 0\nfps 60\nframes 9\ncheck 6 0000000000000000\n",
         "line 6: unreadable line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each case, so a message left by an earlier one cannot satisfy the search.
        std::string error;
        EXPECT_FALSE(desktop::parseRecording(c.text, error).has_value());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
