// The engine's services: random sources, clock, log, the registry and the audio facade.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "engine/Audio.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "testkit.h"

namespace fs = std::filesystem;

namespace {

// ---- Rand48 -------------------------------------------------------------------------------
class Rand48Test : public ::testing::TestWithParam<long> {};

// Runs once for each seed in the list below. The comparison is exact, doubles included, so the
// generator has to reproduce the C library's arithmetic bit for bit rather than merely approximate
// it.
TEST_P(Rand48Test, MatchesTheCLibrary) {
    const long seed = GetParam();
    engine::Rand48 ours;

    ours.seed(seed);
    srand48(seed);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(ours.next(), lrand48()) << "lrand48 draw " << i;
    }

    // Seeding both again puts them back at the start, so the doubles are compared from the first
    // step of the sequence and not from where the 64 integer draws left off.
    ours.seed(seed);
    srand48(seed);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(ours.nextDouble(), drand48()) << "drand48 draw " << i;
    }

    // The two draws share one state, as in the C library.
    ours.seed(seed);
    srand48(seed);
    // Alternating the calls shows the sharing: if nextDouble() kept a state of its own, its first
    // draw here would be step one of the sequence, while drand48() is already at step two.
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(ours.next(), lrand48());
        ASSERT_EQ(ours.nextDouble(), drand48());
    }
}

// srand48 uses only the low 32 bits of its argument. With a 64-bit long, 0x100000005 must
// therefore act like 5, LONG_MIN like 0 and LONG_MAX like -1; a generator that mixes in the high
// bits fails on these.
INSTANTIATE_TEST_SUITE_P(Seeds, Rand48Test,
                         ::testing::Values(0L, 1L, 42L, -1L, 123456789L, 0x7FFFFFFFL, LONG_MIN,
                                           LONG_MAX, 0x100000005L));

TEST(Rand48, DrawsStayInTheirRanges) {
    engine::Rand48 r;
    r.seed(7);
    for (int i = 0; i < 10000; ++i) {
        const long n = r.next();
        ASSERT_GE(n, 0);
        // The integer draw has 31 bits, so its top value is included, while the double below has
        // to stay strictly under 1.
        ASSERT_LE(n, 0x7FFFFFFFL);
        const double d = r.nextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
}

// ---- SeededRandom -------------------------------------------------------------------------
std::vector<float> draws(engine::SeededRandom& r, int n) {
    // The generator is taken by reference and moves on by n steps, so a second call continues the
    // sequence instead of repeating it.
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(r.uniform());
    }
    return out;
}

TEST(SeededRandom, SameSeedSameSequenceAndReseedingRestarts) {
    engine::SeededRandom a(99);
    engine::SeededRandom b(99);
    const std::vector<float> first = draws(a, 500);
    EXPECT_EQ(first, draws(b, 500));

    // By now a is 500 draws into its sequence; only a full restart of its state can give the first
    // 500 values again.
    a.seed(99);
    EXPECT_EQ(first, draws(a, 500));

    engine::SeededRandom other(100);
    EXPECT_NE(first, draws(other, 500));
}

TEST(SeededRandom, UniformStaysInTheUnitIntervalAndSpreadsOverIt) {
    // Zero and all bits set are the extreme seeds, where a generator that used the seed unmixed
    // could get stuck or start out lopsided.
    for (const uint64_t seed : {0ull, 1ull, 0xFFFFFFFFFFFFFFFFull}) {
        engine::SeededRandom r(seed);
        int buckets[10] = {};
        for (int i = 0; i < 20000; ++i) {
            const float v = r.uniform();
            ASSERT_GE(v, 0.0f) << "seed " << seed;
            ASSERT_LE(v, 1.0f) << "seed " << seed;
            // The interval is closed, so v may be exactly 1.0, which gives index 10; min() puts it
            // in the last bucket and keeps the index inside the array. A v of 0.37 lands in bucket
            // 3.
            ++buckets[std::min(9, static_cast<int>(v * 10.0f))];
        }
        for (int b = 0; b < 10; ++b) {
            // 2000 expected in each; a generator stuck in part of the range fails this.
            EXPECT_GT(buckets[b], 1500) << "seed " << seed << " bucket " << b;
            EXPECT_LT(buckets[b], 2500) << "seed " << seed << " bucket " << b;
        }
    }
}

