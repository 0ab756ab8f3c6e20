#pragma once
// The pet panel: like the hero panel for the three pets, except that the selected pet can be
// deselected, so that runs are made without a pet.

#include "menus/UpgradePanel.h"

// Broadcast after the pet selection changed.
inline constexpr char kEventSelectPet[] = "TAG_SELECT_PET";

class Pet : public UpgradePanel {
  public:
    static Pet* create();
    // Modal base, layout "PetLayer.csb", the three pet cards from the store.
    bool init() override;

    // The tapped box has already toggled itself: selected makes its pet the one, unselected
    // leaves the player without a pet.
    void selectPet(engine::CheckBox* checkBox, engine::CheckBoxEventType event);

    Pet() : UpgradePanel(3, 19) {}

  protected:
    void onSelect(engine::CheckBox* checkBox, engine::CheckBoxEventType event) override {
        selectPet(checkBox, event);
    }
};
