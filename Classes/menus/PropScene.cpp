/*
 * Runs the scene before a run: it shows gold, hearts, props, hero and pet from the save data,
 * sells props and spends a heart to start. Notifications subscribed in the constructor lead to
 * view methods that reread the data, so a dialog need only save and post. A start goes from
 * menu_start, which takes the heart and any fee, through the flight in playHeartFly to
 * playHeartFlyCallBack, which opens the run or gives both back. Meanwhile heartFlying blocks
 * leaving, opening the hero and pet dialogs and a second start.
 */
#include "PropScene.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "GameData.h"
#include "HelloWorld.h"
#include "HostExit.h"
#include "LifeCD.h"
#include "VXGameSave.h"
#include "VXGameSound.h"
#include "engine/Actions.h"
#include "engine/Armature.h"
#include "engine/Events.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Notifications.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "menus/Hero.h"
#include "menus/Pet.h"
#include "menus/VXSign.h"
#include "menus/VXStart.h"
#include "run/VXControlLayer.h"
#include "run/VXGameScene.h"

namespace {

constexpr char kLayoutFile[] = "PropScene.csb";
constexpr char kCoinFrame[] = "coin01_0000.png";
constexpr char kPropCountFont[] = "font/ziti_3.fnt";
constexpr char kHeartPicture[] = "start/start_x.png";
constexpr char kHeroAnimation[] = "runfast";
constexpr char kPetAnimation[] = "fly";
// These three texts must equal the ones the dialogs post under kEventBuyCoin, kEventSelectHero and
// kEventSelectPet, or this scene no longer hears of their changes.
constexpr char kEventBuyCoin[] = "TAG_BUY_COIN";
constexpr char kEventSelectHeroName[] = "TAG_SELECT_HERO";
constexpr char kEventSelectPetName[] = "TAG_SELECT_PET";

void playEffect(int id) {
    VXGameSound::sharedEngine()->playEffectById(id, false);
}

// Labels stay null when the layout is missing or a label could not be made, so the view methods
// write through this helper.
void setText(engine::BitmapFontLabel* label, const std::string& text) {
    if (label != nullptr) {
        label->setString(text);
    }
}

// `prop` indexes the table directly and must lie within 0 to kPropCount - 1; menu_buy checks the
// button's tag before it calls this.
int propPrice(int prop) {
    return std::atoi(kPropPriceText[prop]);
}

constexpr char kRunStartCheckKey[] = "checkRunStart";

// Whether the run scene `run` has the hero and the map it needs to be played.
bool runHasWorld(engine::Scene* run) {
    // Looks exactly two levels down, at the children of the scene's layers. The first control
    // layer found decides; a run without one counts as not playable.
    for (engine::Node* layer : run->getChildren()) {
        for (engine::Node* child : layer->getChildren()) {
            if (auto* control = dynamic_cast<VXControlLayer*>(child)) {
                return control->getActor() != nullptr && control->getMapLayer() != nullptr;
            }
        }
    }
    return false;
}

// A run that could not start costs nothing: the heart and the bounty fee (`fee`) come back.
void giveBackRunStart(int fee, const char* why) {
    engine::logWith(engine::LogLevel::Warning, "runa",
                    "pre-run scene: %s; the run does not start, the heart%s given back", why,
                    fee > 0 ? " and the bounty fee are" : " is");
    // A heart may have been added since the start was paid, so the sum is held at the maximum.
    setLife(std::min(LIFE + 1, LifeCD::kMaxLife));
    if (fee > 0) {
        const int gold = VXGameSave::getDataById(StoreId::kGold);
        // The comparison is made on INT_MAX - fee, because gold + fee could overflow before it was
        // compared.
        VXGameSave::updateValue(StoreId::kGold, gold > INT_MAX - fee ? INT_MAX : gold + fee);
        engine::NotificationCenter::instance().post(kEventBuyCoin);
    }
}

// An armature the loading scene loaded, at `position`, playing `animation`, or null (logged
// by the engine) when it is not loaded.
engine::Armature* addArmature(engine::Node* layer, const char* name, const engine::Vec2& position,
                              const char* animation, int tag) {
    engine::Armature* armature = engine::Armature::create(name);
    if (armature == nullptr) {
        return nullptr;
    }
    armature->setPosition(position);
    layer->addChild(armature, 1, tag);
    armature->getAnimation()->play(animation);
    return armature;
}

}  // namespace

