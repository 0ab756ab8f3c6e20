#pragma once
// The hero panel: a dialog over the pre-run scene where the hero of the next runs is chosen and
// heroes are upgraded for gold, which raises their gold and score bonuses.

#include "menus/UpgradePanel.h"

// Broadcast after the hero selection changed.
inline constexpr char kEventSelectHero[] = "TAG_SELECT_HERO";

class Hero : public UpgradePanel {
  public:
    static Hero* create();
    // Modal base, layout "HeroLayer.csb", the three hero cards from the store.
    bool init() override;

    // Makes the tapped box's hero the selected one (a tap on the selected hero keeps it).
    void selectHero(engine::CheckBox* checkBox, engine::CheckBoxEventType event);

    Hero() : UpgradePanel(0, 16) {}

  protected:
    void onSelect(engine::CheckBox* checkBox, engine::CheckBoxEventType event) override {
        selectHero(checkBox, event);
    }
};
