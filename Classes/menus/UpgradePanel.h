#pragma once
// What the hero and pet panels share: three cards, each with a selection box and mark, level,
// level bar, gold and score bonus and an upgrade button with its price, bound to the widgets of
// the panel's layout and fed from a block of three rows of the hero and pet data table.

#include <string>

#include "engine/Node.h"
#include "engine/Widgets.h"

class UpgradePanel : public engine::Layer {
  public:
    static constexpr int kCards = 3;

    // Puts the panel at (0, 600) and slides it to (0, 0) in 0.2 s.
    void bornOnScene();
    // On release: slides the panel back up, then callback_close().
    void menu_close(engine::Widget* sender, engine::TouchEventType event);
    // Removes the panel from its parent with clean-up.
    void callback_close();
    // On release: upgrades the card of the button's tag for gold, or hides the button at the
    // maximum level.
    void menu_upgrade(engine::Widget* button, engine::TouchEventType event);

    // The widgets of card i, bound by the creation step (null where the layout lacks one).
    engine::CheckBox* checkBoxes[kCards] = {};
    engine::Widget* selectMarks[kCards] = {};
    engine::BitmapText* levelTexts[kCards] = {};
    engine::LoadingBar* levelBars[kCards] = {};
    engine::Button* upgradeButtons[kCards] = {};
    engine::BitmapText* priceTexts[kCards] = {};
    engine::BitmapText* goldBonusTexts[kCards] = {};
    engine::BitmapText* scoreBonusTexts[kCards] = {};

    // Figures of a data row at level L: bonus percents and the price of the next upgrade.
    static int goldBonusPercent(int row, int level);
    static int scoreBonusPercent(int row, int level);
    static int upgradePrice(int row, int level);
    static int maxLevel(int row);

  protected:
    // `firstRow`: data row of card 0; `firstLevelId`: stored value of card 0's level.
    UpgradePanel(int firstRow, int firstLevelId)
        : firstRow_(firstRow), firstLevelId_(firstLevelId) {}

    // The modal base, the layout and every card; `selected` is the card shown selected (-1 for
    // none). Selection boxes call onSelect.
    bool initPanel(const std::string& layoutFile, int selected);
    virtual void onSelect(engine::CheckBox* checkBox, engine::CheckBoxEventType event) = 0;

    // Level of card i as stored, kept within 0 and its maximum so a damaged store shows sense.
    int levelOf(int card) const;
    // Writes level, bar, bonuses and price of card i for level L.
    void showCard(int card, int level);

  private:
    int firstRow_;
    int firstLevelId_;
};
