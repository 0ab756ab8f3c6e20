/*
 * Runs an endless side-scrolling track: each frame shifts the boxes left, recycles those that are
 * done, and appends road until the track reaches past the right screen edge. roadEndX is the
 * shared build cursor: roads are placed with their left edge on it, then it is advanced, and it
 * scrolls with them. A live box is held by boxArray_ and drawn through boxBatchNode_; some types
 * go to boxFreeArray_ for reuse. runDistance sets mapLevel_, which picks the rows of the
 * probability and road tables. Switching between the normal track and the gold area empties the
 * track first and then rebuilds it from x 0.
 */
#include "world/VXMapLayer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Display.h"
#include "GameData.h"
#include "VXGameSound.h"
#include "engine/Actions.h"
#include "engine/Finite.h"
#include "engine/PortableMath.h"
#include "engine/Services.h"
#include "engine/Stage.h"
#include "world/VXAutoScrollLayer.h"
#include "world/VXBox.h"
#include "world/VXEffectLayer.h"
#include "world/VXRoad.h"
#include "world/VXWorldTables.h"

namespace {

using engine::Vec2;

// The random choices below all draw from this one source in turn, so adding, dropping or
// reordering a draw changes which value the later choices get.
float uniform() {
    return engine::Services::instance().random().uniform();
}

// (int)(random x n): a draw of exactly 1 gives n, one past the last index; callers that index
// a table must clamp.
int drawInt(float scale) {
    return engine::saturatingInt(uniform() * scale);
}

// A theme draw of exactly 1 would be theme 12, which does not exist: it becomes the last one.
int drawTheme() {
    return std::min(drawInt(static_cast<float>(world::kThemeCount)), world::kThemeCount - 1);
}

// The theme number packs two choices: theme / 3 picks the picture for strips 0 to 3, theme % 3 the
// one for strips 4 and 5. Theme 7 gives far picture 2 and near picture 1. Strips from 6 on ignore
// the theme, so a theme change need not touch them.
std::string themePicture(int theme, int strip) {
    std::string name;
    if (strip < 4) {
        name = world::kFarPictures[static_cast<std::size_t>(theme / 3)];
    } else if (strip < 6) {
        name = world::kNearPictures[static_cast<std::size_t>(theme % 3)];
    } else {
        name = world::kGoldPicture;
    }
    return "game/" + name;
}

constexpr int kFlashZ = 192;
constexpr int kSkyZ = 92;
constexpr int kFarStripZ = -8;
// Used for the gold strips, 6 and up. Strips 0 to 5 share kFarStripZ, the ones with near pictures
// included.
constexpr int kNearStripZ = -7;
// Counts among the children of this layer's parent, where the banner is added, not among the
// children of this layer.
constexpr int kBannerZ = 1200;
// Marks the pending switch into the gold area, whether it runs on the sky sprite or on the layer
// itself, so that leaving early can find and stop it.
constexpr int kSkyActionTag = 1;
// Seconds the world stands still between showGoldArea and showGoldAreaCallBack.
constexpr float kGoldAreaFreeze = 2.0f;
constexpr std::size_t kBoxBatchCapacity = 29;

// Height and draw order of one row of gold decorations. The row's index also selects its cursor in
// goldDecoX and its box type in addGoldRoad, so reordering the table changes what each row shows.
struct GoldDecoRow {
    float y;
    int z;
};
constexpr std::array<GoldDecoRow, 3> kGoldDecoRows = {{{334.0f, -6}, {214.0f, -5}, {143.0f, -4}}};
// Used for the pieces and for the row cursors in update. Both must use the same value, or a cursor
// would drift away from the end of the pieces it follows.
constexpr float kGoldDecoSpeedScale = 0.1f;
// Decorations crawl at a tenth of the track's speed while every gold road offers a row more
// pieces than that crawl uses up, so a row would run ever further ahead of the screen and the
// box array would grow with the length of the gold area. A row already this many screen widths
// ahead takes no new pieces; they would not come into view within a gold area anyway.
constexpr float kGoldDecoLookAheadScreens = 2.0f;

}  // namespace

VXMapLayer::~VXMapLayer() = default;

VXMapLayer* VXMapLayer::create() {
    return engine::createAutoreleased<VXMapLayer>();
}

float VXMapLayer::screenWidth() const {
    return engine::Stage::instance().getVisibleSize().width;
}

// A null argument leaves an empty array, so the loops over it need no null check.
void VXMapLayer::setBoxArray(BoxArray* array) {
    boxArray_ = array != nullptr ? *array : BoxArray();
}

// With a null argument the pool is empty and createBoxWithType makes new boxes until some have
// been recycled.
void VXMapLayer::setBoxFreeArray(BoxArray* array) {
    boxFreeArray_ = array != nullptr ? *array : BoxArray();
}

// Order matters: initValues creates the batch node and zeroes roadEndX, and createBaseMap needs
// both. A missing strip, sky or flash picture is tolerated, and later code checks those pointers
// for null; a missing batch node is not, since no road could be added.
bool VXMapLayer::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    initValues();
    if (boxBatchNode_ == nullptr) {
        engine::log("VXMapLayer: no box.png; the track cannot be drawn and the map is not built");
        return false;
    }
    const engine::Size visible = engine::Stage::instance().getVisibleSize();
    const float width = visible.width;
    // Drawn once for all strips, so that the far and near pictures belong to the same theme.
    const int theme = drawTheme();
    for (int i = 0; i < world::kStripCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const Vec2 picturePos = i < 6 ? Vec2(width * 0.5f, world::kStripPictureY[index])
                                      : Vec2(width * 0.5f, visible.height * 0.5f);
        VXAutoScrollLayer* strip = VXAutoScrollLayer::create(themePicture(theme, i), picturePos);
        if (strip == nullptr) {
            engine::log("VXMapLayer: background strip %d has no picture", i);
            continue;
        }
        // Negative because the strips run left, like the track. The per-strip factor gives each
        // its own share of the track speed.
        strip->setSpeed(-speed_ * world::kStripFactor[index]);
        strip->setAimPos(Vec2(-width, 0.0f));
        strip->setBackPos(Vec2(width, 0.0f));
        // Even strips start at x 0 and odd ones a full screen width to the right, so strips 0 and
        // 1, for example, lie side by side.
        strip->setPositionX(width * static_cast<float>(i % 2));
        addChild(strip, i < 6 ? kFarStripZ : kNearStripZ);
        if (i >= 6) {
            // Hidden until showGoldAreaCallBack swaps the two groups of strips.
            strip->setVisible(false);
        }
        bgLayers[index] = strip;
    }
    const Vec2 centre(width * 0.5f, visible.height * 0.5f);
    skySprite = engine::Sprite::create("game/sky_bg.png");
    if (skySprite != nullptr) {
        skySprite->setScaleX(4.0f);
        skySprite->setPosition(centre);
        skySprite->setVisible(false);
        addChild(skySprite, kSkyZ);
    }
    flashSprite = engine::Sprite::create("game/eff_scene.png");
    if (flashSprite != nullptr) {
        flashSprite->setScaleX(4.0f);
        flashSprite->setPosition(centre);
        flashSprite->setVisible(false);
        addChild(flashSprite, kFlashZ);
    }
    createBaseMap();
    scheduleUpdate();
    return true;
}

