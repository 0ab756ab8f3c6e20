#pragma once
// Input recordings: everything a session needs to be played again exactly — the seed, the
// simulated clock's start, the frame rate and every input event with the frame it reached the
// game in. The text format is described in docs/formats/recording.md.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Events.h"

namespace desktop {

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

struct Recording {
    static constexpr char kMagic[] = "RUNA-RECORDING";
    static constexpr int kVersion = 1;

    uint64_t seed = 1;
    int64_t clockStartMicros = 0;
    int fps = 60;
    uint64_t frames = 0;             // how many frames the recorded session ran
    std::vector<InputEvent> events;  // in frame order
};

// The recording as text (always parseable by parseRecording).
std::string formatRecording(const Recording& recording);

// Reads a recording; nullopt with `error` set to one line saying what is wrong (with the line
// number) for anything that is not a complete recording of a known version.
std::optional<Recording> parseRecording(const std::string& text, std::string& error);

}  // namespace desktop
