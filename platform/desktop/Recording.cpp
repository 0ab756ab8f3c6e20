/*
 * Writes a recorded session as lines of text and reads such text back, checking it strictly.
 * formatRecording emits the header, the save, the optional start, the checks and the events, then
 * an end line. Reading goes line by line: the first line fixes the version, later lines fill one
 * Recording, and rules that need the whole file are tested after the last line. The first failure
 * stops the reading and leaves one message with a line number.
 */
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
// Upper limit for touch ids and key codes alike; it fits an int, so the casts from long long lose
// nothing.
constexpr int kMaxId = 1000000;

// These words are the file format: phaseFrom compares against them, so changing one makes older
// recordings unreadable.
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

// Searches by way of phaseName, so reading and writing share one set of words. A new phase has to
// be added to this list as well.
std::optional<engine::TouchPhase> phaseFrom(const std::string& word) {
    for (engine::TouchPhase p : {engine::TouchPhase::Began, engine::TouchPhase::Moved,
                                 engine::TouchPhase::Ended, engine::TouchPhase::Cancelled}) {
        if (word == phaseName(p)) {
            return p;
        }
    }
    return std::nullopt;
}

// Nine significant digits bring a finite float back exactly, which a replay needs: 0.1f is written
// as 0.100000001.
std::string formatFloat(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// Version 1 files have no save, no start and no checks; they are read as they are.
constexpr int kOldestVersion = 1;
// A line of the recorded save: this prefix, then the settings file's line as it stands.
constexpr char kSaveLine[] = "save-line ";

bool knownSaveState(const std::string& word) {
    return word == "absent" || word == "loaded" || word == "damaged" || word == "refused";
}

// Zero-padded to 16 digits because parseHash accepts no other length; 255 becomes
// 00000000000000ff. The buffer's 17th byte is the terminator.
std::string hashText(uint64_t hash) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    return buf;
}

// Takes lower-case digits only, as hashText writes them. Each digit shifts the value by four bits,
// so 16 digits fill the 64 bits exactly. After a failure, out may hold a partial value.
bool parseHash(const std::string& text, uint64_t& out) {
    if (text.size() != 16) {
        return false;
    }
    out = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            return false;
        }
        out = out << 4 | static_cast<uint64_t>(digit);
    }
    return true;
}

// Runs of blanks count as one separator, and a blank line gives an empty list.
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

std::string formatRecording(const Recording& r) {
    std::ostringstream out;
    out << Recording::kMagic << ' ' << Recording::kVersion << '\n';
    out << "seed " << r.seed << '\n';
    out << "clock-start " << r.clockStartMicros << '\n';
    out << "fps " << r.fps << '\n';
    out << "frames " << r.frames << '\n';
    // The version written requires a save line, so a recording without a save is written with the
    // default state "absent".
    const RecordedSave save = r.save.value_or(RecordedSave{});
    out << "save " << save.file << '\n';
    std::istringstream lines(save.text);
    std::string line;
    // getline drops the line break and the reader adds one back, so save text whose last line
    // lacks a break gains one on the way through.
    while (std::getline(lines, line)) {
        out << kSaveLine << line << '\n';
    }
    if (r.start) {
        out << "start-run " << r.start->mode << ' ' << r.start->hero << ' ' << r.start->pet << '\n';
    }
    for (const StateCheck& c : r.checks) {
        out << "check " << c.frame << ' ' << hashText(c.hash) << '\n';
    }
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
    // The closing mark lets the reader tell a whole file from one that was cut off.
    out << "end\n";
    return out.str();
}

namespace {

// Reads the lines of one recording; parse() leaves `error` set for the first that is wrong.
class RecordingReader {
  public:
    explicit RecordingReader(std::string& error) : error_(error) {}

