#include "LifeCD.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/Finite.h"
#include "engine/Notifications.h"
#include "engine/Scheduler.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/Stage.h"

int LIFE = 5;
int LIFE_RECOVER_START = 0;

namespace {

constexpr char kTimerKey[] = "LifeCD";
constexpr float kTickSeconds = 1.0f;

LifeCD* s_instance = nullptr;
// Above 0, changes of the count or the stamp wait for the one write that ends the operation in
// progress: setLife writes count and stamp together, and readGameData keeps the interim values
// of a restore off the file.
int s_heldWrites = 0;

// A file that already gives back these hearts needs no write: a new player's file says
// nothing, which a launch reads as full hearts and no stamp.
void writeHearts() {
    engine::SettingsStore& store = engine::Services::instance().settings();
    if (store.getInt(kKeyLife, LifeCD::kMaxLife) != LIFE ||
        store.getInt(kKeyLifeRecoverStart, 0) != LIFE_RECOVER_START) {
        store.setInt(kKeyLife, LIFE);
        store.setInt(kKeyLifeRecoverStart, LIFE_RECOVER_START);
    }
    // Whatever else waits unwritten goes with it.
    store.flush();
}

// Every change of the count or the stamp goes to the file at once, so killing the process
// without a trip to the background neither gives spent hearts back nor loses a recovery.
void persistHearts() {
    if (s_heldWrites == 0) {
        writeHearts();
    }
}

int nowStamp() {
    return engine::saturatingInt(currentTimeNow());
}

}  // namespace

int32_t stampDifference(int a, int b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

double currentTimeNow() {
    const int64_t micros = engine::Services::instance().clock().nowMicros();
    const int64_t seconds = micros / 1000000;
    const int64_t restMicros = micros % 1000000;
    // Unsigned 32-bit arithmetic wraps without undefined behaviour; the signed view of the
    // result is the stamp.
    const uint32_t millis =
        static_cast<uint32_t>(seconds) * 1000u + static_cast<uint32_t>(restMicros / 1000);
    return static_cast<double>(static_cast<int32_t>(millis));
}

void setLife(int n) {
    if (n < 0 || n == LIFE) {
        return;
    }
    // The count and the stamp that goes with it reach the file in one write: written apart, a
    // kill in between would leave missing hearts without a stamp, or full hearts beside one.
    ++s_heldWrites;
    LIFE = n;
    engine::NotificationCenter::instance().post(kEventLifeChange);
    LifeCD* timer = LifeCD::getInstance();
    if (LIFE <= LifeCD::kMaxLife - 1) {
        timer->start();
    } else if (timer->isActive()) {
        timer->stop();
    }
    --s_heldWrites;
    persistHearts();
}

void readGameData() {
    engine::SettingsStore& store = engine::Services::instance().settings();
    // Both entries are read before setLife runs: it stamps the interim time, which must not
    // replace the saved stamp.
    int savedLife = store.getInt(kKeyLife, LIFE);
    const int savedStamp = store.getInt(kKeyLifeRecoverStart, 0);
    if (savedLife > LifeCD::kMaxLife) {
        engine::log("LifeCD: stored %s %d is above %d; keeping %d hearts", kKeyLife, savedLife,
                    LifeCD::kMaxLife, LifeCD::kMaxLife);
        savedLife = LifeCD::kMaxLife;
    } else if (savedLife < 0) {
        engine::log("LifeCD: stored %s %d is negative; keeping %d hearts", kKeyLife, savedLife,
                    LIFE);
    }
    ++s_heldWrites;
    setLife(savedLife);
    if (!LifeCD::getInstance()->isActive()) {
        // Full hearts run no recovery. A stamp left beside them by a hand-edited or damaged
        // file would make the next spent heart come back at its first tick.
        LIFE_RECOVER_START = 0;
    } else if (savedStamp != 0) {
        LIFE_RECOVER_START = savedStamp;
    }
    // else hearts are missing but no stamp was saved (the entry lost or cut off): the stamp
    // setLife just took stays, so the recovery counts from now, not from the clock's zero.
    --s_heldWrites;
    writeHearts();
}

void saveGameData() {
    writeHearts();
}

// ---- LifeCD -----------------------------------------------------------------------------

LifeCD* LifeCD::getInstance() {
    if (s_instance == nullptr) {
        s_instance = engine::createAutoreleased<LifeCD>();
        s_instance->retain();
    }
    return s_instance;
}

void LifeCD::destroyInstance() {
    if (s_instance != nullptr) {
        LifeCD* old = s_instance;
        s_instance = nullptr;
        old->unscheduleTick();
        old->release();
    }
}

LifeCD::~LifeCD() {
    unscheduleTick();
}

void LifeCD::start() {
    if (LIFE > kMaxLife - 1 || isRunning) {
        return;
    }
    if (LIFE_RECOVER_START == 0) {
        LIFE_RECOVER_START = nowStamp();
        persistHearts();
    }
    engine::Stage::instance().scheduler().schedule(
        this, kTimerKey, [this](float) { tick(); }, kTickSeconds, engine::Scheduler::repeatForever,
        0.0f, false);
    isRunning = true;
}

void LifeCD::stop() {
    unscheduleTick();
    LIFE_RECOVER_START = 0;
    persistHearts();
}

void LifeCD::unscheduleTick() {
    engine::Stage::instance().scheduler().unschedule(this, kTimerKey);
    isRunning = false;
}

void LifeCD::tick() {
    recoverLife(stampDifference(nowStamp(), LIFE_RECOVER_START) / 1000);
}

void LifeCD::recoverLife(int elapsed) {
    if (LIFE > kMaxLife - 1) {
        return;
    }
    if (elapsed < 0) {
        // Counting on from a stamp in the future would show a countdown above the period and
        // hold the recovery back for as long as the clock is off; start the period afresh.
        engine::log(
            "LifeCD: recovery stamp lies %lld s ahead of the clock (clock set back or "
            "stamp older than the 32-bit wrap); the recovery period restarts now",
            -static_cast<long long>(elapsed));
        LIFE_RECOVER_START = nowStamp();
        persistHearts();
        elapsed = 0;
    }
    const int served = elapsed % kRecoverSeconds;
    remainSeconds = kRecoverSeconds - served;
    const int gained = elapsed / kRecoverSeconds;
    if (gained > 0) {
        // The part of a period already served carries over to the next heart.
        LIFE_RECOVER_START = static_cast<int32_t>(static_cast<uint32_t>(nowStamp()) -
                                                  static_cast<uint32_t>(served) * 1000u);
        // No write of its own: setLife writes the moved stamp together with the new count. A
        // stamp written first and lost with a kill before the count would drop the earned
        // hearts.
        setLife(std::min(LIFE + gained, kMaxLife));
    }
    engine::NotificationCenter::instance().post(kEventLifeCdUpdate);
}

std::string LifeCD::getCD() const {
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", remainSeconds / 3600,
                  (remainSeconds % 3600) / 60, remainSeconds % 60);
    return text;
}
