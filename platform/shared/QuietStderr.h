#pragma once
// Holds standard error shut while it lives. The sound and video libraries print their own lines
// when a machine has no sound card or no display (nine of them for a missing sound card, one
// about XDG_RUNTIME_DIR without a display); the front end says what matters in one line of its
// own instead. With debug lines on (--verbose) nothing is held back.

namespace front {

class QuietStderr {
  public:
    // Quiet unless the engine's log shows debug lines.
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;  // the real standard error while it is shut
};

}  // namespace front
