#pragma once
// The spine of a run.
//
// Once its scene is on screen the layer builds the world (map, hero, pet, buttons, power bar),
// and from then on its per-frame step turns what the map and the hero did in the frame into
// distance, score, banners, bounty tasks, super mode and the hand-over to the revival offer at
// death.
//
// The order of a run's per-frame steps: the map's, the hero's, then this layer's, fixed by the
// priorities of StepOrder.h, so that it holds across a death and a revival. The layer also owns
// the jump, slide and prop buttons and their touch handling, the start banner, the tutorial's side
// of the run and the pause of the whole run.
//
// Pausing the run is the engine's exit and enter on this layer: every step, timer, action and
// listener of the layer and its children stops and restarts in place. The HUD is not a child and
// keeps working while the run is paused.

#include <string>

#include "engine/Events.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"

namespace engine {
class Armature;
}
class VXActor;
class VXMapLayer;
class VXMiniMap;
class VXGameHud;
class VXGameGuide;

// The tutorial guide is the run scene's child with this tag (and z-order).
inline constexpr int kGuideLayerTag = 11000;
// Z-orders of the banners on the control layer.
inline constexpr int kBannerZOrder = 100;
inline constexpr int kStartBannerZOrder = 1200;

class VXControlLayer : public engine::Layer {
  public:
    static VXControlLayer* create();

    // ---- properties, in their fixed order -------------------------------------------------
    virtual VXActor* getActor() const { return Actor_; }
    virtual void setActor(VXActor* actor) { Actor_ = actor; }
    virtual engine::Armature* getArmaturePet() const { return ArmaturePet_; }
    virtual void setArmaturePet(engine::Armature* pet) { ArmaturePet_ = pet; }
    virtual VXMapLayer* getMapLayer() const { return MapLayer_; }
    virtual void setMapLayer(VXMapLayer* map) { MapLayer_ = map; }
    virtual VXMiniMap* getMiniMap() const { return MiniMap_; }
    virtual void setMiniMap(VXMiniMap* miniMap) { MiniMap_ = miniMap; }
    virtual VXGameHud* getGameHud() const { return GameHud_; }
    virtual void setGameHud(VXGameHud* hud) { GameHud_ = hud; }
    virtual bool getGuideOver() const { return GuideOver_; }
    virtual void setGuideOver(bool running) { GuideOver_ = running; }

    // The creation step: the touch listener, bound to the handlers below.
    bool init() override;
    // Only forward to the layer's.
    void onEnter() override;
    void onExit() override;
    // Builds the run (entry, once).
    void onEnterTransitionDidFinish() override;
    // The control step of every frame while the run is not paused.
    void update(float dt) override;

    // ---- touch input ----------------------------------------------------------------------
    // `touch` is in touch space (y down). The tutorial calls these directly with its made-up
    // touch.
    virtual bool onTouchBegan(engine::Touch* touch);
    virtual void onTouchEnded(engine::Touch* touch);
    virtual void onTouchCancelled(engine::Touch* touch);

    // ---- run ------------------------------------------------------------------------------
    // Stops (true) or restarts (false) everything of the run; the same value twice does nothing.
    void pauseGameAll(bool pause);
    // One-shot timer: the bounty rules dialog.
    void showGoldMessage(float dt);
    void showSuperMode();
    void updateForSuperMode(float dt);
    // The revival offer was declined: the run stops for good and the results panel opens.
    void showGameOverCallBack();
    // Removes `node` from its parent with clean-up (the last step of every banner).
    void removeSelfCallBack(engine::Node* node);

    // ---- start banner and props -----------------------------------------------------------
    void showGameBegin();
    void showGameBeginCallBack();
    // Magnet and giant buttons; `sender` is unused (the touch handler passes nothing).
    void prop1CallBack(engine::Ref* sender);
    void prop2CallBack(engine::Ref* sender);
    // A flight from the HUD's fly-prop button: spends one fly prop, 8 seconds of flight.
    void startFly();
    // Refreshes the count label and picture of prop button 1, 2, or both (0).
    void goldmodeUpdate(int which);

