#pragma once
// The tuning tables of the run world: road generation, placement odds, coin crowds, parallax
// themes, box art and the particle effects. Only the world's classes read them.

#include <array>

namespace world {

// ---- road generation --------------------------------------------------------------------
// One entry of a level's road table: kind 1 is a road of `size` middle tiles, kind 2 a gap of
// `size` pixels.
struct RoadEntry {
    int kind = 1;
    int size = 0;
};
inline constexpr int kRoadEntriesPerLevel = 20;
inline constexpr int kMapLevels = 10;

struct RoadLevel {
    // Every entry after this one is a gap.
    int lastRoadIndex = 0;
    std::array<RoadEntry, kRoadEntriesPerLevel> entries{};
};

namespace detail {
// Roads first, then gaps, as the table is laid out.
template <std::size_t R>
constexpr RoadLevel makeLevel(const int (&roads)[R],
                              std::array<int, kRoadEntriesPerLevel - R> gaps) {
    RoadLevel level{static_cast<int>(R) - 1, {}};
    for (std::size_t i = 0; i < R; ++i) {
        level.entries[i] = {1, roads[i]};
    }
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        level.entries[R + i] = {2, gaps[i]};
    }
    return level;
}
}  // namespace detail

inline constexpr std::array<RoadLevel, kMapLevels> kRoadTable = {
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

// Top surface of a road by height index.
inline constexpr std::array<int, 3> kHeightTable = {90, 120, 150};

// Roads overlap the one before them by this much.
inline constexpr int kRoadOverlap = 34;
inline constexpr int kStartRoadTiles = 12;
inline constexpr int kGuideRoadTiles = 50;
inline constexpr int kGoldRoadTiles = 4;
inline constexpr float kSpeedCeiling = 800.0f;
inline constexpr float kSpeedRampPerFrame = 0.01f;
inline constexpr float kMaxFrameTime = 0.5f;
// Pixels of one map level (800 m of 20 px).
inline constexpr float kLevelPixels = 800.0f * 20.0f;

// ---- placement ----------------------------------------------------------------------------
inline constexpr std::array<float, kMapLevels> kCrowdProbability = {0.2f, 0.3f, 0.35f, 0.4f, 0.5f,
                                                                    0.6f, 0.7f, 0.8f,  0.8f, 0.7f};
inline constexpr std::array<float, kMapLevels> kBuffProbability = {0.1f, 0.1f, 0.2f, 0.2f, 0.3f,
                                                                   0.3f, 0.4f, 0.4f, 0.5f, 0.5f};
// A buff draw r gives the first type whose threshold is >= r.
struct BuffThreshold {
    float upTo = 0.0f;
    int type = 0;
};
inline constexpr std::array<BuffThreshold, 5> kBuffThresholds = {
    {{0.2f, 13}, {0.4f, 14}, {0.6f, 15}, {0.7f, 16}, {1.0f, 17}}};

inline constexpr int kCoinSpacing = 33;
inline constexpr int kCrowdCell = 165;
inline constexpr int kCrowdRows = 7;
inline constexpr int kCrowdColumns = 5;
inline constexpr int kCrowdPatternCount = 49;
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

// ---- z-orders -----------------------------------------------------------------------------
inline constexpr int kZRoad = 10;
inline constexpr int kZGroundBox = 15;  // springs, floating bars, obstacles, the floating row
inline constexpr int kZCoin = 20;       // coins, gap blocks, planes
inline constexpr int kZBuff = 21;

// ---- parallax -----------------------------------------------------------------------------
inline constexpr int kStripCount = 8;
inline constexpr int kThemeCount = 12;
inline constexpr std::array<float, kStripCount> kStripFactor = {0.01f, 0.01f, 0.02f, 0.02f,
                                                                0.05f, 0.05f, 0.1f,  0.1f};
// Picture y inside strips 0-5; strips 6-7 are centred.
inline constexpr std::array<float, 6> kStripPictureY = {377.0f, 377.0f, 252.0f,
                                                        251.5f, 168.0f, 168.0f};
inline constexpr std::array<const char*, 4> kFarPictures = {"gd_zyj_0.png", "gd_zyj_1.png",
                                                            "gd_zyj_2.png", "gd_zyj_3.png"};
inline constexpr std::array<const char*, 3> kNearPictures = {"gd_zj_0.png", "gd_zj_1.png",
                                                             "gd_zj_2.png"};
inline constexpr const char* kGoldPicture = "jk_yj.png";

// ---- boxes --------------------------------------------------------------------------------
struct BoxTypeInfo {
    int type = 0;
    const char* frame = nullptr;
    bool solid = false;
    // What the hero scores on touching it.
    int score = 0;
    // Effect number of its burst, -1 for none.
    int effect = -1;
};
inline constexpr std::array<BoxTypeInfo, 25> kBoxTypes = {{
    {-6, "jk_zyj_0.png", false, 0, -1},
    {-5, "jk_zj_0.png", false, 0, -1},
    {-4, "jk_zj_1.png", false, 0, -1},
    {-3, "jk_zj_2.png", false, 0, -1},
    {0, "Stein.png", true, 0, -1},
    {1, nullptr, true, 0, -1},
    {2, nullptr, true, 0, -1},
    {3, nullptr, true, 0, -1},
    {4, "za_zhangai_1.png", true, 50, 1},
    {5, "za_zhangai_2.png", true, 50, 5},
    {6, "za_zhangai_3.png", true, 50, 5},
    {7, "Plane22.png", true, 50, 5},
    {8, "block-bounce-stone03.png", true, 35, 5},
    {9, "za_D_1.png", true, 35, 5},
    {10, "za_D_2.png", true, 35, 5},
    {11, "coin01_0000.png", false, 20, 0},
    {13, "phb_tx3.png", false, 50, 6},
    {14, "phb_tx2.png", false, 50, 6},
    {15, "phb_tx1.png", false, 50, 6},
    {16, "game_dj_ys.png", false, 500, 6},
    {17, "phb_tx4.png", false, 50, -1},
    {19, "za_zhuan.png", true, 50, -1},
    {20, "za_boli.png", true, 50, 4},
    {21, "game_dj_juli.png", false, 0, -1},
    {22, "game_dj_juli.png", false, 0, -1},
}};
// The row of a type, or nullptr for a type that does not exist (12, 18, out of range).
constexpr const BoxTypeInfo* boxTypeInfo(int type) {
    for (const BoxTypeInfo& info : kBoxTypes) {
        if (info.type == type) {
            return &info;
        }
    }
    return nullptr;
}
// The score the hero gets for a box type (0 for unknown types).
constexpr int boxScore(int type) {
    const BoxTypeInfo* info = boxTypeInfo(type);
    return info != nullptr ? info->score : 0;
}

inline constexpr std::array<const char*, 4> kSpringFrames = {
    "block-bounce-stone02.png", "block-bounce-stone01.png", "block-bounce-stone02.png",
    "block-bounce-stone03.png"};

// ---- effects ------------------------------------------------------------------------------
struct ParticleBatchInfo {
    const char* texture = nullptr;
    const char* particleFile = nullptr;
    int premade = 0;
};
inline constexpr std::array<ParticleBatchInfo, 12> kParticleBatches = {{
    {"lz/woodpiece1.png", "lz/woodbreak.plist", 4},
    {"lz/woodpiece2.png", "lz/woodbreak2.plist", 4},
    {"lz/stone_1.png", "lz/stonebreak.plist", 4},
    {"lz/stone_2.png", "lz/stonebreak2.plist", 4},
    {"lz/star2.png", "lz/eatgolda1.plist", 4},
    {"lz/stars2.png", "lz/eatgolda2.plist", 4},
    {"lz/star3a.png", "lz/eatgolda3.plist", 4},
    {"lz/gq.png", "lz/eatgolda4.plist", 4},
    {"lz/glasspiece1.png", "lz/glassbreak.plist", 2},
    {"lz/cloud.png", "lz/smoke1.plist", 20},
    {"lz/gold.png", "lz/gold1.plist", 4},
    {"lz/fire.png", "lz/gold2.plist", 4},
}};

struct EffectInfo {
    int number = 0;
    // Batches played, in order; -1 ends the list.
    std::array<int, 4> batches{-1, -1, -1, -1};
    // Whether a burst may add a system when all are busy.
    bool grows = false;
    // Emission rate set before the restart, 0 for none.
    float emissionRate = 0.0f;
};
inline constexpr std::array<EffectInfo, 5> kEffects = {{
    {0, {10, 11, -1, -1}, false, 0.0f},
    {1, {0, 1, -1, -1}, true, 50.0f},
    {4, {8, -1, -1, -1}, true, 50.0f},
    {5, {9, -1, -1, -1}, false, 0.0f},
    {6, {4, 5, 6, 7}, false, 0.0f},
}};

}  // namespace world
