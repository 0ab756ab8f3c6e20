/*
 * Carries one box of the track through its life: creation by type number, solidity and glow,
 * collision rectangle, the flight to an aim, the reactions to a hit, and removal. Nearly every
 * decision is a lookup of the type's row in the box table, with extra cases for the spring, the
 * brick, the bars and the plane. Changes to place, shape, type and the taken or flying flags are
 * followed by a note to the mirror the box is registered with. Removal here only marks the box and
 * stops its motion; reset() makes it usable again.
 */
#include "world/VXBox.h"

#include <new>
#include <string>

#include "VXGameSound.h"
#include "engine/Actions.h"
#include "engine/Finite.h"
#include "engine/Services.h"
#include "engine/SpriteFrames.h"
#include "world/BoxProbes.h"
#include "world/VXMapLayer.h"
#include "world/VXWorldTables.h"

namespace {

// The flight is scheduled under this key in flyToAim(), and reset() and remove() cancel it by the
// same key, so the three must agree.
constexpr const char* kFlyStepKey = "updateForMoveToAim";
constexpr float kMagnetSpeed = 1000.0f;
constexpr float kSpringFrameTime = 0.08f;
// Floating bars break at three points along their height.
constexpr float kBarBurstSpacing = 80.0f;

}  // namespace

VXBox::VXBox() {
    // At this point probes_ is null and isFlyToDie_ is false from their initialisers, so reset()
    // neither reports to a mirror nor touches the scheduler.
    reset();
    speedScale_ = 1.0f;
}

VXBox::~VXBox() {
    if (probes_ != nullptr) {
        probes_->forget(probeSlot_);
    }
}

void VXBox::noteProbeChange() {
    // A box that is in no mirror has a null probes_, so the setters work before it is registered
    // too.
    if (probes_ != nullptr) {
        probes_->changed(probeSlot_);
    }
}

void VXBox::setPosition(const engine::Vec2& p) {
    // The base setter goes first here and in the setters below, so that the mirror is told when
    // the new value is already in place.
    engine::Sprite::setPosition(p);
    noteProbeChange();
}

void VXBox::setAnchorPoint(const engine::Vec2& anchor) {
    engine::Sprite::setAnchorPoint(anchor);
    noteProbeChange();
}

void VXBox::setContentSize(const engine::Size& size) {
    engine::Sprite::setContentSize(size);
    noteProbeChange();
}

void VXBox::setScale(float s) {
    engine::Sprite::setScale(s);
    noteProbeChange();
}

void VXBox::setScaleX(float sx) {
    engine::Sprite::setScaleX(sx);
    noteProbeChange();
}

void VXBox::setScaleY(float sy) {
    engine::Sprite::setScaleY(sy);
    noteProbeChange();
}

void VXBox::setRotation(float degrees) {
    engine::Sprite::setRotation(degrees);
    noteProbeChange();
}

VXBox* VXBox::createBox(int type) {
    const char* name = getTypeName(type);
    // Roads and gaps have a row but no frame, and 12 has no row; both cases end here.
    if (name == nullptr) {
        engine::log("VXBox: no frame for box type %d", type);
        return nullptr;
    }
    // The frame library logs an unknown name itself.
    engine::SpriteFrame* frame = engine::FrameLibrary::instance().frame(name);
    // A null frame is passed on as it is, since createWithSpriteFrame() turns it into a nullptr
    // result.
    return createWithSpriteFrame(frame, type);
}

VXBox* VXBox::createWithSpriteFrame(engine::SpriteFrame* frame, int type) {
    auto* box = new (std::nothrow) VXBox();
    if (box == nullptr) {
        return nullptr;
    }
    if (frame == nullptr || !box->initWithSpriteFrame(frame)) {
        box->release();
        return nullptr;
    }
    box->initData(type);
    box->autorelease();
    return box;
}

void VXBox::initData(int type) {
    // The type has to be set first, because both calls below look up their row by it. Each call of
    // initEffect() on a glowing type adds another glow child, so this belongs to new boxes.
    type_ = type;
    noteProbeChange();
    updatePervious();
    initEffect();
}

void VXBox::updatePervious() {
    const world::BoxTypeInfo* info = world::boxTypeInfo(type_);
    // A number without a row counts as passable: 12 and the coin (11) give true, ground obstacle 1
    // (4) gives false.
    isPervious_ = info == nullptr || !info->solid;
}

void VXBox::initEffect() {
    const world::BoxTypeInfo* info = world::boxTypeInfo(type_);
    if (info == nullptr || !info->glow) {
        return;
    }
    engine::Sprite* glow = engine::Sprite::createWithSpriteFrameName("fireball_normal.png");
    if (glow == nullptr) {
        return;
    }
    const engine::Size size = getContentSize();
    glow->setPosition(size.width / 2.0f, size.height / 2.0f);
    addChild(glow);
}

const char* VXBox::getTypeName(int type) {
    const world::BoxTypeInfo* info = world::boxTypeInfo(type);
    return info != nullptr ? info->frame : nullptr;
}

engine::Rect VXBox::getBoxRect() const {
    // For a plane with a bounding box 100 wide and 60 high at (200, 300), the insets 10, 10, -5
    // and 15 give the origin (210, 295) and the size 80 by 50.
    return collisionRect(type_, getBoundingBox());
}

bool VXBox::isShouldInFreeArray() const {
    return isShouldInFreeArray(type_);
}

bool VXBox::isShouldInFreeArray(int type) {
    const world::BoxTypeInfo* info = world::boxTypeInfo(type);
    return info != nullptr && info->pooled;
}

