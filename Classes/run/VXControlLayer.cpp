#include "run/VXControlLayer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Display.h"
#include "GameData.h"
#include "StepOrder.h"
#include "VXGameSave.h"
#include "VXGameSound.h"
#include "engine/Actions.h"
#include "engine/Armature.h"
#include "engine/Finite.h"
#include "engine/Services.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "hud/VXGameGuide.h"
#include "hud/VXGameHud.h"
#include "hud/VXMiniMap.h"
#include "player/VXActor.h"
#include "run/RunButtons.h"
#include "world/BoxTypes.h"
#include "world/VXBox.h"
#include "world/VXMapLayer.h"

namespace {

// Box types whose pictures frame the two banners.
constexpr int kMilestoneBannerBox = world::kBoxDistanceBanner;
constexpr int kOwnRecordBannerBox = world::kBoxBestBanner;
// Power bar: points per percentage point, and the drain per frame of super mode.
constexpr float kScorePerPowerPercent = 80.0f;
constexpr float kSuperModeDrain = 0.15f;
constexpr float kFlyPropSeconds = 8.0f;
constexpr float kMagnetSeconds = 4.0f;
constexpr float kGiantSeconds = 5.0f;

constexpr const char* kRunMusic = "res/sound/background.mp3";
constexpr const char* kSlidePicture = run::buttonPicture(run::kSlideButton);
constexpr const char* kSlidePressedPicture = "game/game_hx_0.png";
constexpr const char* kJumpPicture = run::buttonPicture(run::kJumpButton);
constexpr const char* kJumpPressedPicture = "game/game_ty_0.png";
constexpr const char* kPropPicture[2] = {run::buttonPicture(run::kMagnetButton),
                                         run::buttonPicture(run::kGiantButton)};
constexpr const char* kPropSoldOutPicture[2] = {"new/new_tools_no_1.png", "new/new_tools_no_2.png"};
constexpr const char* kCountFont = "font/ziti_3.fnt";
constexpr const char* kMilestoneText = "  不错哦,完成里程%d米";
constexpr const char* kOwnRecordText = "        不错哦,超过自己";

// The tutorial's tips as the run hands them to the guide: where the made-up touch goes down
// (the taught button's place), the tip's second point, how long a long press is held, and
// whether it is a tap or a long press.
struct GuideTip {
    int guideType;
    engine::Vec2 touchStart;
    engine::Vec2 touchEnd;
    float delayTime;
    int guideMode;
};
constexpr GuideTip kGuideTips[4] = {
    {22, run::buttonPlace(run::kJumpButton), run::buttonPlace(run::kJumpButton), 1.5f,
     kGuideModeTap},
    {23, run::buttonPlace(run::kSlideButton), {90.0f, 260.0f}, 1.5f, kGuideModeLongTap},
    {28, run::buttonPlace(run::kMagnetButton), run::buttonPlace(run::kMagnetButton), 1.5f,
     kGuideModeTap},
    {29, run::buttonPlace(run::kGiantButton), run::buttonPlace(run::kGiantButton), 2.0f,
     kGuideModeTap},
};

int propPrice(int index) {
    return std::atoi(kPropPriceText[index]);
}

// Whole metres of a distance in pixels, whatever the map reports: nothing below 0, and a ceiling
// that leaves the milestones (thousands of metres) room to count in an int.
int metresOf(float pixels) {
    constexpr int kMaxMetres = 2000000000;
    return std::clamp(engine::saturatingInt(pixels / 20.0f), 0, kMaxMetres);
}

// Owned props; a damaged negative count counts as none.
int ownedProps(int index) {
    return std::max(0, VXGameSave::getDataById(kPropStoreId[index]));
}

std::string formatInt(const char* format, int value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A sprite of a picture file; a missing picture (logged by the engine) gives an empty sprite so
// that the run still has its buttons where a touch can find them.
engine::Sprite* pictureOrEmpty(const char* file) {
    engine::Sprite* sprite = engine::Sprite::create(file);
    return sprite != nullptr ? sprite : engine::Sprite::create();
}

}  // namespace

VXControlLayer::~VXControlLayer() = default;

VXControlLayer* VXControlLayer::create() {
    return engine::createAutoreleased<VXControlLayer>();
}

bool VXControlLayer::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    touchListener = engine::TouchListener::create();
    touchListener->onTouchBegan = [this](engine::Touch* touch) { return onTouchBegan(touch); };
    touchListener->onTouchEnded = [this](engine::Touch* touch) { onTouchEnded(touch); };
    touchListener->onTouchCancelled = [this](engine::Touch* touch) { onTouchCancelled(touch); };
    engine::Stage::instance().events().addTouchListener(touchListener, this);
    return true;
}