engine::Scene* PropScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (scene == nullptr) {
        return nullptr;
    }
    // If the layer cannot be made, the caller still gets a scene, but one without children.
    if (PropScene* layer = PropScene::create()) {
        scene->addChild(layer);
    }
    return scene;
}

PropScene* PropScene::create() {
    return engine::createAutoreleased<PropScene>();
}

// Subscribing here means that a notice can arrive before init has made the labels. The handlers
// bear that, since setText skips null labels and removing a hero or pet goes by tag.
PropScene::PropScene() {
    engine::NotificationCenter& center = engine::NotificationCenter::instance();
    center.addObserver(this, kEventLifeChange, [this] { showUpdateHeart(nullptr); });
    center.addObserver(this, kEventBuyCoin, [this] { updateGoldView(nullptr); });
    center.addObserver(this, kEventLifeCdUpdate, [this] { showCountdown(nullptr); });
    center.addObserver(this, kEventSelectHeroName, [this] { selectHero(nullptr); });
    center.addObserver(this, kEventSelectPetName, [this] { selectPet(nullptr); });
    center.addObserver(this, kEventLoadingDone, [this] { refreshFromStore(nullptr); });
}

PropScene::~PropScene() {
    // The callbacks capture `this`, so they have to be gone before the object is.
    engine::NotificationCenter::instance().removeAllObservers(this);
}

bool PropScene::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    engine::KeyListener* keys = engine::KeyListener::create();
    // The handler captures `this`; binding the listener to this layer in the next statement ties
    // it to the layer.
    keys->onKeyPressed = [this](int code) { onKeyPressed(code); };
    engine::Stage::instance().events().addKeyListener(keys, this);
    heartFlying = false;

    // Without its layout (the reader has said why) the scene still shows the hero and pet,
    // offers the sign-in and answers the back key.
    layoutRoot = engine::LayoutReader::load(kLayoutFile);
    if (layoutRoot != nullptr) {
        addChild(layoutRoot, 1);
    }
    if (layoutRoot != nullptr) {
        bindLayout(layoutRoot);
    }

    // The countdown label is added to this layer and not to the layout, so it does not depend on
    // the layout having loaded.
    countdownLabel = VXStart::addCountdownLabel(this);
    selectHero(nullptr);
    selectPet(nullptr);

    // The day counted and the day offered go to the file together.
    VXGameSave::Transaction signIn;
    const int day = VXGameSave::getSignDay();
    // A negative day means there is no sign-in to offer.
    if (day >= 0) {
        if (VXSign* sign = VXSign::create()) {
            // The day is handed over before openDialog, so the dialog already knows it when
            // bornOnScene runs. It is stored as offered only if the dialog could be made.
            sign->setSelectDay(day);
            VXGameSave::updateValue(StoreId::kSignOffered, day);
            openDialog(sign);
        }
    }
    return true;
}