void VXMapLayer::initValues() {
    // May be null; init checks it right after this method and gives up.
    boxBatchNode_ = engine::SpriteBatch::create("box.png", kBoxBatchCapacity);
    if (boxBatchNode_ != nullptr) {
        addChild(boxBatchNode_);
    }
    boxArray_.clear();
    boxFreeArray_.clear();
    // The first road starts at the left screen edge. roadHightIndex and goldDecoX are not set
    // here: createBaseMap and showGoldAreaCallBack set them before use.
    roadEndX = 0.0f;
    speed_ = static_cast<float>(BASE_SPEED);
    speedExtra_ = 0.0f;
    speedOrginal_ = 0.0f;
    superMode_ = false;
    runDistance = 0.0f;
    mapLevel_ = 0;
    lastRoadIsGap = 0;
    isMapStop_ = false;
    effectLayer_ = VXEffectLayer::create();
    if (effectLayer_ != nullptr) {
        addChild(effectLayer_);
        // The effect layer gets a pointer back to this map, which is also its parent.
        effectLayer_->setMapLayer(this);
    }
}

// ---- the per-frame step -----------------------------------------------------------------

void VXMapLayer::update(float dt) {
    if (isMapStop_) {
        return;
    }
    // A frame never moves the world back, nor by more than half a second of travel; a frame
    // time or a speed that is no number moves nothing.
    dt = std::min(engine::usableSeconds(dt), world::kMaxFrameTime);
    // One step for the boxes, the build cursor and the distance. If they used different values,
    // new roads would no longer join on to the old ones.
    const float d = engine::finiteOr(speed_ * dt, 0.0f);
    runDistance += d;

    // By index: nothing is added or removed while the boxes move.
    for (std::size_t i = 0; i < boxArray_.size(); ++i) {
        VXBox* box = boxArray_[i];
        if (box->shouldBeMoveWithMap()) {
            // The scale lets a box run slower or faster than the track. If the product is no
            // finite number, the box moves at track speed.
            box->scrollTo(box->getPositionX() - engine::finiteOr(d * box->getSpeedScale(), d));
        }
    }
    // The cursor has to scroll with the roads, otherwise the next road would leave a hole of d
    // points.
    roadEndX -= d;
    for (float& cursor : goldDecoX) {
        cursor -= d * kGoldDecoSpeedScale;
    }

    // A member is reused here so that its storage carries over from frame to frame. The boxes are
    // collected first and removed later, because the array must not change while it is walked.
    std::vector<VXBox*>& recycled = recycled_;
    recycled.clear();
    for (VXBox* box : boxArray_) {
        if (box->shouldBeRecycle()) {
            recycled.push_back(box);
        }
    }
    // Runs before the array's reference is released: a box that is to be reused gets its hold from
    // the free array first, so it is not destroyed in between.
    for (VXBox* box : recycled) {
        letGoOfBox(box);
    }
    // In one pass: the recycled boxes are, in their order, a part of the array.
    std::vector<VXBox*>& items = boxArray_.raw();
    std::size_t found = 0;
    std::size_t kept = 0;
    // Compacts in place. With items A B C D and B and D recycled, A and C move to slots 0 and 1,
    // found ends at 2 and kept at 2, and the resize cuts off the rest.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (found < recycled.size() && items[i] == recycled[found]) {
            ++found;
        } else {
            items[kept++] = items[i];
        }
    }
    items.resize(kept);
    for (std::size_t i = 0; i < found; ++i) {
        recycled[i]->release();  // the array's reference
    }
    // Does nothing as long as the pass matched each recycled box; one it did not meet in order is
    // looked up and erased singly.
    for (std::size_t i = found; i < recycled.size(); ++i) {
        boxArray_.eraseObject(recycled[i]);
    }
    recycled.clear();

    const float width = screenWidth();
    // Usually adds nothing or one road, but after a rebuild it adds as many as the screen needs.
    // The track must end beyond the right edge, so an end exactly on the edge gets another road.
    while (roadEndX <= width) {
        const float before = roadEndX;
        if (superMode_) {
            addGoldRoad();
        } else {
            VXRoad* road = createRoad();
            if (road == nullptr) {
                engine::log("VXMapLayer: no road could be made; no more track this frame");
                break;
            }
            createBoxOnRoad(road);
        }
        // Without this check a road that adds no length, or a gold road that could not be made,
        // would keep the loop running forever.
        if (roadEndX <= before) {
            engine::log("VXMapLayer: the track did not grow; no more track this frame");
            break;
        }
    }

    if (speed_ < world::kSpeedCeiling) {
        // Added per frame, not per second, so the ramp depends on the frame rate. Hidden strips
        // keep their old speed until they are shown and the ramp reaches them.
        speed_ += world::kSpeedRampPerFrame;
        for (std::size_t i = 0; i < bgLayers.size(); ++i) {
            VXAutoScrollLayer* strip = bgLayers[i];
            if (strip != nullptr && strip->isVisible()) {
                strip->setSpeed(-speed_ * world::kStripFactor[i]);
            }
        }
    } else {
        // Anything above the ceiling is cut back here at the end of the frame, the extra of a
        // boost included.
        speed_ = world::kSpeedCeiling;
    }
    // Comes last, so the roads made in this frame still used the level of the frame before.
    updateMapLevel();
}

