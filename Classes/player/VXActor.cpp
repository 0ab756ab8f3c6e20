#include "player/VXActor.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "GameData.h"
#include "StepOrder.h"
#include "VXGameSound.h"
#include "engine/Actions.h"
#include "engine/Armature.h"
#include "engine/Finite.h"
#include "engine/Services.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "world/VXBox.h"
#include "world/VXMapLayer.h"
#include "world/VXWorldTables.h"

namespace {

constexpr char kBodyFrame[] = "game_dj_mb.png";
constexpr char kGlowFrame[] = "eff_herogq.png";

constexpr float kFlightY = 300.0f;
constexpr float kFlightRise = 0.3f;
constexpr float kHugeLast = 1.0f;
constexpr float kBlinkHalf = 0.07f;
constexpr float kMagnetRange = 400.0f;
// What the props picked up on the track give, in seconds.
constexpr float kFlightPropSeconds = 4.0f;
constexpr float kMagnetPropSeconds = 4.0f;
// The map's boost during a flight that starts inside the gold area.
constexpr float kSuperFlightBoostSeconds = 2.5f;
constexpr int kSuperFlightBoost = 200;
constexpr int kSuperFlightBoostBounty = 300;

void playEffect(int id) {
    VXGameSound::sharedEngine()->playEffectById(id, false);
}

// Bursts a box once: a giant hero has already smashed the coin or prop it then takes, and a
// second burst would show the effect twice.
void burst(VXBox* box) {
    if (!box->getIsRemove()) {
        box->showBombEffect();
        box->remove();
    }
}

}  // namespace

// ---- creation -------------------------------------------------------------------------------

VXActor::~VXActor() = default;

VXActor* VXActor::createActor(int type) {
    // The frame library logs an unknown name itself.
    engine::SpriteFrame* frame = engine::FrameLibrary::instance().frame(kBodyFrame);
    if (frame == nullptr) {
        return nullptr;
    }
    return createWithSpriteFrame(frame, type);
}

VXActor* VXActor::createWithSpriteFrame(engine::SpriteFrame* frame, int type) {
    if (frame == nullptr) {
        return nullptr;
    }
    VXActor* hero = new (std::nothrow) VXActor();
    if (hero == nullptr) {
        return nullptr;
    }
    // The type decides everything initChildSprite builds, so it goes first.
    hero->setType(type);
    if (!hero->initWithSpriteFrame(frame) || !hero->initChildSprite()) {
        hero->release();
        return nullptr;
    }
    hero->autorelease();
    return hero;
}

const char* VXActor::getArmatureName(int type) {
    const VXHeroType* row = heroTypeRow(type);
    return row != nullptr ? row->armature : nullptr;
}

const VXHeroType& VXActor::typeRow() const {
    const VXHeroType* row = heroTypeRow(getType());
    // A type changed to one without a row after creation plays as the first hero rather than
    // reading past the table.
    return row != nullptr ? *row : kHeroTypes[0];
}

