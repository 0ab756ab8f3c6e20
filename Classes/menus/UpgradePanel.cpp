/*
 * Runs a modal panel of three upgrade cards whose levels and gold live in the game store.
 * initPanel binds each card's widgets by numbered name, ties their events to menu_close, onSelect
 * and menu_upgrade, and draws the card through showCard. No level is cached: levelOf rereads the
 * store whenever one is needed. A purchase therefore goes from stored level to price to the two
 * stored values, and then back to the card and out as a broadcast.
 */
#include "menus/UpgradePanel.h"

#include <algorithm>

#include "GameData.h"
#include "VXGameSave.h"
#include "engine/Layout.h"
#include "engine/Notifications.h"
#include "engine/Services.h"
#include "menus/DialogKit.h"

using dialogkit::format;

// The bonus is linear in the level and cut to a whole percent: a base of 5 and a step of 2.5 give
// 12.5 at level 3, returned as 12. The row indexes the table unchecked.
int UpgradePanel::goldBonusPercent(int row, int level) {
    const float* r = kHeroPetData[row];
    return dialogkit::truncToInt(r[kGoldBonusBase] + static_cast<float>(level) * r[kGoldBonusStep]);
}

int UpgradePanel::scoreBonusPercent(int row, int level) {
    const float* r = kHeroPetData[row];
    return dialogkit::truncToInt(r[kScoreBonusBase] +
                                 static_cast<float>(level) * r[kScoreBonusStep]);
}

// The level is the one already reached, so this is the cost of going from it to the next;
// menu_upgrade must ask before it raises the level.
int UpgradePanel::upgradePrice(int row, int level) {
    const float* r = kHeroPetData[row];
    return dialogkit::truncToInt(r[kUpgradePriceBase] +
                                 static_cast<float>(level) * r[kUpgradePriceStep]);
}

// The table holds this as a float. A row's maximum must be above 0, because showCard divides by it
// and levelOf uses it as the upper bound of a clamp.
int UpgradePanel::maxLevel(int row) {
    return dialogkit::truncToInt(kHeroPetData[row][kMaxLevel]);
}

bool UpgradePanel::initPanel(const std::string& layoutFile, int selected) {
    if (!engine::Layer::init()) {
        return false;
    }
    dialogkit::swallowTouches(this);
    dialogkit::addBackdrop(this);
    engine::Widget* root = dialogkit::addLayout(this, layoutFile);
    if (root == nullptr) {
        // Without its layout the panel would block the scene below with no way to close it:
        // it is not made at all (the reader has said why).
        return false;
    }
    if (auto* close = engine::findWidgetAs<engine::Button>(root, "btn_close")) {
        close->addTouchEventListener([this](engine::Widget* sender, engine::TouchEventType type) {
            menu_close(sender, type);
        });
    }
    // The index is part of each widget name, so card 1 takes "chb_1", "tbf_lv_1" and so on. It
    // also selects the data row and the stored level, which keeps the three in step.
    for (int i = 0; i < kCards; ++i) {
        checkBoxes[i] = engine::findWidgetAs<engine::CheckBox>(root, format("chb_%d", i));
        selectMarks[i] = engine::findWidgetAs<engine::Widget>(root, format("Image_select_%d", i));
        levelTexts[i] = engine::findWidgetAs<engine::BitmapText>(root, format("tbf_lv_%d", i));
        levelBars[i] = engine::findWidgetAs<engine::LoadingBar>(root, format("LoadingBar_%d", i));
        upgradeButtons[i] = engine::findWidgetAs<engine::Button>(root, format("btn_upgrade_%d", i));
        goldBonusTexts[i] =
            engine::findWidgetAs<engine::BitmapText>(root, format("tbf_coin_%d", i));
        scoreBonusTexts[i] =
            engine::findWidgetAs<engine::BitmapText>(root, format("tbf_score_%d", i));
        // The price sits on its button: look there, so another card's price is never taken.
        priceTexts[i] = upgradeButtons[i] == nullptr
                            ? nullptr
                            : engine::findWidgetAs<engine::BitmapText>(upgradeButtons[i],
                                                                       format("tbf_upgrade_%d", i));

        if (checkBoxes[i] != nullptr) {
            // The handler receives only the box, so the tag is what carries the card number to it.
            checkBoxes[i]->setTag(i);
            checkBoxes[i]->addEventListener(
                [this](engine::CheckBox* box, engine::CheckBoxEventType type) {
                    onSelect(box, type);
                });
            if (selected == i) {
                checkBoxes[i]->setSelected(true);
            }
        }
        if (selectMarks[i] != nullptr && selected == i) {
            selectMarks[i]->setVisible(true);
        }
        if (upgradeButtons[i] != nullptr) {
            // menu_upgrade reads this tag back to learn which card was pressed.
            upgradeButtons[i]->setTag(i);
            upgradeButtons[i]->addTouchEventListener(
                [this](engine::Widget* sender, engine::TouchEventType type) {
                    menu_upgrade(sender, type);
                });
        }
        // Compares the raw value with the clamped one and only warns; the store is left as it is.
        // A stored -3 is shown as 0, and the next upgrade overwrites it with 1.
        const int stored = VXGameSave::getDataById(firstLevelId_ + i);
        if (stored != levelOf(i)) {
            engine::logWith(engine::LogLevel::Warning, "menus",
                            "stored value %d holds level %d, outside 0..%d; shown as %d",
                            firstLevelId_ + i, stored, maxLevel(firstRow_ + i), levelOf(i));
        }
        showCard(i, levelOf(i));
    }
    return true;
}

