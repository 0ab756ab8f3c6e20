#pragma once
// The run scene: the control layer (world, hero, buttons, power bar) with the HUD above it.
// The tutorial adds its guide to this layer too, at z-order and tag 11000.

#include "engine/Node.h"

class VXGameScene : public engine::Layer {
  public:
    // A new scene holding one run; the pre-run scene replaces itself with it.
    static engine::Scene* scene();
    static VXGameScene* create();
    // Adds the control layer, then the HUD (drawn above it), and links the two.
    bool init() override;

    VXGameScene() = default;

  protected:
    ~VXGameScene() override = default;
};
