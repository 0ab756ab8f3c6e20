/*
 * Turns the command line into an Options value, or into nothing plus an error text. parseOptions
 * steps through argv with an ArgReader and offers each argument to the option groups in turn until
 * one claims or refuses it. The groups write straight into the Options being built and fetch their
 * values through the same reader, which writes refusals into the caller's error string. Once all
 * arguments are read, combinationError judges them together. parseClockStart and formatInstant
 * convert between text and microseconds since 1970.
 */
#include "Options.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "TextNumbers.h"
#include "engine/UtcCalendar.h"

namespace desktop {

namespace {

// Upper bound for --frames and for the FRAME part of --tap, --key and --screenshot.
constexpr uint64_t kMaxFrames = 100000000ull;

// Touch positions beyond this are no real input (the design area is 800 x 480).
constexpr float kMaxCoordinate = 100000.0f;

// "FRAME:REST" -> frame and rest.
bool frameAndRest(const std::string& s, uint64_t& frame, std::string& rest) {
    // The first colon splits, so the rest may hold more of them: "10:a:b.png" gives frame 10 and
    // "a:b.png".
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos || colon + 1 >= s.size()) {
        return false;
    }
    rest = s.substr(colon + 1);
    // Frame 0 is refused, since frames count from 1. rest is already filled here even when the
    // number turns out bad, so callers must look at the result first.
    return parseUnsigned(s.substr(0, colon), kMaxFrames, frame) && frame > 0;
}

}  // namespace

// Accepts epoch seconds, a date, or a date with time. The plain number is tried first, so "2026"
// means 2026 seconds after 1970, not a year.
std::optional<int64_t> parseClockStart(const std::string& text) {
    uint64_t seconds = 0;
    // The bound keeps the product below in range: 2^40 seconds is about 1.1e18 microseconds, and
    // int64_t holds about 9.2e18.
    if (parseUnsigned(text, 1ull << 40, seconds)) {
        return static_cast<int64_t>(seconds) * 1000000LL;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    int used = 0;
    bool ok = false;
    // %n stores how many characters were read and does not count towards the 3. "2026-03-10" gives
    // used = 10, its full length; with a time behind it the lengths differ and the longer pattern
    // gets its turn. A bare date leaves the time at midnight.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 &&
        static_cast<std::size_t>(used) == text.size()) {
        ok = true;
    } else if (std::sscanf(text.c_str(), "%4d-%2d-%2d%*1[T ]%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi,
                           &s, &used) == 6) {
        // Only a single "Z" may follow the seconds. For "2026-03-10T12:00:00Z" used is 19 and the
        // rest is "Z"; the T or space is matched but suppressed, so six conversions are counted.
        const std::string rest = text.substr(static_cast<std::size_t>(used));
        ok = rest.empty() || rest == "Z";
    }
    // Day 31 passes here for every month, and second 60 passes as the notation of a leap second;
    // whether the date exists is left to utcMicros.
    if (!ok || y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 ||
        s > 60) {
        return std::nullopt;
    }
    // Nothing for 31 February and the like. Not timegm: its 32-bit time_t on 32-bit ARM ends
    // in 2038.
    return engine::utcMicros(y, mo, d, h, mi, s);
}