int UpgradePanel::levelOf(int card) const {
    const int stored = VXGameSave::getDataById(firstLevelId_ + card);
    return std::clamp(stored, 0, maxLevel(firstRow_ + card));
}

void UpgradePanel::showCard(int card, int level) {
    const int row = firstRow_ + card;
    dialogkit::setText(levelTexts[card], format("%d", level));
    if (levelBars[card] != nullptr) {
        // Computed in float, so level 3 of 12 fills 25 percent; integer division of level by
        // maximum would give 0 below the top.
        levelBars[card]->setPercent(static_cast<float>(level) * 100.0f /
                                    static_cast<float>(maxLevel(row)));
    }
    dialogkit::setText(goldBonusTexts[card], format("%d%s", goldBonusPercent(row, level), "%"));
    dialogkit::setText(scoreBonusTexts[card], format("%d%s", scoreBonusPercent(row, level), "%"));
    dialogkit::setText(priceTexts[card], format("%d", upgradePrice(row, level)));
}

void UpgradePanel::bornOnScene() {
    dialogkit::slideIn(this);
}

void UpgradePanel::menu_close(engine::Widget*, engine::TouchEventType event) {
    if (event != engine::TouchEventType::Ended) {
        return;
    }
    dialogkit::playPress();
    // Removal waits for the end of the slide, so the panel stays in the tree while it moves.
    dialogkit::slideOut(this, [this] { callback_close(); });
}

void UpgradePanel::callback_close() {
    // This can release the last reference to the panel, so no member may be touched after it.
    removeFromParentAndCleanup(true);
}

void UpgradePanel::menu_upgrade(engine::Widget* button, engine::TouchEventType event) {
    if (event != engine::TouchEventType::Ended || button == nullptr) {
        return;
    }
    dialogkit::playPress();
    const int card = button->getTag();
    // The tag is about to select a data row and index the widget arrays, so a value outside 0..2
    // stops here.
    if (card < 0 || card >= kCards) {
        return;
    }
    const int row = firstRow_ + card;
    int level = levelOf(card);
    if (maxLevel(row) <= level) {
        // The last upgrade leaves the button up; the press after it takes it away.
        button->setVisible(false);
        button->setEnabled(false);
        return;
    }
    const int price = upgradePrice(row, level);
    const int gold = VXGameSave::getDataById(StoreId::kGold);
    // Gold equal to the price is enough: 500 against 500 buys and leaves 0. With less, nothing is
    // written and the card stays as drawn.
    if (gold < price) {
        return;
    }
    ++level;
    {
        // Payment and level belong together, so both writes share one transaction. The braces end
        // it before the card is redrawn and the broadcast goes out.
        VXGameSave::Transaction upgrade;
        VXGameSave::updateValue(StoreId::kGold, gold - price);
        VXGameSave::updateValue(firstLevelId_ + card, level);
    }
    showCard(card, level);
    // Posted last, so a listener that rereads the gold finds the reduced amount.
    engine::NotificationCenter::instance().post(dialogkit::kEventBuyCoin);
}
