// Hearts against a device clock that jumps while the game runs: forward a day, fifty days,
// across the turn of the year, backwards, several times in one session, and recovery stamps
// left in the file that make no sense. Whatever the clock does, the count stays within 0 to 5,
// the countdown within one period, recovery goes on (one more heart within a period of normal
// time), and every jump the timer notices is one log line, not one per tick.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "GameData.h"
#include "LifeCD.h"
#include "engine/Node.h"
#include "engine/Notifications.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "testkit.h"

namespace {

constexpr int64_t kMinute = 60;
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;
constexpr char kFaultLine[] = "recovery period restarts";

class ClockFaultTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        observer = engine::Node::create();
        engine::NotificationCenter::instance().addObserver(
            observer.get(), kEventLifeCdUpdate,
            [this] { remains.push_back(LifeCD::getInstance()->getRemainSeconds()); });
    }
    void TearDown() override {
        engine::NotificationCenter::instance().removeAllObservers(observer.get());
        observer.reset();
        EngineTest::TearDown();
    }

    // Wall time and frames move together, one second (one tick of the timer) at a time.
    void secondsPass(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock->advanceSeconds(1.0);
            stepDt(1.0f);
            ASSERT_GE(LIFE, 0);
            ASSERT_LE(LIFE, LifeCD::kMaxLife);
        }
    }
    // Sets the clock to a time of day on a date (UTC is local time here).
    void setTime(int year, int month, int day, int64_t secondsIntoDay) {
        clock->setDate(year, month, day);
        clock->advanceSeconds(static_cast<double>(secondsIntoDay - 12 * kHour));
    }
    std::size_t faultLines() const { return logs->count(kFaultLine); }

    // Hearts are not frozen: within one period of normal time one more comes back (or they
    // are full), and every countdown shown stays within the period.
    void expectRecoveryGoesOn() {
        const int before = LIFE;
        remains.clear();
        secondsPass(LifeCD::kRecoverSeconds);
        EXPECT_EQ(LIFE, before < LifeCD::kMaxLife ? before + 1 : LifeCD::kMaxLife);
        for (int remain : remains) {
            EXPECT_GE(remain, 1);
            EXPECT_LE(remain, LifeCD::kRecoverSeconds);
        }
    }

    engine::RefPtr<engine::Node> observer;
    std::vector<int> remains;  // the countdown at every timer update
};

struct JumpCase {
    const char* name;
    int year, month, day;    // where the clock stands when the heart is spent ...
    int64_t secondsIntoDay;  // ... and at what time of day
    int64_t jumpSeconds;     // then, 100 s into the period, the clock jumps by this
    bool noticed;            // the timer sees a stamp ahead of the clock: one log line
    int lifeAfterFirstTick;  // from 2 hearts
};

