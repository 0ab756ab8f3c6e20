/*
 * Assembles the start menu and keeps its labels in step with the store and the LIFE counter.
 * Construction subscribes to broadcasts, creation adds the leaderboard and binds the layout's
 * widgets, and from then on each broadcast leads to a handler that reads the current value again.
 * A mode button either opens the unlock dialog, which shares unlockMode with the handlers of its
 * two buttons, or sets the run's globals and replaces the scene. Widgets absent from the layout
 * leave null pointers, which the update methods tolerate.
 */
#include "VXStart.h"

#include <cstdio>
#include <string>

#include "GameData.h"
#include "HelloWorld.h"
#include "HostExit.h"
#include "LifeCD.h"
#include "VXGameSave.h"
#include "VXGameSound.h"
#include "VXMessageBox.h"
#include "engine/Actions.h"
#include "engine/Events.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Notifications.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "menus/AchievementScene.h"
#include "menus/PropScene.h"
#include "menus/VXRank.h"
#include "menus/VXSet.h"
#include "menus/VXSign.h"

namespace {

constexpr char kLayoutFile[] = "MainScene.csb";
constexpr char kCoinFrame[] = "coin01_0000.png";
constexpr char kCountFont[] = "font/ziti_2.fnt";
constexpr char kCountdownFont[] = "font/power_time.fnt";
constexpr char kDialogFont[] = "font/ziti_1.fnt";
constexpr char kDialogPicture[] = "share_button/msg.png";
constexpr char kCancelPicture[] = "share_button/btn_cancel.png";
constexpr char kOkPicture[] = "share_button/btn_ok.png";
constexpr char kUnlockPriceText[] = "%d金币解锁";
constexpr char kUnlockedText[] = "新模式已解锁";
constexpr char kEventBuyCoin[] = "TAG_BUY_COIN";
// Height of the "unlocked" notice for mode buttons 2 and 3, by button number - 2.
constexpr float kUnlockedLabelY[2] = {345.0f, 245.0f};
// The notice that progress is not saved: one line on a dark strip at the bottom, over the menu
// and under its dialogs.
constexpr char kSavingOffText[] = "Progress is not being saved: the settings file cannot be read";
constexpr char kNoticeFont[] = "font/ziti_3.fnt";
constexpr engine::Color4 kNoticeBacking{0, 0, 0, 180};
constexpr float kNoticePadding = 6.0f;
constexpr float kNoticeBottom = 8.0f;
constexpr int kNoticeZOrder = 50;

void playPress() {
    VXGameSound::sharedEngine()->playEffectById(SoundEffect::kPress, false);
}

std::string formatPrice(int price) {
    char text[64];
    // The number takes at most 11 characters and the four Chinese characters 12 bytes in UTF-8, so
    // the text fits with its terminator; snprintf would cut a longer one instead of overrunning.
    std::snprintf(text, sizeof text, kUnlockPriceText, price);
    return text;
}

// A count label centred on a widget of the layout, 25 points above its bottom edge.
engine::BitmapFontLabel* addCountOn(engine::Node* root, const char* widgetName, int value,
                                    float xOffset, int zOrder) {
    engine::Widget* widget = engine::findWidgetAs<engine::Widget>(root, widgetName);
    if (widget == nullptr) {
        return nullptr;
    }
    engine::BitmapFontLabel* label =
        engine::BitmapFontLabel::create(std::to_string(value), kCountFont);
    if (label == nullptr) {
        return nullptr;
    }
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // The position is in the widget's own coordinates: on a widget 100 wide, an offset of 30 puts
    // the label's centre at x = 80.
    label->setPosition(widget->getContentSize().width / 2 + xOffset, 25);
    widget->addChild(label, zOrder);
    return label;
}

void setText(engine::BitmapFontLabel* label, const std::string& text) {
    // Labels are null before creation has finished and where the layout lacks their widget, yet
    // broadcasts can still ask for an update.
    if (label != nullptr) {
        label->setString(text);
    }
}

}  // namespace

engine::Scene* VXStart::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (scene == nullptr) {
        return nullptr;
    }
    if (VXStart* layer = VXStart::create()) {
        scene->addChild(layer);
    }
    return scene;
}

