#pragma once
// The scenes around the runs, headless, on the real asset pack: a store as a first launch
// leaves it, the scene shown through the stage, and helpers that tap the named widgets and read
// the store, the labels and the sounds back.

#include <gtest/gtest.h>

#include <string>

#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Stage.h"
#include "engine/Types.h"
#include "engine/Widgets.h"
#include "testkit.h"

namespace menustest {

class MenusTest : public testkit::EngineTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The sprite sheets and the six armatures, loaded at once as the loading scene leaves them.
    void loadAssets();
    // The store as the first launch writes it (avatar from a scripted draw).
    void seedFirstLaunch();
    // Today's sign-in already counted, so the pre-run scene offers none.
    void markSignedInToday();

    // Runs (or replaces the running scene with) `scene`, steps the frame it enters in and
    // returns its layer as T (null when it is no T).
    template <typename T>
    T* show(engine::Scene* scene) {
        engine::Stage& stage = engine::Stage::instance();
        if (stage.getRunningScene() == nullptr) {
            stage.runWithScene(scene);
        } else {
            stage.replaceScene(scene);
        }
        step();
        return layerOf<T>();
    }
    // The running scene's first child as T, or null.
    template <typename T>
    T* layerOf() const {
        engine::Scene* scene = engine::Stage::instance().getRunningScene();
        if (scene == nullptr || scene->getChildrenCount() == 0) {
            return nullptr;
        }
        return dynamic_cast<T*>(scene->getChildren().at(0));
    }

    // Steps frames until every queued armature load has reported (bounded; fails the test when
    // the loader does not finish).
    void waitForArmatures();

    // The touch-space point at the centre of `node` as drawn now.
    static engine::Vec2 touchPointOf(const engine::Node* node);
    // Taps the centre of `node`; fails the test for a null node.
    void tapNode(const engine::Node* node);
    // Taps the widget `name` of `root`.
    void tapWidget(engine::Node* root, const std::string& name);
    static engine::Widget* widget(engine::Node* root, const std::string& name);

    // The text of a label, "<none>" for a null one.
    static std::string textOf(const engine::Label* label);
    static int stored(int id);
    // How often sound effect `id` has played since the last clearSounds().
    int effectCount(int id) const;
    void clearSounds() { audio->events.clear(); }
};

}  // namespace menustest