    // ---- tutorial side --------------------------------------------------------------------
    // At the end of entry: the tutorial in the first run, else the real game 0.8 s later.
    void initGuideLayer();
    // First step of every frame: starts the next tip whose trigger distance has been reached,
    // one at a time, and none while the previous one is open or holding its long press or while
    // the hero is dead.
    void checkGuideTips();
    // Starts the tip of `guideType` (22, 23, 28 or 29) on the guide.
    void runGuide(engine::Node* sender, int guideType);
    // Ends the tutorial if it runs; then the start banner.
    void goToRealGame();

    // ---- run state (read and written by the HUD, the guide and tests) ---------------------
    bool isDead = false;         // the hero died and the revival offer is open
    bool goldViewShown = false;  // a bounty reward is on; the HUD clears it 2 s after OK
    int lastScore = 0;           // hero score seen in the previous frame
    int distance = 0;            // metres: the map's runDistance / 20
    int bestDistance = 0;        // best distance of earlier runs (stored value 30)
    int nextMilestone = 1;       // next thousand of metres that earns a banner, in thousands
    int nextBountyTask = 0;      // index of the next bounty task to reward
    bool isSuperMode = false;
    bool isPaused = false;      // as last set by pauseGameAll
    bool freeProp1 = false;     // the next magnet is free (first run)
    bool freeProp2 = false;     // the next giant form is free (first run)
    bool pendingSlide = false;  // a slide asked for in the air starts at landing
    bool beatBestShown = false;
    bool newBestShown = false;
    bool beginShown = false;  // the start banner has passed
    // The start banner while it crosses the screen. A death on the way hides it, so it does not
    // hang frozen over the revival offer and the results; after a revival it finishes its pass
    // unseen and its end still hands the run over.
    engine::Sprite* startBanner = nullptr;
    engine::Sprite* slideButton = nullptr;
    engine::Sprite* jumpButton = nullptr;
    engine::Sprite* prop1Button = nullptr;
    engine::Sprite* prop2Button = nullptr;
    engine::BitmapFontLabel* prop1CountLabel = nullptr;
    engine::BitmapFontLabel* prop2CountLabel = nullptr;
    engine::TouchListener* touchListener = nullptr;

    VXControlLayer() = default;

  protected:
    ~VXControlLayer() override;

  private:
    // Entry, in its order; split for reading.
    void buildWorld();
    void buildButtons();
    // A banner box of `boxType` with `text`, fading in and out on the layer.
    void showBanner(int boxType, const std::string& text);
    // The milestone and own-record banners, then the next bounty task, for this frame's
    // distance.
    void checkBanners();
    void checkBountyTasks();
    // Shows `picture` as the whole picture of `button`; null leaves it as it was.
    static void showButtonPicture(engine::Sprite* button, engine::Texture* picture);
    // Use of prop 1 or 2 (index 0 or 1 of the price table).
    void useProp(int index);
    void hideStartBanner();
    // The tutorial guide of the run scene, or nullptr.
    VXGameGuide* guideNode() const;
    // The HUD's pause toggle is out of use while the tutorial runs.
    void setHudPauseToggleEnabled(bool enabled);

    VXActor* Actor_ = nullptr;
    engine::Armature* ArmaturePet_ = nullptr;
    // Each run button's pictures, loaded with the buttons, so a touch only swaps textures.
    struct ButtonPictures {
        engine::RefPtr<engine::Texture> normal;
        engine::RefPtr<engine::Texture> pressed;
    };
    ButtonPictures slidePictures_;
    ButtonPictures jumpPictures_;
    VXMapLayer* MapLayer_ = nullptr;
    VXMiniMap* MiniMap_ = nullptr;
    VXGameHud* GameHud_ = nullptr;
    bool GuideOver_ = false;
    bool entered_ = false;  // entry ran (a resume must not build the run again)
    // The tutorial guide this layer put beside itself in the first run.
    engine::RefPtr<VXGameGuide> guide_;
};
