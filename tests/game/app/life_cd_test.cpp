// Hearts and their recovery on the fake clock: spending, recovering while running and while the
// app is closed, the broadcasts, and what survives a killed process or a clock that jumps.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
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

constexpr int64_t kDay = 86400;

class HeartsTest : public testkit::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        observer = engine::Node::create();
        auto& center = engine::NotificationCenter::instance();
        center.addObserver(observer.get(), kEventLifeChange,
                           [this] { events.push_back("life " + std::to_string(LIFE)); });
        center.addObserver(observer.get(), kEventLifeCdUpdate, [this] {
            LifeCD* timer = LifeCD::getInstance();
            events.push_back("cd " + timer->getCD());
            remains.push_back(timer->getRemainSeconds());
        });
    }
    void TearDown() override {
        engine::NotificationCenter::instance().removeAllObservers(observer.get());
        observer.reset();
        EngineTest::TearDown();
    }

    engine::SettingsStore& store() { return engine::Services::instance().settings(); }
    int stampNow() { return static_cast<int>(currentTimeNow()); }
    // `ms` before now, in the stamps' wrap-around arithmetic.
    int stampBefore(int64_t ms) {
        return static_cast<int32_t>(static_cast<uint32_t>(stampNow()) - static_cast<uint32_t>(ms));
    }
    // One second of wall time and one frame of one second: one tick of the timer.
    void secondsPass(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock->advanceSeconds(1.0);
            stepDt(1.0f);
        }
    }
    // The process dies without a trip to the background; a new one starts from the file.
    void killAndRelaunch(int64_t secondsClosed) {
        resetGameProcessState();
        reopenStore();
        clock->advanceSeconds(static_cast<double>(secondsClosed));
        readGameData();
    }
    engine::RefPtr<engine::Node> observer;
    std::vector<std::string> events;
    std::vector<int> remains;  // the countdown at every update
};

TEST_F(HeartsTest, FreshInstallHasFiveHeartsAndNoTimer) {
    readGameData();
    secondsPass(3);
    EXPECT_EQ(LIFE, 5);
    EXPECT_EQ(LIFE_RECOVER_START, 0);
    EXPECT_FALSE(LifeCD::getInstance()->isActive());
    EXPECT_TRUE(events.empty());
    // A new player's empty file already means full hearts: the launch writes nothing, and a
    // launch after a kill finds the same.
    EXPECT_EQ(store().filesWritten(), 0u);
    killAndRelaunch(60);
    EXPECT_EQ(LIFE, 5);
    EXPECT_EQ(LIFE_RECOVER_START, 0);
    EXPECT_FALSE(LifeCD::getInstance()->isActive());
}

TEST_F(HeartsTest, SpentHeartComesBackAfterEightMinutes) {
    readGameData();
    const int spentAt = stampNow();
    setLife(LIFE - 1);
    EXPECT_EQ(LIFE, 4);
    EXPECT_EQ(LIFE_RECOVER_START, spentAt);
    EXPECT_TRUE(LifeCD::getInstance()->isActive());
    ASSERT_EQ(events, std::vector<std::string>{"life 4"});

    secondsPass(1);
    EXPECT_EQ(events.back(), "cd 00:07:59");
    secondsPass(478);
    EXPECT_EQ(LIFE, 4);
    EXPECT_EQ(events.back(), "cd 00:00:01");
    events.clear();

    secondsPass(1);
    EXPECT_EQ(LIFE, 5);
    EXPECT_FALSE(LifeCD::getInstance()->isActive());
    EXPECT_EQ(LIFE_RECOVER_START, 0);
    // The countdown update that brought the heart back comes after the change.
    EXPECT_EQ(events, (std::vector<std::string>{"life 5", "cd 00:08:00"}));

    events.clear();
    secondsPass(5);
    EXPECT_TRUE(events.empty());
}

TEST_F(HeartsTest, SetLifeIgnoresTheCurrentCountAndNegativeCounts) {
    for (int n : {5, -1, -100}) {
        SCOPED_TRACE(n);
        setLife(n);
        EXPECT_EQ(LIFE, 5);
        EXPECT_FALSE(LifeCD::getInstance()->isActive());
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(store().has(kKeyLife));
    }
    setLife(3);
    events.clear();
    setLife(3);
    EXPECT_TRUE(events.empty());
}