// ---- clock --------------------------------------------------------------------------------
// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before anything is changed, because the pointer
        // from getenv() may no longer be valid after setenv() or unsetenv().
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        // A null value means the variable is to be absent, which is not the same as being set to
        // an empty string.
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // Puts back exactly what was there before: the old text, even if empty, or no variable at
        // all.
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    // A copy would restore the variable a second time, possibly after other code had set it anew.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    // Empty when the variable did not exist, which a plain string could not tell from a variable
    // set to "".
    std::optional<std::string> old_;
};

// The day of the year `offsetHours` east of UTC, worked out without the C library's zones.
int dayOfYearAt(int64_t unixSeconds, int offsetHours) {
    using namespace std::chrono;
    // The offset is added to the seconds and the sum is then read as if it were UTC, which gives
    // the calendar date in that zone.
    const sys_seconds local{seconds(unixSeconds + offsetHours * 3600)};
    // floor rounds towards the past even for negative times. Second 0 at offset -12 becomes
    // -43200, which falls on day -1, 31 December 1969, and not on day 0.
    const auto day = floor<days>(local);
    const year_month_day date{day};
    // Counts from zero: 1 January gives 0, and 31 December gives 364, or 365 in a leap year.
    return static_cast<int>((day - sys_days{date.year() / January / 1}).count());
}

TEST(SystemClock, ReportsMicrosecondsSince1970) {
    engine::SystemClock clock;
    // The reading is bracketed by two calls to time(), so the bounds hold however long the test is
    // held up between them.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t micros = clock.nowMicros();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    // time() may lag the fine clock by a tick; a minute of slack still tells microseconds from
    // milliseconds or seconds.
    EXPECT_GE(micros, (before - 60) * 1000000);
    EXPECT_LE(micros, (after + 60) * 1000000);
}

TEST(SystemClock, LocalDayFollowsTheTimeZone) {
    struct Case {
        // POSIX zone strings count hours west of Greenwich as positive, the reverse of
        // offsetHours: "<+14>-14" is 14 hours ahead of UTC.
        const char* tz;
        int offsetHours;
    };
    // At any moment at least one of the far zones is on another day than UTC, so a clock that
    // ignores the zone (or a change of it) fails here.
    const std::vector<Case> cases = {
        {"UTC", 0}, {"<+14>-14", 14}, {"<-12>+12", -12}, {"UTC", 0}, {"<-12>+12", -12},
    };
    // One clock serves all the cases, so it has to notice each change of TZ and cannot keep the
    // zone it first saw.
    engine::SystemClock clock;
    // From 10:00 UTC on, the +14 zone is already in tomorrow; before 12:00 UTC, the -12 zone is
    // still in yesterday. Together they cover the whole day.
    for (const Case& c : cases) {
        ScopedEnv tz("TZ", c.tz);
        const int64_t before = static_cast<int64_t>(std::time(nullptr));
        const int day = clock.localDayOfYear();
        const int64_t after = static_cast<int64_t>(std::time(nullptr));
        // A couple of seconds either way cover time() lagging the fine clock at midnight.
        const int expectedBefore = dayOfYearAt(before - 2, c.offsetHours);
        const int expectedAfter = dayOfYearAt(after + 2, c.offsetHours);
        // Either day is accepted because midnight in the zone may pass between the two time()
        // calls.
        EXPECT_TRUE(day == expectedBefore || day == expectedAfter)
            << c.tz << ": " << day << ", expected " << expectedBefore;
    }
    // ScopedEnv has restored the variable, but the C library keeps the zone it last read; this
    // makes it read TZ again for the tests that follow.
    tzset();
}

// ---- log ----------------------------------------------------------------------------------
class LogTest : public testkit::EngineTest {};

