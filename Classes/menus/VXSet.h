#pragma once
// The settings dialog over the start menu: music and sound-effect switches.
//
// A box shown selected means its switch is on. The switches are toggled from their stored
// state rather than copied from the box, so box and switch agree as long as the box started in
// the state the creation step gave it.

#include "engine/Node.h"
#include "engine/Widgets.h"

class VXSet : public engine::Layer {
  public:
    static VXSet* create();
    // Modal base, layout "SetLayer.csb", the close button and both switch boxes.
    bool init() override;

    // Puts the dialog at (0, 600) and slides it to (0, 0) in 0.2 s.
    void bornOnScene();
    // On release: press sound, slide back up, then callback_close().
    void menu_close(engine::Widget* sender, engine::TouchEventType event);
    // Removes the dialog from its parent with clean-up.
    void callback_close();
    // Flips the music switch and restarts the music so the new switch applies at once.
    void setMusic(engine::CheckBox* sender, engine::CheckBoxEventType event);
    // Flips the sound-effect switch (silently).
    void setSound(engine::CheckBox* sender, engine::CheckBoxEventType event);

    VXSet() = default;
};