    // Feeds the first line to header() and the rest to item(), then lets complete() judge the
    // whole. Nothing is reset here, so a reader serves for one text.
    std::optional<Recording> parse(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            ++number_;
            // Drops the carriage return of Windows line ends. It must happen before item(), which
            // copies save lines unchanged and would keep it in the save.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!(number_ == 1 ? header(line) : item(line))) {
                return std::nullopt;
            }
        }
        if (number_ == 0) {
            ++number_;
            return refuse("empty file, not a runa recording");
        }
        return complete();
    }

  private:
    bool header(const std::string& line) {
        const std::vector<std::string> w = words(line);
        if (w.size() != 2 || w[0] != Recording::kMagic) {
            return fail("not a runa recording (it must start with \"" +
                        std::string(Recording::kMagic) + " <version>\")");
        }
        long long version = 0;
        // The version decides which keywords item() accepts and what complete() demands, so it has
        // to be known before other lines are read.
        if (!parseSigned(w[1], kOldestVersion, Recording::kVersion, version)) {
            return fail("recording version " + w[1] + " is not supported (this build reads " +
                        std::to_string(kOldestVersion) + " to " +
                        std::to_string(Recording::kVersion) + ")");
        }
        r_.version = static_cast<int>(version);
        return true;
    }

    bool item(const std::string& line) {
        // A line of the save is taken as it stands, blanks and all.
        if (r_.version >= 2 && line.rfind(kSaveLine, 0) == 0) {
            // The "save" line creates the object that the text is appended to, so it must come
            // first.
            if (!r_.save || ended_) {
                return fail("a save line outside the save");
            }
            // Cuts the 10 characters of the prefix; string_view leaves out the array's terminator.
            // With two blanks after "save-line", the second belongs to the save.
            r_.save->text += line.substr(std::string_view(kSaveLine).size());
            r_.save->text += '\n';
            return true;
        }
        const std::vector<std::string> w = words(line);
        // Blank lines and # comments are skipped, even after "end".
        if (w.empty() || w[0][0] == '#') {
            return true;
        }
        if (ended_) {
            return fail("text after \"end\"");
        }
        if (w[0] == "event" && w.size() >= 3) {
            return event(w);
        }
        // In a version 1 file these keywords fall through to the unreadable-line error below.
        if (r_.version >= 2 && (w[0] == "save" || w[0] == "start-run" || w[0] == "check")) {
            return sessionItem(w);
        }
        uint64_t u = 0;
        long long s = 0;
        // A known keyword with a wrong word count or a number out of range also ends in the last
        // branch. A repeated header line replaces the earlier value. The clock limit of 2^60
        // microseconds is about 36,500 years either side of 1970.
        if (w[0] == "seed" && w.size() == 2 && parseUnsigned(w[1], UINT64_MAX, u)) {
            r_.seed = u;
            seenSeed_ = true;
        } else if (w[0] == "clock-start" && w.size() == 2 &&
                   parseSigned(w[1], -(1LL << 60), 1LL << 60, s)) {
            r_.clockStartMicros = s;
            seenClock_ = true;
        } else if (w[0] == "fps" && w.size() == 2 && parseSigned(w[1], 1, 1000, s)) {
            r_.fps = static_cast<int>(s);
            seenFps_ = true;
        } else if (w[0] == "frames" && w.size() == 2 && parseUnsigned(w[1], kMaxFrames, u)) {
            r_.frames = u;
            seenFrames_ = true;
        } else if (w[0] == "end" && w.size() == 1) {
            ended_ = true;
        } else {
            return fail("unreadable line \"" + line.substr(0, 60) + "\"");
        }
        return true;
    }

    // save, start-run, check: what version 2 added.
    bool sessionItem(const std::vector<std::string>& w) {
        if (w[0] == "save") {
            if (w.size() != 2 || !knownSaveState(w[1])) {
                return fail("\"save\" takes absent, loaded, damaged or refused");
            }
            // A second state would replace the object and lose the save lines already gathered.
            if (r_.save) {
                return fail("a second \"save\" line");
            }
            r_.save = RecordedSave{w[1], ""};
            return true;
        }
        long long s = 0;
        if (w[0] == "start-run") {
            RecordedStart start;
            if (w.size() != 4 || !parseSigned(w[1], 0, 2, s)) {
                return fail("\"start-run\" takes a mode (0..2), a hero (0..2) and a pet (-1..2)");
            }
            start.mode = static_cast<int>(s);
            if (!parseSigned(w[2], 0, 2, s)) {
                return fail("\"start-run\" takes a hero of 0..2");
            }
            start.hero = static_cast<int>(s);
            if (!parseSigned(w[3], -1, 2, s)) {
                return fail("\"start-run\" takes a pet of -1..2");
            }
            start.pet = static_cast<int>(s);
            // Stored only after all three numbers have passed, so a bad line leaves no half-filled
            // start.
            r_.start = start;
            return true;
        }
        StateCheck check;
        if (w.size() != 3 || !parseUnsigned(w[1], kMaxFrames, check.frame) ||
            !parseHash(w[2], check.hash)) {
            return fail("\"check\" takes a frame number and 16 hexadecimal digits");
        }
        // Frames must strictly rise, one hash to a frame: 60 then 120 passes, 60 then 60 fails.
        // complete() relies on this when it looks at the last check alone.
        if (!r_.checks.empty() && check.frame <= r_.checks.back().frame) {
            return fail("checks out of frame order");
        }
        r_.checks.push_back(check);
        return true;
    }

    // Reads lines such as "event 12 touch began 0 400 240", which has seven words, or "event 12
    // key 4 down", which has five. A known kind with the wrong word count is reported as unknown.
    bool event(const std::vector<std::string>& w) {
        InputEvent e;
        long long s = 0;
        if (!parseUnsigned(w[1], kMaxFrames, e.frame)) {
            return fail("bad frame number \"" + w[1] + "\"");
        }
        // Equal frames are allowed, unlike for checks, because several inputs can arrive in one
        // frame: 5, 5, 7 is in order.
        if (!r_.events.empty() && e.frame < r_.events.back().frame) {
            return fail("events out of frame order");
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
        r_.events.push_back(e);
        return true;
    }

    // Tests what no single line can show. The message carries the number of the last line read,
    // since the whole file has been consumed by then.
    std::optional<Recording> complete() {
        if (!seenSeed_ || !seenClock_ || !seenFps_ || !seenFrames_) {
            return refuse("the header lacks seed, clock-start, fps or frames");
        }
        if (r_.version >= 2 && !r_.save) {
            return refuse("the recording lacks its \"save\" line");
        }
        // These two states mean nothing was read from a settings file, so text beside them
        // contradicts the recording.
        if (r_.save && (r_.save->file == "absent" || r_.save->file == "refused") &&
            !r_.save->text.empty()) {
            return refuse("a save that was " + r_.save->file + " has no lines");
        }
        if (!ended_) {
            return refuse("the recording is cut short (no \"end\" line)");
        }
        if (r_.frames == 0) {
            return refuse("the recording says its session ran 0 frames: there is nothing to play");
        }
        // An event's frame must lie below the frame count, while a check may equal it because it
        // describes the state after that many frames. With frames 600, the last event can be at
        // 599 and the last check at 600.
        for (const InputEvent& e : r_.events) {
            if (e.frame >= r_.frames) {
                return refuse("event after the last recorded frame");
            }
        }
        if (!r_.checks.empty() && r_.checks.back().frame > r_.frames) {
            return refuse("a check after the last recorded frame");
        }
        return r_;
    }

    // Always false.
    bool fail(const std::string& why) {
        error_ = "line " + std::to_string(number_) + ": " + why;
        return false;
    }
    // Lets functions that return an optional report through fail() in one statement.
    std::optional<Recording> refuse(const std::string& why) {
        fail(why);
        return std::nullopt;
    }

    // Refers to the caller's string, which must outlive the reader.
    std::string& error_;
    Recording r_;
    // Number of the line being read, counted from 1; blank and comment lines count too.
    int number_ = 0;
    // The Recording's defaults look like real values (seed 1, fps 60), so these flags are what
    // tells a missing header line from a given one.
    bool seenSeed_ = false;
    bool seenClock_ = false;
    bool seenFps_ = false;
    bool seenFrames_ = false;
    bool ended_ = false;
};

}  // namespace

// A fresh reader for each text keeps flags and line numbers from carrying over. On success, error
// is left as it was.
std::optional<Recording> parseRecording(const std::string& text, std::string& error) {
    return RecordingReader(error).parse(text);
}

}  // namespace desktop