void PropScene::bindLayout(engine::Node* root) {
    // Finds a button by name and routes its touches to a member function. A tag of -1 leaves the
    // button's own tag alone, and null comes back when the layout has no such button, so a missing
    // one is simply skipped.
    auto bind = [root, this](const char* name,
                             void (PropScene::*handler)(engine::Widget*, engine::TouchEventType),
                             int tag) -> engine::Button* {
        auto* button = engine::findWidgetAs<engine::Button>(root, name);
        if (button != nullptr) {
            if (tag >= 0) {
                button->setTag(tag);
            }
            button->addTouchEventListener(
                [this, handler](engine::Widget* sender, engine::TouchEventType type) {
                    (this->*handler)(sender, type);
                });
        }
        return button;
    };

    bind("btn_back", &PropScene::menu_back, -1);
    goldLabel = VXStart::addGoldView(root);
    heartLabel = VXStart::addHeartView(root);
    VXStart::spinLight(root);
    bestDistanceLabel = VXStart::addBestDistanceView(root);

    for (int i = 0; i < kPropCount; ++i) {
        // The layout numbers its widgets from 1 while props count from 0: prop 0 uses Image_1,
        // Image_coin_1, Image_bg_1 and btn_buy_1.
        const std::string n = std::to_string(i + 1);
        if (auto* picture = engine::findWidgetAs<engine::ImageView>(root, "Image_" + n)) {
            picture->loadTexture("phb_tx" + n + ".png", engine::TextureSource::Frame);
        }
        if (auto* coin = engine::findWidgetAs<engine::ImageView>(root, "Image_coin_" + n)) {
            coin->loadTexture(kCoinFrame, engine::TextureSource::Frame);
            coin->setScale(0.6f);
        }
        // Stays 0 when the row is missing, and the count label then stands at y 13.
        float rowY = 0.0f;
        if (auto* row = engine::findWidgetAs<engine::Widget>(root, "Image_bg_" + n)) {
            // The final place has to be read before the row is shifted, as it is the target of the
            // slide. Even rows start to the right of it, odd rows to the left.
            const engine::Vec2 place = row->getPosition();
            rowY = place.y;
            // Rows come in from alternate sides.
            const float dx = i % 2 == 0 ? kRowSlideDistance : -kRowSlideDistance;
            row->setPosition(place.x + dx, place.y);
            row->runAction(
                engine::ElasticEaseOut::create(engine::MoveTo::create(kRowSlideSeconds, place)));
        }
        propCountLabels[i] = engine::BitmapFontLabel::create(
            std::to_string(VXGameSave::getDataById(kPropStoreId[i])), kPropCountFont);
        if (propCountLabels[i] != nullptr) {
            propCountLabels[i]->setPosition(270, rowY + 13);
            // The label belongs to this layer and not to the row, so it stands at its final place
            // while the row slides in.
            addChild(propCountLabels[i], 2, i);
        }
    }
    for (int i = 0; i < kPropCount; ++i) {
        // The tag is the prop's index, which menu_buy reads back from the button.
        bind(("btn_buy_" + std::to_string(i + 1)).c_str(), &PropScene::menu_buy, i);
    }

    bind("btn_hero", &PropScene::menu_hero, -1);
    bind("btn_pet", &PropScene::menu_pet, -1);
    if (engine::Button* start = bind("btn_start", &PropScene::menu_start, -1)) {
        // Kept as the end point of the heart's flight in playHeartFly.
        startButtonPos = start->getPosition();
    }
}

template <typename Dialog>
void PropScene::openDialog(Dialog* dialog) {
    if (dialog == nullptr) {
        return;
    }
    // The dialog joins the scene before its entrance starts. Accepting null above lets the button
    // handlers pass the result of create() straight in.
    addChild(dialog, kDialogZOrder);
    dialog->bornOnScene();
}

// ---- buttons -------------------------------------------------------------------------------

void PropScene::menu_back(engine::Widget*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) {
        return;
    }
    playEffect(SoundEffect::kPress);
    // The heart of a start under way is spent already: leaving now would lose it.
    if (heartFlying) {
        return;
    }
    // If the menu scene cannot be made, the player stays here instead of facing an empty screen.
    if (engine::Scene* menu = VXStart::createScene()) {
        engine::Stage::instance().replaceScene(menu);
    }
}

void PropScene::menu_hero(engine::Widget*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) {
        return;
    }
    playEffect(SoundEffect::kPress);
    // During the flight this scene is about to be replaced by the run, so no dialog is opened over
    // it.
    if (!heartFlying) {
        openDialog(Hero::create());
    }
}

