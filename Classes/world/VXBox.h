#pragma once
// Anything on the track: coins, props, obstacles, springs, blocks, planes, gold-area decorations
// and, through VXRoad, the roads themselves.
//
// A box is a sprite of the "box.png" sheet drawn through the map's box batch. The map moves it
// with the world and recycles it once it has left the screen or has been taken; coins are
// pooled and come back through the map's createBoxWithType. The hero tests collisions against
// getBoxRect() and asks the box for its effects.

#include <cstdint>
#include <string>

#include "engine/Sprite.h"
#include "world/BoxProbes.h"
#include "world/BoxTypes.h"

class VXMapLayer;

class VXBox : public engine::Sprite {
  public:
    // A box of `type` on its frame of the sheet; nullptr when the type has no frame or the frame
    // is missing ("Invalid spriteFrameName: NAME" is logged).
    static VXBox* createBox(int type);
    static VXBox* createWithSpriteFrame(engine::SpriteFrame* frame, int type);

    // ---- properties, in their fixed order -------------------------------------------------
    virtual VXMapLayer* getMapLayer() const { return mapLayer_; }
    virtual void setMapLayer(VXMapLayer* map) { mapLayer_ = map; }
    virtual engine::Node* getAimNode() const { return aimNode_; }
    virtual void setAimNode(engine::Node* node) { aimNode_ = node; }
    virtual int getType() const { return type_; }
    virtual void setType(int type) {
        type_ = type;
        noteProbeChange();
    }
    virtual bool getIsFlyToDie() const { return isFlyToDie_; }
    virtual void setIsFlyToDie(bool on) {
        isFlyToDie_ = on;
        noteProbeChange();
    }
    virtual bool getIsRemove() const { return isRemove_; }
    virtual void setIsRemove(bool on) {
        isRemove_ = on;
        noteProbeChange();
    }
    virtual bool getIsPervious() const { return isPervious_; }
    virtual void setIsPervious(bool on) { isPervious_ = on; }
    virtual float getSpeedScale() const { return speedScale_; }
    virtual void setSpeedScale(float scale) { speedScale_ = scale; }
    virtual bool getIsGiveCoin() const { return isGiveCoin_; }
    virtual void setIsGiveCoin(bool on) { isGiveCoin_ = on; }
    // Type, solidity and decoration of a new box.
    virtual void initData(int type);

    void updatePervious();
    // The glow of props and the gem.
    void initEffect();
    // The frame of a type, or nullptr for a type that has none.
    static const char* getTypeName(int type);

    // The collision rectangle in the parent's space: the bounding box, narrowed by the type's
    // inset (the pictures of ground obstacle 3 and the plane have empty corners).
    engine::Rect getBoxRect() const;
    // The collision rectangle of a box of `type` whose bounding box is `rect`. Inline: the
    // bot's hero replica asks it of every near box in every frame it plays ahead.
    static engine::Rect collisionRect(int type, engine::Rect rect) {
        const world::BoxTypeInfo* info = world::boxTypeInfo(type);
        if (info == nullptr) {
            return rect;
        }
        const world::BoxInset& inset = info->inset;
        if (inset.left != 0.0f || inset.right != 0.0f || inset.bottom != 0.0f ||
            inset.top != 0.0f) {
            rect.origin.x += inset.left;
            rect.origin.y += inset.bottom;
            rect.size.width -= inset.left + inset.right;
            rect.size.height -= inset.bottom + inset.top;
        }
        return rect;
    }
    // (x + width / 2, y): the right end at the centre height.
    engine::Vec2 getRightPos() const {
        return {getPositionX() + getContentSize().width / 2.0f, getPositionY()};
    }
    // Asked of every box of the track every frame by the map, so they are inline.
    // A box whose place is no number can be neither seen nor touched: it goes too, rather than
    // stay on the track for good.
    bool shouldBeRecycle() const { return isRemove_ || !(getRightPos().x > 0.0f); }
    bool shouldBeMoveWithMap() const { return !isFlyToDie_; }
    bool isShouldInFreeArray() const;
    static bool isShouldInFreeArray(int type);

    // A coin that the magnet would start flying to the hero: one not taken and not flying yet.
    // Read for every box the collision pass's mirror reads, so it reads the fields directly.
    bool waitsForMagnet() const { return type_ == world::kBoxCoin && !isRemove_ && !isFlyToDie_; }

    // Every change of what the collision pass's first look reads goes to the track's mirror
    // (world/BoxProbes.h) through these.
    void setPosition(const engine::Vec2& p) override;
    using engine::Node::setPosition;
    void setAnchorPoint(const engine::Vec2& anchor) override;
    void setContentSize(const engine::Size& size) override;
    void setScale(float s) override;
    using engine::Node::setScale;
    void setScaleX(float sx) override;
    void setScaleY(float sy) override;
    void setRotation(float degrees) override;
    // The map's scroll: the box to x, its height kept. Every box of the track, every frame.
    void scrollTo(float x) {
        engine::Sprite::setPosition(engine::Vec2(x, getPositionY()));
        if (probes_ != nullptr) {
            probes_->movedTo(probeSlot_, x);
        }
    }

    // Clears the three one-way flags for reuse; nothing else changes.
    void reset();
    // Taken or destroyed: stays on screen until the map's next step recycles it.
    void remove();

    // Magnet: the box leaves the map's scrolling and flies to `node` at 1000 px/s until the
    // hero takes it. A box already flying keeps its first target.
    void flyToAim(engine::Node* node);
    void updateForMoveToAim(float dt);

    // The hero hit this solid box: sound effect 11, then the land or the bomb effect.
    void showCollideEffect();
    // Spring animation (8) or the sinking brick block (19); nothing for other types.
    void showLandEffect(engine::Vec2 offset = {});
    // The type's burst through the map's effects layer, then remove(); types without an effect
    // do nothing at all. The offset is not used.
    void showBombEffect(engine::Vec2 offset = {});
    // After `delay` seconds, showSelfEffectCallBack().
    void showSelfEffect(float delay);
    // A plane gets its glow and its pulsing jet flame; other types nothing.
    void showSelfEffectCallBack();

    VXBox();

  protected:
    ~VXBox() override;

  private:
    friend class world::BoxProbes;

    void noteProbeChange();

    // The mirror this box is registered with, and its entry there.
    world::BoxProbes* probes_ = nullptr;
    uint32_t probeSlot_ = 0;
    VXMapLayer* mapLayer_ = nullptr;
    engine::Node* aimNode_ = nullptr;
    int type_ = 0;
    bool isFlyToDie_ = false;
    bool isRemove_ = false;
    bool isPervious_ = false;
    float speedScale_ = 1.0f;
    bool isGiveCoin_ = false;
};
