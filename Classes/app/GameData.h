#pragma once
// Game-wide run settings and the tables several screens share.
//
// The start menu writes the run settings when a mode is chosen; the run reads them. Every table
// that more than one class reads lives here as a constexpr table, so tuning happens in one place.

#include <string>

#include "world/BoxTypes.h"

// The run modes, by the number g_nCurMode holds: the start menu's four mode buttons in order.
enum RunMode : int {
    kModeNormal = 0,
    kModeFast = 1,
    // Every run costs kBountyEntryFee gold; distance tasks pay out props.
    kModeBounty = 2,
    // The fourth button, which starts no run.
    kModeFourth = 3,
};
// Mode of the next run (a RunMode). kModeNormal at process start.
extern int g_nCurMode;
// Base scroll speed of the map in pixels per second. 0 until a mode is chosen.
extern int BASE_SPEED;
// Extra scroll speed granted during flight and after a revival, pixels per second. 0 until a
// mode is chosen.
extern int SUPER_SPEED;
// Set once the start menu has been built since the loading scene ran. false at process start.
extern bool startMenuShown;
// Set once the start menu has told the player that progress is not being saved (the settings
// file could not be used). false at process start.
extern bool savingOffNoticeShown;

// Puts every game-wide global and singleton of the application group back to its state at
// process start: hearts 5 and no recovery stamp, the recovery timer unscheduled and destroyed,
// the store and sound singletons destroyed, run settings 0, startMenuShown and
// savingOffNoticeShown false. It touches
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
inline constexpr const char* kHeroArmatureNames[kHeroCount] = {"09_nan", "07_nv", "08_nv"};
inline constexpr const char* kPetArmatureNames[kPetCount] = {"pet1", "pet2", "pet3"};
// The file of an armature, by its name.
std::string armatureFile(const char* name);
// The sprite sheets the loading scene loads; every screen after it takes frames from them.
inline constexpr const char* kSpriteSheets[2] = {"box.plist", "effect/effects.plist"};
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
    {kModeNormal, 450, 10000, -1, 0},
    {kModeFast, 600, 15000, 36, 3000},
    {kModeBounty, 450, 10000, 37, 5000},
    {kModeFourth, 0, 0, -1, 0},
};
// Gold a bounty run takes when it starts.
inline constexpr int kBountyEntryFee = 3000;