void PropScene::menu_pet(engine::Widget*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) {
        return;
    }
    playEffect(SoundEffect::kPress);
    if (!heartFlying) {
        openDialog(Pet::create());
    }
}

void PropScene::menu_buy(engine::Widget* button, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended || button == nullptr) {
        return;
    }
    playEffect(SoundEffect::kPress);
    const int i = button->getTag();
    // The tag indexes the price, store and label arrays, so one outside the props must stop here.
    if (i < 0 || i >= kPropCount) {
        return;
    }
    const int price = propPrice(i);
    const int gold = VXGameSave::getDataById(StoreId::kGold);
    // Having exactly the price is enough: 100 gold buys a prop for 100 and leaves 0.
    if (gold < price) {
        return;
    }
    const int owned = VXGameSave::getDataById(kPropStoreId[i]);
    // No limit on the count, but a damaged store must not wrap it around.
    const int count = owned < INT_MAX ? owned + 1 : owned;
    {
        // Count and gold are written as one purchase, so that the player neither pays without
        // getting the prop nor gets it unpaid.
        VXGameSave::Transaction purchase;
        VXGameSave::updateValue(kPropStoreId[i], count);
        VXGameSave::updateValue(StoreId::kGold, gold - price);
    }
    setText(propCountLabels[i], std::to_string(count));
    // The label rereads the gold from the store, so this has to follow the write.
    updateGoldView(nullptr);
}

void PropScene::menu_start(engine::Widget*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) {
        return;
    }
    playEffect(SoundEffect::kHeart);
    // Without the second test, another tap during the flight would spend another heart for the
    // same run.
    if (LIFE <= 0 || heartFlying) {
        return;
    }
    if (g_nCurMode == kModeBounty) {
        const int gold = VXGameSave::getDataById(StoreId::kGold);
        // The fee is checked before the heart is taken, so a player with too little gold loses
        // neither.
        if (gold < kBountyEntryFee) {
            return;
        }
        VXGameSave::updateValue(StoreId::kGold, gold - kBountyEntryFee);
        engine::NotificationCenter::instance().post(kEventBuyCoin);
    }
    // From here on the start is paid for. Each failure path in playHeartFlyCallBack therefore has
    // to go through giveBackRunStart.
    setLife(LIFE - 1);
    updateHeartView(LIFE);
    playHeartFly();
}

void PropScene::playHeartFly() {
    // Stays set until playHeartFlyCallBack clears it at the end of the flight.
    heartFlying = true;
    const engine::Size win = engine::Stage::instance().getVisibleSize();
    engine::Sprite* heart = engine::Sprite::create(kHeartPicture);
    // Without its picture the heart still flies unseen, so the run still starts.
    if (heart == nullptr) {
        heart = engine::Sprite::create();
    }
    heart->setPosition(win.width / 2, win.height - 20);
    addChild(heart, 3);
    engine::BezierPath path;
    // The curve leaves the top centre towards the right and comes in to the start button from its
    // right-hand side.
    path.controlPoint1 = engine::Vec2(win.width / 2 + 100, win.height - 20);
    path.controlPoint2 = engine::Vec2(startButtonPos.x + 90, 53);
    path.endPosition = startButtonPos;
    // The heart itself carries this sequence, so it is removed last, after the callback has run.
    // That also clears it away when the run could not start and this scene stays.
    heart->runAction(
        engine::Sequence::create(engine::BezierTo::create(kHeartFlySeconds, path),
                                 engine::CallBack::create([this] { playHeartFlyCallBack(); }),
                                 engine::RemoveSelf::create()));
}

