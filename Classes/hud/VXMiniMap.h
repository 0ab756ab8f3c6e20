#pragma once
// The power bar of a run: a bar at the bottom of the screen and its percentage. The control layer
// fills it from the score and drains it in super mode; the bar only keeps and shows the value.
// It is a child of the control layer, so it pauses with the run.

#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/ProgressBar.h"

class VXMiniMap : public engine::Layer {
  public:
    static VXMiniMap* create();

    // The base layer's creation step, then initValues and initUI.
    bool init() override;
    void initValues();
    void initUI();

    // Changes the fill by `delta` percentage points, kept within 0 to 100.
    void updatePowerBar(float delta);
    float getPercentOfPowerBar() const { return powerPercent; }

    float powerPercent = 0.0f;
    engine::ProgressBar* powerBar = nullptr;
    engine::CharMapLabel* powerLabel = nullptr;

    VXMiniMap() = default;

  protected:
    ~VXMiniMap() override = default;

  private:
    // The whole percent the label shows: the fill changes every frame, its text seldom.
    int shownPercent_ = 0;
};