void VXMapLayer::updateMapLevel() {
    // A distance that is no number is level 0; a huge one level 9.
    mapLevel_ =
        std::clamp(engine::saturatingInt(runDistance / 800.0f / 20.0f), 0, world::kMapLevels - 1);
}

// ---- roads ------------------------------------------------------------------------------

VXRoad* VXMapLayer::placeRoad(int type, int roadLength, int hight) {
    // The position is the road's centre: its left edge lands on roadEndX and its top on the height
    // line. At roadEndX 100, a road 600 wide is centred at x 400. roadEndX is not advanced here,
    // because the callers differ: normal roads subtract kRoadOverlap, gold roads do not. On null,
    // nothing has been added.
    VXRoad* road = VXRoad::createRoad(type);
    if (road == nullptr) {
        return nullptr;
    }
    road->initRoad(type, roadLength, hight);
    const engine::Size size = road->getContentSize();
    road->setPosition(roadEndX + size.width / 2.0f,
                      static_cast<float>(road->getHightLine()) - size.height / 2.0f);
    boxArray_.pushBack(road);
    boxBatchNode_->addChild(road, world::kZRoad);
    return road;
}

void VXMapLayer::createBaseMap() {
    // Plain start roads without boxes, alternating between heights 0 and 1. They begin at the
    // current roadEndX, so a rebuild has to call resetLeftLine first.
    roadHightIndex = 0;
    const float width = screenWidth();
    do {
        VXRoad* road = placeRoad(world::kBoxRoad, world::kStartRoadTiles, roadHightIndex % 2);
        if (road == nullptr) {
            engine::log("VXMapLayer: no start road could be made");
            return;
        }
        const float advance = road->getContentSize().width - world::kRoadOverlap;
        // The loop ends only when roadEndX passes the screen width, so an advance of zero or less
        // would never finish.
        if (advance <= 0.0f) {
            engine::log("VXMapLayer: start road art is too narrow to build a track");
            return;
        }
        roadEndX += advance;
        // May run past 2 here; createRoad reduces it modulo 3 before it indexes a table.
        roadHightIndex += 1;
    } while (roadEndX <= width);
}

VXRoad* VXMapLayer::createRoad() {
    // Makes the next normal road or gap and advances roadEndX past it. A gap is not added to the
    // array or the batch: its road object only carries the type and position to createBoxOnRoad.
    // On null, neither roadEndX nor the height choice has moved on.
    roadHightIndex %= 3;
    const int level = std::clamp(mapLevel_, 0, world::kMapLevels - 1);
    const world::RoadLevel& table = world::kRoadTable[static_cast<std::size_t>(level)];
    int r = drawInt(100.0f) % world::kRoadEntriesPerLevel;
    // After a gap, an entry beyond lastRoadIndex is drawn again from entries 0 to lastRoadIndex.
    // This keeps two gaps from following each other as long as the table lists its gaps after that
    // index.
    if (lastRoadIsGap == 1 && r > table.lastRoadIndex) {
        r = drawInt(100.0f) % (table.lastRoadIndex + 1);
    }
    const world::RoadEntry entry = table.entries[static_cast<std::size_t>(r)];
    VXRoad* road = VXRoad::createRoad(entry.kind);
    if (road == nullptr) {
        return nullptr;
    }
    const int top = world::kHeightTable[static_cast<std::size_t>(roadHightIndex)];
    if (entry.kind == world::kBoxGap) {
        lastRoadIsGap = 1;
        road->setType(world::kBoxGap);
        // For a gap the entry's size is in points, for a solid road it is in tiles. A gap of 250
        // gets length 5, is centred 125 points after roadEndX and advances it by the full 250.
        road->setRoadLength(entry.size / 50);
        road->setHightLine(top);
        road->setContentSize(engine::Size(static_cast<float>(entry.size), 32.0f));
        road->setPosition(roadEndX + static_cast<float>(entry.size / 2), static_cast<float>(top));
        roadEndX += static_cast<float>(entry.size);
    } else {
        lastRoadIsGap = 0;
        road->initRoad(world::kBoxRoad, entry.size, roadHightIndex);
        const engine::Size size = road->getContentSize();
        road->setPosition(roadEndX + size.width / 2.0f,
                          static_cast<float>(road->getHightLine()) - size.height / 2.0f);
        boxArray_.pushBack(road);
        boxBatchNode_->addChild(road, world::kZRoad);
        // Neighbouring solid roads overlap by kRoadOverlap, so the cursor stops short of the right
        // edge.
        roadEndX += size.width - world::kRoadOverlap;
    }
    // A step of 1 or 2 modulo 3 never returns to the same value, so consecutive pieces differ in
    // height. From index 2 it goes to 3 or 4, which the next call turns into 0 or 1.
    roadHightIndex += uniform() > 0.5f ? 1 : 2;
    return road;
}

// ---- speed ------------------------------------------------------------------------------

void VXMapLayer::reset() {
    // Sets the speed only. A running boost is not stopped, and its end sets this same base speed
    // again.
    speed_ = static_cast<float>(BASE_SPEED);
}

void VXMapLayer::extraSpeed(float duration, int extra) {
    // A boost needs a length of time. One of NaN, infinite or negative seconds is not started:
    // its speed would throw the world forward for a frame before the delay, which takes such a
    // length as none, ended it. A running boost goes on.
    if (!engine::isUsableSeconds(duration)) {
        engine::log("VXMapLayer: a boost of %g s is no boost; the speed stays",
                    static_cast<double>(duration));
        return;
    }
    // Stopping the action also drops its callback, so the end of the old boost is run by hand.
    // Otherwise the extras would add up: a boost of 200 followed by one of 300 leaves the base
    // speed plus 300, not plus 500.
    if (getActionByTag(kMapBoostTag) != nullptr) {
        stopActionByTag(kMapBoostTag);
        extraSpeedCallBack();
    }
    speedExtra_ = static_cast<float>(extra);
    speed_ += speedExtra_;
    engine::Sequence* boost =
        engine::Sequence::create(engine::Delay::create(duration),
                                 engine::CallBack::create([this] { extraSpeedCallBack(); }));
    boost->setTag(kMapBoostTag);
    runAction(boost);
}