TEST_F(LogTest, FormatsWholeMessagesOfAnyLength) {
    struct Case {
        const char* name;
        // Each call is kept as a function and run in the loop, so its output can be matched with
        // its own expectations. The lambdas hold the long strings by reference, which is why those
        // are declared first.
        std::function<void()> call;
        engine::LogLevel level;
        std::string tag;
        std::string message;
    };
    const std::string longText(5000, 'x');
    const std::string huge(200000, 'y');
    // With its terminating zero, a text of 255 characters takes exactly 256 bytes. The three
    // lengths lie around that size, where an off-by-one in a buffer would cut the last character.
    const std::string len255(255, 'a'), len256(256, 'b'), len257(257, 'c');
    const std::vector<Case> cases = {
        {"plain", [] { engine::log("hello"); }, engine::LogLevel::Debug, "runa", "hello"},
        {"arguments", [] { engine::log("%d coins, %s, %.2f", 5, "ok", 1.5); },
         engine::LogLevel::Debug, "runa", "5 coins, ok, 1.50"},
        {"empty", [] { engine::logWith(engine::LogLevel::Info, "ui", "%s", ""); },
         engine::LogLevel::Info, "ui", ""},
        {"long", [&] { engine::logWith(engine::LogLevel::Error, "net", "<%s>", longText.c_str()); },
         engine::LogLevel::Error, "net", "<" + longText + ">"},
        {"huge", [&] { engine::log("%s%d", huge.c_str(), 7); }, engine::LogLevel::Debug, "runa",
         huge + "7"},
        {"255", [&] { engine::log("%s", len255.c_str()); }, engine::LogLevel::Debug, "runa",
         len255},
        {"256", [&] { engine::log("%s", len256.c_str()); }, engine::LogLevel::Debug, "runa",
         len256},
        {"257", [&] { engine::log("%s", len257.c_str()); }, engine::LogLevel::Debug, "runa",
         len257},
        {"null tag", [] { engine::logWith(engine::LogLevel::Warning, nullptr, "w"); },
         engine::LogLevel::Warning, "runa", "w"},
        {"Chinese", [] { engine::log("金币 %d", 3); }, engine::LogLevel::Debug, "runa", "金币 3"},
    };
    for (const Case& c : cases) {
        // Starting each case from an empty list lets the size check prove that one call makes one
        // line, even for 200001 characters.
        logs->lines.clear();
        c.call();
        ASSERT_EQ(logs->lines.size(), 1u) << c.name;
        EXPECT_EQ(logs->lines[0].level, c.level) << c.name;
        EXPECT_EQ(logs->lines[0].tag, c.tag) << c.name;
        // The size is compared on its own first, so a truncated message shows up as two short
        // numbers beside the very long texts.
        EXPECT_EQ(logs->lines[0].message.size(), c.message.size()) << c.name;
        EXPECT_EQ(logs->lines[0].message, c.message) << c.name;
    }
}

TEST_F(LogTest, MessagesFromSeveralThreadsAllArriveWhole) {
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    // Holds the threads back until all of them exist; otherwise the first could finish its lines
    // before the last had started, and little would overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; go is captured by reference
        // because all the threads must see the one flag.
        threads.emplace_back([t, &go] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kEach; ++i) {
                engine::logWith(engine::LogLevel::Info, "loader", "thread %d line %d", t, i);
            }
        });
    }
    go.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Every thread has been joined, so the list can be read without locking. The total is 4 times
    // 2000, or 8000 lines.
    ASSERT_EQ(logs->lines.size(), static_cast<std::size_t>(kThreads * kEach));
    // Holds the line number expected next from each thread.
    std::vector<int> perThread(kThreads, 0);
    for (const testkit::LogLine& line : logs->lines) {
        int t = -1;
        int i = -1;
        // Both numbers must parse. A message mixed with another thread's text would usually fail
        // here or in the order check.
        ASSERT_EQ(std::sscanf(line.message.c_str(), "thread %d line %d", &t, &i), 2)
            << line.message;
        // The thread number was read from text, so its range is checked before it is used as an
        // index.
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(i, perThread[t]) << "lines of one thread arrive in order";
        ++perThread[t];
    }
}

// Counting of repeated lines, on the fixture's clock (which only moves when a test moves it).
class RepeatedLogTest : public LogTest {
  protected:
    void SetUp() override {
        LogTest::SetUp();
        // The interval is in microseconds, so this is one second, the value that the times and
        // counts in the tests below rely on.
        engine::setLogRepeatInterval(1000000);
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const testkit::LogLine& line : logs->lines) {
            out.push_back(line.message);
        }
        return out;
    }
};

