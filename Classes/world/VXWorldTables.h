#pragma once
// The run world's own numbers: track geometry and speeds, z-orders, parallax themes, the
// spring's frames and the particle effects. The box types are in BoxTypes.h; the road table,
// the heights and the crowd tables, which other parts of the game share, are in GameData.h
// (namespace world as well).

#include <array>

#include "GameData.h"
#include "world/BoxTypes.h"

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
// A plane is announced by a warning at its height: unseen for the delay, faded in and out, and
// the plane sets off when the warning is gone, flying this much faster than the track.
inline constexpr const char* kPlaneWarningFrame = "PPlane11.png";
inline constexpr float kPlaneWarningDelay = 1.5f;
inline constexpr float kPlaneWarningFadeIn = 0.2f;
inline constexpr float kPlaneWarningFadeOut = 0.6f;
inline constexpr float kPlaneSpeedScale = 1.5f;
// A brick landed on sinks until its top is at the screen's bottom, this many points a second.
inline constexpr int kBrickSinkSpeed = 40;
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