VXStart* VXStart::create() {
    return engine::createAutoreleased<VXStart>();
}

// Observers are registered before init() has made any label, so what they call must cope with null
// labels and locks.
VXStart::VXStart() {
    engine::NotificationCenter& center = engine::NotificationCenter::instance();
    center.addObserver(this, kEventLifeChange, [this] { showUpdateHeart(nullptr); });
    center.addObserver(this, kEventBuyCoin, [this] { updateGoldView(nullptr); });
    center.addObserver(this, kEventLifeCdUpdate, [this] { showCountdown(nullptr); });
    center.addObserver(this, kEventLoadingDone, [this] { refreshFromStore(nullptr); });
}

VXStart::~VXStart() {
    // The registered callbacks capture this object; left behind, they would be called on a
    // destroyed menu at the next post.
    engine::NotificationCenter::instance().removeAllObservers(this);
}

bool VXStart::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    engine::KeyListener* keys = engine::KeyListener::create();
    keys->onKeyPressed = [this](int code) { onKeyPressed(code); };
    engine::Stage::instance().events().addKeyListener(keys, this);

    // Without its layout (the reader has said why) the menu still shows the board, answers the
    // back key and follows the broadcasts.
    layoutRoot = engine::LayoutReader::load(kLayoutFile);
    // The layer itself stands in as the board's parent when there is no layout.
    engine::Node* root = layoutRoot != nullptr ? static_cast<engine::Node*>(layoutRoot) : this;
    if (layoutRoot != nullptr) {
        addChild(layoutRoot, 1);
    }
    const engine::Size win = engine::Stage::instance().getVisibleSize();

    unlockMode = 1;
    {
        // The board's clock and the player's place on it change together.
        VXGameSave::Transaction board;
        // This has to come before the board is created, because the board's init() acts on the
        // decision made here, regenerating the scores or merely updating them.
        setRankTime();
        if (VXRank* rank = VXRank::create()) {
            root->addChild(rank);
            rank->setPosition(200, win.height / 2 + 20);
        }
    }

    if (layoutRoot != nullptr) {
        bindLayout(layoutRoot);
    }

    startMenuShown = true;
    // Attached to the layer and not to the layout, so the countdown exists even when the layout
    // could not be read.
    countdownLabel = addCountdownLabel(this);
    showSavingOffNotice();
    return true;
}

void VXStart::showSavingOffNotice() {
    const engine::SettingsStore& store = engine::Services::instance().settings();
    if (savingOffNoticeShown || store.fileState() != engine::SettingsFile::Refused) {
        return;
    }
    // Set before the label is made: a failed creation also counts as shown and is not tried again
    // by a later menu.
    savingOffNoticeShown = true;
    // The log has the file's name and the reason; the player needs to know that this game
    // will be forgotten.
    engine::BitmapFontLabel* notice = engine::BitmapFontLabel::create(kSavingOffText, kNoticeFont);
    if (notice == nullptr) {
        return;
    }
    const engine::Size text = notice->getContentSize();
    // The strip is sized from the finished text: 400 by 20 points of text gives a strip of 412 by
    // 32. In a view 800 wide it then starts at x = 194.
    engine::ColorLayer* backing = engine::ColorLayer::create(
        kNoticeBacking, text.width + 2 * kNoticePadding, text.height + 2 * kNoticePadding);
    if (backing == nullptr) {
        return;
    }
    const engine::Size win = engine::Stage::instance().getVisibleSize();
    backing->setPosition((win.width - backing->getContentSize().width) / 2, kNoticeBottom);
    notice->setPosition(backing->getContentSize().width / 2, backing->getContentSize().height / 2);
    backing->addChild(notice);
    backing->setName(kSavingOffNoticeName);
    addChild(backing, kNoticeZOrder);
}

