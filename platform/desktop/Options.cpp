#include "Options.h"

#include <cstdio>
#include <cstring>

#include "TextNumbers.h"
#include "engine/UtcCalendar.h"

namespace desktop {

namespace {

constexpr uint64_t kMaxFrames = 100000000ull;

// Touch positions beyond this are no real input (the design area is 800 x 480).
constexpr float kMaxCoordinate = 100000.0f;

// "FRAME:REST" -> frame and rest.
bool frameAndRest(const std::string& s, uint64_t& frame, std::string& rest) {
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos || colon + 1 >= s.size()) {
        return false;
    }
    rest = s.substr(colon + 1);
    return parseUnsigned(s.substr(0, colon), kMaxFrames, frame) && frame > 0;
}

}  // namespace

std::optional<int64_t> parseClockStart(const std::string& text) {
    uint64_t seconds = 0;
    if (parseUnsigned(text, 1ull << 40, seconds)) {
        return static_cast<int64_t>(seconds) * 1000000LL;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    int used = 0;
    bool ok = false;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 &&
        static_cast<std::size_t>(used) == text.size()) {
        ok = true;
    } else if (std::sscanf(text.c_str(), "%4d-%2d-%2d%*1[T ]%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi,
                           &s, &used) == 6) {
        const std::string rest = text.substr(static_cast<std::size_t>(used));
        ok = rest.empty() || rest == "Z";
    }
    if (!ok || y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 ||
        s > 60) {
        return std::nullopt;
    }
    // Nothing for 31 February and the like. Not timegm: its 32-bit time_t on 32-bit ARM ends
    // in 2038.
    return engine::utcMicros(y, mo, d, h, mi, s);
}

std::string formatInstant(int64_t micros) {
    const engine::UtcTime t = engine::utcTimeOf(micros);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
                  static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

const char* usageText() {
    return "usage: runa [options]\n"
           "  --headless              no window, no sound: offscreen renderer, fixed frames\n"
           "  --frames N              stop after N frames (headless default 600)\n"
           "  --fps N                 frames per second of simulated time (default 60)\n"
           "  --data-dir DIR          where the settings file lives (default: per-user folder)\n"
           "  --res DIR               folder holding the asset pack res/ (default: source tree)\n"
           "  --screenshot FRAME:FILE save a PNG once FRAME frames are drawn (repeatable)\n"
           "  --seed N                seed of every random source\n"
           "  --clock-start WHEN      simulated clock start: 2026-03-10[T12:00:00Z] or epoch s\n"
           "  --report FILE|-         write a JSON report at the end (- = standard output)\n"
           "  --record FILE           write the seed, clock start and every input event\n"
           "  --replay FILE           play a recording back (headless or in the window)\n"
           "  --tap FRAME:X,Y         touch-space tap delivered in FRAME (repeatable)\n"
           "  --key FRAME:CODE        key press delivered in FRAME, release after (6 = back)\n"
           "  --mute                  no sound in the window\n"
           "  --start run --mode M --hero H --pet P   enter a run directly\n"
           "  --autoplay [--runs N]   let the bot play (N finished runs, then stop)\n";
}

std::optional<Options> parseOptions(int argc, const char* const* argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto count = [&](uint64_t max, uint64_t& out) {
            std::string v;
            if (!value(v)) {
                return false;
            }
            if (!parseUnsigned(v, max, out)) {
                error = arg + " takes a whole number up to " + std::to_string(max) + ", not \"" +
                        v + "\"";
                return false;
            }
            return true;
        };
        uint64_t n = 0;
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--mute") {
            o.mute = true;
        } else if (arg == "--autoplay") {
            o.autoplay = true;
        } else if (arg == "--data-dir") {
            if (!value(o.dataDir)) {
                return std::nullopt;
            }
        } else if (arg == "--res") {
            if (!value(o.resRoot)) {
                return std::nullopt;
            }
        } else if (arg == "--frames") {
            if (!count(kMaxFrames, n)) {
                return std::nullopt;
            }
            o.frames = n;
        } else if (arg == "--fps") {
            if (!count(1000, n)) {
                return std::nullopt;
            }
            if (n == 0) {
                error = "--fps must be at least 1";
                return std::nullopt;
            }
            o.fps = static_cast<int>(n);
        } else if (arg == "--seed") {
            if (!count(UINT64_MAX, n)) {
                return std::nullopt;
            }
            o.seed = n;
        } else if (arg == "--runs" || arg == "--mode" || arg == "--hero" || arg == "--pet") {
            if (!count(1000000, n)) {
                return std::nullopt;
            }
            int& field = arg == "--runs"   ? o.runs
                         : arg == "--mode" ? o.mode
                         : arg == "--hero" ? o.hero
                                           : o.pet;
            field = static_cast<int>(n);
        } else if (arg == "--clock-start") {
            if (!value(v)) {
                return std::nullopt;
            }
            o.clockStartMicros = parseClockStart(v);
            if (!o.clockStartMicros) {
                error =
                    "--clock-start takes a date like 2026-03-10 or 2026-03-10T12:00:00Z, or "
                    "seconds since 1970, not \"" +
                    v + "\"";
                return std::nullopt;
            }
        } else if (arg == "--screenshot") {
            if (!value(v)) {
                return std::nullopt;
            }
            Screenshot shot;
            if (!frameAndRest(v, shot.frame, shot.file)) {
                error = "--screenshot takes FRAME:FILE with FRAME 1 or more, not \"" + v + "\"";
                return std::nullopt;
            }
            o.screenshots.push_back(shot);
        } else if (arg == "--tap") {
            if (!value(v)) {
                return std::nullopt;
            }
            ScriptedInput in;
            std::string rest;
            const std::size_t comma = v.find(',');
            if (!frameAndRest(v, in.frame, rest) || comma == std::string::npos ||
                !parseFinite(rest.substr(0, rest.find(',')), kMaxCoordinate, in.x) ||
                !parseFinite(rest.substr(rest.find(',') + 1), kMaxCoordinate, in.y)) {
                error = "--tap takes FRAME:X,Y (touch space), not \"" + v + "\"";
                return std::nullopt;
            }
            o.inputs.push_back(in);
        } else if (arg == "--key") {
            if (!value(v)) {
                return std::nullopt;
            }
            ScriptedInput in;
            in.kind = ScriptedInput::Kind::Key;
            std::string rest;
            uint64_t code = 0;
            if (!frameAndRest(v, in.frame, rest) || !parseUnsigned(rest, 1000000, code)) {
                error = "--key takes FRAME:CODE, not \"" + v + "\"";
                return std::nullopt;
            }
            in.code = static_cast<int>(code);
            o.inputs.push_back(in);
        } else if (arg == "--report") {
            if (!value(o.report)) {
                return std::nullopt;
            }
        } else if (arg == "--record") {
            if (!value(o.record)) {
                return std::nullopt;
            }
        } else if (arg == "--replay") {
            if (!value(o.replay)) {
                return std::nullopt;
            }
        } else if (arg == "--start") {
            if (!value(o.start)) {
                return std::nullopt;
            }
            if (o.start != "run") {
                error = "--start knows only \"run\", not \"" + o.start + "\"";
                return std::nullopt;
            }
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (!o.record.empty() && !o.replay.empty()) {
        error = "--record and --replay cannot be used together";
        return std::nullopt;
    }
    return o;
}

}  // namespace desktop
