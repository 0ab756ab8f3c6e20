#pragma once
// The run world's own numbers: track geometry and speeds, z-orders, parallax themes, box art
// and the particle effects. The road table, the heights and the crowd tables, which other parts
// of the game share, are in GameData.h (namespace world as well).

#include <array>

#include "GameData.h"

namespace world {

// ---- road generation --------------------------------------------------------------------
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
inline constexpr int kCoinSpacing = 33;
inline constexpr int kCrowdCell = 165;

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
