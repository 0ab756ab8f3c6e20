/*
 * Builds a platform as a row of tile sprites under one transparent parent sprite, and draws only
 * that row. Creation comes in two steps: the factories return a node that has a type but no tiles,
 * then the three-argument initRoad sets type, length and height index, has the tile row built, and
 * sizes the node from it. The row builder and its caller share lengthLine_ and hightLine_, so the
 * order of the steps inside initRoad matters.
 */
#include "world/VXRoad.h"

#include <cstdio>
#include <new>
#include <string>

#include "engine/Finite.h"
#include "engine/Services.h"
#include "engine/SpriteFrames.h"
#include "world/VXWorldTables.h"

namespace {

constexpr const char* kRoadFrame = "TileMap_0_0.png";
// The collision box is this much lower than the tile art.
constexpr int kSurfaceInset = 15;

std::string tileName(const char* prefix, int index) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s_0_%d.png", prefix, index);
    return buffer;
}

}  // namespace

VXRoad* VXRoad::createRoad(int type) {
    // The frame library logs an unknown name itself.
    engine::SpriteFrame* frame = engine::FrameLibrary::instance().frame(kRoadFrame);
    return createWithSpriteFrame(frame, type);
}

VXRoad* VXRoad::createWithSpriteFrame(engine::SpriteFrame* frame, int type) {
    auto* road = new (std::nothrow) VXRoad();
    if (road == nullptr) {
        return nullptr;
    }
    road->initData(type);
    if (frame == nullptr || !road->initWithSpriteFrame(frame)) {
        // On this path the reference from new is dropped at once, so a failed road never reaches
        // the autorelease pool and the caller sees only nullptr.
        road->release();
        return nullptr;
    }
    road->autorelease();
    return road;
}

void VXRoad::initRoad(int type, int roadLength, int hight) {
    isCanStand_ = true;
    setOpacity(0);
    setType(type);
    roadLength_ = roadLength;
    hight_ = hight;
    hightLine_ = 0;
    initRoad();
    // hightLine_ still holds the tile art's height here; the size must be taken before the last
    // line of this method replaces it with the road's top line from the height table.
    setContentSize(engine::Size(static_cast<float>(lengthLine_),
                                static_cast<float>(hightLine_ - kSurfaceInset)));
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // Clamped only for the table lookup: 5 reads entry 2 and -1 reads entry 0, while hight_ keeps
    // the value passed in.
    const int index = hight < 0 ? 0 : (hight > 2 ? 2 : hight);
    if (index != hight) {
        engine::log("VXRoad: height index %d is outside 0..2, using %d", hight, index);
    }
    hightLine_ = world::kHeightTable[static_cast<std::size_t>(index)];
}

void VXRoad::initRoad() {
    lengthLine_ = 0;
    const char* prefix = getTypeName(getType());
    if (prefix == nullptr) {
        engine::log("VXRoad: road type %d has no tiles", getType());
        return;
    }
    // Widths are summed as floats and truncated, as the row grows.
    float length = 0.0f;
    // Each tile starts at the truncated end of the one before, so fractions never add up: two
    // tiles 100.5 wide start at 0 and 100, and the row ends at 200. A tile that can't be created
    // leaves lengthLine_ alone, and the next one takes its place.
    auto addTile = [&](int index) -> engine::Sprite* {
        engine::Sprite* tile = engine::Sprite::createWithSpriteFrameName(tileName(prefix, index));
        if (tile == nullptr) {
            return nullptr;
        }
        tile->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        tile->setPosition(static_cast<float>(lengthLine_), 0.0f);
        addChild(tile);
        length = static_cast<float>(lengthLine_) + tile->getContentSize().width;
        lengthLine_ = engine::saturatingInt(length);
        return tile;
    };
    engine::Sprite* leftCap = addTile(0);
    for (int i = 0; i < roadLength_; ++i) {
        // Middle tiles alternate between pictures 1 and 2; a length of 3 gives the row 0, 1, 2, 1,
        // 3, and a length of 0 just the two caps.
        addTile(i % 2 + 1);
    }
    addTile(3);
    hightLine_ = leftCap != nullptr ? engine::saturatingInt(leftCap->getContentSize().height) : 0;
}

void VXRoad::visit(engine::DrawList& list, const engine::Transform& parentTransform,
                   float parentOpacity) {
    if (!isVisible()) {
        return;
    }
    const engine::Transform transform = parentTransform * nodeToParentTransform();
    for (engine::Node* tile : getChildren()) {
        tile->visit(list, transform, parentOpacity);
    }
}

const char* VXRoad::getTypeName(int type) {
    switch (type) {
        case world::kBoxRoad:
            return "TileMap";
        case world::kBoxGap:
            return "TileMap_up";
        case world::kBoxGoldRoad:
            return "TileMap_gold";
        default:
            return nullptr;
    }
}

// Half the width is taken off because initRoad anchors the node at its centre: a road 400 wide at
// x 500 starts at 300.
engine::Vec2 VXRoad::getLeftPos() const {
    return {getPositionX() - getContentSize().width / 2.0f, getPositionY()};
}