void VXControlLayer::onEnter() {
    engine::Layer::onEnter();
}

void VXControlLayer::onExit() {
    engine::Layer::onExit();
}

// ---- entering the run --------------------------------------------------------------------

void VXControlLayer::onEnterTransitionDidFinish() {
    VXGameSound::sharedEngine()->playBackgroundMusic(kRunMusic, true);
    engine::Layer::onEnterTransitionDidFinish();
    if (entered_) {
        return;
    }
    entered_ = true;

    distance = 0;
    lastScore = 0;
    isDead = false;
    isSuperMode = false;
    isPaused = false;
    beginShown = false;
    beatBestShown = false;
    goldViewShown = false;
    freeProp1 = false;
    freeProp2 = false;
    newBestShown = false;
    nextBountyTask = 0;
    prop1CountLabel = nullptr;
    prop2CountLabel = nullptr;

    buildWorld();
    if (Actor_ == nullptr || MapLayer_ == nullptr) {
        return;
    }
    buildButtons();

    // What entering the run changes in the store (the bounty rules seen, a shield taken, the
    // tutorial begun) reaches the file together.
    VXGameSave::Transaction entry;
    const int tutorialStage = VXGameSave::getDataById(StoreId::kTutorialStage);
    if (g_nCurMode == kModeBounty) {
        if (GameHud_ != nullptr) {
            GameHud_->setTaskTag(0);
        }
        if (VXGameSave::getDataById(StoreId::kBountyRulesShown) == 0) {
            VXGameSave::updateValue(StoreId::kBountyRulesShown, 1);
            scheduleOnce([this](float dt) { showGoldMessage(dt); }, "showGoldMessage", 2.0f);
        }
    }
    const int flyProps = VXGameSave::getDataById(StoreId::kFlyProps);
    const int shields = VXGameSave::getDataById(StoreId::kShieldProps);
    if (tutorialStage > 1) {
        if (g_nCurMode != kModeBounty && flyProps > 0) {
            if (GameHud_ != nullptr) {
                GameHud_->showFlyProp();
            }
        }
        if (shields > 0) {
            VXGameSave::updateValue(StoreId::kShieldProps, shields - 1);
            Actor_->showDefense();
        }
    }

    MiniMap_ = VXMiniMap::create();
    if (MiniMap_ != nullptr) {
        addChild(MiniMap_);
    }
    scheduleUpdate(step_order::kRunControl);
    initGuideLayer();
    bestDistance = VXGameSave::getDataById(StoreId::kBestDistance);
    nextMilestone = 1;
}

void VXControlLayer::buildWorld() {
    MapLayer_ = VXMapLayer::create();
    if (MapLayer_ == nullptr) {
        engine::log("VXControlLayer: the map could not be built; the run does not start");
        return;
    }
    addChild(MapLayer_, 0);

    // A hand-edited store may name a hero that does not exist: the run goes on with the first.
    const int heroType = VXGameSave::getHeroSelect();
    Actor_ = VXActor::createActor(heroType);
    if (Actor_ == nullptr && heroType != 0) {
        engine::log("VXControlLayer: no hero %d; the run starts with hero 0", heroType);
        Actor_ = VXActor::createActor(0);
    }
    if (Actor_ == nullptr) {
        engine::log("VXControlLayer: the hero could not be made; the run does not start");
        return;
    }
    Actor_->setMapLayer(MapLayer_);
    addChild(Actor_);

    const int pet = VXGameSave::getHeroPet();
    if (pet != -1 && (pet < 0 || pet >= kPetCount)) {
        engine::log("VXControlLayer: no pet %d; the run starts without one", pet);
    } else if (pet != -1) {
        ArmaturePet_ = engine::Armature::create(kPetArmatureNames[pet]);
        if (ArmaturePet_ != nullptr) {
            ArmaturePet_->getAnimation()->play("fly");
            ArmaturePet_->setScale(0.6f);
            ArmaturePet_->setPosition(420.0f, 240.0f);
            addChild(ArmaturePet_);
        }
    }

    Actor_->setPosition(150.0f, 90.0f);
    Actor_->setMaxLeftPosX(kHeroRunX);
    MapLayer_->reset();
}

