#pragma once
// The loading scene, first of every launch: title picture and start button, the menu music, the
// shared sprite sheets, and the six armatures loaded in the background while a tip is shown.
// When the last armature has arrived it writes the first-launch store if the store is empty, or
// completes one that a kill cut short.
//
// Each pending armature load holds a reference to the layer, so a player who presses start
// early still gets the first-launch store written when the loading ends.

#include <span>

#include "engine/Node.h"

// Posted once the loading has ended (after the first-launch store, when there was one): a menu
// built before then, when start was pressed early, shows an empty store and lacks the armatures.
inline constexpr char kEventLoadingDone[] = "EVENT_LOADING_DONE";

namespace engine {
class SystemFontLabel;
}

class HelloWorld : public engine::Layer {
  public:
    // How long the tip stays after the last armature has arrived.
    static constexpr float kTipHideDelay = 1.5f;
    static constexpr int kTipCount = 2;
    static constexpr const char* kTips[kTipCount] = {"磁铁可是吸金神器哦", "萌系宠物速度更快"};

    static engine::Scene* createScene();
    static HelloWorld* create();
    bool init() override;

    // Completion of every armature load: `percent` is the fraction (0..1) of the queued files
    // that have finished. Below 1 it changes the tip; at 1 it ends the loading once.
    void dataLoaded(float percent);
    // A random tip, in yellow.
    void showWords();
    // Hides the tip.
    void forEgame(float dt);
    // The start button: on to the start menu.
    void menu_close(engine::Ref* sender);
    // The back key asks the host to leave; other keys do nothing.
    void onKeyPressed(int keyCode);

    bool getIsLoaded() const { return isLoaded; }
    engine::SystemFontLabel* getTipLabel() const { return tipLabel; }

    HelloWorld() = default;

  protected:
    ~HelloWorld() override = default;

  private:
    bool isLoaded = false;
    engine::SystemFontLabel* tipLabel = nullptr;  // a child of this layer
};

// A stored value of a new player.
struct StartingValue {
    int id;
    int value;
};
// What the first launch writes before the avatar (stored value 40, drawn), in its order.
std::span<const StartingValue> startingValues();

// Writes what a new player starts with, all in one file: tutorial stage 1, heroes and pets at
// level 1 and owned, no pet, 1000 gold, both switches on, mode 0 open and the others locked, the
// leaderboard avatar drawn from the engine's random source (1..5, or 6 for a draw of exactly 1).
void writeFirstLaunchStore();
// A profile whose first launch was cut short by a version that wrote one value at a time: the
// tutorial stage is set but the avatar, the last value written and one nothing else writes, is
// missing. Writes every starting value that is missing, in one file, and never one that is
// there; returns how many it wrote (0 for a profile not launched yet or not cut short).
int completeFirstLaunchStore();
