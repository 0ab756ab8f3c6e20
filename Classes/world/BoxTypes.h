#pragma once
// Everything that can stand on the track, by its type number, and what each type is.
//
// The numbers are the game's own: the map places boxes by them, a box decides its art, solidity,
// glow and pooling by them, the hero its score, footing and collision rectangle, and the
// desktop bot reads the same table to plan its jumps. A new type is one row here, plus whatever
// the hero does on touching it.
//
// Plain data on purpose: the table can be read without any of the game's classes.

#include <array>
#include <cstddef>

namespace world {

enum BoxType : int {
    kBoxGoldDecoTop = -6,  // gold-area decorations, the slow background rows
    kBoxGoldDecoMiddle = -5,
    kBoxGoldDecoLowA = -4,
    kBoxGoldDecoLowB = -3,
    kBoxStone = 0,  // never placed by the map
    kBoxRoad = 1,
    kBoxGap = 2,  // the marker of a gap's width and place; never on the track
    kBoxGoldRoad = 3,
    kBoxObstacle1 = 4,  // ground obstacles
    kBoxObstacle2 = 5,
    kBoxObstacle3 = 6,  // hurts on any contact
    kBoxPlane = 7,
    kBoxSpring = 8,
    kBoxBar1 = 9,  // floating bars
    kBoxBar2 = 10,
    kBoxCoin = 11,
    kBoxFlightProp = 13,
    kBoxGiantProp = 14,
    kBoxMagnetProp = 15,
    kBoxGem = 16,
    kBoxShieldProp = 17,
    kBoxBrick = 19,  // blocks in gaps
    kBoxGlass = 20,
    kBoxDistanceBanner = 21,  // banners of the run, never on the track
    kBoxBestBanner = 22,
};

// How much smaller than its picture a box is to the hero, per side, in points; a negative inset
// reaches past the picture.
struct BoxInset {
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
};

struct BoxTypeInfo {
    BoxType type = kBoxStone;
    // Its frame in the box sheet; nullptr for the roads, which are built of tiles.
    const char* frame = nullptr;
    // The hero cannot pass through it (the others it collects or ignores).
    bool solid = false;
    // The hero stands on it and rises through it from below.
    bool road = false;
    // Kept for reuse once it leaves the track; the map makes these by the dozen.
    bool pooled = false;
    // Carries the glow of things worth taking.
    bool glow = false;
    // What the hero scores on touching it, once.
    int score = 0;
    // Effect number of its burst, -1 for none.
    int effect = -1;
    // Pictures with empty corners are narrower to the hero than their frame.
    BoxInset inset{};
};

inline constexpr std::array<BoxTypeInfo, 25> kBoxTypes = {{
    {kBoxGoldDecoTop, "jk_zyj_0.png", false, false, false, false, 0, -1, {}},
    {kBoxGoldDecoMiddle, "jk_zj_0.png", false, false, false, false, 0, -1, {}},
    {kBoxGoldDecoLowA, "jk_zj_1.png", false, false, false, false, 0, -1, {}},
    {kBoxGoldDecoLowB, "jk_zj_2.png", false, false, false, false, 0, -1, {}},
    {kBoxStone, "Stein.png", true, true, false, false, 0, -1, {}},
    {kBoxRoad, nullptr, true, true, false, false, 0, -1, {}},
    {kBoxGap, nullptr, true, true, false, false, 0, -1, {}},
    {kBoxGoldRoad, nullptr, true, true, false, false, 0, -1, {}},
    {kBoxObstacle1, "za_zhangai_1.png", true, false, false, false, 50, 1, {}},
    {kBoxObstacle2, "za_zhangai_2.png", true, false, false, false, 50, 5, {}},
    {kBoxObstacle3,
     "za_zhangai_3.png",
     true,
     false,
     false,
     false,
     50,
     5,
     {20.0f, 20.0f, 0.0f, 10.0f}},
    {kBoxPlane, "Plane22.png", true, false, false, false, 50, 5, {10.0f, 10.0f, -5.0f, 15.0f}},
    {kBoxSpring, "block-bounce-stone03.png", true, false, false, false, 35, 5, {}},
    {kBoxBar1, "za_D_1.png", true, false, false, false, 35, 5, {}},
    {kBoxBar2, "za_D_2.png", true, false, false, false, 35, 5, {}},
    {kBoxCoin, "coin01_0000.png", false, false, true, false, 20, 0, {}},
    {kBoxFlightProp, "phb_tx3.png", false, false, false, true, 50, 6, {}},
    {kBoxGiantProp, "phb_tx2.png", false, false, false, true, 50, 6, {}},
    {kBoxMagnetProp, "phb_tx1.png", false, false, false, true, 50, 6, {}},
    {kBoxGem, "game_dj_ys.png", false, false, false, true, 500, 6, {}},
    {kBoxShieldProp, "phb_tx4.png", false, false, false, true, 50, -1, {}},
    {kBoxBrick, "za_zhuan.png", true, false, false, false, 50, -1, {}},
    {kBoxGlass, "za_boli.png", true, false, false, false, 50, 4, {}},
    {kBoxDistanceBanner, "game_dj_juli.png", false, false, false, false, 0, -1, {}},
    {kBoxBestBanner, "game_dj_juli.png", false, false, false, false, 0, -1, {}},
}};

namespace detail {
inline constexpr int kFirstBoxType = kBoxGoldDecoTop;
inline constexpr int kLastBoxType = kBoxBestBanner;
// The rows by type number, so that the per-frame lookups of the collision pass cost an index:
// -1 where no type has that number (12, 18 and the gap in the negative types).
constexpr std::array<int, kLastBoxType - kFirstBoxType + 1> boxRowIndex() {
    std::array<int, kLastBoxType - kFirstBoxType + 1> index{};
    for (int& row : index) {
        row = -1;
    }
    for (std::size_t row = 0; row < kBoxTypes.size(); ++row) {
        index[static_cast<std::size_t>(kBoxTypes[row].type - kFirstBoxType)] =
            static_cast<int>(row);
    }
    return index;
}
inline constexpr auto kBoxRowIndex = boxRowIndex();
}  // namespace detail

// How far any type's collision rectangle reaches past its frame on any side (0 while every
// inset narrows).
constexpr float mostInsetReach() {
    float reach = 0.0f;
    for (const BoxTypeInfo& info : kBoxTypes) {
        for (float side : {info.inset.left, info.inset.right, info.inset.bottom, info.inset.top}) {
            reach = side < -reach ? -side : reach;
        }
    }
    return reach;
}
inline constexpr float kBoxInsetReach = mostInsetReach();

// The row of a type, or nullptr for a number that is no type (12, 18, out of range).
constexpr const BoxTypeInfo* boxTypeInfo(int type) {
    if (type < detail::kFirstBoxType || type > detail::kLastBoxType) {
        return nullptr;
    }
    const int row = detail::kBoxRowIndex[static_cast<std::size_t>(type - detail::kFirstBoxType)];
    return row < 0 ? nullptr : &kBoxTypes[static_cast<std::size_t>(row)];
}

// The score the hero gets for a box type (0 for numbers that are no type).
constexpr int boxScore(int type) {
    const BoxTypeInfo* info = boxTypeInfo(type);
    return info != nullptr ? info->score : 0;
}

// Whether the hero stands on a box of this type (the stone and the roads).
constexpr bool isRoadType(int type) {
    const BoxTypeInfo* info = boxTypeInfo(type);
    return info != nullptr && info->road;
}

}  // namespace world
