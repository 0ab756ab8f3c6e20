#pragma once
// Game-wide run settings and the tables several screens share.
//
// The start menu writes the run settings when a mode is chosen; the run reads them. Every table
// that more than one class reads lives here as a constexpr table, so tuning happens in one place.

// Mode of the next run: 0 normal, 1 fast, 2 bounty, 3 the fourth button. 0 at process start.
extern int g_nCurMode;
// Base scroll speed of the map in pixels per second. 0 until a mode is chosen.
extern int BASE_SPEED;
// Extra scroll speed granted during flight and after a revival, pixels per second. 0 until a
// mode is chosen.
extern int SUPER_SPEED;
// Set once the start menu has been built since the loading scene ran. false at process start.
extern bool startMenuShown;

// Puts every game-wide global and singleton of the application group back to its state at
// process start: hearts 5 and no recovery stamp, the recovery timer unscheduled and destroyed,
// the store and sound singletons destroyed, run settings 0, startMenuShown false. It touches
// neither the settings store nor the audio backend, so it is safe at any time, also before the
// engine's services are set up.
void resetGameProcessState();

// ---- shared tables ------------------------------------------------------------------------
// Later groups add their tables here (made-up player names, achievements, hero and pet data,
// prices), one constexpr table each, with the meaning of every column stated above it.

// ---- run: prop prices and bounty tasks ------------------------------------------------------
// Prices of the four props in gold, as decimal texts, by prop index: 0 magnet, 1 giant form,
// 2 flight, 3 shield. The in-run prop buttons and the pre-run scene's shop read the same table.
inline constexpr const char* kPropPriceText[4] = {"800", "800", "1000", "1500"};
// Stored values holding the owned count of each prop, by the same index.
inline constexpr int kPropStoreId[4] = {31, 32, 33, 34};
// Bounty-mode task distances in metres, in the order the tasks are met.
inline constexpr int kBountyTaskCount = 12;
inline constexpr int kBountyTaskDistance[kBountyTaskCount] = {
    1500, 3000, 4500, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 20000, 22000};

// ---- menus: hero and pet data, achievements, made-up players, leaderboard scores -----------
// Hero and pet data: rows 0..2 heroes 0..2, rows 3..5 pets 0..2. For a hero or pet at level L
// each bonus percent is the integer part of base + L * step, and the next upgrade costs the
// integer part of price base + L * price step. The fifth column is kept for the layout of the
// rows; nothing reads it.
enum HeroPetColumn {
    kGoldBonusBase = 0,
    kGoldBonusStep = 1,
    kScoreBonusBase = 2,
    kScoreBonusStep = 3,
    kUnusedColumn = 4,
    kUpgradePriceBase = 5,
    kUpgradePriceStep = 6,
    kMaxLevel = 7,
};
inline constexpr int kHeroPetRows = 6;
inline constexpr int kHeroCount = 3;
inline constexpr int kPetCount = 3;
// Row of pet i is kPetRowFirst + i.
inline constexpr int kPetRowFirst = 3;
inline constexpr float kHeroPetData[kHeroPetRows][8] = {
    {-2, 2, -2, 2, 0, 500, 500, 30},  // hero 0 "09_nan"
    {8, 2, 8, 2, 4, 500, 500, 40},    // hero 1 "07_nv"
    {18, 2, 18, 2, 6, 500, 500, 60},  // hero 2 "08_nv"
    {8, 2, 8, 2, 2, 500, 500, 30},    // pet 0 "pet1"
    {18, 2, 18, 2, 4, 500, 500, 50},  // pet 1 "pet2"
    {28, 2, 38, 2, 6, 500, 500, 80},  // pet 2 "pet3"
};

// Achievements: name, description and reward in gold as decimal text, by achievement index.
// The claimed flag of achievement i is stored value 41 + i; what reaches each one is decided by
// the achievements panel.
struct AchievementRow {
    const char* name;
    const char* description;
    const char* reward;
};
inline constexpr int kAchievementCount = 9;
inline constexpr AchievementRow kAchievementTable[kAchievementCount] = {
    {"成就1", "解锁第2个人物", "1000"},   {"成就2", "解锁第3个人物", "1000"},
    {"成就3", "解锁第1个宠物", "1000"},   {"成就4", "解锁第2个宠物", "1000"},
    {"成就5", "解锁第3个宠物", "1000"},   {"成就6", "复活10次", "1000"},
    {"成就7", "总里程500000", "1000"},    {"成就8", "单次米数10000", "1000"},
    {"成就9", "单次分数1000000", "1000"},
};

// Made-up players for the rank-up animation (entries 1..19) and the leaderboard (1..900).
// Entries 0..99 are ids (one or two lowercase letters and three to ten digits), 100..199
// Chinese personal names, 200..999 a capital letter and three to eight lowercase letters.
inline constexpr int kMadeUpNameCount = 1000;
extern const char* const kMadeUpNames[kMadeUpNameCount];

// Leaderboard scores held while the app runs: entries 0..18 made-up players, 19 the player's best
// when generated; sorted high to low once the board is shown. All 0 at process start.
inline constexpr int kRankEntryCount = 20;
extern int rankScores[kRankEntryCount];
// Set by setRankTime when the board must be regenerated at its next creation. false at process
// start.
extern bool g_nRankTag;

// ---- menus: armatures shown around the runs, run modes --------------------------------------
// Armature names by hero type 0..2 and by pet type 0..2. The loading scene queues their files
// ("armature/NAME.ExportJson") in this order, heroes first; the pre-run scene shows them.
inline constexpr const char* kHeroArmatureNames[3] = {"09_nan", "07_nv", "08_nv"};
inline constexpr const char* kPetArmatureNames[3] = {"pet1", "pet2", "pet3"};
// Mode buttons 1..4 of the start menu, by button number - 1: the mode they set, the speeds of
// the run (pixels per second; 0 leaves the speeds as they are), the stored value that says the
// mode is unlocked (-1: always open) and the gold the unlock costs.
struct ModeRow {
    int mode;
    int baseSpeed;
    int superSpeed;
    int unlockStoreId;
    int unlockPrice;
};
inline constexpr int kModeButtonCount = 4;
inline constexpr ModeRow kModeTable[kModeButtonCount] = {
    {0, 450, 10000, -1, 0},
    {1, 600, 15000, 36, 3000},
    {2, 450, 10000, 37, 5000},
    {3, 0, 0, -1, 0},
};
// Gold a bounty run takes when it starts.
inline constexpr int kBountyEntryFee = 3000;