TEST_F(ClockFaultTest, ClockJumpWhileRunning) {
    const std::vector<JumpCase> cases = {
        {"forward a day", 2026, 3, 10, 12 * kHour, kDay, false, 5},
        // 50 days is past the 32-bit wrap of the stamps: it reads as about 7 hours.
        {"forward fifty days", 2026, 3, 10, 12 * kHour, 50 * kDay, false, 5},
        // 30 days wraps into the negative half: the stamp looks like the future.
        {"forward thirty days", 2026, 3, 10, 12 * kHour, 30 * kDay, true, 2},
        {"forward a year", 2026, 3, 10, 12 * kHour, 365 * kDay, false, 5},
        // Less than the part of the period served: the countdown only grows back a little.
        {"back a minute", 2026, 3, 10, 12 * kHour, -kMinute, false, 2},
        {"back an hour", 2026, 3, 10, 12 * kHour, -kHour, true, 2},
        {"back a day", 2026, 3, 10, 12 * kHour, -kDay, true, 2},
        // Thirty days back wraps into the positive half and reads as about 19.7 days.
        {"back thirty days", 2026, 3, 10, 12 * kHour, -30 * kDay, false, 5},
        {"forward over the turn of the year", 2026, 12, 31, 23 * kHour + 50 * kMinute, kHour, false,
         5},
        {"back over the turn of the year", 2027, 1, 1, 10 * kMinute, -2 * kHour, true, 2},
        {"to the year 2038 and its 32-bit seconds", 2026, 3, 10, 12 * kHour,
         (2147483648LL - 1773144000LL), false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetGameProcessState();
        setTime(c.year, c.month, c.day, c.secondsIntoDay);
        setLife(2);
        secondsPass(100);
        ASSERT_EQ(LifeCD::getInstance()->getRemainSeconds(), 380);
        const std::size_t linesBefore = logs->lines.size();

        clock->advanceSeconds(static_cast<double>(c.jumpSeconds));
        secondsPass(1);
        EXPECT_EQ(LIFE, c.lifeAfterFirstTick);
        EXPECT_EQ(logs->lines.size(), linesBefore + (c.noticed ? 1u : 0u));
        if (c.noticed) {
            EXPECT_EQ(faultLines(), 1u);
            EXPECT_EQ(LifeCD::getInstance()->getCD(), "00:08:00");
        }
        expectRecoveryGoesOn();
        EXPECT_EQ(logs->lines.size(), linesBefore + (c.noticed ? 1u : 0u))
            << "one line per jump, not one per tick";
        logs->lines.clear();
    }
}

TEST_F(ClockFaultTest, NormalTimeOverTheTurnOfTheYearRecoversAsAnyOther) {
    // Four minutes before midnight on 31 December, two hearts short.
    setTime(2026, 12, 31, 23 * kHour + 56 * kMinute);
    setLife(3);
    secondsPass(LifeCD::kRecoverSeconds - 1);
    EXPECT_EQ(LIFE, 3);
    secondsPass(1);
    EXPECT_EQ(LIFE, 4);
    secondsPass(LifeCD::kRecoverSeconds);
    EXPECT_EQ(LIFE, 5);
    EXPECT_TRUE(logs->lines.empty());
}

TEST_F(ClockFaultTest, EveryNoticedJumpOfASessionIsOneLineAndRecoveryContinues) {
    setLife(1);
    secondsPass(30);
    clock->advanceSeconds(-static_cast<double>(kDay));  // back a day
    secondsPass(20);
    clock->advanceSeconds(-600.0);  // and back ten minutes
    secondsPass(20);
    clock->advanceSeconds(static_cast<double>(30 * kDay));  // then a month ahead
    secondsPass(20);
    EXPECT_EQ(faultLines(), 3u);
    EXPECT_EQ(logs->lines.size(), 3u);
    EXPECT_EQ(LIFE, 1);
    // Each noticed jump starts the period afresh at its tick; 19 s have passed since the last.
    EXPECT_EQ(LifeCD::getInstance()->getRemainSeconds(), LifeCD::kRecoverSeconds - 19);
    clock->advanceSeconds(-static_cast<double>(2 * kHour));
    secondsPass(1);
    EXPECT_EQ(faultLines(), 4u);
    expectRecoveryGoesOn();
    expectRecoveryGoesOn();
    EXPECT_EQ(LIFE, 3);
    EXPECT_EQ(faultLines(), 4u);
}

struct StampCase {
    const char* name;
    int life;       // UD_LIFE in the file
    bool fromNow;   // the stamp is `stamp` milliseconds from the clock's reading, not `stamp`
    int64_t stamp;  // LIFE_RECOVER_START in the file, as a hand edit or a lost write leaves it
};

TEST_F(ClockFaultTest, SavedStampsThatMakeNoSenseNeitherFreezeNorOverfillTheHearts) {
    const std::vector<StampCase> cases = {
        {"largest stamp", 2, false, INT_MAX},
        {"smallest stamp", 2, false, INT_MIN},
        {"no stamp although hearts are missing", 2, false, 0},
        {"a stamp an hour in the future", 2, true, kHour * 1000},
        {"a stamp a millisecond in the future", 0, true, 1},
        {"a stamp from forty days ago", 1, true, -40 * kDay * 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetGameProcessState();
        const uint32_t now = static_cast<uint32_t>(static_cast<int>(currentTimeNow()));
        const int stamp = c.fromNow ? static_cast<int32_t>(now + static_cast<uint32_t>(c.stamp))
                                    : static_cast<int>(c.stamp);
        engine::SettingsStore& store = engine::Services::instance().settings();
        store.setInt(kKeyLife, c.life);
        store.setInt(kKeyLifeRecoverStart, stamp);
        store.flush();
        reopenStore();
        const std::size_t linesBefore = logs->lines.size();

        readGameData();
        secondsPass(1);
        EXPECT_GE(LIFE, c.life);
        EXPECT_LE(logs->lines.size(), linesBefore + 1) << "at most one line for a bad stamp";
        expectRecoveryGoesOn();
        EXPECT_LE(logs->lines.size(), linesBefore + 1);
    }
}

}  // namespace