bool VXActor::initChildSprite() {
    // Room for every box of the longest track, so that a frame of play does not allocate.
    picks_.reserve(256);
    const VXHeroType* row = heroTypeRow(getType());
    if (row == nullptr) {
        engine::log("VXActor: hero type %d has no armature; no hero made", getType());
        return false;
    }

    setIsOnLand(false);
    setIsOnBlock(false);
    setSpeed(0.0f);
    flyDuration_ = 0.0f;

    setMaxJumpTimes(row->maxJumpTimes);
    jumpCount_ = 0;
    setBaseJumpHigh(row->baseJumpHigh);

    setActorGravity(kHeroGravity);
    setIsFlying(false);
    setIsAutoCoin(false);
    setIsHuge(false);
    setMaxLeftPosX(kHeroRunX);
    setIsIgnoreGravity(false);
    setScore(0);
    setHp(row->hp);
    setIsWithDefense(false);

    // The sprite is only the collision body: invisible itself, it must not fade the armature.
    setOpacity(0);
    setCascadeOpacityEnabled(false);

    engine::Armature* armature = engine::Armature::create(row->armature);
    if (armature == nullptr) {
        engine::log("VXActor: armature \"%s\" is not loaded; no hero made", row->armature);
        return false;
    }
    armature->getAnimation()->play("runfast");
    armature->setScale(row->armatureScale);
    armature->setPosition(getContentSize().width / 2.0f, 0.0f);
    armature->getAnimation()->setSpeedScale(row->animationSpeed);
    addChild(armature);
    setArmature(armature);

    engine::Sprite* glow = engine::Sprite::createWithSpriteFrameName(kGlowFrame);
    if (glow == nullptr) {
        return false;
    }
    glow->setVisible(false);
    addChild(glow, armature->getLocalZOrder() + 1);
    glowSprite_ = glow;

    scheduleUpdate(step_order::kHero);
    updateState(kHeroRunning, false);
    return true;
}

// ---- state machine --------------------------------------------------------------------------

void VXActor::updateState(int state, bool force) {
    if (!heroTakesState(getActorState(), state, force)) {
        return;
    }

    changeContentSize(state == kHeroSliding ? 1 : 0);
    setActorState(state);
    updateDefense();

    engine::Armature* armature = getArmature();
    auto play = [armature](const char* name) {
        if (armature != nullptr) {
            armature->getAnimation()->play(name);
        }
    };
    switch (state) {
        case kHeroJump:
            play("jump");
            playEffect(SoundEffect::kJump);
            break;
        case kHeroJumpThird:
        case kHeroJumpSecond:
            play("jump_1");
            playEffect(SoundEffect::kJump);
            break;
        case kHeroRunning:
            play("runfast");
            break;
        case kHeroFlying:
            play("fly");
            break;
        case kHeroSliding:
            play("slide");
            break;
        case kHeroDead:
            death();
            playEffect(SoundEffect::kDie);
            unscheduleAllCallbacks();
            break;
        case kHeroGliding:
            setSpeed(0.0f);
            setActorGravity(kHeroGlideGravity);
            play("fly_1");
            break;
        default:
            break;
    }
}

void VXActor::changeContentSize(int kind) {
    engine::Armature* armature = getArmature();
    if (armature == nullptr) {
        return;
    }
    const VXHeroType& row = typeRow();
    const engine::Size art = armature->getContentSize();
    const float width = art.width * armature->getScaleX() * row.collideWidthFactor;
    float height = art.height * armature->getScaleY() * row.collideHeightFactor;
    if (kind == 1) {
        height /= 2.0f;
    }
    setContentSize(engine::Size(width, height));
}

void VXActor::death() {
    updateState(kHeroDead, false);
    // A flight refuses the request; its hero must go on stepping, or it would hang with no hit
    // points for good. Its step asks again when the flight is over.
    if (getActorState() == kHeroDead) {
        unscheduleUpdate();
    }
}

void VXActor::setMapLayer(VXMapLayer* map) {
    mapLayer_ = map;
}

void VXActor::setPosition(const engine::Vec2& p) {
    engine::Sprite::setPosition(p);
}

// ---- per-frame step -------------------------------------------------------------------------

void VXActor::update(float dt) {
    // A broken frame time moves nothing rather than sending the hero to infinity.
    dt = engine::usableSeconds(dt);
    const engine::Rect before = getBoundingBox();

    updateGravityEffect(dt);
    updateCollide(dt);

    const float width = engine::Stage::instance().getVisibleSize().width;
    if (before.maxX() <= 0.0f || before.minX() >= width) {
        setIsIgnoreGravity(true);
        float x = getPositionX();
        if (x < -kParkMargin) {
            x = -kParkMargin;
        } else if (x > width + kParkMargin) {
            x = width + kParkMargin;
        }
        setPosition(engine::Vec2(x, kParkY));
    } else {
        setIsIgnoreGravity(false);
    }

    // Carried off the left edge or fallen into a gap: no shield helps.
    if (before.maxX() <= 0.0f || before.maxY() <= 0.0f) {
        updateHp(-typeRow().hp);
    }
    if (getHp() == 0) {
        death();
    }
}

