#include "Runner.h"
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "Bot.h"
#include "LifeCD.h"
#include "PngCodec.h"
#include "SdlAudio.h"
#include "TtfText.h"
#include "engine/Services.h"
#include "engine/Stage.h"

#ifndef RUNA_SOURCE_DIR
#define RUNA_SOURCE_DIR "."
#endif

namespace desktop {

namespace {

constexpr uint64_t kHeadlessDefaultFrames = 600;
// Simulated seconds without progress after which a session without a frame limit ends.
constexpr uint64_t kPatienceSeconds = 60;

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

bool writeText(const std::string& path, const std::string& text) {
    if (path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return !std::ferror(stdout);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

void say(const char* format, const std::string& a) {
    std::fprintf(stderr, format, a.c_str());
    std::fputc('\n', stderr);
}

}  // namespace

std::string resolveResRoot(const std::string& given) {
    if (given.empty()) {
        return RUNA_SOURCE_DIR;
    }
    if (isDirectory(given + "/res")) {
        return given;
    }
    std::string trimmed = given;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const std::size_t slash = trimmed.rfind('/');
    const std::string base = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (base == "res") {
        return slash == std::string::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
    }
    return given;
}

std::vector<InputEvent> scriptedEvents(const std::vector<ScriptedInput>& inputs) {
    std::vector<InputEvent> events;
    for (const ScriptedInput& in : inputs) {
        InputEvent down;
        down.frame = in.frame - 1;
        InputEvent up;
        up.frame = in.frame;
        if (in.kind == ScriptedInput::Kind::Tap) {
            down.kind = up.kind = InputEvent::Kind::Touch;
            down.x = up.x = in.x;
            down.y = up.y = in.y;
            down.phase = engine::TouchPhase::Began;
            up.phase = engine::TouchPhase::Ended;
        } else {
            down.kind = up.kind = InputEvent::Kind::Key;
            down.code = up.code = in.code;
            down.pressed = true;
            up.pressed = false;
        }
        events.push_back(down);
        events.push_back(up);
    }
    return events;
}

bool ProgressWatch::observe(const Session& session) {
    const uint64_t frame = session.frame();
    bool progress = false;
    const void* scene = engine::Stage::instance().getRunningScene();
    if (scene != scene_) {
        scene_ = scene;
        screen_ = Session::runningSceneName();
        // Going round the same screens (a run that fails and goes back) is no progress.
        if (std::find(screensSeen_.begin(), screensSeen_.end(), screen_) == screensSeen_.end()) {
            screensSeen_.push_back(screen_);
            lastProgress_ = frame;
        }
    }
    // A run ended is no progress by itself: one that ends where it began leads nowhere.
    const RunWatch& runs = session.runWatch();
    if (runs.runs().size() != runs_) {
        runs_ = runs.runs().size();
        distance_ = 0;
    }
    if (const RunRecord* run = runs.current(); run != nullptr && run->distance > distance_) {
        distance_ = run->distance;
        progress = true;
    }
    // With no heart left the game waits for one, and waiting is what it should do.
    if (LIFE <= 0 && LifeCD::getInstance()->isActive()) {
        progress = true;
    }
    // Progress in the game itself: every screen may be met anew.
    if (progress) {
        lastProgress_ = frame;
        screensSeen_.assign(1, screen_);
        return true;
    }
    return frame - lastProgress_ < patience_;
}

void RunContext::takeScreenshots() {
    const auto due = screenshots.find(session.frame());
    if (due == screenshots.end()) {
        return;
    }
    for (const std::string& file : due->second) {
        if (writePngFile(renderer.image(), file)) {
            say("runa: screenshot %s", file + " (frame " + std::to_string(session.frame()) + ")");
        } else {
            failed = true;
        }
    }
    screenshots.erase(due);
}

int runGame(const Options& o) {
    SessionConfig config;
    config.fps = o.fps;
    config.dataDir = o.dataDir;
    config.resRoot = resolveResRoot(o.resRoot);
    config.recordInput = !o.record.empty();
    std::optional<Recording> replay;
    if (!o.replay.empty()) {
        std::string text, error;
        if (!readText(o.replay, text)) {
            say("runa: cannot read the recording %s", o.replay);
            return 1;
        }
        replay = parseRecording(text, error);
        if (!replay) {
            say("runa: %s", o.replay + " is no usable recording: " + error);
            return 1;
        }
        config.seed = replay->seed;
        config.clockStartMicros = replay->clockStartMicros;
        config.fps = replay->fps;
    } else {
        const bool simulated = o.headless || o.seed || o.clockStartMicros || !o.record.empty();
        if (simulated) {
            config.clockStartMicros = o.clockStartMicros.value_or(kDefaultClockStartMicros);
        }
        // A person playing in the window gets a new track each time, a script the same one.
        config.seed = o.seed.value_or(
            o.headless ? 1u : static_cast<uint64_t>(engine::SystemClock().nowMicros()));
        if (!o.headless && !o.clockStartMicros && !o.record.empty()) {
            // A recorded window session keeps the real date, on the simulated clock.
            config.clockStartMicros = engine::SystemClock().nowMicros();
        }
    }
    uint64_t frames = 0;  // 0: until the window closes
    if (o.frames) {
        frames = *o.frames;
    } else if (replay) {
        frames = replay->frames;
    } else if (o.headless) {
        frames = kHeadlessDefaultFrames;
    }

    std::unique_ptr<TtfText> text = std::make_unique<TtfText>();
    SoftRenderer renderer(static_cast<int>(kDesignSize.width),
                          static_cast<int>(kDesignSize.height));
    renderer.setTextRasterizer(text.get());
    config.renderer = &renderer;
    if (!o.headless && !o.mute) {
        config.audio = SdlAudio::open();
    }

    Session session(std::move(config));
    std::unique_ptr<Bot> bot;
    if (o.autoplay) {
        BotConfig botConfig;
        botConfig.runs = o.runs;
        botConfig.mode = o.mode;
        bot = std::make_unique<Bot>(botConfig);
        // The bot decides when it is done; without --frames it plays until then.
        if (!o.frames && o.runs > 0) {
            frames = 0;
        }
    }
    RunContext run{o, session, renderer, frames, {}, false, bot.get()};
    for (const Screenshot& shot : o.screenshots) {
        run.screenshots[shot.frame].push_back(shot.file);
    }
    session.schedule(replay ? replay->events : scriptedEvents(o.inputs));

    const auto wallStart = std::chrono::steady_clock::now();
    session.launch();
    if (o.start == "run") {
        session.startRun(o.mode, o.hero, o.pet);
    }
    bool stuck = false;
    if (o.headless) {
        // Without a frame limit only the watch ends a game that cannot go on.
        std::optional<ProgressWatch> watch;
        if (frames == 0) {
            watch.emplace(kPatienceSeconds * static_cast<uint64_t>(session.recording().fps));
        }
        // Only the frames that are kept are drawn: the rest would be thrown away unseen.
        while ((frames == 0 || session.frame() < frames) && !session.exitRequested()) {
            if (bot) {
                if (bot->done(session)) {
                    break;
                }
                bot->act(session);
            }
            renderer.setEnabled(run.screenshots.count(session.frame() + 1) > 0);
            session.tick();
            run.takeScreenshots();
            if (watch && !watch->observe(session)) {
                std::fprintf(stderr,
                             "runa: no progress for a simulated minute on the screen %s "
                             "(frame %llu); the session ends\n",
                             watch->screen().empty() ? "(none)" : watch->screen().c_str(),
                             static_cast<unsigned long long>(session.frame()));
                stuck = true;
                break;
            }
        }
    } else {
        if (!runWindowLoop(run)) {
            session.finish();
            return 1;
        }
    }
    session.finish();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    for (const auto& [frame, files] : run.screenshots) {
        for (const std::string& file : files) {
            say("runa: screenshot %s not taken: the session ended before that frame",
                file + " (frame " + std::to_string(frame) + ")");
            run.failed = true;
        }
    }
    if (!o.record.empty()) {
        if (!writeText(o.record, formatRecording(session.recording()))) {
            say("runa: cannot write the recording %s", o.record);
            run.failed = true;
        }
    }
    if (!o.report.empty()) {
        nlohmann::json report = session.report();
        report["wallSeconds"] = wall;
        // Texts are made valid UTF-8 where they come from; whatever slipped through is replaced
        // here rather than ending the process.
        const std::string reportText =
            report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        if (!writeText(o.report, reportText)) {
            say("runa: cannot write the report %s", o.report);
            run.failed = true;
        }
    }
    if (session.exitRequested()) {
        std::fprintf(stderr, "runa: the game asked to leave; settings saved\n");
    }
    if (stuck) {
        return kExitNoProgress;
    }
    return run.failed ? 1 : 0;
}

}  // namespace desktop