void VXMapLayer::extraSpeedCallBack() {
    // Returns to the base speed rather than subtracting speedExtra_, so whatever the ramp had
    // gained before or during the boost is lost too.
    speed_ = static_cast<float>(BASE_SPEED);
    speedExtra_ = 0.0f;
}

// ---- placement --------------------------------------------------------------------------

VXBox* VXMapLayer::createBoxWithType(int type) {
    // Takes the first pooled box of this type, or makes a new one. Either way the box is already
    // in boxArray_ but has no parent yet: the caller must position it and add it to the batch
    // node. On null, nothing has been added.
    if (VXBox::isShouldInFreeArray(type)) {
        for (std::size_t i = 0; i < boxFreeArray_.size(); ++i) {
            VXBox* pooled = boxFreeArray_[i];
            if (pooled->getType() == type) {
                // Pushed before it is erased from the pool, so that one of the two arrays holds
                // the box at each moment.
                boxArray_.pushBack(pooled);
                boxFreeArray_.erase(i);
                return pooled;
            }
        }
    }
    VXBox* box = VXBox::createBox(type);
    if (box == nullptr) {
        return nullptr;
    }
    box->setMapLayer(this);
    boxArray_.pushBack(box);
    return box;
}

// The usual path for a box whose position does not depend on its size. Callers that need the size
// first use createBoxWithType and add the box themselves.
VXBox* VXMapLayer::placeBox(int type, const Vec2& pos, int z) {
    VXBox* box = createBoxWithType(type);
    if (box == nullptr) {
        return nullptr;
    }
    box->setPosition(pos);
    boxBatchNode_->addChild(box, z);
    return box;
}

void VXMapLayer::createBoxOnRoad(VXRoad* road) {
    if (road == nullptr) {
        return;
    }
    // A gap has no surface, so it gets one hanging block and none of the steps below.
    if (road->getType() == world::kBoxGap) {
        createBlock(road->getPosition());
        return;
    }
    RoadSpan span;
    span.left = road->getLeftPos().x;
    span.right = road->getRightPos().x;
    span.width = road->getContentSize().width;
    span.centre = road->getPositionX();
    span.top = static_cast<float>(road->getHightLine());
    span.hight = road->getHight();
    span.tiles = road->getRoadLength();

    // Coin crowds first; a road they fill takes no coin rows of its own.
    const bool filled = createBoxInRect(Vec2(span.left, span.top + 100.0f),
                                        Vec2(span.right, span.top + 100.0f), false);
    // Height 0 gets a spring, height 2 may get a floating row, and heights 1 and 2 may get
    // obstacles. The floating row is drawn first because its length decides whether a plane or
    // obstacles may follow; the two kinds of hurdle never share a road.
    if (span.hight == 0) {
        placeSpring(span, filled);
    }
    const int floating = placeFloatingRow(span, filled);
    if (span.tiles > 3 && floating == 0) {
        maybeAnnouncePlane(span);
    }
    if (floating == 0 && span.hight != 0) {
        placeObstacles(span, filled);
    }
}

// A low road: a spring in the middle, and maybe coins along a curve over it.
void VXMapLayer::placeSpring(const RoadSpan& span, bool filled) {
    const float left = span.left;
    const float width = span.width;
    const float top = span.top;
    // The spring comes even on a road filled by crowds; only the coins are skipped then. If no
    // spring can be made, sb stays 0 and the coins start from the road's surface.
    VXBox* spring = createBoxWithType(world::kBoxSpring);
    float sb = 0.0f;
    const float sx = left + width / 2.0f;
    if (spring != nullptr) {
        sb = spring->getContentSize().height;
        spring->setPosition(sx, top + sb / 2.0f);
        boxBatchNode_->addChild(spring, world::kZGroundBox);
    }
    if (filled || !(uniform() < 0.5f)) {
        return;
    }
    // Draws 0 to 9 modulo 4 favour the first two patterns: cases 0 and 1 get three values each,
    // cases 2 and 3 two. The step 0 passed in the first three asks addGameCoinInSin for a single
    // arch over the given length.
    switch (drawInt(10.0f) % 4) {
        case 0:
            addGameCoinInSin(Vec2(left, top + sb), 120.0f, width, 0.0f, true);
            break;
        case 1:
            // Two arches, one per half of the road. On a road narrower than 600 points the length
            // is negative, and each call then places a single coin.
            addGameCoinInSin(Vec2(left, top + sb), 150.0f, width / 2.0f - 300.0f, 0.0f, true);
            addGameCoinInSin(Vec2(sx, top + sb), 150.0f, width / 2.0f - 300.0f, 0.0f, true);
            break;
        case 2:
            addGameCoinInSin(Vec2(sx, top + sb + 30.0f), 170.0f, width / 2.0f, 0.0f, true);
            break;
        default:
            addGameCoinInSin(Vec2(left, top + sb + 50.0f), 40.0f, width, 0.5f, true);
            break;
    }
}