void VXActor::updateGravityEffect(float dt) {
    const float t = dt >= kLongFrame ? kLongFrameStep : engine::usableSeconds(dt);
    if (getIsIgnoreGravity()) {
        return;
    }
    if (getIsOnLand()) {
        setSpeed(0.0f);
        jumpCount_ = 0;
        updateState(kHeroRunning, false);
        return;
    }
    // A speed or a gravity that is no number (set from outside) holds the hero where it is.
    const float speed = getSpeed();
    const float gravity = getActorGravity();
    const float y = getPositionY();
    setPositionY(engine::finiteOr(y + speed * t - gravity * 0.5f * t * t, y));
    setSpeed(engine::finiteOr(speed - gravity * t, 0.0f));
}

void VXActor::updateCollide(float dt) {
    blockedThisFrame_ = false;
    landedThisFrame_ = false;
    // Every correction goes to pass.p and is applied once at the end, so all boxes of this frame
    // are tested against the same rectangle.
    CollisionPass pass;
    pass.start = getPosition();
    pass.p = pass.start;
    pass.heroRect = getBoundingBox();
    pass.heroSize = getContentSize();
    pass.heroCentre = {pass.heroRect.midX(), pass.heroRect.midY()};
    const float margin = 1.0f + world::kBoxInsetReach;
    pass.heroReach = {
        pass.heroRect.size.width * 0.5f + margin + std::fabs(pass.heroCentre.x) * 1e-5f,
        pass.heroRect.size.height * 0.5f + margin + std::fabs(pass.heroCentre.y) * 1e-5f};
    pass.pulling = getIsAutoCoin() || getIsFlying();

    VXMapLayer* map = getMapLayer();
    if (engine::RefVector<VXBox>* boxes = map != nullptr ? map->getBoxArray() : nullptr) {
        const world::BoxProbes::Hero hero{pass.heroCentre, pass.heroReach, pass.start,
                                          kMagnetRange};
        world::BoxProbes& probes = map->getBoxProbes();
        probes.sync(boxes->raw());
        if (probes.usable()) {
            touchPicked(*boxes, probes, hero, pass);
        } else {
            touchFrom(*boxes, 0, hero, pass);
        }
    }
    finishCollide(pass, map, dt);
}

bool VXActor::mayTouch(uint8_t marks, const CollisionPass& pass) {
    // A prop taken earlier in the pass may have switched the pull on for the boxes after it.
    return (marks & world::BoxProbes::kNear) != 0 ||
           (pass.pulling && (marks & world::BoxProbes::kPulled) != 0);
}

void VXActor::touchPicked(engine::RefVector<VXBox>& boxes, world::BoxProbes& probes,
                          const world::BoxProbes::Hero& hero, CollisionPass& pass) {
    probes.look(hero, picks_);
    const std::size_t count = boxes.size();
    for (const world::BoxProbes::Pick pick : picks_) {
        if (!mayTouch(pick.marks, pass)) {
            continue;
        }
        VXBox* box = boxes[pick.index];
        probes.watchFrom(pick.index);
        {
            // Item effects may burst boxes and start power-ups; the box stays alive meanwhile.
            const engine::RefPtr<VXBox> hold(box);
            touchBox(box, pass);
        }
        if (landedThisFrame_ && blockedThisFrame_) {
            break;
        }
        // What the box did reached boxes after it, or the track itself: the mirror's look no
        // longer holds for them, so the rest is looked at box by box.
        if (probes.changedAhead() || boxes.size() != count) {
            probes.watchFrom(SIZE_MAX);
            touchFrom(boxes, pick.index + 1, hero, pass);
            return;
        }
    }
    probes.watchFrom(SIZE_MAX);
}

