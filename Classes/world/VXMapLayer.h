#pragma once
// The scrolling world of a run.
//
// The layer never moves: roads and boxes stand at screen positions and the layer moves them left
// by speed x dt every frame, recycles what has left the screen, and builds new road segments at
// the right edge until the track reaches past it. Speed starts at the run's base speed, creeps up
// by 0.01 a frame to 800 px/s and can be boosted for a while (an action of tag 9); the distance
// travelled sets the map level 0..9, which makes roads shorter and gaps wider every 16000 px.
//
// It also owns the parallax strips, the gold-area sky and flash, and the effects layer; it runs
// the gold area, the tutorial's guide road and the plane warnings.

#include <array>
#include <vector>

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatch.h"
#include "world/BoxProbes.h"

class VXBox;
class VXRoad;
class VXEffectLayer;
class VXAutoScrollLayer;

// Tag of the boost action on the map layer.
inline constexpr int kMapBoostTag = 9;

class VXMapLayer : public engine::Layer {
  public:
    using BoxArray = engine::RefVector<VXBox>;

    static VXMapLayer* create();
    // The creation step: fields, background, the start staircase, the per-frame step.
    bool init() override;

    // ---- properties, in their fixed order -------------------------------------------------
    virtual bool getIsMapStop() const { return isMapStop_; }
    virtual void setIsMapStop(bool on) { isMapStop_ = on; }
    virtual float getSpeed() const { return speed_; }
    virtual void setSpeed(float speed) { speed_ = speed; }
    virtual engine::SpriteBatch* getBoxBatchNode() const { return boxBatchNode_; }
    virtual void setBoxBatchNode(engine::SpriteBatch* batch) { boxBatchNode_ = batch; }
    virtual int getMapLevel() const { return mapLevel_; }
    virtual void setMapLevel(int level) { mapLevel_ = level; }
    virtual bool getSuperMode() const { return superMode_; }
    virtual void setSuperMode(bool on) { superMode_ = on; }
    virtual float getSpeedExtra() const { return speedExtra_; }
    virtual void setSpeedExtra(float extra) { speedExtra_ = extra; }
    virtual float getSpeedOrginal() const { return speedOrginal_; }
    virtual void setSpeedOrginal(float speed) { speedOrginal_ = speed; }
    virtual VXEffectLayer* getEffectLayer() const { return effectLayer_; }
    virtual void setEffectLayer(VXEffectLayer* layer) { effectLayer_ = layer; }
    // Every road and box on the track, in creation order (retained).
    virtual BoxArray* getBoxArray() { return &boxArray_; }
    // Replaces the contents with those of `array` (empty for nullptr).
    virtual void setBoxArray(BoxArray* array);
    // What the hero's collision pass reads of the box array's boxes, kept up to date by them;
    // the pass syncs it with the array before it looks.
    world::BoxProbes& getBoxProbes() { return boxProbes_; }
    // Recycled coins waiting for reuse (retained): no parent, flags cleared.
    virtual BoxArray* getBoxFreeArray() { return &boxFreeArray_; }
    virtual void setBoxFreeArray(BoxArray* array);

    // ---- run ------------------------------------------------------------------------------
    void initValues();
    void update(float dt) override;
    // The start staircase of 12-tile roads from roadEndX to past the right edge.
    void createBaseMap();
    // Builds and places the next segment: a road on the track, or a gap marker that is not.
    // nullptr (logged) when the road art is missing.
    VXRoad* createRoad();
    // speed = BASE_SPEED.
    void reset();
    // A boost of `extra` px/s for `duration` seconds; a running boost ends first.
    void extraSpeed(float duration, int extra);
    void extraSpeedCallBack();
    void updateMapLevel();