void VXControlLayer::buildButtons() {
    engine::TextureLibrary& textures = engine::TextureLibrary::instance();
    slidePictures_ = {engine::RefPtr<engine::Texture>(textures.load(kSlidePicture)),
                      engine::RefPtr<engine::Texture>(textures.load(kSlidePressedPicture))};
    jumpPictures_ = {engine::RefPtr<engine::Texture>(textures.load(kJumpPicture)),
                     engine::RefPtr<engine::Texture>(textures.load(kJumpPressedPicture))};
    slideButton = pictureOrEmpty(kSlidePicture);
    slideButton->setPosition(run::buttonPlace(run::kSlideButton));
    addChild(slideButton);
    jumpButton = pictureOrEmpty(kJumpPicture);
    jumpButton->setPosition(run::buttonPlace(run::kJumpButton));
    addChild(jumpButton);

    const int tutorialStage = VXGameSave::getDataById(StoreId::kTutorialStage);
    const int magnets = ownedProps(0);
    const int giants = ownedProps(1);

    prop1Button = pictureOrEmpty(kPropPicture[0]);
    prop1Button->setPosition(run::buttonPlace(run::kMagnetButton));
    prop2Button = pictureOrEmpty(kPropPicture[1]);
    prop2Button->setPosition(run::buttonPlace(run::kGiantButton));
    if (tutorialStage == 1) {
        freeProp1 = true;
        freeProp2 = true;
    }

    prop1CountLabel = engine::BitmapFontLabel::create(formatInt("%d", magnets), kCountFont);
    if (prop1CountLabel != nullptr) {
        prop1CountLabel->setPosition(10.0f, 10.0f);
        prop1Button->addChild(prop1CountLabel);
    }
    prop2CountLabel = engine::BitmapFontLabel::create(formatInt("%d", giants), kCountFont);
    if (prop2CountLabel != nullptr) {
        prop2CountLabel->setPosition(10.0f, 10.0f);
        prop2Button->addChild(prop2CountLabel);
    }
    addChild(prop1Button);
    addChild(prop2Button);
}

// ---- the per-frame step ------------------------------------------------------------------

void VXControlLayer::update(float /*dt*/) {
    if (Actor_ == nullptr || MapLayer_ == nullptr) {
        return;
    }
    checkGuideTips();

    // The HUD pauses the run from the hand-over on; the flag keeps a second offer from stacking
    // up should the pause not take (the HUD's pause toggle may be mid-slide).
    if (Actor_->getActorState() == kHeroDead && !isDead) {
        isDead = true;
        hideStartBanner();
        if (GameHud_ != nullptr) {
            GameHud_->resurrectSet(true);
            GameHud_->showResurrection();
        }
    }

    const int score = Actor_->getScore();
    const auto scoreGain = static_cast<int64_t>(score) - lastScore;
    distance = metresOf(MapLayer_->runDistance);
    lastScore = score;

    if (!isSuperMode) {
        checkBanners();
    }
    // A task reached in the frame of a death waits for the revival: its dialog would open under
    // the offer, out of reach, and stay behind the results.
    if (g_nCurMode == kModeBounty && !isDead) {
        checkBountyTasks();
    }
    if (!isSuperMode) {
        if (MiniMap_ != nullptr) {
            MiniMap_->updatePowerBar(static_cast<float>(scoreGain) / kScorePerPowerPercent);
            if (MiniMap_->getPercentOfPowerBar() >= 100.0f) {
                showSuperMode();
            }
        }
    }

    if (GameHud_ != nullptr) {
        GameHud_->updateDistance(distance);
        GameHud_->updateScores(lastScore);
    }

    if (distance > bestDistance && !newBestShown && bestDistance != 0) {
        newBestShown = true;
        if (GameHud_ != nullptr) {
            GameHud_->updateBest(distance);
        }
    }

    if (Actor_->getActorState() == kHeroRunning && pendingSlide) {
        Actor_->slide();
        pendingSlide = false;
    }
}

