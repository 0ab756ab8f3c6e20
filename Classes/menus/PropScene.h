#pragma once
// The pre-run scene: the chosen hero and pet as armatures, gold, hearts and their countdown,
// best distance, and four props bought for gold. The start button spends a heart (and in bounty
// mode the entry fee), flies a heart to itself and then hands over to the run. When the scene is
// built it also evaluates the daily sign-in and offers it when it is due.

#include "engine/Node.h"
#include "engine/Types.h"
#include "engine/Widgets.h"

namespace engine {
class Armature;
class BitmapFontLabel;
}  // namespace engine

class PropScene : public engine::Layer {
  public:
    static constexpr int kPropCount = 4;
    static constexpr int kHeroTag = 20001;
    static constexpr int kPetTag = 20000;
    static constexpr int kDialogZOrder = 101;
    // How far each prop row starts beside its place, and how long it takes to slide back.
    static constexpr float kRowSlideDistance = 300.0f;
    static constexpr float kRowSlideSeconds = 0.8f;
    // How long the heart takes to fly to the start button.
    static constexpr float kHeartFlySeconds = 0.5f;

    static engine::Scene* createScene();
    static PropScene* create();
    // Registers the broadcasts the scene follows.
    PropScene();
    bool init() override;

    // Back to the start menu.
    void menu_back(engine::Widget* sender, engine::TouchEventType type);
    // The hero and pet panels over the scene.
    void menu_hero(engine::Widget* sender, engine::TouchEventType type);
    void menu_pet(engine::Widget* sender, engine::TouchEventType type);
    // Buys one of the prop of the button's tag when the gold suffices.
    void menu_buy(engine::Widget* button, engine::TouchEventType type);
    // Starts a run: a heart (and the bounty fee), then the heart flight.
    void menu_start(engine::Widget* sender, engine::TouchEventType type);
    void playHeartFly();
    // End of the heart flight: on to the run.
    void playHeartFlyCallBack();

    // Redraw the shown hero or pet from the stored selection.
    void selectHero(engine::Ref* sender);
    void selectPet(engine::Ref* sender);

    void updateHeartView(int count);
    void updateGoldView(engine::Ref* sender);
    void showUpdateHeart(engine::Ref* sender);
    void showCountdown(engine::Ref* sender);
    // The views of the store, the hero and the pet drawn again: the loading may end (writing
    // the first-launch store and bringing the armatures) after the scene was built.
    void refreshFromStore(engine::Ref* sender);
    // The back key asks the host to leave; other keys do nothing.
    void onKeyPressed(int keyCode);

    bool getHeartFlying() const { return heartFlying; }
    engine::BitmapFontLabel* getGoldLabel() const { return goldLabel; }
    engine::BitmapFontLabel* getHeartLabel() const { return heartLabel; }
    engine::BitmapFontLabel* getCountdownLabel() const { return countdownLabel; }
    engine::BitmapFontLabel* getBestDistanceLabel() const { return bestDistanceLabel; }
    engine::BitmapFontLabel* getPropCountLabel(int i) const {
        return i >= 0 && i < kPropCount ? propCountLabels[i] : nullptr;
    }
    engine::Armature* getHeroArmature() const { return heroArmature; }
    engine::Armature* getPetArmature() const { return petArmature; }
    const engine::Vec2& getStartButtonPos() const { return startButtonPos; }
    // The layout's root, null when "PropScene.csb" could not be read.
    engine::Widget* getLayoutRoot() const { return layoutRoot; }

  protected:
    ~PropScene() override;

  private:
    // Views, prop rows and buttons on the widgets of the layout.
    void bindLayout(engine::Node* root);
    template <typename Dialog>
    void openDialog(Dialog* dialog);

    bool heartFlying = false;
    engine::Widget* layoutRoot = nullptr;
    engine::BitmapFontLabel* goldLabel = nullptr;
    engine::BitmapFontLabel* heartLabel = nullptr;
    engine::BitmapFontLabel* countdownLabel = nullptr;  // null until the creation step made it
    engine::BitmapFontLabel* bestDistanceLabel = nullptr;
    engine::Armature* heroArmature = nullptr;  // a child, tag 20001, or null
    engine::Armature* petArmature = nullptr;   // a child, tag 20000, or null
    engine::BitmapFontLabel* propCountLabels[kPropCount] = {};
    engine::Vec2 startButtonPos;
};