// A high road may carry a row of floating bars (or coins) 50 points above it, with a low coin
// row under them. Returns the length of the row.
int VXMapLayer::placeFloatingRow(const RoadSpan& span, bool filled) {
    // A one-tile road takes neither a floating row nor obstacles: the count modulo 1 is 0.
    int n = 0;
    if (span.hight == 2 && !filled && span.tiles > 0) {
        // With 2 tiles the draws 0, 1 and 2 give rows of 0, 1 and 0, so a short road rarely
        // carries bars. The test for tiles above 0 also guards the modulo.
        n = drawInt(3.0f) % span.tiles;
    }
    // Bars of either kind, or a floating row of coins.
    const int rowType = world::kBoxBar1 + drawInt(10.0f) % 3;
    for (int i = 0; i < n; ++i) {
        VXBox* box = createBoxWithType(rowType);
        if (box == nullptr) {
            break;
        }
        const engine::Size size = box->getContentSize();
        // n / 2 is an integer division. Two pieces sit half a width left and right of the centre;
        // a single piece sits half a width to the right of it.
        box->setPosition(
            span.centre + size.width * (static_cast<float>(i) + 0.5f - static_cast<float>(n / 2)),
            span.top + size.height / 2.0f + 50.0f);
        boxBatchNode_->addChild(box, world::kZGroundBox);
    }
    // The tiny step keeps the sine close to 0, so the coins form an almost flat line under the
    // bars.
    if (n > 0 && uniform() < 0.5f) {
        addGameCoinInSin(Vec2(span.left, span.top + 20.0f), 20.0f, span.width, 0.001f, false);
    }
    // This is the drawn length, even if a box could not be made, so the road still counts as
    // having a row.
    return n;
}

// A long road without a floating row may have a plane coming at hero height, more often the
// higher the map level.
void VXMapLayer::maybeAnnouncePlane(const RoadSpan& span) {
    const int level = std::clamp(mapLevel_, 0, world::kMapLevels - 1);
    // From level 6 on every such road gets a plane; in floats the level-6 threshold is exactly
    // 1, which a draw of 1 would miss, so a threshold of 1 or more always hits.
    const float threshold = 0.1f + 0.15f * static_cast<float>(level);
    // The chance grows by 0.15 per level: 0.1 at level 0, 0.55 at level 3.
    if (uniform() < threshold || threshold >= 1.0f) {
        showSpecialHit(Vec2(0.0f, span.top + 90.0f));
    }
}

// A middle or high road without a floating row: a few ground obstacles of one kind, kept within
// the road, and maybe a coin row over or along it.
void VXMapLayer::placeObstacles(const RoadSpan& span, bool filled) {
    // A road without tiles gets none, which also avoids a modulo by zero.
    int m = span.tiles > 0 ? drawInt(3.0f) % span.tiles : 0;
    const int type = world::kBoxObstacle1 + drawInt(10.0f) % 3;
    // Measured only; never placed.
    VXBox* probe = VXBox::createBox(type);
    const float pw = probe != nullptr ? probe->getContentSize().width : 0.0f;
    if (pw <= 0.0f) {
        m = 0;
    } else if (pw * static_cast<float>(m) > span.width) {
        // Leaves about one piece of slack. On a road 300 wide with pieces of 120, three would need
        // 360, so 300 / 120 - 1 = 1.5 becomes 1.
        m = std::max(0, engine::saturatingInt(span.width / pw - 1.0f));
    }
    for (int i = 0; i < m; ++i) {
        VXBox* box = createBoxWithType(type);
        if (box == nullptr) {
            break;
        }
        const engine::Size size = box->getContentSize();
        const float fi = static_cast<float>(i);
        // Each piece stands a width plus 20 points after the one before, and 12 points below the
        // surface line.
        box->setPosition(
            span.centre + size.width * (fi + 0.5f - static_cast<float>(m / 2)) + 20.0f * fi,
            span.top + size.height / 2.0f - 12.0f);
        boxBatchNode_->addChild(box, world::kZGroundBox);
    }
    // The two coin rows exclude each other: with obstacles, a wavy row 120 points up over a third
    // of the road; without, an almost flat one 50 points up along all of it.
    if (!filled && m > 0 && uniform() < 0.5f) {
        addGameCoinInSin(Vec2(span.left, span.top + 120.0f), 20.0f, span.width / 3.0f, 0.5f, true);
    }
    if (!filled && m == 0 && uniform() < 0.5f) {
        addGameCoinInSin(Vec2(span.left, span.top + 50.0f), 20.0f, span.width, 0.001f, true);
    }
}

bool VXMapLayer::createBoxInRect(const Vec2& from, const Vec2& to, bool force) {
    const int level = std::clamp(mapLevel_, 0, world::kMapLevels - 1);
    // The draw comes before the test of force, so a forced call uses up a random number as well.
    // True means that the chance was hit, even if the stretch is too short for a single crowd; the
    // road then counts as filled.
    if (uniform() > world::kCrowdProbability[static_cast<std::size_t>(level)] && !force) {
        return false;
    }
    const int cells = engine::saturatingInt(to.x - from.x) / world::kCrowdCell;
    // One cell is left free in total at each side: a stretch of 7 cells takes 5 crowds, one of 3
    // takes 1, anything shorter none.
    const int count = cells < 3 ? 0 : cells - 2;
    const Vec2 mid = (from + to) * 0.5f;
    const auto span = static_cast<float>(count * world::kCrowdCell);
    // Both words have five letters, so they are used only when exactly five crowds fit. The second
    // draw is made only in that case.
    const char* word = (count == 5 && uniform() > 0.5f) ? "HELLO" : "HAPPY";
    for (int i = 0; i < count; ++i) {
        // Subtracting 55 maps 'A', code 65, to pattern 10 and 'H', code 72, to pattern 17, so the
        // letter patterns must stand in alphabetical order from index 10. Otherwise one of ten
        // figures is picked for each crowd.
        const int pattern =
            count == 5 ? word[i] - 55 : drawInt(100.0f) % 10 + world::kFirstFigurePattern;
        createBoxCrowd(Vec2(mid.x - span / 2.0f + static_cast<float>(world::kCrowdCell * i), mid.y),
                       pattern);
    }
    return true;
}

void VXMapLayer::createBoxCrowd(const Vec2& origin, int pattern) {
    const int level = std::clamp(mapLevel_, 0, world::kMapLevels - 1);
    for (int row = world::kCrowdRows - 1; row >= 0; --row) {
        for (int column = 0; column < world::kCrowdColumns; ++column) {
            const int v = getPosValue(pattern, row, column);
            if (v == 0) {
                continue;
            }
            // The pattern's row 0 is its top line while y grows upwards: row 6 lies at the
            // origin's height and row 0 six spacings above it.
            const Vec2 pos = origin + Vec2(static_cast<float>(world::kCoinSpacing * column),
                                           static_cast<float>(world::kCoinSpacing * (6 - row)));
            // Only cells marked 2 can hold a buff. If the draw fails, they get a coin like the
            // other filled cells, so the figure keeps its shape.
            if (v == 2 && uniform() < world::kBuffProbability[static_cast<std::size_t>(level)]) {
                placeBox(getRandomBuffInBoxCrowd(), pos, world::kZBuff);
            } else {
                placeBox(world::kBoxCoin, pos, world::kZCoin);
            }
        }
    }
}

