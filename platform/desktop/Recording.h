#pragma once
// Input recordings: everything a session needs to be played again exactly — the seed, the
// simulated clock's start, the frame rate, the save it started from, how it started, every input
// event with the frame it reached the game in, and a hash of the game's state every simulated
// second, so that a replay that goes another way is caught where it does. The text format is
// described in docs/formats/recording.md; version 1 files (no save, no hashes) are still read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Input.h"

namespace desktop {

using front::InputEvent;

// The save a session started from: what the settings file held when the store opened.
struct RecordedSave {
    // How the store found its file: "absent", "loaded", "damaged" (read in part) or "refused"
    // (there but unusable: the game then plays on without saving and says so).
    std::string file = "absent";
    // The entries as the settings file's text (its header first); empty for "absent" and
    // "refused".
    std::string text;
};

// A session that went straight into a run (--start run), with the choices it resolved.
struct RecordedStart {
    int mode = 0;
    int hero = 0;
    int pet = -1;  // -1: no pet
};

// The game's state hash after frame `frame` had run (see StateHash.h).
struct StateCheck {
    uint64_t frame = 0;
    uint64_t hash = 0;
};

struct Recording {
    static constexpr char kMagic[] = "RUNA-RECORDING";
    static constexpr int kVersion = 2;

    int version = kVersion;  // of the file it was read from
    uint64_t seed = 1;
    int64_t clockStartMicros = 0;
    int fps = 60;
    uint64_t frames = 0;               // how many frames the recorded session ran
    std::optional<RecordedSave> save;  // none in version 1 files
    std::optional<RecordedStart> start;
    std::vector<StateCheck> checks;  // in frame order
    std::vector<InputEvent> events;  // in frame order
};

// The recording as text in the current version (always parseable by parseRecording).
std::string formatRecording(const Recording& recording);

// Reads a recording; nullopt with `error` set to one line saying what is wrong (with the line
// number) for anything that is not a complete recording of a known version. A recording of 0
// frames is refused: there is nothing in it to play.
std::optional<Recording> parseRecording(const std::string& text, std::string& error);

}  // namespace desktop
