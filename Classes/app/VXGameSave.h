#pragma once
// The persistent store: numbered integer values in the engine's settings store.
//
// The value with id n lives under the key "vxrunner<n>" as Base64 text of its decimal form
// (see docs/store.md for the ids). Absent values read as the caller's default; a damaged value
// decodes as far as it can. Every numbered write is flushed at once, so a killed process keeps
// everything written before it died; values that change together are written inside a
// VXGameSave::Transaction, so that they reach the file together.

#include <string>

#include "engine/Ref.h"
#include "engine/Settings.h"

// Ids of the stored values (meanings in docs/store.md).
namespace StoreId {
inline constexpr int kMusicSwitch = 0;
inline constexpr int kSoundSwitch = 1;
inline constexpr int kTutorialStage = 2;
inline constexpr int kBestScore = 4;
inline constexpr int kGameOpen = 5;
inline constexpr int kGold = 7;
inline constexpr int kHeroOwnedFirst = 8;  // heroes 0..2: 8..10
inline constexpr int kPetOwnedFirst = 11;  // pets 0..2: 11..13
inline constexpr int kHeroSelect = 14;
inline constexpr int kPetSelect = 15;
inline constexpr int kHeroLevelFirst = 16;  // heroes 0..2: 16..18
inline constexpr int kPetLevelFirst = 19;   // pets 0..2: 19..21
inline constexpr int kSignLastDay = 24;
inline constexpr int kSignStreak = 25;
inline constexpr int kSignOffered = 26;
inline constexpr int kBestDistance = 30;
inline constexpr int kMagnetProps = 31;
inline constexpr int kGiantProps = 32;
inline constexpr int kFlyProps = 33;
inline constexpr int kShieldProps = 34;
inline constexpr int kModeUnlockedFirst = 35;  // modes 0..2: 35..37
inline constexpr int kUnusedFirstLaunch = 38;
inline constexpr int kBountyRulesShown = 39;
inline constexpr int kAvatar = 40;
inline constexpr int kAchievementClaimedFirst = 41;  // achievements 0..8: 41..49
inline constexpr int kRevivalsBought = 50;
inline constexpr int kTotalDistance = 51;
inline constexpr int kRun10000m = 52;
inline constexpr int kRunScore500000 = 53;
inline constexpr int kRankScore = 54;
}  // namespace StoreId

// Writes `text` Base64-encoded under the key of `id`; flushes the store when `flush` is true.
void saveDataByKeyValue(int id, std::string text, bool flush);
// Writes the decimal form of `value` under the key of `id` (see the string overload).
void saveDataByKeyValue(int id, int value, bool flush);
// The value under the key of `id`, or `defaultValue` when the entry is absent or empty. The
// decoded text converts like the C library's atoi (leading blanks, optional sign, leading digits;
// no digits gives 0), except that a number beyond the int range saturates to INT_MIN or INT_MAX.
int loadDataByKey(int id, int defaultValue);
// Standard Base64 with "=" padding.
std::string saveData(const unsigned char* bytes, unsigned length);
// Base64 decoding that stops at the first "=" or at the first character outside the alphabet; a
// trailing group of two or three characters gives one or two bytes, a single one gives none.
std::string parseData(const std::string& text);

// The single access point for the stored values, and the typed accessors several screens share.
// It holds no data, so every operation is static and can be reached either through the class or
// through sharedGameSave().
class VXGameSave : public engine::Ref {
  public:
    // The instance, created on first use.
    static VXGameSave* sharedGameSave();
    // Destroys the instance; the next sharedGameSave() creates a new one.
    static void purgeGameSave();

    // The creation step; there is nothing to set up.
    bool init() { return true; }

    // Holds the flushes of every write back while it lives, and writes them all in one file
    // when it ends (or at commit()): a purchase, an upgrade or a run's results are on disk
    // whole or not at all. Transactions nest; the outermost one writes.
    class Transaction {
      public:
        Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // Writes now; the end of the transaction then does nothing.
        bool commit() { return transaction_.commit(); }

      private:
        engine::SettingsTransaction transaction_;
    };

    // Writes stored value `id` and flushes (inside a transaction: when the transaction ends).
    static void updateValue(int id, int value);
    // Stored value `id`, 0 when absent.
    static int getDataById(int id);
    // Whether stored value `id` was ever written (an empty entry counts as written).
    static bool hasValue(int id);

    // Stored value 0: 0 = music on, 1 = off; anything but 1 reads as on.
    static void setMusicSwitch(bool on);
    static bool getMusicSwitch();
    // Stored value 1, encoded like the music switch.
    static void setSoundSwitch(bool on);
    static bool getSoundSwitch();
    // Stored value 5, 1 or 0.
    static void setIsGameOpen(bool open);
    static bool IsGameOpen();

    // Stored value 14, the selected hero type (default 0).
    static void updateHeroSelect(int type);
    static int getHeroSelect();
    // Stored value 15, the selected pet type or -1 for no pet (default 0).
    static void updateHeroPet(int type);
    static int getHeroPet();

    // Hero ownership flags, ids 8 to 10 (hero type + 8); other ids are refused.
    static void updateBuyHero(int id, bool owned);
    static bool isBoughtTheHero(int id);
    // Pet ownership flags, ids 11 to 13 (pet type + 11); other ids are refused.
    static void updateBuyPet(int id, bool owned);
    static bool isBoughtThePet(int id);

    // Day of the year of the device's local time, 0 = 1 January.
    static int getCurSysDay();
    // Evaluates and advances the daily sign-in streak (stored values 24 and 25): the streak
    // index 0..7 offered today, or -1 when the sign-in was already evaluated today.
    static int getSignDay();

  private:
    template <typename T, typename... Args>
    friend T* engine::createAutoreleased(Args&&... args);
    VXGameSave() = default;
    ~VXGameSave() override = default;
};