// ---- run world: road generation and coin crowds ---------------------------------------------
// The map layer's road table and the odds and shapes of what it places on the roads; the hero
// and the tutorial read the same distances and heights through the map. Namespace `world`.
namespace world {

// One entry of a level's road table: a road (kBoxRoad) of `size` middle tiles, or a gap
// (kBoxGap) of `size` pixels.
struct RoadEntry {
    int kind = kBoxRoad;
    int size = 0;
};
inline constexpr int kRoadEntriesPerLevel = 20;
inline constexpr int kMapLevels = 10;

struct RoadLevel {
    // Every entry after this one is a gap.
    int lastRoadIndex = 0;
    RoadEntry entries[kRoadEntriesPerLevel]{};
};

namespace detail {
// Roads first, then gaps, as the table is laid out.
template <int R, int G>
constexpr RoadLevel makeLevel(const int (&roads)[R], const int (&gaps)[G]) {
    static_assert(R + G == kRoadEntriesPerLevel, "a level has 20 entries");
    RoadLevel level{R - 1, {}};
    for (int i = 0; i < R; ++i) {
        level.entries[i] = {kBoxRoad, roads[i]};
    }
    for (int i = 0; i < G; ++i) {
        level.entries[R + i] = {kBoxGap, gaps[i]};
    }
    return level;
}
}  // namespace detail

// Index = map level.
inline constexpr RoadLevel kRoadTable[kMapLevels] = {
    detail::makeLevel({10, 10, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 7, 7}, {200, 200, 200, 200, 200, 200}),
    detail::makeLevel({8, 8, 8, 7, 7, 7, 7, 16, 6, 6, 6, 6, 6},
                      {200, 200, 200, 200, 200, 200, 200}),
    detail::makeLevel({8, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5, 5},
                      {200, 200, 200, 200, 200, 200, 200, 200}),
    detail::makeLevel({7, 7, 6, 6, 6, 5, 5, 5, 5, 4, 4, 3},
                      {200, 200, 200, 200, 200, 200, 200, 200}),
    detail::makeLevel({7, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3},
                      {250, 250, 200, 200, 200, 200, 200, 200}),
    detail::makeLevel({6, 6, 5, 5, 4, 4, 4, 3, 3, 3, 3, 2},
                      {250, 250, 250, 250, 200, 200, 200, 200}),
    detail::makeLevel({5, 5, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2},
                      {300, 300, 300, 300, 250, 250, 250, 250}),
    detail::makeLevel({5, 4, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1},
                      {300, 300, 300, 300, 300, 300, 300, 300}),
    detail::makeLevel({4, 3, 2, 2, 2, 2, 1, 1, 1, 1},
                      {300, 300, 300, 300, 300, 300, 250, 250, 250, 250}),
    detail::makeLevel({3, 2, 2, 1, 1, 1, 1, 1},
                      {300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300}),
};

// Top surface of a road by height index 0, 1, 2.
inline constexpr int kHeightTable[3] = {90, 120, 150};

// Odds, by map level, that a road carries coin crowds, and that a buff cell holds a buff.
inline constexpr float kCrowdProbability[kMapLevels] = {0.2f, 0.3f, 0.35f, 0.4f, 0.5f,
                                                        0.6f, 0.7f, 0.8f,  0.8f, 0.7f};
inline constexpr float kBuffProbability[kMapLevels] = {0.1f, 0.1f, 0.2f, 0.2f, 0.3f,
                                                       0.3f, 0.4f, 0.4f, 0.5f, 0.5f};
// A buff draw r gives the first type whose threshold is >= r: flight, giant, magnet, gem, shield.
struct BuffThreshold {
    float upTo = 0.0f;
    int type = 0;
};
inline constexpr BuffThreshold kBuffThresholds[5] = {{0.2f, kBoxFlightProp},
                                                     {0.4f, kBoxGiantProp},
                                                     {0.6f, kBoxMagnetProp},
                                                     {0.7f, kBoxGem},
                                                     {1.0f, kBoxShieldProp}};

inline constexpr int kCrowdRows = 7;
inline constexpr int kCrowdColumns = 5;
inline constexpr int kCrowdPatternCount = 49;
// The ten figures the generator draws start here; words use letter code - 55.
inline constexpr int kFirstFigurePattern = 39;

// Coin crowds, row 0 on top: '.' empty, '1' a coin, '2' a buff cell. Patterns 0-9 are digits,
// 10-35 the letters A-Z (letter code - 55), then '?', '!', a second 4 and ten figures.
inline constexpr const char* kCrowdPatterns[kCrowdPatternCount][kCrowdRows] = {
    {".111.", "1...1", "1..11", "1.1.1", "11..1", "1...1", ".111."},  // 0
    {"..1..", ".11..", "1.1..", "..1..", "..1..", "..1..", "11111"},  // 1
    {".111.", "1...1", "....1", "...1.", "..1..", ".1...", "11111"},  // 2
    {".111.", "1...1", "....1", "..11.", "....1", "1...1", ".111."},  // 3
    {"...1.", "..11.", ".1.1.", "1..1.", "11111", "...1.", "...1."},  // 4
    {"11111", "1....", "1111.", "....1", "....1", "1...1", ".111."},  // 5
    {".111.", "1...1", "1....", "1111.", "1...1", "1...1", ".111."},  // 6
    {"11111", "....1", "...1.", "..1..", ".1...", "1....", "1...."},  // 7
    {".111.", "1...1", "1...1", ".111.", "1...1", "1...1", ".111."},  // 8
    {".111.", "1...1", "1...1", ".1111", "....1", "1...1", ".111."},  // 9
    {".111.", "1...1", "1...1", "11111", "1...1", "1...1", "1...1"},  // A
    {"1111.", "1...1", "1...1", "1111.", "1...1", "1...1", "1111."},  // B
    {".1111", "1....", "1....", "1....", "1....", "1....", ".1111"},  // C
    {"1111.", "1...1", "1...1", "1...1", "1...1", "1...1", "1111."},  // D
    {"11111", "1....", "1....", "1111.", "1....", "1....", "11111"},  // E
    {"11111", "1....", "1....", "1111.", "1....", "1....", "1...."},  // F
    {".1111", "1....", "1....", "1.111", "1...1", "1...1", ".111."},  // G
    {"1...1", "1...1", "1...1", "11111", "1...1", "1...1", "1...1"},  // H
    {".111.", "..1..", "..1..", "..1..", "..1..", "..1..", ".111."},  // I
    {".1111", "...1.", "...1.", "...1.", "...1.", "1..1.", ".11.."},  // J
    {"1...1", "1..1.", "1.1..", "11...", "1.1..", "1..1.", "1...1"},  // K
    {"1....", "1....", "1....", "1....", "1....", "1....", "11111"},  // L
    {"1...1", "11.11", "1.1.1", "1.1.1", "1...1", "1...1", "1...1"},  // M
    {"1...1", "11..1", "1.1.1", "1..11", "1...1", "1...1", "1...1"},  // N
    {".111.", "1...1", "1...1", "1...1", "1...1", "1...1", ".111."},  // O
    {"1111.", "1...1", "1...1", "1111.", "1....", "1....", "1...."},  // P
    {".111.", "1...1", "1...1", "1...1", "1.1.1", "1..11", ".1111"},  // Q
    {"1111.", "1...1", "1...1", "1111.", "1.1..", "1..1.", "1...1"},  // R
    {".111.", "1...1", "1....", ".111.", "....1", "1...1", ".111."},  // S
    {"11111", "..1..", "..1..", "..1..", "..1..", "..1..", "..1.."},  // T
    {"1...1", "1...1", "1...1", "1...1", "1...1", "1...1", ".111."},  // U
    {"1...1", "1...1", "1...1", "1...1", "1...1", ".1.1.", "..1.."},  // V
    {"1...1", "1...1", "1...1", "1...1", "1.1.1", "1.1.1", ".1.1."},  // W
    {"1...1", "1...1", ".1.1.", "..1..", ".1.1.", "1...1", "1...1"},  // X
    {"1...1", "1...1", ".1.1.", "..1..", "..1..", "..1..", "..1.."},  // Y
    {"11111", "....1", "...1.", "..1..", ".1...", "1....", "11111"},  // Z
    {".111.", "1...1", "....1", "...1.", "..1..", ".....", "..1.."},  // ?
    {"..1..", "..1..", "..1..", "..1..", "..1..", ".....", "..1.."},  // !
    {"...1.", "..11.", ".1.1.", "1..1.", "11111", "...1.", "...1."},  // 4 again
    {"..1..", ".1.1.", "1.1.1", ".121.", "1.1.1", ".1.1.", "..1.."},  // figure 1
    {".....", ".111.", "11111", "11211", "11111", ".111.", "....."},  // figure 2
    {".....", "..1..", ".1.1.", "1.2.1", ".1.1.", "..1..", "....."},  // figure 3
    {".....", "1...1", ".1.1.", "..2..", ".1.1.", "1...1", "....."},  // figure 4
    {".....", ".1...", "1.1..", "...1.", "....1", ".....", "....."},  // figure 5
    {".....", ".....", "....1", "...1.", "1.1..", ".1...", "....."},  // figure 6
    {".....", ".....", ".1...", "1.2.1", "...1.", ".....", "....."},  // figure 7
    {".....", "..1..", "..1..", "11211", "..1..", "..1..", "....."},  // figure 8
    {".....", "1...1", "11.11", "11211", "11.11", "1...1", "....."},  // figure 9
    {"..1..", "..1..", "1.1.1", "11211", "1.1.1", "..1..", "..1.."},  // figure 10
};

}  // namespace world