// A boost can carry the distance over a milestone or a record in one frame, so each fires once
// the distance has reached or passed it. One milestone per frame keeps their banners in order
// should a frame ever pass two.
void VXControlLayer::checkBanners() {
    if (distance >= nextMilestone * 1000) {
        const int reached = nextMilestone * 1000;
        ++nextMilestone;
        showBanner(kMilestoneBannerBox, formatInt(kMilestoneText, reached));
    }
    if (bestDistance > 0 && distance >= bestDistance && !beatBestShown) {
        beatBestShown = true;
        showBanner(kOwnRecordBannerBox, kOwnRecordText);
    }
}

// The tasks are met in table order, once each; a task passed while a reward dialog was still
// re-arming fires as soon as the re-arm is over.
void VXControlLayer::checkBountyTasks() {
    if (goldViewShown || nextBountyTask >= kBountyTaskCount) {
        return;
    }
    if (distance >= kBountyTaskDistance[nextBountyTask]) {
        goldViewShown = true;
        const int task = nextBountyTask++;
        if (GameHud_ != nullptr) {
            GameHud_->showGoldView(task);
        }
    }
}

void VXControlLayer::showBanner(int boxType, const std::string& text) {
    const engine::Size win = engine::Stage::instance().getVisibleSize();
    engine::Sprite* banner = VXBox::createBox(boxType);
    if (banner == nullptr) {
        banner = engine::Sprite::create();
    }
    banner->setPosition(win.width / 2.0f, win.height - 100.0f);
    banner->setScale(0.0f);
    engine::SystemFontLabel* label = engine::SystemFontLabel::create(text, "Arial", 26.0f);
    if (label != nullptr) {
        label->setAnchorPoint({0.0f, 0.5f});
        label->setPosition(20.0f, 25.0f);
        banner->addChild(label);
    }
    addChild(banner, kBannerZOrder);
    banner->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::FadeIn::create(1.0f), engine::ScaleTo::create(0.01f, 1.0f)),
        engine::FadeOut::create(1.5f), engine::CallBackWithNode::create([this](engine::Node* node) {
            removeSelfCallBack(node);
        })));
}

void VXControlLayer::removeSelfCallBack(engine::Node* node) {
    if (node != nullptr) {
        node->removeFromParentAndCleanup(true);
    }
}

// ---- super mode --------------------------------------------------------------------------

// A dead hero never enters super mode: its flight would start under the revival offer, and the
// revival's own flight from the revival point would then be refused. The full bar waits, and the
// first frame after the revival starts super mode.
void VXControlLayer::showSuperMode() {
    if (isSuperMode || isDead || Actor_->getActorState() == kHeroDead) {
        return;
    }
    isSuperMode = true;
    schedule([this](float dt) { updateForSuperMode(dt); }, "updateForSuperMode");
    Actor_->fly(2.5f, true);
    MapLayer_->showGoldArea();
}

// The drain is per frame, not per second: super mode lasts the same number of frames whatever
// the frame time.
void VXControlLayer::updateForSuperMode(float /*dt*/) {
    if (MiniMap_ != nullptr) {
        MiniMap_->updatePowerBar(-kSuperModeDrain);
    }
    if (MiniMap_ == nullptr || MiniMap_->getPercentOfPowerBar() <= 0.0f) {
        unschedule("updateForSuperMode");
        isSuperMode = false;
        MapLayer_->fromGoldAreaBackToNormalRoad();
    }
}