void VXStart::bindLayout(engine::Node* root) {
    goldLabel = addGoldView(root);
    heartLabel = addHeartView(root);

    for (int n = 1; n <= kModeButtonCount; ++n) {
        const std::string name = "btn_mode_" + std::to_string(n);
        if (auto* button = engine::findWidgetAs<engine::Button>(root, name)) {
            // The tag is how menu_start learns which button was released; it doubles as the row
            // number, counted from 1, in the mode table.
            button->setTag(n);
            button->addTouchEventListener(
                [this](engine::Widget* sender, engine::TouchEventType type) {
                    menu_start(sender, type);
                });
        }
    }
    const struct {
        const char* name;
        void (VXStart::*handler)(engine::Widget*, engine::TouchEventType);
    } dialogButtons[] = {
        {"btn_sign", &VXStart::menu_sign},
        {"btn_set", &VXStart::menu_set},
        {"btn_achievement", &VXStart::menu_achievement},
    };
    for (const auto& entry : dialogButtons) {
        if (auto* button = engine::findWidgetAs<engine::Button>(root, entry.name)) {
            // The handler is copied into the listener because the table is local to this function
            // and is gone by the time a touch arrives.
            auto handler = entry.handler;
            button->addTouchEventListener(
                [this, handler](engine::Widget* sender, engine::TouchEventType type) {
                    (this->*handler)(sender, type);
                });
        }
    }

    spinLight(root);
    bestDistanceLabel = addBestDistanceView(root);

    lockImage2 = engine::findWidgetAs<engine::Widget>(root, "Image_unlock2");
    lockImage3 = engine::findWidgetAs<engine::Widget>(root, "Image_unlock3");
    // Button 2 belongs to the second unlock entry, hence + 1, and button 3 to the third. Binding
    // only hides locks; refreshFromStore can also bring them back.
    if (lockImage2 != nullptr && VXGameSave::getDataById(StoreId::kModeUnlockedFirst + 1) != 0) {
        lockImage2->setVisible(false);
    }
    if (lockImage3 != nullptr && VXGameSave::getDataById(StoreId::kModeUnlockedFirst + 2) != 0) {
        lockImage3->setVisible(false);
    }
}

void VXStart::refreshFromStore(engine::Ref*) {
    updateGoldView(nullptr);
    showUpdateHeart(nullptr);
    setText(bestDistanceLabel, std::to_string(VXGameSave::getDataById(StoreId::kBestDistance)));
    engine::Widget* locks[] = {lockImage2, lockImage3};
    for (int i = 0; i < 2; ++i) {
        if (locks[i] != nullptr) {
            // Index 0 pairs lockImage2 with entry + 1, and index 1 pairs lockImage3 with entry +
            // 2. Visibility is set both ways, since the store may have changed in either direction
            // since the menu was built.
            locks[i]->setVisible(VXGameSave::getDataById(StoreId::kModeUnlockedFirst + 1 + i) == 0);
        }
    }
}

// ---- views shared with the pre-run scene --------------------------------------------------

engine::BitmapFontLabel* VXStart::addGoldView(engine::Node* root) {
    if (engine::Widget* view = engine::findWidgetAs<engine::Widget>(root, "btn_coin")) {
        if (engine::Sprite* coin = engine::Sprite::createWithSpriteFrameName(kCoinFrame)) {
            const engine::Size own = coin->getContentSize();
            coin->setPosition(own.width / 2, own.height / 2 + 2);
            coin->setScale(1.2f);
            view->addChild(coin);
        }
    }
    // Z-order 2 draws the number over the coin picture, which was added to the same widget at the
    // default order.
    return addCountOn(root, "btn_coin", VXGameSave::getDataById(StoreId::kGold), 0, 2);
}

engine::BitmapFontLabel* VXStart::addHeartView(engine::Node* root) {
    return addCountOn(root, "btn_life", LIFE, 0, 2);
}

engine::BitmapFontLabel* VXStart::addBestDistanceView(engine::Node* root) {
    return addCountOn(root, "sp_max_mile", VXGameSave::getDataById(StoreId::kBestDistance), 30, 0);
}

engine::BitmapFontLabel* VXStart::addCountdownLabel(engine::Node* layer) {
    engine::BitmapFontLabel* label = engine::BitmapFontLabel::create("", kCountdownFont);
    if (label != nullptr) {
        label->setPosition(455, 450);
        layer->addChild(label, 3);
    }
    return label;
}

