#pragma once
// The command line of `runa`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct Screenshot {
    uint64_t frame = 0;  // taken once this many frames have been drawn (1 = the first)
    std::string file;
};

// Input given on the command line (for tests and quick looks): a tap at a touch-space point, or a
// key pressed and released.
struct ScriptedInput {
    enum class Kind { Tap, Key };
    Kind kind = Kind::Tap;
    uint64_t frame = 0;  // delivered in this frame (1 = the first)
    float x = 0.0f;
    float y = 0.0f;
    int code = 0;
};

// --pet none.
inline constexpr int kNoPet = -1;

struct Options {
    bool help = false;
    bool headless = false;
    bool mute = false;
    bool verbose = false;  // debug lines and the libraries' own messages too
    // "": a new temporary folder headless (removed at the end), the per-user folder in a window.
    std::string dataDir;
    std::string resRoot;             // "" = the source tree (the folder holding res/)
    std::optional<uint64_t> frames;  // none: until the window closes (window), 600 (headless)
    int fps = 60;
    std::optional<uint64_t> seed;             // none: 1 headless, the time of day in a window
    std::optional<int64_t> clockStartMicros;  // none: 2026-03-10T12:00:00Z headless
    std::vector<Screenshot> screenshots;
    std::string sceneShots;  // "" none; else a folder for a picture of every screen shown
    std::string report;      // "" none, "-" standard output
    std::string record;
    std::string replay;
    // With --replay and --data-dir: the folder's save is replaced by the recording's start and
    // kept as the replay leaves it. Otherwise a replay never touches a data folder.
    bool keepReplaySave = false;
    std::vector<ScriptedInput> inputs;
    bool autoplay = false;
    std::string start;  // "" or "run"
    // --mode: the bot's mode button and the mode of --start run (0 normal, 1 fast, 2 bounty).
    std::optional<int> mode;
    // --hero and --pet of --start run; none: the save's own choice. The pet may be kNoPet.
    std::optional<int> hero;
    std::optional<int> pet;
    std::optional<int> runs;  // the bot's finished runs before it stops
};

// The default start of the headless clock: 2026-03-10 12:00:00 UTC.
inline constexpr int64_t kDefaultClockStartMicros = 1773144000LL * 1000000LL;

// Parses argv[1..]; nullopt with `error` set to one line for anything it cannot use, or for
// options that cannot be honoured together (--runs without --autoplay, --hero without
// --start run, --seed with --replay, ...).
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string& error);

// "2026-03-10", "2026-03-10T12:00:00", "2026-03-10T12:00:00Z" or "2026-03-10 12:00:00" (UTC), or
// whole seconds since 1970; microseconds since 1970, or nullopt.
std::optional<int64_t> parseClockStart(const std::string& text);
// The instant as "YYYY-MM-DDTHH:MM:SSZ".
std::string formatInstant(int64_t micros);

const char* usageText();

}  // namespace desktop
