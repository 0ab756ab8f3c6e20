/*
 * Builds a modal settings dialog from a layout and connects its widgets to the stored switches.
 * Creation sets the boxes from the store; afterwards a box event flips the stored value and
 * ignores the event's own arguments. Closing runs in stages: button release, slide, then removal
 * from the parent.
 */
#include "menus/VXSet.h"

#include "VXGameSave.h"
#include "VXGameSound.h"
#include "engine/Layout.h"
#include "menus/DialogKit.h"

namespace {
constexpr char kRunMusic[] = "res/sound/background.mp3";
}  // namespace

VXSet* VXSet::create() {
    return engine::createAutoreleased<VXSet>();
}

bool VXSet::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    dialogkit::swallowTouches(this);
    dialogkit::addBackdrop(this);
    engine::Widget* root = dialogkit::addLayout(this, "SetLayer.csb");
    if (root == nullptr) {
        // A dialog that cannot be closed would lock the menu: it is not made at all.
        return false;
    }
    if (auto* close = engine::findWidgetAs<engine::Button>(root, "btn_close")) {
        close->addTouchEventListener([this](engine::Widget* sender, engine::TouchEventType type) {
            menu_close(sender, type);
        });
    }
    // The layout shows both boxes selected; only a switch that is off needs changing.
    if (auto* music = engine::findWidgetAs<engine::CheckBox>(root, "chb_music")) {
        music->addEventListener(
            [this](engine::CheckBox* box, engine::CheckBoxEventType type) { setMusic(box, type); });
        if (!VXGameSave::getMusicSwitch()) {
            music->setSelected(false);
        }
    }
    if (auto* sound = engine::findWidgetAs<engine::CheckBox>(root, "chb_sound")) {
        sound->addEventListener(
            [this](engine::CheckBox* box, engine::CheckBoxEventType type) { setSound(box, type); });
        if (!VXGameSave::getSoundSwitch()) {
            sound->setSelected(false);
        }
    }
    return true;
}

void VXSet::bornOnScene() {
    dialogkit::slideIn(this);
}

void VXSet::menu_close(engine::Widget*, engine::TouchEventType event) {
    // A touch reports several phases to the same listener; acting on the release alone keeps one
    // tap from closing twice.
    if (event != engine::TouchEventType::Ended) {
        return;
    }
    dialogkit::playPress();
    // Removal is handed over as the slide's callback, so the dialog keeps its place in the scene
    // while it moves out.
    dialogkit::slideOut(this, [this] { callback_close(); });
}

void VXSet::callback_close() {
    removeFromParentAndCleanup(true);
}

void VXSet::setMusic(engine::CheckBox*, engine::CheckBoxEventType) {
    dialogkit::playPress();
    // The switch is stored before the music call, which receives a file and a loop flag but no
    // switch state. The call is made for both directions, off as well as on.
    VXGameSave::setMusicSwitch(!VXGameSave::getMusicSwitch());
    VXGameSound::sharedEngine()->playBackgroundMusic(kRunMusic, true);
}

void VXSet::setSound(engine::CheckBox*, engine::CheckBoxEventType) {
    VXGameSave::setSoundSwitch(!VXGameSave::getSoundSwitch());
}
