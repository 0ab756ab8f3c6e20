#include "VXMessageBox.h"

#include "engine/Events.h"
#include "engine/Stage.h"

namespace {
constexpr engine::Color4 kBackdrop{0, 0, 0, 160};
}

VXMessageBox* VXMessageBox::create(int kind) {
    return engine::createAutoreleased<VXMessageBox>(kind);
}

bool VXMessageBox::init(int /*kind*/) {
    if (!engine::Layer::init()) {
        return false;
    }
    addChild(engine::ColorLayer::create(kBackdrop));

    engine::TouchListener* listener = engine::TouchListener::create();
    listener->setSwallowTouches(true);
    // Claiming every touch is what makes the box modal: nothing below it hears a tap.
    listener->onTouchBegan = [](engine::Touch*) { return true; };
    engine::Stage::instance().events().addTouchListener(listener, this);
    return true;
}
