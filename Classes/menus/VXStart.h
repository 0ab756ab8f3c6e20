#pragma once
// The start menu: gold, hearts and their countdown, best distance, the embedded leaderboard and
// the four mode buttons. Modes 1 and 2 (buttons 2 and 3) are bought with gold first; an open
// mode sets the run's mode and speeds and goes on to the pre-run scene. Three buttons open the
// sign-in, settings and achievements dialogs over the menu.

#include <string>

#include "engine/Node.h"
#include "engine/Widgets.h"

namespace engine {
class BitmapFontLabel;
}

class VXStart : public engine::Layer {
  public:
    // The unlock dialog: tag and z-order of its message box.
    static constexpr int kUnlockDialogTag = 10000;
    // Dialogs of the menu sit this high over it.
    static constexpr int kDialogZOrder = 101;
    // Name of the notice shown when progress cannot be saved.
    static constexpr const char* kSavingOffNoticeName = "savingOffNotice";
    // How long "新模式已解锁" stays while it fades.
    static constexpr float kUnlockedFadeSeconds = 2.0f;

    static engine::Scene* createScene();
    static VXStart* create();
    // Registers the broadcasts the menu follows.
    VXStart();
    bool init() override;

    // Mode buttons 1..4 (the button's tag), on release.
    void menu_start(engine::Widget* button, engine::TouchEventType type);
    // The unlock dialog of `unlockMode` over the menu.
    void showUnlock();
    // Buys the mode of the open dialog when the gold suffices; closes the dialog either way.
    void lockOk(engine::Widget* sender, engine::TouchEventType type);
    void lockCancel(engine::Widget* sender, engine::TouchEventType type);
    // The dialogs over the menu.
    void menu_sign(engine::Widget* sender, engine::TouchEventType type);
    void menu_set(engine::Widget* sender, engine::TouchEventType type);
    void menu_achievement(engine::Widget* sender, engine::TouchEventType type);

    void updateHeartView(int count);
    // Gold label from the store.
    void updateGoldView(engine::Ref* sender);
    // Heart label from LIFE; full hearts also clear the countdown.
    void showUpdateHeart(engine::Ref* sender);
    // Countdown label from the recovery timer, empty when the hearts are full.
    void showCountdown(engine::Ref* sender);
    // Every view that shows the store (gold, hearts, best distance, locks) read again: the
    // loading may end, and write the first-launch store, after the menu was built. The board
    // needs nothing: the player's row of an empty store is the last one, built from the store
    // only when it is scrolled into view.
    void refreshFromStore(engine::Ref* sender);
    // The back key asks the host to leave; other keys do nothing.
    void onKeyPressed(int keyCode);

    engine::BitmapFontLabel* getGoldLabel() const { return goldLabel; }
    engine::BitmapFontLabel* getHeartLabel() const { return heartLabel; }
    engine::BitmapFontLabel* getCountdownLabel() const { return countdownLabel; }
    engine::BitmapFontLabel* getBestDistanceLabel() const { return bestDistanceLabel; }
    engine::Widget* getLockImage2() const { return lockImage2; }
    engine::Widget* getLockImage3() const { return lockImage3; }
    int getUnlockMode() const { return unlockMode; }
    // The layout's root, null when "MainScene.csb" could not be read.
    engine::Widget* getLayoutRoot() const { return layoutRoot; }

    // The views the pre-run scene shares with this menu, built on widgets of a layout (each
    // returns null, logged, when its widget or font is missing):
    // the coin picture and the gold label on "btn_coin",
    static engine::BitmapFontLabel* addGoldView(engine::Node* root);
    // the heart label on "btn_life",
    static engine::BitmapFontLabel* addHeartView(engine::Node* root);
    // the best distance on "sp_max_mile",
    static engine::BitmapFontLabel* addBestDistanceView(engine::Node* root);
    // the empty countdown at (455, 450) on `layer`, z-order 3,
    static engine::BitmapFontLabel* addCountdownLabel(engine::Node* layer);
    // and "Image_light" turning 30 degrees every 2 seconds.
    static void spinLight(engine::Node* root);
    // What the countdown shows now: nothing with full hearts, else the time to the next heart.
    static std::string countdownText();

  protected:
    ~VXStart() override;

  private:
    // Labels, buttons, light and locks on the widgets of the layout.
    void bindLayout(engine::Node* root);
    // Once a process, when the settings file could not be used: a line saying that progress
    // is not saved.
    void showSavingOffNotice();
    // Opens a dialog layer over the menu, sliding in.
    template <typename Dialog>
    void openDialog(Dialog* dialog);

    engine::Widget* layoutRoot = nullptr;
    engine::BitmapFontLabel* goldLabel = nullptr;
    engine::BitmapFontLabel* heartLabel = nullptr;
    engine::BitmapFontLabel* countdownLabel = nullptr;  // null until the creation step made it
    engine::BitmapFontLabel* bestDistanceLabel = nullptr;
    engine::Widget* lockImage2 = nullptr;
    engine::Widget* lockImage3 = nullptr;
    int unlockMode = 1;    // 2 or 3 while that mode's unlock dialog is open
    bool leaving = false;  // the pre-run scene is on its way in
};