// ---- pause and the end of a run ----------------------------------------------------------

void VXControlLayer::pauseGameAll(bool pause) {
    if (pause == isPaused) {
        return;
    }
    isPaused = pause;
    if (pause) {
        onExit();
    } else if (getParent() != nullptr && getParent()->isRunning()) {
        // A run whose scene has already gone stays down.
        onEnter();
    }
}

void VXControlLayer::showGoldMessage(float /*dt*/) {
    if (GameHud_ != nullptr) {
        GameHud_->showGoldGuide();
    }
}

void VXControlLayer::showGameOverCallBack() {
    pauseGameAll(true);
    // The run is over for good: a banner caught mid-fade would hang frozen over the results.
    std::vector<engine::Node*> banners;
    for (engine::Node* child : getChildren()) {
        if (child->getLocalZOrder() == kBannerZOrder) {
            banners.push_back(child);
        }
    }
    for (engine::Node* banner : banners) {
        banner->removeFromParentAndCleanup(true);
    }
    if (GameHud_ != nullptr) {
        GameHud_->showGameOverMsg(lastScore, distance);
    }
}

// ---- touch input -------------------------------------------------------------------------

bool VXControlLayer::onTouchBegan(engine::Touch* touch) {
    if (touch == nullptr || Actor_ == nullptr || isDead ||
        (GameHud_ != nullptr && GameHud_->getIsPause())) {
        return false;
    }
    VXGameGuide* guide = guideNode();
    if (guide != nullptr && GuideOver_ && !guide->getTouchLock()) {
        return false;
    }
    const engine::Vec2 p = convertTouchToNodeSpace(touch->getLocationInView());
    if (Actor_->getIsFlying()) {
        return false;
    }
    if (slideButton->getBoundingBox().containsPoint(p)) {
        showButtonPicture(slideButton, slidePictures_.pressed.get());
        const int state = Actor_->getActorState();
        if (state == kHeroJump || state == kHeroJumpThird || state == kHeroJumpSecond) {
            pendingSlide = true;
        } else {
            Actor_->slide();
        }
        return true;
    }
    if (jumpButton->getBoundingBox().containsPoint(p)) {
        showButtonPicture(jumpButton, jumpPictures_.pressed.get());
        if (Actor_->getType() == kGliderHero && Actor_->getJumpCount() == 2 &&
            Actor_->getActorGravity() != kHeroGlideGravity) {
            Actor_->updateState(kHeroGliding, false);
        } else {
            Actor_->jump(0);
        }
        return true;
    }
    if (prop1Button->getBoundingBox().containsPoint(p)) {
        prop1CallBack(nullptr);
        return false;
    }
    if (prop2Button->getBoundingBox().containsPoint(p)) {
        prop2CallBack(nullptr);
        return false;
    }
    return true;
}

void VXControlLayer::onTouchEnded(engine::Touch* /*touch*/) {
    if (Actor_ == nullptr) {
        return;
    }
    showButtonPicture(slideButton, slidePictures_.normal.get());
    showButtonPicture(jumpButton, jumpPictures_.normal.get());
    if (Actor_->getIsFlying()) {
        return;
    }
    if (Actor_->getActorState() == kHeroSliding) {
        Actor_->slideOver();
    }
    if (Actor_->getType() == kGliderHero && Actor_->getActorGravity() == kHeroGlideGravity) {
        Actor_->setActorGravity(kHeroGravity);
    }
}

void VXControlLayer::onTouchCancelled(engine::Touch* /*touch*/) {
    if (Actor_ == nullptr || Actor_->getIsFlying()) {
        return;
    }
    if (Actor_->getActorState() == kHeroSliding) {
        Actor_->slideOver();
    }
    if (Actor_->getType() == kGliderHero) {
        Actor_->setActorGravity(kHeroGravity);
    }
}

void VXControlLayer::showButtonPicture(engine::Sprite* button, engine::Texture* picture) {
    if (button != nullptr) {
        button->setTexture(picture);
    }
}