TEST_F(RepeatedLogTest, AFloodIsItsFirstLineThenACountAtMostOncePerSecond) {
    using Lines = std::vector<std::string>;
    // Two faults met every frame, 60 frames a second, for three seconds.
    const int64_t start = clock->nowMicros();
    // Frame 0 is written. Frame 59 is at 983353 microseconds, still within the second; frame 60 is
    // at 1000020 and writes a count for frames 1 to 60. The next interval starts there, so frame
    // 120 writes 60 more, and frames 121 to 179 leave 59 uncounted.
    for (int frame = 0; frame < 180; ++frame) {
        clock->setMicros(start + frame * int64_t{16667});
        engine::log("no road could be made");
        engine::logWith(engine::LogLevel::Warning, "runa", "Invalid spriteFrameName: %s", "a.png");
    }
    EXPECT_EQ(messages(), (Lines{"no road could be made", "Invalid spriteFrameName: a.png",
                                 "no road could be made \u2026 repeated 60 times",
                                 "Invalid spriteFrameName: a.png \u2026 repeated 60 times",
                                 "no road could be made \u2026 repeated 60 times",
                                 "Invalid spriteFrameName: a.png \u2026 repeated 60 times"}));
    // Each count keeps the level and tag of its line.
    EXPECT_EQ(logs->lines[3].level, engine::LogLevel::Warning);
    EXPECT_EQ(logs->lines[2].level, engine::LogLevel::Debug);

    // What is still counted is written when asked (at exit, when the sink changes).
    logs->lines.clear();
    engine::writeRepeatedLogCounts();
    EXPECT_EQ(messages(), (Lines{"no road could be made \u2026 repeated 59 times",
                                 "Invalid spriteFrameName: a.png \u2026 repeated 59 times"}));
    // The clock has not moved since the last frame, so the line below is written only because
    // writing the counts also forgot the lines.
    logs->lines.clear();
    engine::log("no road could be made");
    EXPECT_EQ(messages(), Lines{"no road could be made"}) << "counting starts afresh";
}

TEST_F(RepeatedLogTest, LinesThatDifferInTextLevelOrTagAreEachWritten) {
    engine::log("a");
    engine::logWith(engine::LogLevel::Info, "runa", "a");
    engine::logWith(engine::LogLevel::Debug, "ui", "a");
    engine::log("b");
    // The same text, level and tag as the first call, so it is counted and not written: five
    // calls, four lines. The different lines in between do not break the match.
    engine::log("a");
    EXPECT_EQ(logs->lines.size(), 4u);
}

TEST_F(RepeatedLogTest, ARepeatAfterAQuietSecondIsWrittenAsItIs) {
    engine::log("saved");
    // After five seconds with no repeat waiting there is nothing to count, so the second "saved"
    // appears as plain text and starts a new interval.
    clock->advanceSeconds(5);
    engine::log("saved");
    clock->advanceSeconds(0.5);
    engine::log("saved");
    EXPECT_EQ(messages(), (std::vector<std::string>{"saved", "saved"}));
    // One repeat is waiting, from half a second ago. A count of one is written as the line itself,
    // without a "repeated" suffix.
    engine::writeRepeatedLogCounts();
    EXPECT_EQ(messages(), (std::vector<std::string>{"saved", "saved", "saved"}));
}

TEST_F(RepeatedLogTest, AClockSetBackWritesTheCountAtOnce) {
    engine::log("x");
    engine::log("x");
    // The elapsed time is now negative. Waiting for it to reach a second would hold the count back
    // for an hour, so a step backwards has to end the interval.
    clock->advanceSeconds(-3600);
    engine::log("x");
    EXPECT_EQ(messages(), (std::vector<std::string>{"x", "x \u2026 repeated 2 times"}));
}

TEST_F(RepeatedLogTest, TheOldestOfTooManyDistinctLinesIsForgottenWithItsCount) {
    engine::log("first");
    engine::log("first");
    for (int i = 0; i < 64; ++i) {
        engine::log("line %d", i);
    }
    // Remembering 64 lines, the 64th new one made room by writing the oldest one's count.
    ASSERT_EQ(logs->lines.size(), 66u);
    EXPECT_EQ(logs->lines[64].message, "first");
    engine::log("first");
    EXPECT_EQ(logs->lines.size(), 67u) << "forgotten, so written again";
}