void VXActor::touchFrom(engine::RefVector<VXBox>& boxes, std::size_t from,
                        const world::BoxProbes::Hero& hero, CollisionPass& pass) {
    for (std::size_t i = from; i < boxes.size(); ++i) {
        VXBox* box = boxes[i];
        if (box == nullptr) {
            break;
        }
        if (!mayTouch(world::BoxProbes::lookAt(*box, hero), pass)) {
            continue;
        }
        const engine::RefPtr<VXBox> hold(box);
        touchBox(box, pass);
        if (landedThisFrame_ && blockedThisFrame_) {
            break;
        }
    }
}

void VXActor::touchBox(VXBox* box, CollisionPass& pass) {
    autoCoinGet(box);
    // A box already taken waits for the map to recycle it; it touches nothing any more, so a
    // coin cannot ring twice while the map stands still.
    if (box->getIsRemove() || !box->getBoxRect().intersectsRect(pass.heroRect)) {
        return;
    }
    const int type = box->getType();
    if (getType() == kGliderHero) {
        if (type == world::kBoxObstacle1 || type == world::kBoxObstacle2 ||
            type == world::kBoxObstacle3 || type == world::kBoxSpring) {
            pass.hardTouched = true;
        } else if (type == world::kBoxBar1 || type == world::kBoxBar2) {
            pass.lowTouched = true;
        }
    }
    const bool taken = collideWithGift(box);
    // A prop taken here may have started the magnet or a flight for the boxes after it.
    pass.pulling = getIsAutoCoin() || getIsFlying();
    if (taken || getIsFlying() || box->getIsPervious()) {
        return;
    }

    // Overlaps, truncated: ox is positive when the hero is right of the box's centre, oy when it
    // is above.
    const engine::Size boxSize = box->getContentSize();
    const engine::Vec2 boxPos = box->getPosition();
    const engine::Vec2 p = pass.p;
    int ox = engine::saturatingInt(pass.heroSize.width / 2.0f + boxSize.width / 2.0f -
                                   std::fabs(p.x - boxPos.x));
    if (!(p.x > boxPos.x)) {
        ox = -ox;
    }
    int oy = engine::saturatingInt(pass.heroSize.height / 2.0f + boxSize.height / 2.0f -
                                   std::fabs(p.y - boxPos.y));
    if (!(p.y > boxPos.y)) {
        oy = -oy;
    }

    bool resolveVertically = false;
    if (std::abs(ox) < std::abs(oy) && !blockedThisFrame_) {
        resolveVertically = resolveSideways(type, ox, pass);
    }
    if ((std::abs(ox) > std::abs(oy) || resolveVertically) && !landedThisFrame_) {
        resolveFromAbove(box, type, oy, pass);
    }
}

bool VXActor::resolveSideways(int type, int ox, CollisionPass& pass) {
    if (ox == -1) {
        blockedThisFrame_ = true;
        return false;
    }
    // Blocks in gaps: a falling hero that clips their side lands on them instead.
    if (getSpeed() < 0.0f && type >= world::kBoxBar2) {
        return true;
    }
    pass.p.x += static_cast<float>(ox);
    if (ox <= 0) {
        // Ran into the box's left side: stay one pixel inside so the contact holds.
        pass.p.x += 1.0f;
        if (!getIsHuge()) {
            blockedThisFrame_ = true;
        }
        if (type == world::kBoxObstacle3) {
            takeHit();
        }
    }
    return false;
}

