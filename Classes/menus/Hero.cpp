/*
 * Supplies the shared upgrade panel with the hero layout and the stored choice, and turns a tap on
 * a box into a saved selection. selectHero posts its event last, so that listeners read the new
 * choice.
 */
#include "menus/Hero.h"

#include "VXGameSave.h"
#include "engine/Notifications.h"
#include "menus/DialogKit.h"

Hero* Hero::create() {
    return engine::createAutoreleased<Hero>();
}

bool Hero::init() {
    return initPanel("HeroLayer.csb", VXGameSave::getHeroSelect());
}

void Hero::selectHero(engine::CheckBox* checkBox, engine::CheckBoxEventType) {
    dialogkit::playPress();
    if (checkBox == nullptr) {
        return;
    }
    const int chosen = checkBox->getTag();
    if (chosen < 0 || chosen >= kCards) {
        return;
    }
    for (int i = 0; i < kCards; ++i) {
        if (checkBoxes[i] != nullptr) {
            // The tapped box is set as well, which undoes its own toggle when the selected hero is
            // tapped again.
            checkBoxes[i]->setSelected(i == chosen);
        }
    }
    VXGameSave::updateHeroSelect(chosen);
    for (int i = 0; i < kCards; ++i) {
        if (selectMarks[i] != nullptr) {
            selectMarks[i]->setVisible(i == chosen);
        }
    }
    engine::NotificationCenter::instance().post(kEventSelectHero);
}