TEST_F(HeartsTest, SetLifeAboveFourStopsTheTimer) {
    setLife(2);
    ASSERT_TRUE(LifeCD::getInstance()->isActive());
    ASSERT_NE(LIFE_RECOVER_START, 0);
    setLife(5);
    EXPECT_FALSE(LifeCD::getInstance()->isActive());
    EXPECT_EQ(LIFE_RECOVER_START, 0);
    events.clear();
    secondsPass(2);
    EXPECT_TRUE(events.empty());
}

TEST_F(HeartsTest, CountdownFormat) {
    struct Case {
        int elapsed;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, "00:08:00"}, {240, "00:04:00"}, {421, "00:00:59"}, {479, "00:00:01"}};
    EXPECT_EQ(LifeCD::getInstance()->getCD(), "00:00:00");
    setLife(4);
    for (const auto& c : cases) {
        LifeCD::getInstance()->recoverLife(c.elapsed);
        EXPECT_EQ(LifeCD::getInstance()->getCD(), c.text) << c.elapsed;
        EXPECT_EQ(LIFE, 4);
    }
}

TEST_F(HeartsTest, RecoveryCarriesTheServedPartOfAPeriodOver) {
    setLife(1);
    events.clear();
    LifeCD::getInstance()->recoverLife(2 * 480 + 100);
    EXPECT_EQ(LIFE, 3);
    EXPECT_EQ(LIFE_RECOVER_START, stampBefore(100 * 1000));
    EXPECT_EQ(LifeCD::getInstance()->getRemainSeconds(), 380);
    EXPECT_EQ(events, (std::vector<std::string>{"life 3", "cd 00:06:20"}));
    // Never more than five, however long it was.
    LifeCD::getInstance()->recoverLife(100 * 480);
    EXPECT_EQ(LIFE, 5);
    EXPECT_FALSE(LifeCD::getInstance()->isActive());
}

struct ClosedCase {
    const char* name;
    int lifeAtClose;
    int64_t secondsClosed;  // negative: the clock was set back while the app was closed
    int lifeAtFirstTick;
    int remainAtFirstTick;  // -1: hearts full, no countdown
    bool clockFault;        // a line about the clock is logged
    int lifeAPeriodLater;
};