// Writes into a list that outlives it.
class ListLog : public engine::LogSink {
  public:
    explicit ListLog(std::vector<std::string>& out) : out_(out) {}
    // Level and tag are dropped; the tests using this sink compare the text alone.
    void write(engine::LogLevel, const std::string&, const std::string& message) override {
        out_.push_back(message);
    }

  private:
    std::vector<std::string>& out_;
};

TEST_F(RepeatedLogTest, CountsGoToTheSinkThatSawTheLines) {
    std::vector<std::string> first, second;
    // The registry takes ownership and destroys the sink it held before, so the fixture's pointer
    // to that one must not be used again.
    engine::Services::instance().setLogSink(std::make_unique<ListLog>(first));
    logs = nullptr;  // the fixture's sink is gone
    engine::log("x");
    engine::log("x");
    engine::log("x");
    // The two waiting repeats have to be written before the swap, or they would be lost or end up
    // in the second list, which never saw the line.
    engine::Services::instance().setLogSink(std::make_unique<ListLog>(second));
    EXPECT_EQ(first, (std::vector<std::string>{"x", "x \u2026 repeated 2 times"}));
    // The swap also forgot the remembered lines, so the new sink gets the text in full and not a
    // count.
    engine::log("x");
    EXPECT_EQ(second, std::vector<std::string>{"x"});
    // The installed sink refers to a local list, so it has to be removed before the test returns
    // and the list is gone.
    engine::Services::instance().setLogSink(nullptr);
}

TEST_F(RepeatedLogTest, LinesBelowTheLevelAreDropped) {
    engine::setLogLevel(engine::LogLevel::Info);
    EXPECT_EQ(engine::logLevel(), engine::LogLevel::Info);
    engine::log("debug detail");
    engine::logWith(engine::LogLevel::Info, "runa", "started");
    engine::logWith(engine::LogLevel::Error, "runa", "failed");
    // The lines are checked before the reset below, which replaces the fixture's sink.
    EXPECT_EQ(messages(), (std::vector<std::string>{"started", "failed"}));
    engine::Services::instance().reset();
    EXPECT_EQ(engine::logLevel(), engine::LogLevel::Debug) << "reset puts the default back";
}

TEST(StderrLogSink, WritesOneLabelledLinePerMessage) {
    struct Case {
        engine::LogLevel level;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {engine::LogLevel::Debug, "[DEBUG] runa: hello world\n"},
        {engine::LogLevel::Info, "[INFO] runa: hello world\n"},
        {engine::LogLevel::Warning, "[WARNING] runa: hello world\n"},
        {engine::LogLevel::Error, "[ERROR] runa: hello world\n"},
    };
    // The sink is used directly, without the registry, so neither level filtering nor repeat
    // counting affects the identical messages.
    engine::StderrLogSink sink;
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        sink.write(c.level, "runa", "hello world");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
    }
}

// ---- registry -----------------------------------------------------------------------------
class ServicesTest : public testkit::EngineTest {
  protected:
    engine::Services& services = engine::Services::instance();

