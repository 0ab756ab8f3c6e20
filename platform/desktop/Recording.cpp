#include "Recording.h"

#include <cstdio>
#include <sstream>

#include "TextNumbers.h"

namespace desktop {

namespace {

// Touch positions beyond this are no real input (the design area is 800 x 480).
constexpr float kMaxCoordinate = 100000.0f;
// Far more frames than any session runs (about 19 days at 60 fps).
constexpr uint64_t kMaxFrames = 100000000ull;
constexpr int kMaxId = 1000000;

const char* phaseName(engine::TouchPhase phase) {
    switch (phase) {
        case engine::TouchPhase::Began:
            return "began";
        case engine::TouchPhase::Moved:
            return "moved";
        case engine::TouchPhase::Ended:
            return "ended";
        case engine::TouchPhase::Cancelled:
            return "cancelled";
    }
    return "began";
}

std::optional<engine::TouchPhase> phaseFrom(const std::string& word) {
    for (engine::TouchPhase p : {engine::TouchPhase::Began, engine::TouchPhase::Moved,
                                 engine::TouchPhase::Ended, engine::TouchPhase::Cancelled}) {
        if (word == phaseName(p)) {
            return p;
        }
    }
    return std::nullopt;
}

std::string formatFloat(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) {
        out.push_back(w);
    }
    return out;
}

}  // namespace

bool operator==(const InputEvent& a, const InputEvent& b) {
    return a.frame == b.frame && a.kind == b.kind && a.phase == b.phase && a.id == b.id &&
           a.x == b.x && a.y == b.y && a.code == b.code && a.pressed == b.pressed;
}

std::string formatRecording(const Recording& r) {
    std::ostringstream out;
    out << Recording::kMagic << ' ' << Recording::kVersion << '\n';
    out << "seed " << r.seed << '\n';
    out << "clock-start " << r.clockStartMicros << '\n';
    out << "fps " << r.fps << '\n';
    out << "frames " << r.frames << '\n';
    for (const InputEvent& e : r.events) {
        out << "event " << e.frame << ' ';
        switch (e.kind) {
            case InputEvent::Kind::Touch:
                out << "touch " << phaseName(e.phase) << ' ' << e.id << ' ' << formatFloat(e.x)
                    << ' ' << formatFloat(e.y);
                break;
            case InputEvent::Kind::Key:
                out << "key " << e.code << ' ' << (e.pressed ? "down" : "up");
                break;
            case InputEvent::Kind::Background:
                out << "background";
                break;
            case InputEvent::Kind::Foreground:
                out << "foreground";
                break;
        }
        out << '\n';
    }
    out << "end\n";
    return out.str();
}

std::optional<Recording> parseRecording(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };

    Recording r;
    bool seenSeed = false, seenClock = false, seenFps = false, seenFrames = false, ended = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::vector<std::string> w = words(line);
        if (number == 1) {
            if (w.size() != 2 || w[0] != Recording::kMagic) {
                return fail("not a runa recording (it must start with \"" +
                            std::string(Recording::kMagic) + " <version>\")");
            }
            if (w[1] != std::to_string(Recording::kVersion)) {
                return fail("recording version " + w[1] + " is not supported (this build reads " +
                            std::to_string(Recording::kVersion) + ")");
            }
            continue;
        }
        if (w.empty() || w[0][0] == '#') {
            continue;
        }
        if (ended) {
            return fail("text after \"end\"");
        }
        uint64_t u = 0;
        long long s = 0;
        if (w[0] == "seed" && w.size() == 2 && parseUnsigned(w[1], UINT64_MAX, u)) {
            r.seed = u;
            seenSeed = true;
        } else if (w[0] == "clock-start" && w.size() == 2 &&
                   parseSigned(w[1], -(1LL << 60), 1LL << 60, s)) {
            r.clockStartMicros = s;
            seenClock = true;
        } else if (w[0] == "fps" && w.size() == 2 && parseSigned(w[1], 1, 1000, s)) {
            r.fps = static_cast<int>(s);
            seenFps = true;
        } else if (w[0] == "frames" && w.size() == 2 && parseUnsigned(w[1], kMaxFrames, u)) {
            r.frames = u;
            seenFrames = true;
        } else if (w[0] == "end" && w.size() == 1) {
            ended = true;
        } else if (w[0] == "event" && w.size() >= 3) {
            InputEvent e;
            if (!parseUnsigned(w[1], kMaxFrames, e.frame)) {
                return fail("bad frame number \"" + w[1] + "\"");
            }
            if (!r.events.empty() && e.frame < r.events.back().frame) {
                return fail("events out of frame order");
            }
            if (seenFrames && e.frame >= r.frames) {
                return fail("event after the last recorded frame");
            }
            if (w[2] == "touch" && w.size() == 7) {
                e.kind = InputEvent::Kind::Touch;
                const std::optional<engine::TouchPhase> phase = phaseFrom(w[3]);
                if (!phase || !parseSigned(w[4], 0, kMaxId, s) ||
                    !parseFinite(w[5], kMaxCoordinate, e.x) ||
                    !parseFinite(w[6], kMaxCoordinate, e.y)) {
                    return fail("bad touch event");
                }
                e.phase = *phase;
                e.id = static_cast<int>(s);
            } else if (w[2] == "key" && w.size() == 5) {
                e.kind = InputEvent::Kind::Key;
                if (!parseSigned(w[3], 0, kMaxId, s) || (w[4] != "down" && w[4] != "up")) {
                    return fail("bad key event");
                }
                e.code = static_cast<int>(s);
                e.pressed = w[4] == "down";
            } else if (w[2] == "background" && w.size() == 3) {
                e.kind = InputEvent::Kind::Background;
            } else if (w[2] == "foreground" && w.size() == 3) {
                e.kind = InputEvent::Kind::Foreground;
            } else {
                return fail("unknown event \"" + w[2] + "\"");
            }
            r.events.push_back(e);
        } else {
            return fail("unreadable line \"" + line.substr(0, 60) + "\"");
        }
    }
    if (number == 0) {
        ++number;
        return fail("empty file, not a runa recording");
    }
    if (!seenSeed || !seenClock || !seenFps || !seenFrames) {
        return fail("the header lacks seed, clock-start, fps or frames");
    }
    if (!ended) {
        return fail("the recording is cut short (no \"end\" line)");
    }
    for (const InputEvent& e : r.events) {
        if (e.frame >= r.frames) {
            return fail("event after the last recorded frame");
        }
    }
    return r;
}

}  // namespace desktop