void VXBox::reset() {
    // A coin cleared off the track while it flew must not go on flying once it is reused.
    if (isFlyToDie_) {
        // The flag is the test for a running flight, so this has to happen before it is cleared
        // below.
        unschedule(kFlyStepKey);
    }
    isRemove_ = false;
    isFlyToDie_ = false;
    isGiveCoin_ = false;
    noteProbeChange();
}

void VXBox::remove() {
    // isFlyToDie_ is left as it was: a coin taken in flight still stays out of the map's
    // scrolling, and flyToAim() refuses it until reset().
    isRemove_ = true;
    noteProbeChange();
    unschedule(kFlyStepKey);
    stopAllActions();
}

void VXBox::flyToAim(engine::Node* node) {
    if (isFlyToDie_) {
        return;
    }
    // Set before scheduling, so a second call returns above and neither changes the aim nor
    // schedules the step again.
    isFlyToDie_ = true;
    noteProbeChange();
    aimNode_ = node;
    schedule([this](float dt) { updateForMoveToAim(dt); }, kFlyStepKey);
}

void VXBox::updateForMoveToAim(float dt) {
    if (aimNode_ == nullptr) {
        return;
    }
    // Both positions are used as they stand, so the aim must be in the same coordinate space as
    // the box. The direction is worked out anew each step and so follows a moving aim.
    const engine::Vec2 delta = aimNode_->getPosition() - getPosition();
    // No way to go (at the aim already, or an aim that is no place): the box waits.
    const float length = engine::finiteOr(delta.length(), 0.0f);
    if (length <= 0.0f) {
        return;
    }
    // The length is above zero here, so the division is defined. With a delta of (300, 400) and
    // 0.016 s, the length is 500, the step 16 and the move (9.6, 12.8).
    setPosition(getPosition() + delta / length * (kMagnetSpeed * engine::usableSeconds(dt)));
}

void VXBox::showCollideEffect() {
    VXGameSound::sharedEngine()->playEffectById(SoundEffect::kHit, false);
    // These two answer with a movement of their own and are not removed by it; the others go
    // through the burst, which ends in remove().
    if (type_ == world::kBoxSpring || type_ == world::kBoxBrick) {
        showLandEffect();
    } else {
        showBombEffect();
    }
}

void VXBox::showLandEffect(engine::Vec2 /*offset*/) {
    if (type_ == world::kBoxSpring) {
        std::vector<std::string> frames(world::kSpringFrames.begin(), world::kSpringFrames.end());
        engine::Animation* animation = engine::Animation::create(frames, kSpringFrameTime, 1);
        if (animation != nullptr) {
            runAction(engine::AnimateFrames::create(animation));
        }
    } else if (type_ == world::kBoxBrick) {
        // The block's top sinks to the screen bottom at about kBrickSinkSpeed px a second, in
        // whole seconds.
        const int top = engine::saturatingInt(getPositionY() + getContentSize().height / 2.0f);
        if (top <= 0) {
            return;  // already below the screen bottom: there is nothing left to sink
        }
        const float seconds = static_cast<float>(top / world::kBrickSinkSpeed);
        // The sideways part is 0, as the block only sinks. A top at 250 gives a move of -250,
        // which brings the top edge to height 0.
        runAction(engine::MoveBy::create(seconds, engine::Vec2(0.0f, static_cast<float>(-top))));
    }
}

void VXBox::showBombEffect(engine::Vec2 /*offset*/) {
    const world::BoxTypeInfo* info = world::boxTypeInfo(type_);
    // Effect 0 is a real one, the coin's, so only negative numbers mean none.
    if (info == nullptr || info->effect < 0) {
        return;
    }
    if (mapLayer_ != nullptr) {
        const engine::Vec2 pos = getPosition();
        // A bar at height 300 bursts at 380, 300 and 220.
        if (type_ == world::kBoxBar1 || type_ == world::kBoxBar2) {
            mapLayer_->showEffect(pos + engine::Vec2(0.0f, kBarBurstSpacing), info->effect);
            mapLayer_->showEffect(pos, info->effect);
            mapLayer_->showEffect(pos - engine::Vec2(0.0f, kBarBurstSpacing), info->effect);
        } else {
            mapLayer_->showEffect(pos, info->effect);
        }
    }
    // Outside the map check, so a box without a map is still removed, just without a burst.
    remove();
}

void VXBox::showSelfEffect(float delay) {
    // The delay runs as an action of the box itself, so remove() cancels it through
    // stopAllActions().
    runAction(
        engine::Sequence::create(engine::Delay::create(delay),
                                 engine::CallBack::create([this] { showSelfEffectCallBack(); })));
}

void VXBox::showSelfEffectCallBack() {
    if (type_ != world::kBoxPlane) {
        return;
    }
    const engine::Size size = getContentSize();
    if (engine::Sprite* glow = engine::Sprite::createWithSpriteFrameName("eff_stufffly.png")) {
        glow->setPosition(size.width / 2.0f, size.height / 2.0f);
        addChild(glow);
    }
    if (engine::Sprite* flame = engine::Sprite::createWithSpriteFrameName("eff_stufffly_1.png")) {
        // Anchored at the middle of its left edge, the flame keeps that edge in place while it
        // pulses between 1.0 and 1.2, one beat taking 0.2 s.
        flame->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        flame->setPosition(size.width / 2.0f - 10.0f, size.height / 2.0f);
        addChild(flame, -1);
        flame->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::ScaleTo::create(0.1f, 1.2f), engine::ScaleTo::create(0.1f, 1.0f))));
    }
}
