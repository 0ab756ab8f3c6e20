#pragma once
// Hearts and their recovery timer.
//
// A run costs one heart; one comes back every 480 seconds, up to 5, also while the game is
// closed. The recovery counts from a millisecond stamp (LIFE_RECOVER_START) that is kept in the
// settings store together with the count, so a restart continues where the last process stopped.
// Stamps are 32-bit and wrap about every 49.7 days; only their differences are used, taken in
// wrap-around arithmetic.

#include <cstdint>
#include <string>

#include "engine/Ref.h"

// The heart count, 0..5 in play. 5 at process start; only setLife changes it.
extern int LIFE;
// Millisecond stamp from which the current recovery period counts; 0 when none runs. 0 at
// process start.
extern int LIFE_RECOVER_START;

// Broadcast after every change of LIFE.
inline constexpr char kEventLifeChange[] = "EVENT_LIFE_CHANGE";
// Broadcast at the end of every timer update that found fewer than 5 hearts.
inline constexpr char kEventLifeCdUpdate[] = "EVENT_LIFE_CD_UPDATE";
// Settings-store integer entries of the hearts and the recovery stamp.
inline constexpr char kKeyLife[] = "UD_LIFE";
inline constexpr char kKeyLifeRecoverStart[] = "LIFE_RECOVER_START";

// Sets the heart count, ignoring a negative count or the current one. Posts
// "EVENT_LIFE_CHANGE", keeps the stored count up to date, and starts the timer below 5 hearts or
// stops it at 5 and more.
void setLife(int n);
// Wall-clock milliseconds (seconds since 1970 * 1000 + microseconds / 1000) wrapped to the
// signed 32-bit range.
double currentTimeNow();
// a - b in milliseconds between two stamps of currentTimeNow(), taken modulo 2^32 as the stamps
// themselves are: negative when b is the later one (the clock was set back).
int32_t stampDifference(int a, int b);
// At launch: restores the heart count and the recovery stamp from the settings store. A count
// above 5 reads as 5 and a negative one is ignored (one log line each); a saved stamp is kept
// only while hearts are missing, and missing hearts without one count from now.
void readGameData();
// Writes the heart count and the recovery stamp to the settings store and flushes it.
void saveGameData();

// The recovery timer: a process-wide engine object, not a node, ticking every second on the
// stage's scheduler while fewer than 5 hearts are left.
class LifeCD : public engine::Ref {
  public:
    static constexpr int kRecoverSeconds = 480;
    static constexpr int kMaxLife = 5;

    // The instance, created on first use.
    static LifeCD* getInstance();
    // Unschedules and destroys the instance without touching the store or the hearts.
    static void destroyInstance();

    // The creation step; the timer starts stopped.
    bool init() { return true; }

    // Starts ticking when fewer than 5 hearts are left and it is not running yet; stamps now as
    // the start of the recovery when no stamp is set.
    void start();
    // Stops ticking and clears the recovery stamp.
    void stop();
    bool isActive() const { return isRunning; }

    // Gives back the hearts earned in `elapsed` seconds since the stamp and sets the countdown.
    // A negative `elapsed` (the clock went back, or the stamp is older than the wrap) restarts
    // the period from now.
    void recoverLife(int elapsed);
    // The countdown to the next heart as "HH:MM:SS".
    std::string getCD() const;
    int getRemainSeconds() const { return remainSeconds; }

  private:
    template <typename T, typename... Args>
    friend T* engine::createAutoreleased(Args&&... args);
    LifeCD() = default;
    ~LifeCD() override;

    void tick();
    void unscheduleTick();

    bool isRunning = false;  // the per-second update is scheduled
    int remainSeconds = 0;   // seconds until the next heart, set by each update
};
