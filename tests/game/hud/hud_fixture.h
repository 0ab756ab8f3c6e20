#pragma once
// A whole run scene seen from the HUD: the shared run scene of the test kit, with helpers that
// tap the HUD's buttons and dialogs the way a finger does and read the run back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Node.h"
#include "hud/VXGameGuide.h"
#include "run_scene.h"

namespace hudtest {

class HudTest : public testkit::RunSceneTest {
  protected:
    // A later run with the world standing still, past its start banner.
    void startStill(int mode = 0);
    // Kills the hero and steps the frame in which the control layer hands over.
    void killHero();

    // Taps the centre of `node` on screen (a touch down and up, one frame each).
    void tapNode(const engine::Node* node);

    // The HUD's modal box (results or revival) and its buttons by picture, or nullptr.
    engine::Node* messageBox() const;
    engine::Node* buttonShowing(const engine::Node* root, const std::string& picture) const;
    // Whether the node shows `picture` (a frame name or a file under the search path).
    static bool showsPicture(const engine::Node* node, const std::string& picture);
    // Every text of the labels below `root`, depth first in drawing order.
    static std::vector<std::string> textsUnder(const engine::Node* root);

    int stored(int id) const;
    // Whether the running scene (after any replacement) is the pre-run scene.
    bool inPropScene() const;
};

}  // namespace hudtest