// ---- start banner and props --------------------------------------------------------------

void VXControlLayer::showGameBegin() {
    if (beginShown) {
        return;
    }
    if (startBanner != nullptr) {
        return;  // already crossing
    }
    engine::Sprite* banner = pictureOrEmpty("guide/game_yxks.png");
    const float halfWidth = banner->getContentSize().width / 2.0f;
    const engine::Vec2 centre(kDesignSize.width / 2.0f, kDesignSize.height / 2.0f);
    banner->setPosition(kDesignSize.width + halfWidth, centre.y);
    addChild(banner, kStartBannerZOrder);
    startBanner = banner;
    banner->runAction(engine::Sequence::create(
        engine::Delay::create(0.5f),
        engine::SineEaseOut::create(engine::MoveTo::create(0.4f, centre)),
        engine::Delay::create(0.6f),
        engine::SineEaseIn::create(engine::MoveTo::create(0.4f, {-halfWidth, centre.y})),
        engine::CallBack::create([this] { showGameBeginCallBack(); }),
        engine::CallBackWithNode::create([this](engine::Node* node) {
            startBanner = nullptr;
            removeSelfCallBack(node);
        })));
}

void VXControlLayer::hideStartBanner() {
    if (startBanner != nullptr) {
        startBanner->setVisible(false);
    }
}

void VXControlLayer::showGameBeginCallBack() {
    beginShown = true;
    if (g_nCurMode == kModeBounty && VXGameSave::getDataById(StoreId::kTutorialStage) > 1 &&
        VXGameSave::getDataById(StoreId::kFlyProps) > 0) {
        if (GameHud_ != nullptr) {
            GameHud_->showFlyProp();
        }
    }
}

void VXControlLayer::prop1CallBack(engine::Ref* /*sender*/) {
    useProp(0);
}

void VXControlLayer::prop2CallBack(engine::Ref* /*sender*/) {
    useProp(1);
}

void VXControlLayer::useProp(int index) {
    if (isDead || Actor_ == nullptr) {
        return;
    }
    VXGameSound::sharedEngine()->playEffectById(SoundEffect::kProp, false);
    const int storeId = kPropStoreId[index];
    const int count = ownedProps(index);
    const bool running = index == 0 ? Actor_->getIsAutoCoin() : Actor_->getIsHuge();
    if (running) {
        return;
    }
    const int gold = VXGameSave::getDataById(StoreId::kGold);
    const int price = propPrice(index);
    bool& freeUse = index == 0 ? freeProp1 : freeProp2;
    bool start = true;
    if (freeUse) {
        freeUse = false;
    } else if (count == 0 && gold >= price) {
        // The button shows as available at exactly the price, so that much gold buys.
        VXGameSave::updateValue(StoreId::kGold, gold - price);
    } else if (count > 0) {
        VXGameSave::updateValue(storeId, count - 1);
    } else {
        start = false;
    }
    if (start) {
        if (index == 0) {
            Actor_->autoCoin(kMagnetSeconds);
        } else {
            Actor_->huge(kGiantSeconds);
        }
    }
    goldmodeUpdate(index + 1);
}

void VXControlLayer::startFly() {
    if (Actor_ == nullptr) {
        return;
    }
    const int owned = VXGameSave::getDataById(StoreId::kFlyProps);
    VXGameSave::updateValue(StoreId::kFlyProps, owned > 0 ? owned - 1 : 0);
    Actor_->setActorState(kHeroRunning);
    Actor_->updateState(kHeroFlying, true);
    Actor_->fly(kFlyPropSeconds, false);
}

