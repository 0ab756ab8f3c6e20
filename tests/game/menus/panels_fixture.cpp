/*
 * Gives the dialog tests a running scene, a known store and ways to tap and read back. Setup
 * starts an empty scene and steps one frame; a test then fills the store, opens a dialog over that
 * scene and taps nodes through world coordinates. Broadcasts are counted by an object that listens
 * from its construction to its destruction.
 */
#include "panels_fixture.h"

#include "VXGameSave.h"
#include "VXGameSound.h"
#include "engine/FileSystem.h"
#include "engine/Notifications.h"
#include "engine/Stage.h"
#include "menus/DialogKit.h"

namespace panels {

// The callback holds this object's address, so the object must stay where it was built; the
// deleted copy operations in the header keep to that. The node serves only as the key under which
// the observer is registered.
PostCounter::PostCounter(const std::string& name) : name_(name), observer_(engine::Node::create()) {
    engine::NotificationCenter::instance().addObserver(observer_.get(), name_,
                                                       [this] { ++count_; });
}

PostCounter::~PostCounter() {
    // Must use the same node and name as the registration, or a later post would call into a
    // destroyed counter.
    engine::NotificationCenter::instance().removeObserver(observer_.get(), name_);
}

void PanelsTest::SetUp() {
    EngineTest::SetUp();
    engine::FileSystem::instance().addSearchPath("res");
    scene = engine::Scene::create();
    engine::Stage::instance().runWithScene(scene);
    step();
}

void PanelsTest::freshInstall() {
    const struct {
        int id;
        // In the tests, id 7 is the gold, 15 the chosen pet with -1 for none, and 19 to 21 the
        // levels of pets 0 to 2.
        int value;
    } values[] = {{2, 1}, {16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1},  {21, 1},   {8, 1},
                  {9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {15, -1}, {7, 1000}, {0, 0},
                  {1, 0}, {35, 1}, {36, 0}, {37, 0}, {38, 0}, {39, 0},  {40, 3}};
    for (const auto& v : values) {
        store(v.id, v.value);
    }
}

engine::Button* PanelsTest::addButtonBelow() {
    engine::Button* below = engine::Button::create("share_button/btn_ok.png");
    below->setPosition(20.0f, 20.0f);
    below->addTouchEventListener([this](engine::Widget*, engine::TouchEventType type) {
        // Only the end of a touch counts, so the other events of the same tap do not add to the
        // number.
        pressesBelow += type == engine::TouchEventType::Ended ? 1 : 0;
    });
    scene->addChild(below);
    return below;
}

void PanelsTest::tapNode(const engine::Node* node) {
    ASSERT_NE(node, nullptr);
    const engine::Size size = node->getContentSize();
    tapWorld(node->convertToWorldSpace(engine::Vec2(size.width / 2.0f, size.height / 2.0f)));
}

std::string PanelsTest::textOf(engine::Widget* widget) {
    return dialogkit::getText(widget);
}

int PanelsTest::soundCount(int id) const {
    return audio->timesPlayed(VXGameSound::effectFile(id));
}

int PanelsTest::stored(int id) {
    return VXGameSave::getDataById(id);
}

void PanelsTest::store(int id, int value) {
    VXGameSave::updateValue(id, value);
}

bool isInTree(const engine::Node* root, const engine::Node* child) {
    // Walks up from the child, so a node counts as being in its own tree, and a null child gives
    // false.
    for (const engine::Node* n = child; n != nullptr; n = n->getParent()) {
        if (n == root) {
            return true;
        }
    }
    return false;
}

}  // namespace panels