// Writes whole seconds, dropping any fraction, in the date and time form that parseClockStart
// reads.
std::string formatInstant(int64_t micros) {
    const engine::UtcTime t = engine::utcTimeOf(micros);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
                  static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// Ranges and choices are spelled out by hand in this text, so a change to the bounds or tables
// below needs the same change here. The result is a string literal: the caller frees nothing.
const char* usageText() {
    return "usage: runa [options]\n"
           "  --headless              no window, no sound: offscreen renderer, fixed frames\n"
           "  --frames N              stop after N frames (headless default 600)\n"
           "  --fps N                 frames per second of simulated time (default 60)\n"
           "  --data-dir DIR          where the settings file lives; without it a window uses\n"
           "                          the per-user folder, and a headless session a new\n"
           "                          temporary folder of its own, removed at the end (it never\n"
           "                          touches the player's save)\n"
           "  --res DIR               folder holding the asset pack res/ (default: source tree)\n"
           "  --screenshot FRAME:FILE save a PNG once FRAME frames are drawn (repeatable)\n"
           "  --scene-shots DIR       save a PNG of every screen the session shows into DIR\n"
           "  --seed N                seed of every random source\n"
           "  --clock-start WHEN      simulated clock start: 2026-03-10[T12:00:00Z] or epoch s\n"
           "  --report FILE|-         write a JSON report at the end (- = standard output)\n"
           "  --record FILE           write the seed, clock start, the save the session started\n"
           "                          from, a state hash every second and every input event\n"
           "  --replay FILE           play a recording back (headless or in the window) on a\n"
           "                          temporary copy of its save; exit status 4 if it goes\n"
           "                          another way\n"
           "  --keep-replay-save      with --replay --data-dir DIR: replay in DIR (its save is\n"
           "                          replaced by the recording's) and keep what it leaves\n"
           "  --tap FRAME:X,Y         touch-space tap delivered in FRAME (repeatable)\n"
           "  --key FRAME:CODE        key press delivered in FRAME, release after (6 = back)\n"
           "  --mute                  no sound in the window\n"
           "  --verbose               debug lines, and the sound and video libraries' messages\n"
           "  --start run [--mode M] [--hero H] [--pet P|none]\n"
           "                          enter a run directly (mode 0 normal, 1 fast, 2 bounty;\n"
           "                          hero 0..2, pet 0..2; without --hero or --pet the save's\n"
           "                          own choice)\n"
           "  --autoplay [--mode M] [--runs N]\n"
           "                          let the bot play (mode M, N finished runs, then stop)\n"
           "exit status: 0 done, 1 an output could not be written, 2 options that cannot be\n"
           "honoured, 3 a headless session stopped making progress, 4 a replay went another way\n";
}

namespace {

// One option's turn: not this group's option, read, or refused (the error is set).
enum class Parsed { NotMine, Done, Refused };

// Walks argv, handing out each option's value.
class ArgReader {
  public:
    // Keeps references and pointers only: argv and the error string must outlive the reader.
    ArgReader(int argc, const char* const* argv, std::string& error)
        : argc_(argc), argv_(argv), error_(error) {}

    // Steps before comparing, and i_ starts at 0, so the program name in argv[0] is skipped.
    // take() may only follow a true result.
    bool next() { return ++i_ < argc_; }
    const std::string& arg() const { return arg_; }
    void take() { arg_ = argv_[i_]; }

    // The option's value; false (error set) when the command line ends first.
    bool value(std::string& out) {
        // The next argument is taken as it stands, even with a leading dash, which is what lets
        // "--report -" work.
        if (i_ + 1 >= argc_) {
            return refuse(arg_ + " needs a value");
        }
        // Moving i_ keeps the main loop from reading the value as an option. arg_ stays the
        // option's name, so references from arg() hold good for error messages.
        out = argv_[++i_];
        return true;
    }
    // A whole number in [min, max].
    bool count(uint64_t min, uint64_t max, uint64_t& out) {
        std::string v;
        if (!value(v)) {
            return false;
        }
        if (!parseUnsigned(v, max, out)) {
            return refuse(arg_ + " takes a whole number up to " + std::to_string(max) + ", not \"" +
                          v + "\"");
        }
        // The lower bound is checked apart from the upper one to give its own message: "--frames
        // 0" parses, then fails as below 1.
        if (out < min) {
            return refuse(arg_ + " must be at least " + std::to_string(min));
        }
        return true;
    }
    // The result is false every time, so a check can be written as "condition || refuse(...)" and
    // sets the error only when the condition fails.
    bool refuse(const std::string& why) {
        error_ = why;
        return false;
    }
    Parsed result(bool ok) const { return ok ? Parsed::Done : Parsed::Refused; }

  private:
    int argc_;
    const char* const* argv_;
    std::string& error_;
    int i_ = 0;
    std::string arg_;
};

Parsed switchOption(ArgReader& in, Options& o) {
    // Each row ties a name to a member of Options, so a new plain switch needs only a row here.
    static const struct {
        const char* name;
        bool Options::*field;
    } kSwitches[] = {
        {"--help", &Options::help},
        {"-h", &Options::help},
        {"--headless", &Options::headless},
        {"--mute", &Options::mute},
        {"--verbose", &Options::verbose},
        {"--autoplay", &Options::autoplay},
        {"--keep-replay-save", &Options::keepReplaySave},
    };
    for (const auto& s : kSwitches) {
        if (in.arg() == s.name) {
            o.*(s.field) = true;
            return Parsed::Done;
        }
    }
    return Parsed::NotMine;
}

Parsed textOption(ArgReader& in, Options& o) {
    static const struct {
        const char* name;
        std::string Options::*field;
    } kTexts[] = {
        {"--data-dir", &Options::dataDir}, {"--res", &Options::resRoot},
        {"--report", &Options::report},    {"--record", &Options::record},
        {"--replay", &Options::replay},    {"--scene-shots", &Options::sceneShots},
    };
    for (const auto& t : kTexts) {
        if (in.arg() == t.name) {
            // The value lands directly in the option's field, so a repeated option keeps the last
            // one.
            if (!in.value(o.*(t.field))) {
                return Parsed::Refused;
            }
            // An empty value is refused because an empty field stands for "not given", as
            // combinationError reads replay and dataDir.
            return in.result(!(o.*(t.field)).empty() || in.refuse(in.arg() + " needs a value"));
        }
    }
    return Parsed::NotMine;
}

// The choices of a run: mode, hero, pet; and how many runs the bot plays.
Parsed runOption(ArgReader& in, Options& o) {
    const std::string& arg = in.arg();
    if (arg == "--start") {
        if (!in.value(o.start)) {
            return Parsed::Refused;
        }
        return in.result(o.start == "run" ||
                         in.refuse("--start knows only \"run\", not \"" + o.start + "\""));
    }
    if (arg == "--pet") {
        std::string v;
        if (!in.value(v)) {
            return Parsed::Refused;
        }
        uint64_t n = 0;
        // "none" is a choice of its own, stored as kNoPet; leaving --pet out instead keeps the
        // save's pet.
        if (v == "none") {
            o.pet = kNoPet;
        } else if (parseUnsigned(v, 2, n)) {
            o.pet = static_cast<int>(n);
        } else {
            return in.result(in.refuse("unknown pet \"" + v + "\": pets are 0, 1 and 2, or none"));
        }
        return Parsed::Done;
    }
    static const struct {
        const char* name;
        // Optional, so that a given 0 differs from no choice: "--mode 0" still counts as given in
        // combinationError.
        std::optional<int> Options::*field;
        uint64_t max;
        const char* known;
    } kChoices[] = {
        {"--mode", &Options::mode, 2, "modes are 0 normal, 1 fast and 2 bounty"},
        {"--hero", &Options::hero, 2, "heroes are 0, 1 and 2"},
    };
    for (const auto& c : kChoices) {
        if (arg != c.name) {
            continue;
        }
        std::string v;
        uint64_t n = 0;
        if (!in.value(v)) {
            return Parsed::Refused;
        }
        if (!parseUnsigned(v, c.max, n)) {
            // substr(2) drops the dashes: "--hero 5" is over the maximum of 2 and reports unknown
            // hero "5".
            return in.result(in.refuse("unknown " + arg.substr(2) + " \"" + v + "\": " + c.known));
        }
        o.*(c.field) = static_cast<int>(n);
        return Parsed::Done;
    }
    if (arg == "--runs") {
        uint64_t n = 0;
        // The upper bound also keeps the cast to int below exact.
        if (!in.count(1, 1000000, n)) {
            return Parsed::Refused;
        }
        o.runs = static_cast<int>(n);
        return Parsed::Done;
    }
    return Parsed::NotMine;
}

// Frames, rate, seed and clock: what the session's time is made of.
Parsed timeOption(ArgReader& in, Options& o) {
    const std::string& arg = in.arg();
    uint64_t n = 0;
    if (arg == "--frames") {
        if (!in.count(1, kMaxFrames, n)) {
            return Parsed::Refused;
        }
        o.frames = n;
        return Parsed::Done;
    }
    if (arg == "--fps") {
        if (!in.count(1, 1000, n)) {
            return Parsed::Refused;
        }
        o.fps = static_cast<int>(n);
        return Parsed::Done;
    }
    if (arg == "--seed") {
        // The full 64-bit range is open, 0 included.
        if (!in.count(0, UINT64_MAX, n)) {
            return Parsed::Refused;
        }
        o.seed = n;
        return Parsed::Done;
    }
    if (arg == "--clock-start") {
        std::string v;
        if (!in.value(v)) {
            return Parsed::Refused;
        }
        // An unreadable text leaves the field empty, which is what the next check refuses.
        o.clockStartMicros = parseClockStart(v);
        return in.result(o.clockStartMicros.has_value() ||
                         in.refuse("--clock-start takes a date like 2026-03-10 or "
                                   "2026-03-10T12:00:00Z, or seconds since 1970, not \"" +
                                   v + "\""));
    }
    return Parsed::NotMine;
}

// Input and pictures tied to a frame: --tap, --key, --screenshot.
Parsed frameOption(ArgReader& in, Options& o) {
    const std::string& arg = in.arg();
    // The name is checked before a value is fetched: a group that answers NotMine must not have
    // moved the reader, or the groups after it would lose the value.
    if (arg != "--tap" && arg != "--key" && arg != "--screenshot") {
        return Parsed::NotMine;
    }
    std::string v;
    if (!in.value(v)) {
        return Parsed::Refused;
    }
    if (arg == "--screenshot") {
        Screenshot shot;
        if (!frameAndRest(v, shot.frame, shot.file)) {
            return in.result(
                in.refuse("--screenshot takes FRAME:FILE with FRAME 1 or more, not \"" + v + "\""));
        }
        // Appended, so each repeat adds another picture.
        o.screenshots.push_back(shot);
        return Parsed::Done;
    }
    ScriptedInput input;
    std::string rest;
    if (arg == "--tap") {
        const std::size_t comma = v.find(',');
        // frameAndRest has to run first, as it fills rest. "5:100,200" gives frame 5, x 100 and y
        // 200. Without the comma check "5:100" would pass as 100,100, because npos + 1 wraps to 0
        // and y would read the whole rest again.
        if (!frameAndRest(v, input.frame, rest) || comma == std::string::npos ||
            !parseFinite(rest.substr(0, rest.find(',')), kMaxCoordinate, input.x) ||
            !parseFinite(rest.substr(rest.find(',') + 1), kMaxCoordinate, input.y)) {
            return in.result(in.refuse("--tap takes FRAME:X,Y (touch space), not \"" + v + "\""));
        }
    } else {
        input.kind = ScriptedInput::Kind::Key;
        uint64_t code = 0;
        if (!frameAndRest(v, input.frame, rest) || !parseUnsigned(rest, 1000000, code)) {
            return in.result(in.refuse("--key takes FRAME:CODE, not \"" + v + "\""));
        }
        input.code = static_cast<int>(code);
    }
    // Inputs stay in command-line order; they are not sorted by frame here.
    o.inputs.push_back(input);
    return Parsed::Done;
}

// What the options ask for together that no session can do; "" when they fit.
std::string combinationError(const Options& o, const std::set<std::string>& seen) {
    if (o.runs && !o.autoplay) {
        return "--runs counts the bot's runs: it needs --autoplay";
    }
    if ((o.hero || o.pet) && o.start != "run") {
        return std::string(o.hero ? "--hero" : "--pet") +
               " chooses for --start run, which is "
               "not given";
    }
    // Unlike hero and pet, the mode also fits --autoplay without --start run.
    if (o.mode && o.start != "run" && !o.autoplay) {
        return "--mode chooses for --start run or --autoplay, neither of which is given";
    }
    if (o.keepReplaySave && (o.replay.empty() || o.dataDir.empty())) {
        return "--keep-replay-save needs --replay and --data-dir";
    }
    if (o.replay.empty()) {
        return "";
    }
    // A replay plays what was recorded: its own seed, clock, rate, start and input.
    for (const char* fixed : {"--record", "--seed", "--clock-start", "--fps", "--start",
                              "--autoplay", "--tap", "--key"}) {
        // Asks which names were typed, since a field cannot tell an explicit "--fps 60" from the
        // default. --hero, --pet, --mode and --runs need no entry: the checks above tie them to
        // --start or --autoplay, which are listed.
        if (seen.count(fixed) > 0) {
            return std::string(fixed) + " cannot be used with --replay: the recording fixes it";
        }
    }
    return "";
}

}  // namespace

// Returns nothing on failure, with the reason in error.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string& error) {
    Options o;
    ArgReader in(argc, argv, error);
    std::set<std::string> seen;
    while (in.next()) {
        in.take();
        // Only options get here, not their values, because the groups have moved past those.
        seen.insert(in.arg());
        Parsed parsed = Parsed::NotMine;
        for (Parsed (*group)(ArgReader&, Options&) :
             {switchOption, textOption, runOption, timeOption, frameOption}) {
            parsed = group(in, o);
            if (parsed != Parsed::NotMine) {
                break;
            }
        }
        if (parsed == Parsed::Refused) {
            return std::nullopt;
        }
        // Stray words end up here too: a lone "foo" is reported as an unknown option.
        if (parsed == Parsed::NotMine) {
            error = "unknown option " + in.arg();
            return std::nullopt;
        }
    }
    // Help skips the combination check, so "--help --runs 3" still succeeds; an unknown or
    // malformed option anywhere on the line has already failed by now.
    if (o.help) {
        return o;
    }
    // When everything fits, this also clears any text the caller left in error.
    error = combinationError(o, seen);
    if (!error.empty()) {
        return std::nullopt;
    }
    return o;
}

}  // namespace desktop