void VXControlLayer::goldmodeUpdate(int which) {
    const int gold = VXGameSave::getDataById(StoreId::kGold);
    for (int index = 0; index < 2; ++index) {
        if (which != 0 && which != index + 1) {
            continue;
        }
        engine::Sprite* button = index == 0 ? prop1Button : prop2Button;
        engine::BitmapFontLabel* label = index == 0 ? prop1CountLabel : prop2CountLabel;
        const int count = ownedProps(index);
        if (count == 0 && gold < propPrice(index)) {
            if (label != nullptr) {
                label->setString("");
            }
            engine::Texture* texture =
                engine::TextureLibrary::instance().load(kPropSoldOutPicture[index]);
            if (button != nullptr && texture != nullptr) {
                // At the button's size, kept inside the picture so a smaller one still shows.
                const engine::Size size = button->getContentSize();
                const engine::Size picture = texture->contentSize();
                button->setSpriteFrame(engine::SpriteFrame::create(
                    texture, engine::Rect(0.0f, 0.0f, std::min(size.width, picture.width),
                                          std::min(size.height, picture.height))));
            }
        } else if (label != nullptr) {
            label->setString(formatInt("%d", count));
        }
    }
}

// ---- tutorial side -----------------------------------------------------------------------

void VXControlLayer::initGuideLayer() {
    if (VXGameSave::getDataById(StoreId::kTutorialStage) == 1 && getParent() != nullptr) {
        VXGameGuide* guide = VXGameGuide::create();
        if (guide != nullptr) {
            guide->setControlLayer(this);
            GuideOver_ = true;
            setHudPauseToggleEnabled(false);
            VXGameSave::updateValue(StoreId::kTutorialStage, 2);
            getParent()->addChild(guide, kGuideLayerTag, kGuideLayerTag);
            guide_ = guide;
            MapLayer_->showGuideRoad();
            return;
        }
    }
    runAction(engine::Sequence::create(engine::Delay::create(0.8f),
                                       engine::CallBack::create([this] { goToRealGame(); })));
}

void VXControlLayer::checkGuideTips() {
    if (!GuideOver_) {
        return;
    }
    // A tip that comes due while the previous one is still open or holding its long press
    // waits: the guide road's coin row starts under the floating bars, and opening the magnet
    // tip there would stand the hero up in front of them.
    const VXGameGuide* guide = guideNode();
    if (guide != nullptr && guide->isBusy()) {
        return;
    }
    // Nor does a tip open over a death: closing its box would restart the run under the
    // revival offer. It comes once the hero is back.
    if (isDead || Actor_->getActorState() == kHeroDead) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        const int trigger = MapLayer_->guideTriggerX[static_cast<std::size_t>(i)];
        if (trigger == 0 || MapLayer_->runDistance < static_cast<float>(trigger)) {
            continue;
        }
        MapLayer_->guideTriggerX[static_cast<std::size_t>(i)] = 0;
        const int type = kGuideTips[i].guideType;
        if (i < 3) {
            runGuide(nullptr, type);
            return;  // one tip at a time; a later one due too waits for this one
        }
        // The last tip's box pauses the run before the real game begins, so the start banner
        // waits behind it.
        runAction(engine::CallBack::create([this, type] {
            runGuide(nullptr, type);
            goToRealGame();
        }));
    }
}

void VXControlLayer::runGuide(engine::Node* /*sender*/, int guideType) {
    VXGameGuide* guide = guideNode();
    if (guide == nullptr) {
        return;
    }
    for (const GuideTip& tip : kGuideTips) {
        if (tip.guideType == guideType) {
            guide->runGuide(tip.guideType, tip.touchStart, tip.touchEnd, tip.delayTime,
                            tip.guideMode);
            return;
        }
    }
    engine::log("VXControlLayer: no tutorial tip of type %d", guideType);
}

void VXControlLayer::goToRealGame() {
    if (GuideOver_) {
        GuideOver_ = false;
        setHudPauseToggleEnabled(true);
    }
    showGameBegin();
}

VXGameGuide* VXControlLayer::guideNode() const {
    // Asked every frame of the tutorial and at every touch: the guide is kept, not looked up.
    VXGameGuide* guide = guide_.get();
    return guide != nullptr && guide->getParent() != nullptr && guide->getParent() == getParent()
               ? guide
               : nullptr;
}

void VXControlLayer::setHudPauseToggleEnabled(bool enabled) {
    if (GameHud_ != nullptr && GameHud_->pauseToggle != nullptr) {
        GameHud_->pauseToggle->setEnabled(enabled);
    }
}