TEST_F(HeartsTest, RecoveryWhileClosed) {
    const std::vector<ClosedCase> cases = {
        // elapsed 1200 s at the first tick: two hearts, 240 s served of the next
        {"20 minutes from 2 hearts", 2, 1199, 4, 240, false, 5},
        {"479 s from 4 hearts", 4, 478, 4, 1, false, 5},
        {"a day from 0 hearts", 0, kDay, 5, -1, false, 5},
        {"24 days, just inside the wrap", 0, 24 * kDay, 5, -1, false, 5},
        {"50 days, past the wrap", 0, 50 * kDay, 5, -1, false, 5},
        {"30 days: the stamp looks like the future", 1, 30 * kDay, 1, 480, true, 2},
        {"clock set back an hour", 3, -3600, 3, 480, true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetGameProcessState();
        setLife(c.lifeAtClose);
        killAndRelaunch(c.secondsClosed);
        EXPECT_EQ(LIFE, c.lifeAtClose);
        events.clear();
        remains.clear();
        const std::size_t faults = logs->count("recovery period restarts");

        secondsPass(1);
        EXPECT_EQ(LIFE, c.lifeAtFirstTick);
        EXPECT_EQ(logs->count("recovery period restarts"), faults + (c.clockFault ? 1u : 0u));
        if (c.remainAtFirstTick < 0) {
            EXPECT_FALSE(LifeCD::getInstance()->isActive());
            EXPECT_EQ(LIFE_RECOVER_START, 0);
        } else {
            EXPECT_EQ(LifeCD::getInstance()->getRemainSeconds(), c.remainAtFirstTick);
            EXPECT_EQ(LIFE_RECOVER_START, stampBefore((480 - c.remainAtFirstTick) * 1000));
        }

        // The countdown never shows more than one period, and recovery goes on.
        secondsPass(480);
        EXPECT_EQ(LIFE, c.lifeAPeriodLater);
        EXPECT_EQ(logs->count("recovery period restarts"), faults + (c.clockFault ? 1u : 0u));
        for (int remain : remains) {
            EXPECT_GE(remain, 1);
            EXPECT_LE(remain, 480);
        }
    }
}

TEST_F(HeartsTest, ClockSetBackWhileRunningRestartsThePeriod) {
    setLife(4);
    secondsPass(100);
    clock->advanceSeconds(-600.0);
    secondsPass(1);
    EXPECT_EQ(logs->count("recovery period restarts"), 1u);
    EXPECT_EQ(LIFE_RECOVER_START, stampNow());
    EXPECT_EQ(LifeCD::getInstance()->getCD(), "00:08:00");
    secondsPass(479);
    EXPECT_EQ(LIFE, 4);
    secondsPass(1);
    EXPECT_EQ(LIFE, 5);
    EXPECT_EQ(logs->count("recovery period restarts"), 1u);
}

TEST_F(HeartsTest, KilledProcessKeepsTheSpentHeartAndItsStamp) {
    readGameData();
    setLife(4);
    const int spentAt = LIFE_RECOVER_START;
    killAndRelaunch(100);
    EXPECT_EQ(LIFE, 4);
    // The launch must not replace the saved stamp with the time of the relaunch.
    EXPECT_EQ(LIFE_RECOVER_START, spentAt);
    reopenStore();
    EXPECT_EQ(store().getInt(kKeyLife, -1), 4);
    EXPECT_EQ(store().getInt(kKeyLifeRecoverStart, -1), spentAt);
    secondsPass(1);
    EXPECT_EQ(LifeCD::getInstance()->getRemainSeconds(), 480 - 101);
}

TEST_F(HeartsTest, KilledProcessKeepsAHeartRecoveredWhileRunning) {
    readGameData();
    setLife(2);
    secondsPass(480 + 30);
    ASSERT_EQ(LIFE, 3);
    const int movedStamp = LIFE_RECOVER_START;
    killAndRelaunch(0);
    EXPECT_EQ(LIFE, 3);
    EXPECT_EQ(LIFE_RECOVER_START, movedStamp);
}

TEST_F(HeartsTest, KilledProcessKeepsFullHeartsWithoutAStamp) {
    readGameData();
    setLife(4);
    secondsPass(480);
    ASSERT_EQ(LIFE, 5);
    killAndRelaunch(10);
    EXPECT_EQ(LIFE, 5);
    EXPECT_EQ(LIFE_RECOVER_START, 0);
    EXPECT_FALSE(LifeCD::getInstance()->isActive());
}

struct SavedPairCase {
    const char* name;
    int savedLife;
    bool savedStamp;   // true: a stamp 300 s old beside the count; false: stamp 0
    int lifeAtLaunch;  // a heart is spent right after launch when this is 5
    int remainAtFirstTick;
};

TEST_F(HeartsTest, SavedStampCountsOnlyBesideMissingHearts) {
    const std::vector<SavedPairCase> cases = {
        // What a hand-edited or damaged file can hold.
        {"full hearts beside a stale stamp", 5, true, 5, 479},
        {"negative hearts beside a stamp", -3, true, 5, 479},
        {"hearts missing, stamp lost", 2, false, 2, 479},
        {"hearts missing with their stamp", 2, true, 2, 480 - 301},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetGameProcessState();
        store().setInt(kKeyLife, c.savedLife);
        store().setInt(kKeyLifeRecoverStart, c.savedStamp ? stampBefore(300 * 1000) : 0);
        store().flush();
        readGameData();
        EXPECT_EQ(LIFE, c.lifeAtLaunch);
        const int expectedStamp = c.lifeAtLaunch == 5 ? 0
                                  : c.savedStamp      ? stampBefore(300 * 1000)
                                                      : stampNow();
        EXPECT_EQ(LIFE_RECOVER_START, expectedStamp);
        EXPECT_EQ(store().getInt(kKeyLifeRecoverStart, -1), expectedStamp);
        if (LIFE == 5) {
            setLife(4);
        }
        const int lifeBeforeTick = LIFE;
        secondsPass(1);
        EXPECT_EQ(LIFE, lifeBeforeTick);
        EXPECT_EQ(LifeCD::getInstance()->getRemainSeconds(), c.remainAtFirstTick);
    }
}

TEST_F(HeartsTest, FileNeverHoldsHalfAChange) {
    struct Pair {
        int life, stamp;
    };
    // What a process killed at this moment would find: the count and stamp in the file.
    auto onDisk = [this] {
        std::ifstream in(dataDir + "/settings.txt");
        std::stringstream text;
        text << in.rdbuf();
        engine::SettingsStore file("");
        file.parse(text.str());
        return Pair{file.getInt(kKeyLife, 5), file.getInt(kKeyLifeRecoverStart, 0)};
    };
    std::vector<std::string> halfWritten;
    auto check = [&](const char* when) {
        const Pair p = onDisk();
        // Missing hearts need a stamp to come back; full hearts beside one would be handed the
        // next spent heart at once.
        if ((p.life < 5) != (p.stamp != 0)) {
            halfWritten.push_back(std::string(when) + ": " + std::to_string(p.life) +
                                  " hearts, stamp " + std::to_string(p.stamp));
        }
    };
    engine::RefPtr<engine::Node> watcher = engine::Node::create();
    auto& center = engine::NotificationCenter::instance();
    center.addObserver(watcher.get(), kEventLifeChange, [&] { check("heart change"); });
    center.addObserver(watcher.get(), kEventLifeCdUpdate, [&] { check("countdown"); });

    auto expectFileMatchesMemory = [&](const char* after) {
        SCOPED_TRACE(after);
        const Pair p = onDisk();
        EXPECT_EQ(p.life, LIFE);
        EXPECT_EQ(p.stamp, LIFE_RECOVER_START);
    };
    readGameData();
    setLife(4);
    expectFileMatchesMemory("a heart spent");
    secondsPass(480);
    ASSERT_EQ(LIFE, 5);
    expectFileMatchesMemory("the last heart back");
    setLife(2);
    LifeCD::getInstance()->recoverLife(2 * 480 + 10);
    ASSERT_EQ(LIFE, 4);
    expectFileMatchesMemory("two hearts back at once");
    LifeCD::getInstance()->recoverLife(10 * 480);
    ASSERT_EQ(LIFE, 5);
    expectFileMatchesMemory("all hearts back at once");
    EXPECT_EQ(halfWritten, std::vector<std::string>{});
    center.removeAllObservers(watcher.get());
}

TEST_F(HeartsTest, SaveGameDataWritesCountAndStamp) {
    setLife(3);
    store().remove(kKeyLife);
    store().remove(kKeyLifeRecoverStart);
    store().flush();
    saveGameData();
    reopenStore();
    EXPECT_EQ(store().getInt(kKeyLife, -1), 3);
    EXPECT_EQ(store().getInt(kKeyLifeRecoverStart, -1), LIFE_RECOVER_START);
}

TEST_F(HeartsTest, HandEditedHeartCountIsKeptInRange) {
    struct Case {
        int stored;
        int life;
        bool logged;
    };
    const std::vector<Case> cases = {{99, 5, true}, {6, 5, true}, {-3, 5, true}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        resetGameProcessState();
        store().setInt(kKeyLife, c.stored);
        store().setInt(kKeyLifeRecoverStart, 0);
        const std::size_t logged = logs->lines.size();
        readGameData();
        EXPECT_EQ(LIFE, c.life);
        EXPECT_EQ(logs->lines.size(), logged + (c.logged ? 1u : 0u));
    }
}

struct ClockCase {
    int64_t micros;
    double stamp;
};

TEST_F(HeartsTest, MillisecondClockWrapsToTheSigned32BitRange) {
    const std::vector<ClockCase> cases = {
        {0, 0.0},
        {1500, 1.0},
        {2147483647000LL, 2147483647.0},
        {2147483648000LL, -2147483648.0},
        {4294967296000LL, 0.0},
        {4294967297123LL, 1.0},
        {1773144000LL * 1000000LL, -677493248.0},
    };
    for (const auto& c : cases) {
        clock->setMicros(c.micros);
        EXPECT_EQ(currentTimeNow(), c.stamp) << c.micros;
    }
}

TEST_F(HeartsTest, RecoveryCountsAcrossTheWrapOfTheStamps) {
    // Spend a heart 100 s before the millisecond clock wraps from INT_MAX to INT_MIN.
    clock->setMicros(2147483647000LL - 100LL * 1000000LL);
    setLife(4);
    ASSERT_GT(LIFE_RECOVER_START, 0);
    secondsPass(200);
    ASSERT_LT(stampNow(), 0);
    EXPECT_EQ(LifeCD::getInstance()->getRemainSeconds(), 280);
    secondsPass(280);
    EXPECT_EQ(LIFE, 5);
    EXPECT_EQ(logs->count("recovery period restarts"), 0u);
}

TEST_F(HeartsTest, TimerRunsOutsideAnySceneAndOutlivesResets) {
    setLife(4);
    // The timer is not bound to a scene, so the pool drain of each frame must not end it.
    secondsPass(10);
    EXPECT_TRUE(LifeCD::getInstance()->isActive());
    EXPECT_EQ(LifeCD::getInstance()->getRemainSeconds(), 470);
    // Resetting in the middle of a recovery leaves nothing scheduled behind.
    resetGameProcessState();
    EXPECT_EQ(LIFE, 5);
    EXPECT_EQ(LIFE_RECOVER_START, 0);
    events.clear();
    secondsPass(2);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(LifeCD::getInstance()->isActive());
}

}  // namespace