void VXActor::resolveFromAbove(VXBox* box, int type, int oy, CollisionPass& pass) {
    if (world::isRoadType(type)) {
        // A rising hero passes through a road from below.
        if (getSpeed() <= 0.0f) {
            // Stay one pixel inside the road so it is touched again next frame.
            pass.p.y += static_cast<float>(oy);
            pass.p.y += oy >= 0 ? -1.0f : 1.0f;
            landedThisFrame_ = true;
            setSpeed(0.0f);
        }
        return;
    }
    if (type == world::kBoxBar1 || type == world::kBoxBar2) {
        blockedThisFrame_ = true;
        return;
    }
    box->showCollideEffect();
    pass.p.y += static_cast<float>(oy);
    if (type == world::kBoxSpring) {
        if (getSpeed() <= 0.0f) {
            setSpeed(0.0f);
            jump(static_cast<float>(getBaseJumpHigh()) * kSpringLaunch);
            doSpring();
        }
    } else if (type == world::kBoxObstacle3) {
        takeHit();
    } else if (getSpeed() <= 0.0f) {
        setSpeed(0.0f);
        jump(static_cast<float>(getBaseJumpHigh()) * kBounceLaunch);
    }
}

void VXActor::finishCollide(const CollisionPass& pass, VXMapLayer* map, float dt) {
    // A glide ends against a floating bar.
    if (getActorState() == kHeroGliding && pass.lowTouched) {
        blockedThisFrame_ = true;
    }
    setIsOnLand(landedThisFrame_);
    setIsOnBlock(blockedThisFrame_);

    // Blocked, the hero is carried back with the world; else it drifts towards its running x at
    // a quarter of the world's speed, measured from where it stood before this frame.
    const float d = map != nullptr ? engine::finiteOr(map->getSpeed() * dt, 0.0f) : 0.0f;
    float m = 0.0f;
    if (getIsOnBlock()) {
        m = -d;
    } else {
        if (pass.hardTouched && getActorGravity() < kHeroGravity) {
            setActorGravity(kHeroGravity);
        }
        if (pass.start.x < getMaxLeftPosX()) {
            m = d / kHeroDriftShare;
        } else if (pass.start.x > getMaxLeftPosX() + kHeroDriftBand) {
            m = -d / kHeroDriftShare;
        }
    }
    setPosition(engine::Vec2(engine::finiteOr(pass.p.x + m, pass.start.x),
                             engine::finiteOr(pass.p.y, pass.start.y)));
}

// ---- jumps and slides -----------------------------------------------------------------------

void VXActor::jump(float speed) {
    if (getIsFlying()) {
        return;
    }
    if (!(getSpeed() == 0.0f || jumpCount_ < getMaxJumpTimes())) {
        return;
    }
    if (speed == 0.0f) {
        setSpeed(static_cast<float>(getBaseJumpHigh() - kAirJumpLoss * jumpCount_));
        ++jumpCount_;
    } else {
        // A launch gives all air jumps back.
        setSpeed(speed);
        jumpCount_ = 0;
    }
    setIsOnLand(false);
    if (jumpCount_ >= 3) {
        updateState(kHeroJumpThird, false);
    } else if (jumpCount_ == 2) {
        updateState(kHeroJumpSecond, false);
    } else {
        updateState(kHeroJump, false);
    }
}

void VXActor::slide() {
    if (!getIsFlying()) {
        updateState(kHeroSliding, false);
    }
}

void VXActor::slideOver() {
    updateState(kHeroRunning, true);
}

void VXActor::doSpring() {
    if (VXMapLayer* map = getMapLayer()) {
        map->extraSpeed(kSpringBoostSeconds,
                        g_nCurMode == kModeBounty ? kSpringBoostBounty : kSpringBoost);
    }
}

// ---- pickups and hazards --------------------------------------------------------------------

