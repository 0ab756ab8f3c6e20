#pragma once
// The pre-run scene, where props are bought and a run is started.

#include "engine/Node.h"

class PropScene : public engine::Layer {
  public:
    static engine::Scene* createScene();
    static PropScene* create();
    bool init() override;

    PropScene() = default;
};