void VXStart::spinLight(engine::Node* root) {
    if (engine::Widget* light = engine::findWidgetAs<engine::Widget>(root, "Image_light")) {
        // RotateBy is relative, so each repetition continues from the last angle; a full turn
        // takes 12 repetitions, or 24 seconds.
        light->runAction(engine::RepeatForever::create(engine::RotateBy::create(2.0f, 30.0f)));
    }
}

std::string VXStart::countdownText() {
    return LIFE >= LifeCD::kMaxLife ? std::string() : LifeCD::getInstance()->getCD();
}

// ---- buttons -------------------------------------------------------------------------------

void VXStart::menu_start(engine::Widget* button, engine::TouchEventType type) {
    // The button is checked for null because its tag is read below; the other handlers ignore
    // their sender.
    if (type != engine::TouchEventType::Ended || button == nullptr) {
        return;
    }
    playPress();
    // Two modes released in one frame would build two pre-run scenes, and the one thrown away
    // would take the day's sign-in offer with it; the first choice stands.
    if (leaving) {
        return;
    }
    const int number = button->getTag();
    if (number < 1 || number > kModeButtonCount) {
        return;
    }
    const ModeRow& row = kModeTable[number - 1];
    // A negative store id marks a mode that needs no purchase, so the store is not asked about it.
    if (row.unlockStoreId >= 0 && VXGameSave::getDataById(row.unlockStoreId) != 1) {
        // Must be set before showUnlock(), which takes the price from it; lockOk() later reads it
        // to know what is being bought.
        unlockMode = number;
        showUnlock();
        return;
    }
    g_nCurMode = row.mode;
    // The fourth button has no run of its own: it only notes the mode.
    if (row.baseSpeed == 0) {
        return;
    }
    // The mode and speeds are in place before the next scene is created, so whatever reads them
    // while it is being built sees the chosen run.
    BASE_SPEED = row.baseSpeed;
    SUPER_SPEED = row.superSpeed;
    if (engine::Scene* next = PropScene::createScene()) {
        // Raised only once the next scene exists: if its creation fails, the menu stays usable and
        // a mode can be chosen again.
        leaving = true;
        engine::Stage::instance().replaceScene(next);
    }
}

void VXStart::showUnlock() {
    // Only buttons 2 and 3 have a lock and a notice position; the initial value 1 ends here.
    if (unlockMode < 2 || unlockMode > 3) {
        return;
    }
    // One dialog at a time: a second request replaces the first.
    removeChildByTag(kUnlockDialogTag);
    VXMessageBox* box = VXMessageBox::create(0);
    if (box == nullptr) {
        return;
    }
    // The constant serves as both z-order and tag. As z-order it lies above the other dialogs at
    // 101; as tag it lets lockOk, lockCancel and a second request find the box.
    addChild(box, kUnlockDialogTag, kUnlockDialogTag);
    const engine::Size win = engine::Stage::instance().getVisibleSize();

    if (engine::Sprite* picture = engine::Sprite::create(kDialogPicture)) {
        picture->setPosition(win.width / 2, win.height / 2);
        box->addChild(picture);
    }
    // Table rows count from 0 and buttons from 1, so unlockMode 2 reads the price in row 1.
    if (engine::BitmapFontLabel* price = engine::BitmapFontLabel::create(
            formatPrice(kModeTable[unlockMode - 1].unlockPrice), kDialogFont)) {
        price->setPosition(win.width / 2, 260);
        box->addChild(price, 2);
    }
    const struct {
        const char* picture;
        float dx;
        void (VXStart::*handler)(engine::Widget*, engine::TouchEventType);
    } buttons[] = {
        {kCancelPicture, -80.0f, &VXStart::lockCancel},
        {kOkPicture, 80.0f, &VXStart::lockOk},
    };
    for (const auto& entry : buttons) {
        // Normal and pressed states use the same picture, so the pressed action enabled below is
        // what gives visible feedback.
        engine::Button* button = engine::Button::create(entry.picture, entry.picture);
        if (button == nullptr) {
            continue;
        }
        button->setPressedActionEnabled(true);
        // The offsets place the buttons on either side of the centre: in a view 800 wide, cancel
        // is at x = 320 and OK at x = 480.
        button->setPosition(win.width / 2 + entry.dx, win.height / 2 - 80);
        auto handler = entry.handler;
        button->addTouchEventListener(
            [this, handler](engine::Widget* sender, engine::TouchEventType t) {
                (this->*handler)(sender, t);
            });
        box->addChild(button, 3);
    }
}