int VXMapLayer::getPosValue(int pattern, int row, int column) const {
    // An index outside the table reads as an empty cell, so an unknown pattern places nothing.
    // Otherwise '.' is 0 and a digit is its own value.
    if (pattern < 0 || pattern >= world::kCrowdPatternCount || row < 0 ||
        row >= world::kCrowdRows || column < 0 || column >= world::kCrowdColumns) {
        return 0;
    }
    const char cell = world::kCrowdPatterns[pattern][row][column];
    return cell == '.' ? 0 : cell - '0';
}

int VXMapLayer::getRandomBuffInBoxCrowd() {
    const float r = uniform();
    // The first threshold that is not below the draw wins, so the table must be in ascending
    // order. A draw above the last one falls through to 0.
    for (const world::BuffThreshold& threshold : world::kBuffThresholds) {
        if (threshold.upTo >= r) {
            return threshold.type;
        }
    }
    return 0;
}

// Places coins to the right of origin at steps of kCoinSpacing, each raised by sin(index x step) x
// amplitude. A step of 0 asks for one arch over the length, and a negative step turns the wave
// upside down.
void VXMapLayer::addGameCoinInSin(const Vec2& origin, float amplitude, float length, float step,
                                  bool withBuff) {
    // A length that is no number would never end the row.
    if (!std::isfinite(length)) {
        length = 0.0f;
    }
    if (step == 0.0f) {
        // A length of 330 gives 0.314 per coin, so coin 10 has come round to about 3.14 and is
        // back near the origin's height.
        step = static_cast<float>(3.14 / (static_cast<double>(length) / 33.0));
        // Over a length of 0 the half period is infinite and sin(0 x inf) no number: the single
        // coin then sits at the origin.
        if (!std::isfinite(step)) {
            step = 0.0f;
        }
    }
    auto curve = [&](int i) {
        const double angle = static_cast<double>(i) * static_cast<double>(step);
        return Vec2(origin.x + static_cast<float>(world::kCoinSpacing * i),
                    origin.y + static_cast<float>(engine::portable::sin(angle)) * amplitude);
    };
    int i = 0;
    // The body runs before the length is tested, so a length of zero or less still gives one coin.
    do {
        placeBox(world::kBoxCoin, curve(i), world::kZCoin);
        ++i;
    } while (static_cast<float>(world::kCoinSpacing * i) < length);
    const int level = std::clamp(mapLevel_, 0, world::kMapLevels - 1);
    // The draw is made even when withBuff is false. The buff shares the spot of the middle coin:
    // after 7 coins, i / 2 is 3, the middle of 0 to 6.
    if (uniform() < world::kBuffProbability[static_cast<std::size_t>(level)] && withBuff) {
        placeBox(getRandomBuffInBoxCrowd(), curve(i / 2), world::kZBuff);
    }
}

void VXMapLayer::createBlock(const Vec2& position) {
    // Draws 0 to 9 modulo 3 give case 0 four values and the others three. The position is the
    // middle of the gap at its height line; the gem hangs 100 points above that.
    switch (drawInt(10.0f) % 3) {
        case 0:
            placeBox(world::kBoxBrick, position, world::kZCoin);
            break;
        case 1:
            placeBox(world::kBoxGem, position + Vec2(0.0f, 100.0f), world::kZCoin);
            break;
        default:
            placeBox(world::kBoxGlass, position, world::kZCoin);
            break;
    }
}

// ---- special sequences ------------------------------------------------------------------

void VXMapLayer::playFlash() {
    if (flashSprite == nullptr) {
        return;
    }
    // An earlier run leaves the sprite faded and enlarged, or is still going, so its actions are
    // stopped and its starting state is restored before the new run.
    flashSprite->stopAllActions();
    flashSprite->setVisible(true);
    flashSprite->setOpacity(255);
    flashSprite->setScale(4.0f);
    flashSprite->runAction(
        engine::Spawn::create(engine::FadeOut::create(2.5f), engine::ScaleTo::create(2.5f, 15.0f)));
}

void VXMapLayer::showGoldArea() {
    // superMode_ is set at once, but the old track stays in view until the callback, since the
    // stopped map keeps update from adding any road meanwhile.
    superMode_ = true;
    isMapStop_ = true;
    playFlash();

    engine::Sequence* start =
        engine::Sequence::create(engine::Delay::create(kGoldAreaFreeze),
                                 engine::CallBack::create([this] { showGoldAreaCallBack(); }));
    start->setTag(kSkyActionTag);
    if (skySprite != nullptr) {
        // A second call during the wait restarts it, so the switch does not run twice.
        skySprite->stopActionByTag(kSkyActionTag);
        skySprite->setVisible(true);
        skySprite->setOpacity(255);
        skySprite->runAction(start);
    } else {
        // Without its picture the gold area still has to begin.
        stopActionByTag(kSkyActionTag);
        runAction(start);
    }

    engine::Node* parent = getParent();
    engine::Sprite* banner = engine::Sprite::createWithSpriteFrameName("eff_wz_cjjl1.png");
    // The switch is already scheduled at this point, so the gold area begins even when no banner
    // can be shown.
    if (parent == nullptr || banner == nullptr) {
        return;
    }
    const float half = banner->getContentSize().width / 2.0f;
    const Vec2 centre(kDesignSize.width / 2.0f, kDesignSize.height / 2.0f);
    // Starts just outside the right edge and leaves just past the left one. The run takes 0.4 +
    // 1.1 + 0.4 = 1.9 seconds, slightly less than the freeze.
    banner->setPosition(kDesignSize.width + half, centre.y);
    parent->addChild(banner, kBannerZ);
    if (engine::Sprite* shine = engine::Sprite::createWithSpriteFrameName("eff_wz_cjjl0.png")) {
        const engine::Size size = banner->getContentSize();
        shine->setPosition(size.width / 2.0f, size.height / 2.0f);
        banner->addChild(shine);
        shine->runAction(engine::RepeatForever::create(engine::Blink::create(0.5f, 3)));
    }
    // The banner lives on the control layer and may outlast this layer, so its end must not
    // call back into the map.
    banner->runAction(engine::Sequence::create(
        engine::SineEaseOut::create(engine::MoveTo::create(0.4f, centre)),
        engine::Delay::create(1.1f),
        engine::SineEaseIn::create(engine::MoveTo::create(0.4f, Vec2(-half, centre.y))),
        engine::CallBackWithNode::create(
            [](engine::Node* node) { node->removeFromParentAndCleanup(true); })));
}

