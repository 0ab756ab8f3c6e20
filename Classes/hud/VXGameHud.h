#pragma once
// The heads-up layer of a run: score, distance, best distance (or the bounty task), the pause
// toggle with its home button, and every in-run dialog (results with the rank-up animation,
// revival offer, bounty rules and rewards, the fly-prop button).
//
// The HUD sits beside the control layer in the run scene, not under it, so the run's
// pauseGameAll leaves the HUD's menus, actions and timers running: that is what lets its dialogs
// work while the run stands still.
//
// The pause lock keeps the toggle out of use while its own slide runs and while a modal dialog of
// the HUD is open; whoever sets the lock disables the toggle, whoever clears it enables it.

#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/ProgressBar.h"
#include "engine/Sprite.h"
#include "engine/Widgets.h"

class VXControlLayer;

// Tag and z-order of the HUD's modal boxes (results, revival).
inline constexpr int kHudMessageBoxTag = 10000;
// Tag and z-order of the rank-up overlay.
inline constexpr int kHudRankOverlayTag = 10001;
// Tag of the fly-prop button's layer.
inline constexpr int kHudFlyPropTag = 1000;
// Gold a revival costs.
inline constexpr int kRevivalPrice = 2000;
// The rank-up card's rival is one of the made-up players 1..kRankRivalNames (the one after them
// for a draw of exactly 1).
inline constexpr int kRankRivalNames = 19;

class VXGameHud : public engine::Layer {
  public:
    static VXGameHud* create();

    // ---- properties, in their fixed order -------------------------------------------------
    virtual bool getIsPause() const { return IsPause_; }
    virtual void setIsPause(bool paused) { IsPause_ = paused; }
    virtual VXControlLayer* getControlLayer() const { return ControlLayer_; }
    virtual void setControlLayer(VXControlLayer* layer) { ControlLayer_ = layer; }

    // The base layer's creation step, then initValues and initUI.
    bool init() override;
    void initValues();
    void initUI();

    // ---- score and distance (every frame of the run) ---------------------------------------
    void updateScores(int score);
    void updateDistance(int metres);
    // Marks the best distance of earlier runs as beaten; the argument is not drawn.
    void updateBest(int metres);

    // ---- pause and home ---------------------------------------------------------------------
    void pauseCallBack(engine::Ref* sender);
    // Sets IsPause and stops or restarts the whole run through the control layer.
    void pause(bool paused);
    // The last step of the pause slide: the toggle may be used again.
    void pauseItemLock();
    void homeCallBack(engine::Ref* sender);

    // ---- results panel and rank-up ----------------------------------------------------------
    // Settles the run (records, totals, flags, gold) and shows the results.
    void showGameOverMsg(int score, int distance);
    void onMsgOkCallBack(engine::Ref* sender, engine::TouchEventType type);
    void upateRank();
    void backForRank(float dt);

    // ---- revival ----------------------------------------------------------------------------
    // true: lock the toggle and pause the run; false: unlock it and resume the run.
    void resurrectSet(bool lock);
    void showResurrection();
    void rebirthOk(engine::Ref* sender, engine::TouchEventType type);
    void rebirthCancel(engine::Ref* sender, engine::TouchEventType type);

    // ---- bounty mode ------------------------------------------------------------------------
    // Shows task `index` (the last one once the table is used up) and advances nextTaskIndex.
    void setTaskTag(int index);
    void showGoldGuide();
    void guideOver(engine::Ref* sender);
    // Grants the props of `task` and shows them.
    void showGoldView(int task);
    void gold_ok(engine::Ref* sender);
    void restartGoldMode(float dt);

    // ---- fly prop ---------------------------------------------------------------------------
    void showFlyProp();
    void flytimers(float dt);
    void usePropFly(engine::Ref* sender);

    // ---- fields (plain references to children; the tree owns them) --------------------------
    bool pauseLocked = false;
    bool newBestDistance = false;
    bool flyPropShown = false;
    bool flyPropUsed = false;
    int nextTaskIndex = 0;
    // What the results panel settled, for reports and records outside the run (0 until then).
    int settledFinalScore = 0;
    int settledGold = 0;
    engine::Menu* hudMenu = nullptr;
    engine::ToggleMenuItem* pauseToggle = nullptr;
    engine::MenuItem* homeItem = nullptr;
    engine::BitmapFontLabel* scoreLabel = nullptr;
    engine::BitmapFontLabel* distanceLabel = nullptr;
    engine::Sprite* bestSprite = nullptr;
    engine::BitmapFontLabel* bestLabel = nullptr;
    engine::BitmapFontLabel* taskLabel = nullptr;
    engine::Sprite* rewardPanel = nullptr;
    engine::Sprite* rulesPanel = nullptr;
    engine::ProgressBar* flyBar = nullptr;

    VXGameHud() = default;

  protected:
    ~VXGameHud() override = default;

  private:
    // What the results panel settled for a run.
    struct Settlement {
        int finalScore = 0;
        int bestScore = 0;
        int gold = 0;
        bool newBestDistance = false;
    };
    // The parts of showGameOverMsg: the run's records, gold, totals and flags, stored in one
    // write; then the panel that shows them.
    Settlement settleRun(int score, int distance);
    void showResults(engine::Node* box, int score, int distance, const Settlement& settled);

    void setPauseToggleEnabled(bool enabled);
    // The toggle's slide: it moves by `toggleBy`, the menu to `menuX`, then `done` runs.
    void slide(float toggleBy, float menuX, engine::CallBack* done);
    // Puts a running slide at its end and lifts its lock, so that a dialog opening meanwhile
    // holds the toggle alone (the slide's end would otherwise free it under the dialog).
    void finishPauseSlide();

    bool IsPause_ = false;
    VXControlLayer* ControlLayer_ = nullptr;
    // The numbers the score and distance labels show now.
    int shownScore_ = 0;
    int shownDistance_ = 0;
};