bool VXActor::collideWithGift(VXBox* box) {
    if (box == nullptr) {
        return false;
    }
    const int type = box->getType();
    if (type == world::kBoxDistanceBanner || type == world::kBoxBestBanner) {
        return true;
    }
    if (type >= world::kBoxStone && !box->getIsGiveCoin()) {
        box->setIsGiveCoin(true);
        // The score stops at the largest int rather than wrap to a negative one.
        const int64_t score = static_cast<int64_t>(getScore()) + world::boxScore(type);
        setScore(static_cast<int>(std::min<int64_t>(score, INT_MAX)));
    }
    // A flying hero smashes everything that is not a road.
    if (getIsFlying() && type > world::kBoxGoldRoad) {
        burst(box);
        return true;
    }
    // A giant smashes all but roads and springs, and the box still counts for this frame.
    if (getIsHuge() && type > world::kBoxGoldRoad && type != world::kBoxSpring) {
        burst(box);
    }
    switch (type) {
        case world::kBoxCoin:
        case world::kBoxGem:
            playEffect(SoundEffect::kCoin);
            burst(box);
            return true;
        case world::kBoxFlightProp:
            playEffect(SoundEffect::kProp);
            burst(box);
            fly(kFlightPropSeconds, false);
            return true;
        case world::kBoxGiantProp:
            playEffect(SoundEffect::kProp);
            burst(box);
            huge(kGiantPropSeconds);
            return true;
        case world::kBoxMagnetProp:
            playEffect(SoundEffect::kProp);
            burst(box);
            autoCoin(kMagnetPropSeconds);
            return true;
        case world::kBoxShieldProp:
            playEffect(SoundEffect::kProp);
            box->remove();
            showDefense();
            return true;
        case world::kBoxPlane:
            playEffect(SoundEffect::kHit);
            burst(box);
            takeHit();
            return true;
        default:
            return false;
    }
}

void VXActor::takeHit() {
    if (getIsHuge()) {
        return;
    }
    if (getIsWithDefense()) {
        hideDefense();
    } else {
        updateHp(-1);
    }
}

void VXActor::autoCoin(float duration) {
    setIsAutoCoin(true);
    // Every magnet runs its own wait; the first to end switches the magnet off.
    runAction(engine::Sequence::create(engine::Delay::create(engine::usableSeconds(duration)),
                                       engine::CallBack::create([this] { autoCoinCallBack(); })));
}

void VXActor::autoCoinCallBack() {
    setIsAutoCoin(false);
}

void VXActor::autoCoinGet(VXBox* box) {
    if (box == nullptr || !(getIsAutoCoin() || getIsFlying())) {
        return;
    }
    if (box->getType() != world::kBoxCoin || box->getIsRemove()) {
        return;
    }
    if (box->getPosition().distance(getPosition()) < kMagnetRange) {
        box->flyToAim(this);
    }
}

void VXActor::updateHp(int delta) {
    // Added in 64 bits, so a change of any size (all points at once, a damaged count) ends
    // within 0 and the type's most.
    const int64_t hp = static_cast<int64_t>(getHp()) + delta;
    setHp(static_cast<int>(std::clamp<int64_t>(hp, 0, typeRow().hp)));
}

void VXActor::showDefense() {
    setIsWithDefense(true);
    if (glowSprite_ != nullptr) {
        glowSprite_->setVisible(true);
    }
    updateDefense();
}

void VXActor::hideDefense() {
    setIsWithDefense(false);
    if (glowSprite_ != nullptr) {
        glowSprite_->setVisible(false);
    }
}

void VXActor::updateDefense() {
    if (!getIsWithDefense() || glowSprite_ == nullptr) {
        return;
    }
    if (getActorState() != kHeroSliding) {
        const engine::Size size = getContentSize();
        glowSprite_->setPosition(size.width * (typeRow().glowXFactor + 0.5f), size.height / 2.0f);
        const float glowHeight = glowSprite_->getContentSize().height;
        if (glowHeight > 0.0f) {
            glowSprite_->setScale(size.height / glowHeight + 0.2f);
        }
    }
    glowSprite_->setVisible(!getIsFlying());
}

// ---- power-ups ------------------------------------------------------------------------------