    // Returns an empty string if the file cannot be opened, so a missing file shows up as a failed
    // search in the caller.
    static std::string readFile(const std::string& path) {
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
};

TEST_F(ServicesTest, ResetPutsEveryDefaultBackAndFlushesTheStore) {
    // Not flushed here on purpose: the value can reach the file only if reset() writes it out.
    services.settings().setInt("gold", 3);
    const std::string file = dataDir + "/settings.txt";

    services.reset();
    // The fixture's fakes are gone now; only the registry is looked at.
    logs = nullptr;
    audio = nullptr;

    EXPECT_NE(dynamic_cast<engine::SystemClock*>(&services.clock()), nullptr);
    EXPECT_NE(dynamic_cast<engine::StderrLogSink*>(&services.logSink()), nullptr);
    EXPECT_NE(dynamic_cast<engine::NullHostBridge*>(&services.host()), nullptr);
    EXPECT_FALSE(services.host().callStaticVoidMethod("a/B", "exitGame", "()V"));
    const engine::AudioBackend& backend = services.audio();
    // typeid compares the exact dynamic type, so a class derived from the null backend would fail
    // here, though it would pass a dynamic_cast.
    EXPECT_EQ(typeid(backend), typeid(engine::NullAudioBackend));
    EXPECT_EQ(services.dataDirectory(), engine::defaultDataDirectory());

    auto* seeded = dynamic_cast<engine::SeededRandom*>(&services.random());
    ASSERT_NE(seeded, nullptr);
    // The default source is seeded with 1. Its first eight draws must match a fresh generator, so
    // nothing may draw from it between the reset and this check.
    engine::SeededRandom fresh(1);
    EXPECT_EQ(draws(*seeded, 8), draws(fresh, 8));

    // The shared generator must be back in the state of one that was never seeded.
    engine::Rand48 unseeded;
    EXPECT_EQ(services.rand48().next(), unseeded.next());

    // A second store reads the file from disk, which proves the value was saved and not just held
    // in memory.
    engine::SettingsStore reread(file);
    EXPECT_EQ(reread.getInt("gold"), 3);
}

TEST_F(ServicesTest, NullSettersPutTheDefaultBack) {
    services.setAudio(nullptr);
    services.setHost(nullptr);
    services.setClock(nullptr);
    services.setRandom(nullptr);
    // The setters destroyed the fakes that these fixture pointers referred to, so they are
    // cleared.
    audio = nullptr;
    host = nullptr;
    clock = nullptr;
    random = nullptr;
    const engine::AudioBackend& backend = services.audio();
    const engine::HostBridge& bridge = services.host();
    const engine::Clock& wallClock = services.clock();
    const engine::RandomSource& source = services.random();
    EXPECT_EQ(typeid(backend), typeid(engine::NullAudioBackend));
    EXPECT_EQ(typeid(bridge), typeid(engine::NullHostBridge));
    EXPECT_EQ(typeid(wallClock), typeid(engine::SystemClock));
    EXPECT_EQ(typeid(source), typeid(engine::SeededRandom));
    // The log sink goes last: anything logged after this goes to standard error.
    services.setLogSink(nullptr);
    logs = nullptr;
    const engine::LogSink& sink = services.logSink();
    EXPECT_EQ(typeid(sink), typeid(engine::StderrLogSink));
}

TEST_F(ServicesTest, StoreOpensInTheDataDirectoryCreatingItAndMovesWithIt) {
    EXPECT_EQ(services.settings().path(), dataDir + "/settings.txt");

    const std::string nested = dataDir + "/a/b/c";
    services.setDataDirectory(nested);
    EXPECT_FALSE(fs::exists(nested));  // opened lazily
    // Asking for the store is what creates the nested folders. The reference is good only until
    // the directory changes again, so it is not used after that.
    engine::SettingsStore& store = services.settings();
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_EQ(store.path(), nested + "/settings.txt");
    EXPECT_FALSE(store.inMemoryOnly());
    store.setInt("gold", 42);

    // Moving away flushes the old store; the new folder has its own.
    services.setDataDirectory(dataDir);
    EXPECT_FALSE(services.settings().has("gold"));
    EXPECT_NE(readFile(nested + "/settings.txt").find("i gold 42\n"), std::string::npos);

    // Returning opens a new store on the nested folder, so 42 has to come from the file written
    // when the directory was changed.
    services.setDataDirectory(nested);
    EXPECT_EQ(services.settings().getInt("gold"), 42);
}

TEST_F(ServicesTest, UnusableDataDirectoryKeepsTheStoreInMemory) {
    const std::string blocker = dataDir + "/file";
    std::FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    // A regular file can neither contain a folder nor serve as one, so both paths fail whatever
    // the user's permissions are.
    for (const std::string& dir : {blocker + "/sub", blocker}) {
        logs->lines.clear();
        services.setDataDirectory(dir);
        engine::SettingsStore& store = services.settings();
        EXPECT_TRUE(store.inMemoryOnly()) << dir;
        EXPECT_EQ(logs->count("settings: cannot use data directory " + dir), 1u) << dir;
        // The store still works as a settings store for this run; only flush() reports that
        // nothing can be saved.
        store.setInt("gold", 5);
        EXPECT_EQ(store.getInt("gold"), 5) << dir;
        EXPECT_FALSE(store.flush()) << dir;
        // Asking again gives the same store, not a new log line.
        EXPECT_EQ(&services.settings(), &store) << dir;
        EXPECT_EQ(logs->lines.size(), 1u) << dir;
    }
    // The failed attempts must not delete or replace the file that is in the way.
    EXPECT_TRUE(fs::is_regular_file(blocker));
}

TEST_F(ServicesTest, ClosingWithoutFlushLosesOnlyWhatWasNotFlushed) {
    engine::SettingsStore& store = services.settings();
    store.setInt("kept", 1);
    ASSERT_TRUE(store.flush());
    store.setInt("lost", 2);
    // Changes a value that is already on disk, so after reopening the flushed 1 must come back and
    // not this 9.
    store.setInt("kept", 9);

    reopenStore();
    EXPECT_EQ(services.settings().getInt("kept"), 1);
    EXPECT_FALSE(services.settings().has("lost"));
}

TEST(DefaultDataDirectory, FollowsTheEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // XDG_DATA_HOME wins over HOME, an empty variable counts as unset, and with neither the result
    // is a folder relative to the working directory.
    const std::vector<Case> cases = {
        {"/x/data", "/home/p", "/x/data/runa"},
        {"", "/home/p", "/home/p/.local/share/runa"},
        {nullptr, "/home/p", "/home/p/.local/share/runa"},
        {nullptr, "", "./runa-data"},
        {nullptr, nullptr, "./runa-data"},
        {"/x/data", nullptr, "/x/data/runa"},
    };
    for (const Case& c : cases) {
        // Both variables are restored at the end of each pass, so no case sees the settings of the
        // one before.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(engine::defaultDataDirectory(), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

// ---- audio --------------------------------------------------------------------------------
class AudioTest : public testkit::EngineTest {
  protected:
    engine::SimpleAudio& facade = *engine::SimpleAudio::getInstance();
};

TEST_F(AudioTest, FacadeForwardsEveryCallToTheInstalledBackend) {
    using Kind = testkit::AudioEvent::Kind;
    struct Case {
        const char* name;
        std::function<void()> call;
        Kind kind;
        std::string file;
        bool loop;
        float value;
    };
    // The order matters, since all the cases share one backend: the volume call passes no file
    // name, yet its event is expected to carry the m.mp3 started earlier.
    const std::vector<Case> cases = {
        {"preload music", [&] { facade.preloadBackgroundMusic("m.mp3"); }, Kind::PreloadMusic,
         "m.mp3", false, 0.0f},
        {"play music", [&] { facade.playBackgroundMusic("m.mp3", true); }, Kind::PlayMusic, "m.mp3",
         true, 0.0f},
        {"pause", [&] { facade.pauseBackgroundMusic(); }, Kind::PauseMusic, "", false, 0.0f},
        {"resume", [&] { facade.resumeBackgroundMusic(); }, Kind::ResumeMusic, "", false, 0.0f},
        {"volume", [&] { facade.setBackgroundMusicVolume(0.25f); }, Kind::Volume, "m.mp3", false,
         0.25f},
        {"stop", [&] { facade.stopBackgroundMusic(); }, Kind::StopMusic, "", false, 0.0f},
        {"preload effect", [&] { facade.preloadEffect("e.mp3"); }, Kind::PreloadEffect, "e.mp3",
         false, 0.0f},
        {"play effect", [&] { facade.playEffect("e.mp3", false, 1.5f, -0.5f, 0.75f); },
         Kind::PlayEffect, "e.mp3", false, 0.75f},
    };
    for (const Case& c : cases) {
        audio->events.clear();
        c.call();
        ASSERT_EQ(audio->events.size(), 1u) << c.name;
        const testkit::AudioEvent& e = audio->events[0];
        EXPECT_EQ(e.kind, c.kind) << c.name;
        EXPECT_EQ(e.file, c.file) << c.name;
        EXPECT_EQ(e.loop, c.loop) << c.name;
        EXPECT_FLOAT_EQ(e.value, c.value) << c.name;
    }
    // The list still holds the event of the last case, so "play effect" has to stay at the end of
    // the table.
    EXPECT_EQ(audio->events[0].pitch, 1.5f);
    EXPECT_EQ(audio->events[0].pan, -0.5f);
}

TEST_F(AudioTest, FacadeReadsStateBackAndFollowsABackendSwap) {
    EXPECT_EQ(engine::SimpleAudio::getInstance(), &facade);

    facade.playBackgroundMusic("a.mp3", true);
    facade.setBackgroundMusicVolume(0.5f);
    EXPECT_TRUE(facade.isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(facade.getBackgroundMusicVolume(), 0.5f);
    facade.pauseBackgroundMusic();
    EXPECT_FALSE(facade.isBackgroundMusicPlaying());
    facade.resumeBackgroundMusic();
    EXPECT_TRUE(facade.isBackgroundMusicPlaying());
    // Playing the same file twice must give two different handles, neither of them 0, the value
    // returned when nothing is played.
    const unsigned first = facade.playEffect("e.mp3", false, 1.0f, 0.0f, 1.0f);
    const unsigned second = facade.playEffect("e.mp3", false, 1.0f, 0.0f, 1.0f);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);

    auto replacement = std::make_unique<testkit::RecordingAudio>();
    // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
    testkit::RecordingAudio* next = replacement.get();
    engine::Services::instance().setAudio(std::move(replacement));
    audio = next;
    // Music was playing on the old backend. The answer is false because the facade asks the
    // installed backend instead of remembering the state itself.
    EXPECT_FALSE(facade.isBackgroundMusicPlaying());
    facade.playEffect("x.mp3", false, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(next->effectsPlayed(), std::vector<std::string>{"x.mp3"});
}

TEST_F(AudioTest, MissingFileNamesAreLoggedAndIgnored) {
    facade.preloadBackgroundMusic(nullptr);
    facade.playBackgroundMusic(nullptr, true);
    facade.preloadEffect(nullptr);
    EXPECT_EQ(facade.playEffect(nullptr, false, 1.0f, 0.0f, 1.0f), 0u);
    // The null names are stopped in the facade: the backend sees no event, and each of the four
    // calls logs its own message.
    EXPECT_TRUE(audio->events.empty());
    EXPECT_EQ(logs->count("without a file name"), 4u);
}

TEST(NullAudioBackend, KeepsTrackVolumeAndHandles) {
    struct Case {
        float in;
        float out;
    };
    // Volumes are clamped to 0 to 1. NaN needs care, since comparisons with it are false and a
    // plain clamp lets it through. Each out-of-range case follows a volume different from its
    // expected result, so a backend that ignored the call would fail too.
    const std::vector<Case> volumes = {
        {0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {NAN, 0.0f},
    };
    engine::NullAudioBackend backend;
    EXPECT_FLOAT_EQ(backend.musicVolume(), 1.0f);
    for (const Case& c : volumes) {
        backend.setMusicVolume(c.in);
        EXPECT_EQ(backend.musicVolume(), c.out) << c.in;
    }

    EXPECT_FALSE(backend.isMusicPlaying());
    backend.playMusic("a.mp3", true);
    EXPECT_EQ(backend.currentTrack(), "a.mp3");
    EXPECT_TRUE(backend.looping());
    backend.pauseMusic();
    backend.playMusic("b.mp3", false);  // a new track starts playing even after a pause
    EXPECT_TRUE(backend.isMusicPlaying());
    EXPECT_FALSE(backend.looping());
    // Stopping also forgets the track name, while the volume checked above is a separate setting.
    backend.stopMusic();
    EXPECT_FALSE(backend.isMusicPlaying());
    EXPECT_EQ(backend.currentTrack(), "");

    // An empty name plays nothing and returns 0, so real handles have to start above it.
    EXPECT_EQ(backend.playEffect("", false, 1.0f, 0.0f, 1.0f), 0u);
    const unsigned a = backend.playEffect("e.mp3", false, 1.0f, 0.0f, 1.0f);
    const unsigned b = backend.playEffect("e.mp3", false, 1.0f, 0.0f, 1.0f);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
}

}  // namespace
