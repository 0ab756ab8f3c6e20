/*
 * Builds a sign-in panel in two stages and pays the offered reward at most once. Creation only
 * loads the layout; entering the scene attaches it, finds its widgets and reads the chosen day, so
 * the day must be set between the two. Claiming stores the new gold, posts an event for the gold
 * displays and then leaves by the same path as the close button.
 */
#include "menus/VXSign.h"

#include "VXGameSave.h"
#include "engine/Layout.h"
#include "engine/Notifications.h"
#include "menus/DialogKit.h"

VXSign* VXSign::create() {
    return engine::createAutoreleased<VXSign>();
}

bool VXSign::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    // Read now so that a panel without its layout, which could never be closed, is not made at
    // all; it joins the panel when the panel is built.
    layout = engine::LayoutReader::load("signLayer.csb");
    return layout.get() != nullptr;
}

void VXSign::onEnter() {
    engine::Layer::onEnter();
    // A node can enter a scene more than once; without this flag a second entry would add the
    // backdrop and listeners again.
    if (!built) {
        built = true;
        build();
    }
}

void VXSign::build() {
    dialogkit::swallowTouches(this);
    dialogkit::addBackdrop(this);
    engine::Widget* root = layout.get();
    if (root == nullptr) {
        return;
    }
    // The panel becomes the layout's parent before the RefPtr lets go below, so the root stays
    // owned throughout and the raw pointer remains usable for the lookups.
    addChild(root, 1);
    layout.reset();
    for (int i = 0; i < kDayMarks; ++i) {
        dayMarks[i] =
            engine::findWidgetAs<engine::Widget>(root, dialogkit::format("Image_%d", i + 1));
        if (dayMarks[i] != nullptr) {
            dayMarks[i]->setVisible(false);
        }
    }
    auto* close = engine::findWidgetAs<engine::Button>(root, "btn_close");
    if (close != nullptr) {
        close->addTouchEventListener([this](engine::Widget* sender, engine::TouchEventType type) {
            menu_close(sender, type);
        });
    }
    claimButton = engine::findWidgetAs<engine::Button>(root, "btn_buy");
    if (claimButton != nullptr) {
        claimButton->addTouchEventListener(
            [this](engine::Widget* sender, engine::TouchEventType type) {
                menu_complete(sender, type);
            });
    }
    if (SelectDay == -1) {
        if (claimButton != nullptr) {
            claimButton->setVisible(false);
        }
        if (close != nullptr) {
            close->setVisible(true);
        }
    }
    // The marks follow the stored offer, not SelectDay, so a panel opened for viewing shows them
    // too.
    setSignDay(VXGameSave::getDataById(StoreId::kSignOffered));
}

void VXSign::setSignDay(int day) {
    for (int i = 0; i < kDayMarks; ++i) {
        if (dayMarks[i] != nullptr) {
            // With day 2 the indexes 0, 1 and 2 are shown, that is Image_1 to Image_3. A day of -1
            // hides the whole row, and 6 or more shows it in full.
            dayMarks[i]->setVisible(i <= day);
        }
    }
}

void VXSign::bornOnScene() {
    dialogkit::slideIn(this);
}

void VXSign::menu_close(engine::Widget*, engine::TouchEventType event) {
    if (event != engine::TouchEventType::Ended) {
        return;
    }
    dialogkit::playPress();
    dialogkit::slideOut(this, [this] { callback_close(); });
}

void VXSign::callback_close() {
    removeFromParentAndCleanup(true);
}

void VXSign::menu_complete(engine::Widget* sender, engine::TouchEventType event) {
    if (event != engine::TouchEventType::Ended) {
        return;
    }
    dialogkit::playPress();
    if (claimButton != nullptr) {
        claimButton->setVisible(false);
    }
    const int day = SelectDay;
    if (day < 0 || rewardPaid) {
        return;
    }
    // Set before the gold is written and the event is posted, so a repeated call arriving in
    // between finds the reward already paid.
    rewardPaid = true;
    const int gold = VXGameSave::getDataById(StoreId::kGold);
    // Day index 2 pays 3000. The reward is 64-bit, and the saturating sum keeps a large balance
    // from wrapping when it goes back into an int. The store is written before the event, so
    // observers read the new total.
    VXGameSave::updateValue(StoreId::kGold, dialogkit::addSaturated(gold, rewardForDay(day)));
    engine::NotificationCenter::instance().post(dialogkit::kEventBuyCoin);
    menu_close(sender, engine::TouchEventType::Ended);
}