    // ---- placement ------------------------------------------------------------------------
    void createBoxOnRoad(VXRoad* road);
    // Coin crowds between two points; false when the crowd draw failed (nothing placed).
    bool createBoxInRect(const engine::Vec2& from, const engine::Vec2& to, bool force);
    // One 5 x 7 crowd with its bottom-left cell at `origin`.
    void createBoxCrowd(const engine::Vec2& origin, int pattern);
    // 0 empty, 1 coin, 2 buff cell; 0 outside the table.
    int getPosValue(int pattern, int row, int column) const;
    // A buff type 13..17.
    int getRandomBuffInBoxCrowd();
    // A row of coins 33 px apart along half a sine period over `length` (or along `step` per
    // coin when it is not 0); at least one coin.
    void addGameCoinInSin(const engine::Vec2& origin, float amplitude, float length, float step,
                          bool withBuff);
    // A box of `type` on the track (a pooled coin when one waits); the caller places it and adds
    // it to the batch. nullptr when the type has no art.
    VXBox* createBoxWithType(int type);
    // A brick block, a gem above the gap or a glass block.
    void createBlock(const engine::Vec2& position);

    // ---- special sequences ----------------------------------------------------------------
    void showGoldArea();
    void showGoldAreaCallBack();
    void addGoldRoad();
    void fromGoldAreaBackToNormalRoad();
    void showGuideRoad();
    void showSpecialHit(const engine::Vec2& pos);
    void showLightPre(const engine::Vec2& pos);
    void showLightPreCallBack(engine::Node* warning);
    void showSoundCallBack(engine::Node* node);
    void showEffect(const engine::Vec2& pos, int number);
    // Empties the track: coins to the free array, every box reset, roadEndX 0.
    void resetLeftLine();
    void removeSelfCallBack(engine::Node* node);

    // ---- state other classes read ---------------------------------------------------------
    // Pixels scrolled since the run (or the guide road) began; metres are runDistance / 20.
    float runDistance = 0.0f;
    // Tutorial trigger distances (0 = none); run control clears each one as it fires.
    std::array<int, 4> guideTriggerX{};
    // Height index of the next segment (taken modulo 3 before use).
    int roadHightIndex = 0;
    // 1 when the last segment was a gap.
    int lastRoadIsGap = 0;
    // Screen x where the next segment begins.
    float roadEndX = 0.0f;
    // Cursors of the three gold-area decoration rows: where each row's next piece goes, in
    // screen x. They scroll with the pieces (a tenth of the track's speed), so a row stays one
    // unbroken strip.
    std::array<float, 3> goldDecoX{};
    std::array<VXAutoScrollLayer*, 8> bgLayers{};
    engine::Sprite* skySprite = nullptr;
    engine::Sprite* flashSprite = nullptr;

    VXMapLayer() = default;

  protected:
    ~VXMapLayer() override;

  private:
    // A road being filled, as the placement sees it: its ends, width and centre, its top line,
    // its height index and its number of middle tiles.
    struct RoadSpan {
        float left = 0.0f;
        float right = 0.0f;
        float width = 0.0f;
        float centre = 0.0f;
        float top = 0.0f;
        int hight = 0;
        int tiles = 0;
    };
    // The parts of createBoxOnRoad, in its order.
    void placeSpring(const RoadSpan& span, bool filled);
    int placeFloatingRow(const RoadSpan& span, bool filled);
    void maybeAnnouncePlane(const RoadSpan& span);
    void placeObstacles(const RoadSpan& span, bool filled);

    // Takes a box off the track: coins and props wait in the free array for reuse, the rest are
    // cleaned up. The caller takes it out of the box array.
    void letGoOfBox(VXBox* box);
    // A built road of `roadLength` tiles at height index `hight`, left end at roadEndX, top on
    // its top line, on the track; nullptr (logged) when the art is missing.
    VXRoad* placeRoad(int type, int roadLength, int hight);
    // Adds a box from createBoxWithType at `pos` to the batch at `z`.
    VXBox* placeBox(int type, const engine::Vec2& pos, int z);
    void playFlash();
    float screenWidth() const;

    bool isMapStop_ = false;
    float speed_ = 0.0f;
    engine::SpriteBatch* boxBatchNode_ = nullptr;
    int mapLevel_ = 0;
    bool superMode_ = false;
    float speedExtra_ = 0.0f;
    float speedOrginal_ = 0.0f;
    VXEffectLayer* effectLayer_ = nullptr;
    world::BoxProbes boxProbes_;
    BoxArray boxArray_;
    BoxArray boxFreeArray_;
    // Kept between steps so that recycling does not allocate every frame.
    std::vector<VXBox*> recycled_;
};
