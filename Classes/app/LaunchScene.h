#pragma once
// A stand-in for the first scene of a launch until the loading scene exists: a plain scene with
// a black colour layer that already answers the back key as the first scene must (it asks the
// host to leave), so the application object has something real to run.

#include "engine/Node.h"

class LaunchScene : public engine::Scene {
  public:
    static LaunchScene* createScene();
    bool init() override;

    LaunchScene() = default;
};
