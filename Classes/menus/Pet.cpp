/*
 * Supplies the shared upgrade panel with the pet layout and the stored choice, and saves a tap as
 * a selection or as none. selectPet updates boxes, store and marks before it posts its event.
 */
#include "menus/Pet.h"

#include "VXGameSave.h"
#include "engine/Notifications.h"
#include "menus/DialogKit.h"

Pet* Pet::create() {
    return engine::createAutoreleased<Pet>();
}

bool Pet::init() {
    return initPanel("PetLayer.csb", VXGameSave::getHeroPet());
}

void Pet::selectPet(engine::CheckBox* checkBox, engine::CheckBoxEventType) {
    dialogkit::playPress();
    if (checkBox == nullptr) {
        return;
    }
    const int tapped = checkBox->getTag();
    if (tapped < 0 || tapped >= kCards) {
        return;
    }
    for (int i = 0; i < kCards; ++i) {
        if (checkBoxes[i] == nullptr) {
            continue;
        }
        if (i != tapped) {
            checkBoxes[i]->setSelected(false);
        } else if (checkBoxes[i]->isSelected()) {
            checkBoxes[i]->setSelected(true);
            VXGameSave::updateHeroPet(tapped);
        } else {
            checkBoxes[i]->setSelected(false);
            // -1 stands for no pet; PropScene::selectPet then shows none.
            VXGameSave::updateHeroPet(-1);
        }
    }
    for (int i = 0; i < kCards; ++i) {
        if (selectMarks[i] == nullptr) {
            continue;
        }
        // The tapped mark flips from its own visibility, not from the box, so box and mark have to
        // start out in step.
        selectMarks[i]->setVisible(i == tapped ? !selectMarks[i]->isVisible() : false);
    }
    engine::NotificationCenter::instance().post(kEventSelectPet);
}
