/*
 * Builds input events by setting the fields their kind uses and leaving the others, frame
 * included, at their defaults, and compares events.
 */
#include "Input.h"

namespace front {

// Fields the kind does not use count too, so a leftover value there makes two events differ.
bool operator==(const InputEvent& a, const InputEvent& b) {
    return a.frame == b.frame && a.kind == b.kind && a.phase == b.phase && a.id == b.id &&
           a.x == b.x && a.y == b.y && a.code == b.code && a.pressed == b.pressed;
}

InputEvent touchEvent(engine::TouchPhase phase, int id, float x, float y) {
    InputEvent e;
    e.kind = InputEvent::Kind::Touch;
    e.phase = phase;
    e.id = id;
    e.x = x;
    e.y = y;
    return e;
}

InputEvent keyEvent(int code, bool pressed) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.code = code;
    e.pressed = pressed;
    return e;
}

InputEvent lifecycleEvent(InputEvent::Kind kind) {
    InputEvent e;
    e.kind = kind;
    return e;
}

}  // namespace front