void VXActor::fly(float duration, bool force) {
    flyDuration_ = engine::usableSeconds(duration);
    playEffect(SoundEffect::kFlyBegin);
    if (getIsFlying() && !force) {
        return;
    }
    stopActionByTag(kActorFlightTag);
    setActorGravity(0.0f);
    setSpeed(0.0f);
    setIsFlying(true);

    engine::Sequence* flight = engine::Sequence::create(
        engine::MoveTo::create(kFlightRise, engine::Vec2(getPositionX(), kFlightY)),
        engine::CallBack::create([this] { updateMapValue(); }), engine::Delay::create(flyDuration_),
        engine::CallBack::create([this] { flyCallBack(); }));
    flight->setTag(kActorFlightTag);
    runAction(flight);

    updateState(kHeroFlying, false);
}

void VXActor::updateMapValue() {
    VXMapLayer* map = getMapLayer();
    if (map == nullptr) {
        return;
    }
    if (!map->getSuperMode()) {
        map->extraSpeed(flyDuration_, SUPER_SPEED);
    } else {
        map->extraSpeed(kSuperFlightBoostSeconds,
                        g_nCurMode == kModeBounty ? kSuperFlightBoostBounty : kSuperFlightBoost);
    }
}

void VXActor::flyCallBack() {
    setActorGravity(kHeroGravity);
    setIsFlying(false);
    jump(static_cast<float>(getBaseJumpHigh() / 2));
    fly_huge(kProtectionAfterFlight);
}

void VXActor::fly_huge(float duration) {
    if (getIsHuge()) {
        return;
    }
    setIsHuge(true);
    changeContentSize(getActorState() == kHeroSliding ? 1 : 2);
    startBlink();
    runAction(engine::Sequence::create(engine::Delay::create(engine::usableSeconds(duration)),
                                       engine::CallBack::create([this] { fly_hugeCallBack(); })));
}

void VXActor::fly_hugeCallBack() {
    setIsHuge(false);
    endHuge();
}

void VXActor::huge(float duration) {
    if (getIsHuge()) {
        return;
    }
    setIsHuge(true);
    if (engine::Armature* armature = getArmature()) {
        armature->setScale(typeRow().armatureScale * kHugeScale);
    }
    changeContentSize(getActorState() == kHeroSliding ? 1 : 2);
    // The last second blinks as a warning (every caller asks for 5 s: four plain, one blinking).
    const float total = engine::usableSeconds(duration);
    const float last = std::min(total, kHugeLast);
    runAction(engine::Sequence::create(
        engine::Delay::create(total - last), engine::CallBack::create([this] { fly_tip(); }),
        engine::Delay::create(last), engine::CallBack::create([this] { hugeCallBack(); })));
}

void VXActor::fly_tip() {
    startBlink();
}

void VXActor::hugeCallBack() {
    playEffect(SoundEffect::kHugeOver);
    setIsHuge(false);
    endHuge();
}

void VXActor::startBlink() {
    engine::Armature* armature = getArmature();
    if (armature == nullptr) {
        return;
    }
    armature->stopActionByTag(kActorBlinkTag);
    engine::Action* blink = engine::RepeatForever::create(
        engine::Sequence::create(engine::TintTo::create(kBlinkHalf, 255, 0, 0),
                                 engine::TintTo::create(kBlinkHalf, 255, 255, 255)));
    blink->setTag(kActorBlinkTag);
    armature->runAction(blink);
}

void VXActor::stopBlink() {
    if (engine::Armature* armature = getArmature()) {
        armature->stopActionByTag(kActorBlinkTag);
        armature->setColor(engine::colors::white);
    }
}

void VXActor::endHuge() {
    stopBlink();
    if (engine::Armature* armature = getArmature()) {
        armature->setScale(typeRow().armatureScale);
    }
    // A hero that is still sliding keeps the low box of its slide.
    changeContentSize(getActorState() == kHeroSliding ? 1 : 0);
    updateDefense();
}
