#pragma once
// The menu dialogs, headless, on the real asset pack: a running scene to open them over, the
// store as a first launch leaves it, and helpers that tap widgets and read back sounds and
// broadcasts.

#include <gtest/gtest.h>

#include <string>

#include "engine/Layout.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Types.h"
#include "engine/Widgets.h"
#include "menus/DialogKit.h"
#include "testkit.h"

namespace panels {

// Counts the posts of one broadcast while it lives.
class PostCounter {
  public:
    explicit PostCounter(const std::string& name);
    ~PostCounter();
    PostCounter(const PostCounter&) = delete;
    PostCounter& operator=(const PostCounter&) = delete;
    int count() const { return count_; }

  private:
    std::string name_;
    engine::RefPtr<engine::Node> observer_;
    int count_ = 0;
};

class PanelsTest : public testkit::EngineTest {
  protected:
    void SetUp() override;

    // Stored values as the loading scene's first launch writes them: gold 1000, every hero and
    // pet owned at level 1, hero 0, no pet, both switches on, avatar 3.
    void freshInstall();
    // Adds `dialog` over the running scene at z-order 101, slides it in and lets the slide end.
    template <typename T>
    void open(T* dialog) {
        ASSERT_NE(dialog, nullptr);
        scene->addChild(dialog, kDialogZOrder);
        dialog->bornOnScene();
        stepSeconds(0.3);
    }

    // The widget `name` in the subtree of `root`; fails the test when there is none.
    template <typename T>
    T* widget(engine::Node* root, const std::string& name) {
        engine::Widget* found = engine::findWidget(root, name);
        T* typed = dynamic_cast<T*>(found);
        EXPECT_NE(typed, nullptr) << "no widget " << name;
        return typed;
    }
    // A button on the running scene under any dialog, near the bottom-left corner; its presses
    // count in pressesBelow.
    engine::Button* addButtonBelow();
    int pressesBelow = 0;

    // Taps the centre of `node` as a finger would.
    void tapNode(const engine::Node* node);
    // Text of a bitmap-font or system-font text widget.
    static std::string textOf(engine::Widget* widget);

    // How often sound effect `id` played since the last clearSounds().
    int soundCount(int id) const;
    void clearSounds() { audio->events.clear(); }

    static int stored(int id);
    static void store(int id, int value);

    static constexpr int kDialogZOrder = 101;
    engine::Scene* scene = nullptr;
};

// Whether `child` is still somewhere under `root`.
bool isInTree(const engine::Node* root, const engine::Node* child);

}  // namespace panels