void VXMapLayer::showGoldAreaCallBack() {
    // Lets update run again and swaps the backgrounds. The old track must be gone before
    // addGoldRoad, because resetLeftLine puts roadEndX back to 0. One road is laid here; update
    // adds more if the screen needs them.
    isMapStop_ = false;
    for (std::size_t i = 0; i < bgLayers.size(); ++i) {
        if (bgLayers[i] != nullptr) {
            bgLayers[i]->setVisible(i >= 6);
        }
    }
    if (skySprite != nullptr) {
        skySprite->setVisible(false);
    }
    resetLeftLine();
    // The first decorations start at the left screen edge, so the new scene is not bare.
    goldDecoX.fill(0.0f);
    addGoldRoad();
}

void VXMapLayer::addGoldRoad() {
    // Used for the first gold road and then by update for as long as superMode_ holds. On failure
    // roadEndX stays put, which update's growth check notices.
    VXRoad* road = placeRoad(world::kBoxGoldRoad, world::kGoldRoadTiles, 2);
    if (road == nullptr) {
        engine::log("VXMapLayer: no gold road could be made");
        return;
    }
    road->setIsCanStand(false);
    const float roadWidth = road->getContentSize().width;
    const float left = road->getLeftPos().x;
    roadEndX += roadWidth;

    const float width = screenWidth();
    const float lookAhead = width * kGoldDecoLookAheadScreens;
    for (std::size_t row = 0; row < kGoldDecoRows.size(); ++row) {
        // The x at which this row's next piece goes. It carries over from road to road and scrolls
        // in update.
        float& cursor = goldDecoX[row];
        // Zero to four pieces per road, and about half the time an extra space of up to 200 points
        // before them.
        const int count = drawInt(100.0f) % 5;
        if (uniform() > 0.5f) {
            cursor += uniform() * 200.0f;
        }
        for (int i = 0; i < count && cursor <= lookAhead; ++i) {
            // Rows 0 and 1 use consecutive type numbers; row 2 picks one of two types anew for
            // each piece.
            int type = world::kBoxGoldDecoTop + static_cast<int>(row);
            if (row == 2) {
                type = uniform() > 0.5f ? world::kBoxGoldDecoLowA : world::kBoxGoldDecoLowB;
            }
            VXBox* box = placeBox(type, Vec2(cursor, kGoldDecoRows[row].y), kGoldDecoRows[row].z);
            if (box == nullptr) {
                break;
            }
            box->setSpeedScale(kGoldDecoSpeedScale);
            cursor += box->getContentSize().width;
        }
        // Pieces for the next road start no further left than the right screen edge, so they
        // scroll in instead of popping up. On a screen 960 wide, a cursor at 300 moves to 960.
        cursor = std::max(cursor, width);
    }

    const float length = roadWidth - 22.0f;
    // Steps of 0.5 and -0.5 make this row and the next mirror images: where one rises the other
    // dips. The third row, at height 190, is almost flat.
    addGameCoinInSin(Vec2(left, 150.0f + 90.0f), 20.0f, length, 0.5f, false);
    addGameCoinInSin(Vec2(left, 150.0f + 150.0f), 20.0f, length, -0.5f, false);
    addGameCoinInSin(Vec2(left, 150.0f + 40.0f), 5.0f, length, 0.001f, false);
}

void VXMapLayer::fromGoldAreaBackToNormalRoad() {
    // Leaving before the entry's two seconds are over: the pending switch into the gold area
    // must not come afterwards, and the world must not stay frozen.
    if (skySprite != nullptr) {
        skySprite->stopActionByTag(kSkyActionTag);
    }
    // The switch runs on the layer itself when there is no sky sprite, so both places are cleared.
    stopActionByTag(kSkyActionTag);
    isMapStop_ = false;

    playFlash();
    if (skySprite != nullptr) {
        skySprite->setVisible(false);
    }
    // One new theme for all six normal strips, so the player returns to a matching set.
    const int theme = drawTheme();
    for (int i = 0; i < world::kStripCount; ++i) {
        VXAutoScrollLayer* strip = bgLayers[static_cast<std::size_t>(i)];
        if (strip == nullptr) {
            continue;
        }
        if (i < 6) {
            strip->changeView(themePicture(theme, i));
            strip->setVisible(true);
        } else {
            strip->setVisible(false);
        }
    }
    superMode_ = false;
    // Must come before createBaseMap: it removes the gold roads and puts the cursor back to 0,
    // where the start roads begin.
    resetLeftLine();
    createBaseMap();
}

