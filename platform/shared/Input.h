#pragma once
// What reaches the game from outside in a frame, as the front ends hand it over: touches in
// touch space, keys, and the app going to the background and coming back.

#include <cstdint>

#include "engine/Events.h"

namespace front {

struct InputEvent {
    enum class Kind { Touch, Key, Background, Foreground };
    uint64_t frame = 0;  // 0 = delivered in the first frame
    Kind kind = Kind::Touch;
    engine::TouchPhase phase = engine::TouchPhase::Began;  // touches
    int id = 0;                                            // touches
    float x = 0.0f;                                        // touches, touch space
    float y = 0.0f;                                        // touches, touch space
    int code = 0;                                          // keys
    bool pressed = false;                                  // keys
};

bool operator==(const InputEvent& a, const InputEvent& b);

// Where a front end hands its input over.
class InputSink {
  public:
    virtual ~InputSink() = default;
    // For the coming frame.
    virtual void queue(InputEvent event) = 0;
    // The app going to the background or coming back, at once (a phone may stop the process
    // before another frame runs).
    virtual void changeLifecycle(InputEvent::Kind kind) = 0;
};

InputEvent touchEvent(engine::TouchPhase phase, int id, float x, float y);
InputEvent keyEvent(int code, bool pressed);
InputEvent lifecycleEvent(InputEvent::Kind kind);

}  // namespace front