void VXStart::lockOk(engine::Widget*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) {
        return;
    }
    playPress();
    const int mode = unlockMode;
    // The dialog goes before the gold is checked, so a player who cannot pay sees it close with
    // nothing bought.
    removeChildByTag(kUnlockDialogTag);
    if (mode < 2 || mode > 3) {
        return;
    }
    const ModeRow& row = kModeTable[mode - 1];
    const int gold = VXGameSave::getDataById(StoreId::kGold);
    // Gold equal to the price is enough and leaves 0; the check also keeps the subtraction below
    // from going negative.
    if (gold < row.unlockPrice) {
        return;
    }
    {
        // Groups the payment and the unlock into one change of the store, so that one is not
        // recorded without the other. The block ends before the broadcast, whose observers then
        // read the finished result.
        VXGameSave::Transaction unlock;
        VXGameSave::updateValue(StoreId::kGold, gold - row.unlockPrice);
        VXGameSave::updateValue(row.unlockStoreId, 1);
    }
    // This menu observes the event itself, so its gold label is refreshed through updateGoldView
    // without a direct call.
    engine::NotificationCenter::instance().post(kEventBuyCoin);
    if (engine::Widget* lock = mode == 2 ? lockImage2 : lockImage3) {
        lock->setVisible(false);
    }
    if (engine::BitmapFontLabel* notice =
            engine::BitmapFontLabel::create(kUnlockedText, kDialogFont)) {
        const engine::Size win = engine::Stage::instance().getVisibleSize();
        // Mode 2 takes the first height, 345, and mode 3 the second, 245; the range check above
        // keeps the index at 0 or 1.
        notice->setPosition(win.width / 2 + 100, kUnlockedLabelY[mode - 2]);
        addChild(notice, 2);
        // The notice removes itself after the fade, so no pointer to it needs to be kept.
        notice->runAction(engine::Sequence::create(engine::FadeOut::create(kUnlockedFadeSeconds),
                                                   engine::RemoveSelf::create()));
    }
}

void VXStart::lockCancel(engine::Widget*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) {
        return;
    }
    playPress();
    // unlockMode keeps its value; the next locked button overwrites it before a dialog opens
    // again.
    removeChildByTag(kUnlockDialogTag);
}

// A template because the dialogs are used through their own types: each only has to be a node with
// a bornOnScene() method.
template <typename Dialog>
void VXStart::openDialog(Dialog* dialog) {
    if (dialog == nullptr) {
        return;
    }
    // The dialog is attached before it slides. The sign-in panel in particular builds its contents
    // on entering the scene, which it does through its parent.
    addChild(dialog, kDialogZOrder);
    dialog->bornOnScene();
}

void VXStart::menu_sign(engine::Widget*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) {
        return;
    }
    playPress();
    // Opened from here the panel only shows the marks of the last offer: no claim.
    openDialog(VXSign::create());
}

void VXStart::menu_set(engine::Widget*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) {
        return;
    }
    playPress();
    openDialog(VXSet::create());
}

void VXStart::menu_achievement(engine::Widget*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) {
        return;
    }
    playPress();
    openDialog(AchievementScene::create());
}

// ---- views ---------------------------------------------------------------------------------

void VXStart::updateHeartView(int count) {
    setText(heartLabel, std::to_string(count));
}

void VXStart::updateGoldView(engine::Ref*) {
    setText(goldLabel, std::to_string(VXGameSave::getDataById(StoreId::kGold)));
}

void VXStart::showUpdateHeart(engine::Ref*) {
    updateHeartView(LIFE);
    if (LIFE >= LifeCD::kMaxLife) {
        // Clearing here means that a life change which fills the hearts removes the old time at
        // once, without waiting for the next countdown broadcast.
        setText(countdownLabel, "");
    }
}

void VXStart::showCountdown(engine::Ref*) {
    setText(countdownLabel, countdownText());
}

void VXStart::onKeyPressed(int keyCode) {
    if (keyCode == engine::kKeyBack) {
        exitGame();
    }
}