void VXMapLayer::showGuideRoad() {
    // Lays one long road with a fixed sequence: spring at 20% of its width, bars from 35%, coins
    // around 60%, obstacles further on. guideTriggerX holds an x some way before each of the four.
    // A value stays 0 if its piece could not be made, except for the bars. update does not scroll
    // these values, and runDistance restarts at 0 along with them.
    guideTriggerX.fill(0);
    runDistance = 0.0f;
    resetLeftLine();

    roadHightIndex = 0;
    VXRoad* road = placeRoad(world::kBoxRoad, world::kGuideRoadTiles, 0);
    if (road == nullptr) {
        engine::log("VXMapLayer: no guide road could be made");
        return;
    }
    const float L = road->getLeftPos().x;
    const float W = road->getContentSize().width;
    const auto T = static_cast<float>(road->getHightLine());
    roadEndX += W - world::kRoadOverlap;
    // The random road that follows is therefore made at height index 1, one above the guide road.
    roadHightIndex = 1;

    if (VXBox* spring = createBoxWithType(world::kBoxSpring)) {
        const engine::Size size = spring->getContentSize();
        spring->setPosition(L + 0.2f * W, T + size.height / 2.0f - 12.0f);
        boxBatchNode_->addChild(spring, world::kZGroundBox);
        // 350 points before the spring's left edge: a spring 100 wide centred at x 1000 gives 600.
        guideTriggerX[0] =
            engine::saturatingInt(spring->getPositionX() - size.width / 2.0f - 350.0f);
    }
    for (int i = 0; i < 5; ++i) {
        VXBox* bar = createBoxWithType(world::kBoxBar2);
        if (bar == nullptr) {
            break;
        }
        const engine::Size size = bar->getContentSize();
        bar->setPosition(L + 0.35f * W + static_cast<float>(i) * size.width,
                         T + size.height / 2.0f + 50.0f);
        boxBatchNode_->addChild(bar, world::kZGroundBox);
    }
    guideTriggerX[1] = engine::saturatingInt(L + 0.35f * W - 600.0f);
    // One coin per road tile. The offset of 25 centres a row of 50 on the 60% mark; coin 0 sits
    // 24.5 widths to its left.
    const int coins = road->getRoadLength();
    for (int i = 0; i < coins; ++i) {
        VXBox* coin = createBoxWithType(world::kBoxCoin);
        if (coin == nullptr) {
            break;
        }
        const engine::Size size = coin->getContentSize();
        coin->setPosition(L + 0.6f * W + size.width * (static_cast<float>(i) + 0.5f - 25.0f),
                          T + size.height / 2.0f);
        boxBatchNode_->addChild(coin, world::kZCoin);
        if (i == 0) {
            guideTriggerX[2] = engine::saturatingInt(coin->getPositionX() - 380.0f);
        }
    }
    for (int i = 0; i < 5; ++i) {
        VXBox* obstacle = createBoxWithType(world::kBoxObstacle1);
        if (obstacle == nullptr) {
            break;
        }
        const engine::Size size = obstacle->getContentSize();
        // The same offset as for the coins, so the five pieces stand 24.5 to 20.5 of their widths
        // left of a point just past the road's end.
        obstacle->setPosition(
            L + 1.03f * W + size.width * (static_cast<float>(i) + 0.5f - 25.0f) + 20.0f,
            T + size.height / 2.0f);
        boxBatchNode_->addChild(obstacle, world::kZCoin);
        if (i == 0) {
            guideTriggerX[3] = engine::saturatingInt(obstacle->getPositionX() - 400.0f);
        }
    }
}

void VXMapLayer::showSpecialHit(const Vec2& pos) {
    // Only the height of pos matters further on; the warning takes its x from the screen.
    showLightPre(pos);
}

void VXMapLayer::showLightPre(const Vec2& pos) {
    engine::Sprite* warning = engine::Sprite::createWithSpriteFrameName(world::kPlaneWarningFrame);
    if (warning == nullptr) {
        return;  // the frame library has logged the name; no plane comes unannounced
    }
    warning->setPosition(screenWidth() / 2.0f, pos.y);
    // Invisible during the delay, until the fade-in. The plane is made after the fade-out and
    // before the removal, because it reads its height from the warning.
    warning->setOpacity(0);
    addChild(warning);
    warning->runAction(engine::Sequence::create(
        engine::Delay::create(world::kPlaneWarningDelay),
        engine::CallBackWithNode::create([this](engine::Node* n) { showSoundCallBack(n); }),
        engine::FadeIn::create(world::kPlaneWarningFadeIn),
        engine::FadeOut::create(world::kPlaneWarningFadeOut),
        engine::CallBackWithNode::create([this](engine::Node* n) { showLightPreCallBack(n); }),
        engine::CallBackWithNode::create([this](engine::Node* n) { removeSelfCallBack(n); })));
}

void VXMapLayer::showSoundCallBack(engine::Node* /*node*/) {
    VXGameSound::sharedEngine()->playEffectById(SoundEffect::kPlane, false);
}

void VXMapLayer::showLightPreCallBack(engine::Node* warning) {
    if (warning == nullptr) {
        return;
    }
    VXBox* plane = createBoxWithType(world::kBoxPlane);
    if (plane == nullptr) {
        return;
    }
    // Enters at the right screen edge. Its own speed scale makes update move it by a different
    // step than the road.
    plane->setPosition(screenWidth(), warning->getPositionY());
    plane->setSpeedScale(world::kPlaneSpeedScale);
    plane->showSelfEffect(0.1f);
    boxBatchNode_->addChild(plane, world::kZCoin);
}

void VXMapLayer::removeSelfCallBack(engine::Node* node) {
    if (node != nullptr) {
        node->removeFromParentAndCleanup(true);
    }
}

void VXMapLayer::showEffect(const Vec2& pos, int number) {
    if (effectLayer_ != nullptr) {
        effectLayer_->playAnimateForBomb(pos, number);
    }
}

void VXMapLayer::letGoOfBox(VXBox* box) {
    // Detaches the box but leaves it in boxArray_: the caller must remove it there, and that
    // array's reference keeps the box alive during this call. The false argument leaves its
    // actions alone, so only boxes that are not pooled get the cleanup below.
    box->removeFromParentAndCleanup(false);
    if (box->isShouldInFreeArray()) {
        boxFreeArray_.pushBack(box);
    } else {
        // A box that is not kept must not stay in the action manager, which would hold it (a
        // plane's jet flame pulses forever) after the track lets it go.
        box->cleanup();
    }
    // Reset on the way out, so a box taken from the pool later does not carry over its old state.
    box->reset();
}

void VXMapLayer::resetLeftLine() {
    // Empties the whole track, roads included, and makes x 0 the start of the next road. Pooled
    // types survive in the free array. The caller has to lay new road afterwards.
    for (VXBox* box : boxArray_) {
        letGoOfBox(box);
    }
    boxArray_.clear();
    roadEndX = 0.0f;
}
