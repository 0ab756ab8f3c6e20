#pragma once
// The daily sign-in panel: seven day marks, a claim button and a close button.
//
// The pre-run scene opens it as an offer (SelectDay 0..7, reward (SelectDay + 1) x 1000 gold);
// the start menu opens it for viewing only (SelectDay -1, no claim button). The panel is built
// when it enters the scene, so that the opener can set SelectDay first.

#include <cstdint>

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Widgets.h"

class VXSign : public engine::Layer {
  public:
    static constexpr int kDayMarks = 7;

    static VXSign* create();
    // The base layer's set-up and the reading of the layout; the panel itself is built by
    // onEnter. Fails when the layout cannot be read.
    bool init() override;
    // Builds the panel the first time it enters: modal base, layout "signLayer.csb", the marks
    // of the last offer, and the buttons.
    void onEnter() override;

    // Puts the panel at (0, 600) and slides it to (0, 0) in 0.2 s.
    void bornOnScene();
    // On release: press sound, slide back up, then callback_close().
    void menu_close(engine::Widget* sender, engine::TouchEventType event);
    // Removes the panel from its parent with clean-up.
    void callback_close();
    // On release: hides the claim button, pays the offered day's reward and closes.
    void menu_complete(engine::Widget* sender, engine::TouchEventType event);
    // Shows day marks 1 .. day + 1 and hides the others.
    void setSignDay(int day);

    // The day index whose reward the panel offers, -1 for none.
    virtual int getSelectDay() const { return SelectDay; }
    virtual void setSelectDay(int day) { SelectDay = day; }

    // The day marks "Image_1" .. "Image_7", day 1 first (null where the layout lacks one).
    engine::Widget* dayMarks[kDayMarks] = {};

    // Reward in gold for day index `day`.
    static int64_t rewardForDay(int day) { return (static_cast<int64_t>(day) + 1) * 1000; }

    VXSign() = default;

  private:
    void build();

    int SelectDay = -1;
    engine::RefPtr<engine::Widget> layout;  // "signLayer.csb" from creation until the build
    engine::Button* claimButton = nullptr;  // "btn_buy"; null before the build
    bool built = false;
    bool rewardPaid = false;  // one panel pays once, whatever reaches menu_complete
};