void PropScene::playHeartFlyCallBack() {
    // Cleared first, so that the buttons work again if the run cannot be made and this scene
    // remains.
    heartFlying = false;
    // Worked out again from the mode, by the same rule as in menu_start, so the mode must not
    // change during the flight.
    const int fee = g_nCurMode == kModeBounty ? kBountyEntryFee : 0;
    engine::Scene* run = VXGameScene::scene();
    // Here this scene is still on screen, so paying back is enough and no scene has to be
    // replaced.
    if (run == nullptr || run->getChildrenCount() == 0) {
        giveBackRunStart(fee, "the run scene could not be made");
        return;
    }
    // The run builds its world once its scene is on screen; the first frame after that tells
    // whether it could.
    run->scheduleOnce(
        [run, fee](float) {
            if (!runHasWorld(run)) {
                giveBackRunStart(fee, "the run's world could not be built");
                // The new scene is made after the heart and fee are back, so it shows the restored
                // amounts from the start.
                if (engine::Scene* back = PropScene::createScene()) {
                    engine::Stage::instance().replaceScene(back);
                }
            }
        },
        kRunStartCheckKey, 0.0f);
    engine::Stage::instance().replaceScene(run);
}

// ---- hero and pet --------------------------------------------------------------------------

void PropScene::selectHero(engine::Ref*) {
    // The old figure goes first and its pointer is cleared with it, so the early returns below
    // leave neither an outdated hero nor a dangling pointer.
    removeChildByTag(kHeroTag);
    heroArmature = nullptr;
    const int type = VXGameSave::getHeroSelect();
    // The stored number indexes the name table, so a value outside it is logged and no hero is
    // shown.
    if (type < 0 || type >= kHeroCount) {
        engine::log("pre-run scene: no hero of type %d to show", type);
        return;
    }
    const engine::Size win = engine::Stage::instance().getVisibleSize();
    heroArmature = addArmature(this, kHeroArmatureNames[type],
                               engine::Vec2(win.width / 2 + 180, win.height / 2 - 80),
                               kHeroAnimation, kHeroTag);
}

void PropScene::selectPet(engine::Ref*) {
    removeChildByTag(kPetTag);
    petArmature = nullptr;
    const int type = VXGameSave::getHeroPet();
    // -1 is what Pet::selectPet stores for no pet, an ordinary choice, so it returns without a log
    // entry. Other values outside the table are logged below.
    if (type == -1) {
        return;
    }
    if (type < 0 || type >= kPetCount) {
        engine::log("pre-run scene: no pet of type %d to show", type);
        return;
    }
    const engine::Size win = engine::Stage::instance().getVisibleSize();
    petArmature = addArmature(this, kPetArmatureNames[type],
                              engine::Vec2(win.width / 2 + 280, win.height / 2 + 100),
                              kPetAnimation, kPetTag);
}

// ---- views ---------------------------------------------------------------------------------

void PropScene::updateHeartView(int count) {
    setText(heartLabel, std::to_string(count));
}

void PropScene::updateGoldView(engine::Ref*) {
    setText(goldLabel, std::to_string(VXGameSave::getDataById(StoreId::kGold)));
}

void PropScene::showUpdateHeart(engine::Ref*) {
    updateHeartView(LIFE);
    // With all hearts present there is nothing to wait for, so the countdown text is cleared.
    if (LIFE >= LifeCD::kMaxLife) {
        setText(countdownLabel, "");
    }
}

void PropScene::showCountdown(engine::Ref*) {
    setText(countdownLabel, VXStart::countdownText());
}

// Runs on the loading-done notice and repeats the reads made while the scene was built, so figures
// and labels match what the store holds now.
void PropScene::refreshFromStore(engine::Ref*) {
    updateGoldView(nullptr);
    showUpdateHeart(nullptr);
    setText(bestDistanceLabel, std::to_string(VXGameSave::getDataById(StoreId::kBestDistance)));
    for (int i = 0; i < kPropCount; ++i) {
        setText(propCountLabels[i], std::to_string(VXGameSave::getDataById(kPropStoreId[i])));
    }
    selectHero(nullptr);
    selectPet(nullptr);
}

void PropScene::onKeyPressed(int keyCode) {
    if (keyCode == engine::kKeyBack) {
        // The back key goes to exitGame, unlike the back button on screen, which opens the menu
        // scene.
        exitGame();
    }
}
