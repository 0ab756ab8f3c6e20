#include "Runner.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "Bot.h"
#include "DataFolder.h"
#include "FrameLoop.h"
#include "GameData.h"
#include "HelloWorld.h"
#include "LifeCD.h"
#include "PngWriter.h"
#include "QuietStderr.h"
#include "ScreenshotFolder.h"
#include "SdlAudio.h"
#include "TtfText.h"
#include "VXGameSave.h"
#include "Window.h"
#include "engine/Services.h"
#include "engine/Stage.h"

#ifndef RUNA_SOURCE_DIR
#define RUNA_SOURCE_DIR "."
#endif

namespace desktop {

namespace {

constexpr uint64_t kHeadlessDefaultFrames = 600;
// A screen is pictured for --scene-shots once it has settled (dialogs slide in over 0.2 s).
constexpr uint64_t kSceneSettleFrames = 60;
// A recording larger than this is no recording of ours (a day of play is a few megabytes).
constexpr std::size_t kMaxRecordingBytes = std::size_t{256} << 20;
// A failure met again and again is one line with its count, at most once a minute.
constexpr int64_t kLogRepeatMicros = int64_t{60} * 1000000;
// Simulated seconds without progress after which a session without a frame limit ends.
constexpr uint64_t kPatienceSeconds = 60;

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

std::string assetPackProblem(const std::string& root) {
    const std::string pack = root + "/res";
    std::error_code failure;
    if (!std::filesystem::is_directory(pack, failure)) {
        return "no asset pack: " + pack + " is no folder (--res names the folder holding res/)";
    }
    if (std::filesystem::directory_iterator(pack, failure) ==
        std::filesystem::directory_iterator()) {
        return "no asset pack: " + pack + " is " +
               (failure ? "unreadable (" + failure.message() + ")" : std::string("empty"));
    }
    return "";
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

void SceneShots::observe(RunContext& run) {
    const void* scene = engine::Stage::instance().getRunningScene();
    if (folder_.empty() || scene == lastScene_ || scene == nullptr) {
        return;
    }
    lastScene_ = scene;
    const std::string name = Session::runningSceneName();
    if (!shown_.insert(name).second) {
        return;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%02zu", shown_.size());
    run.screenshots[run.session.frame() + kSceneSettleFrames].push_back(folder_ + "/" + number +
                                                                        "-" + name + ".png");
}

bool SceneShots::owns(const std::string& file) const {
    return !folder_.empty() && file.rfind(folder_ + "/", 0) == 0;
}

namespace {

// SDL's video, open from the check that a display is there until the window is closed.
class VideoCheck {
  public:
    VideoCheck() = default;
    ~VideoCheck() {
        if (open_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    VideoCheck(const VideoCheck&) = delete;
    VideoCheck& operator=(const VideoCheck&) = delete;

    // Why no window can be shown here; "" when one can. SDL falls back to drivers that show
    // nothing (offscreen, dummy) where there is no display; those count only when asked for.
    std::string problem() {
        {
            const front::QuietStderr quiet;
            open_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        }
        if (!open_) {
            return std::string("no display to open a window on (") + SDL_GetError() +
                   "); runa --headless plays without one";
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        const bool shows = driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
                           std::strcmp(driver, "dummy") != 0;
        if (!shows && (asked == nullptr || *asked == '\0')) {
            return "no display to open a window on (no DISPLAY or WAYLAND_DISPLAY here); runa "
                   "--headless plays without one";
        }
        return "";
    }

  private:
    bool open_ = false;
};

// One line, and the status of options that cannot be honoured.
int refuse(const std::string& why) {
    std::fprintf(stderr, "runa: %s\n", why.c_str());
    return kExitRefused;
}

const char* modeName(int mode) {
    static constexpr const char* kNames[] = {"normal", "fast", "bounty"};
    return mode >= 0 && mode < 3 ? kNames[mode] : "unknown";
}

// Stored value `id` of the save in `dataDir` as the bot will meet it before its first run: a
// save the loading scene has not started yet gets the first launch's values.
class SaveBeforeFirstRun {
  public:
    explicit SaveBeforeFirstRun(const std::string& dataDir) {
        engine::Services::instance().setDataDirectory(dataDir);
        fresh_ = VXGameSave::getDataById(StoreId::kTutorialStage) == 0;
    }
    ~SaveBeforeFirstRun() { engine::Services::instance().closeSettingsWithoutFlush(); }
    SaveBeforeFirstRun(const SaveBeforeFirstRun&) = delete;
    SaveBeforeFirstRun& operator=(const SaveBeforeFirstRun&) = delete;

    int value(int id) const {
        if (!fresh_) {
            return VXGameSave::getDataById(id);
        }
        for (const StartingValue& v : startingValues()) {
            if (v.id == id) {
                return v.value;
            }
        }
        return 0;
    }

  private:
    bool fresh_ = false;
};

// Whether the bot can play `mode` on the save in `dataDir`: "" with `notice` set to what it
// does first (an unlock through the start menu), or why it cannot.
std::string botModeProblem(int mode, const std::string& dataDir, std::string& notice) {
    if (mode == 0) {
        return "";
    }
    const SaveBeforeFirstRun save(dataDir);
    const ModeRow& row = kModeTable[mode];
    const int gold = save.value(StoreId::kGold);
    const bool unlocked = save.value(StoreId::kModeUnlockedFirst + mode) == 1;
    const int unlockCost = unlocked ? 0 : row.unlockPrice;
    const int fee = row.mode == 2 ? kBountyEntryFee : 0;
    const std::string what = "mode " + std::to_string(mode) + " (" + modeName(mode) + ")";
    if (gold < unlockCost) {
        return what + " is locked in this save, and its unlock costs " +
               std::to_string(unlockCost) + " gold where the save has " + std::to_string(gold) +
               " (give --data-dir a save that has it, or play mode 0)";
    }
    if (gold < unlockCost + fee) {
        return what + " costs " + std::to_string(fee) + " gold a run" +
               (unlocked ? "" : " after its unlock for " + std::to_string(unlockCost)) +
               ", more than the save's " + std::to_string(gold) + " gold";
    }
    if (!unlocked) {
        notice = "the bot unlocks " + what + " in the start menu for " +
                 std::to_string(unlockCost) + " gold of the save's " + std::to_string(gold);
    }
    return "";
}

bool readBoundedText(const std::string& path, std::size_t limit, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(limit + 1, '\0');
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

// The recording to replay, or nullopt with `error` set.
std::optional<Recording> readReplay(const std::string& path, std::string& error) {
    std::string text;
    if (!readBoundedText(path, kMaxRecordingBytes, text)) {
        error = "cannot read the recording " + path;
        return std::nullopt;
    }
    if (text.size() > kMaxRecordingBytes) {
        error = path + " is no usable recording: it is larger than " +
                std::to_string(kMaxRecordingBytes >> 20) + " MiB";
        return std::nullopt;
    }
    std::string why;
    std::optional<Recording> replay = parseRecording(text, why);
    if (!replay) {
        error = path + " is no usable recording: " + why;
    }
    return replay;
}

// The folder the session plays in; nullopt with `error` set when it cannot be prepared.
std::optional<DataFolder> dataFolderFor(const Options& o, const std::optional<Recording>& replay,
                                        std::string& error) {
    if (!replay) {
        if (!o.dataDir.empty() || !o.headless) {
            return DataFolder::given(o.dataDir);
        }
        return DataFolder::temporary(error);
    }
    if (o.keepReplaySave) {
        DataFolder folder = DataFolder::given(o.dataDir);
        if (!replay->save) {
            error = "--keep-replay-save: " + o.replay + " holds no save to start from (version 1)";
            return std::nullopt;
        }
        if (replay->save->file == "refused") {
            error =
                "--keep-replay-save: the recorded session's save could not be used, so there "
                "is none to keep";
            return std::nullopt;
        }
        if (!folder.holdSave(*replay->save, error)) {
            return std::nullopt;
        }
        return folder;
    }
    std::optional<DataFolder> folder = DataFolder::temporary(error);
    if (!folder) {
        return std::nullopt;
    }
    // A recording without its save replays on a copy of the one given (or on none).
    const bool ready = replay->save        ? folder->holdSave(*replay->save, error)
                       : o.dataDir.empty() ? true
                                           : folder->copySaveFrom(o.dataDir, error);
    if (!ready) {
        return std::nullopt;
    }
    return folder;
}

SessionConfig sessionConfig(const Options& o, const std::optional<Recording>& replay) {
    SessionConfig config;
    config.fps = o.fps;
    config.recordInput = !o.record.empty();
    if (replay) {
        config.seed = replay->seed;
        config.clockStartMicros = replay->clockStartMicros;
        config.fps = replay->fps;
        config.expectedChecks = replay->checks;
        return config;
    }
    const bool simulated = o.headless || o.seed || o.clockStartMicros || !o.record.empty();
    if (simulated) {
        config.clockStartMicros = o.clockStartMicros.value_or(kDefaultClockStartMicros);
    }
    // A person playing in the window gets a new track each time, a script the same one.
    config.seed =
        o.seed.value_or(o.headless ? 1u : static_cast<uint64_t>(engine::SystemClock().nowMicros()));
    if (!o.headless && !o.clockStartMicros && !o.record.empty()) {
        // A recorded window session keeps the real date, on the simulated clock.
        config.clockStartMicros = engine::SystemClock().nowMicros();
    }
    return config;
}

// 0: until the window closes or the bot is done.
uint64_t frameLimitFor(const Options& o, const std::optional<Recording>& replay) {
    if (o.frames) {
        return *o.frames;
    }
    if (replay) {
        return replay->frames;
    }
    if (o.autoplay && o.runs) {
        return 0;  // the bot decides when it is done
    }
    return o.headless ? kHeadlessDefaultFrames : 0;
}

// What the desktop does around each frame, in the window and headless: the bot, screenshots,
// pictures of new screens and, headless without a frame limit, the progress watch.
class DesktopSteps : public front::FrameSteps {
  public:
    // `window`: the window the session plays in; null headless.
    DesktopSteps(RunContext& run, SceneShots& scenes, front::Window* window)
        : run_(run), scenes_(scenes), window_(window), headless_(window == nullptr) {
        if (headless_ && run.frameLimit == 0) {
            watch_.emplace(kPatienceSeconds * static_cast<uint64_t>(run.session.recording().fps));
        }
    }

    bool beforeTick(front::FrameGame& /*game*/) override {
        if (run_.bot != nullptr) {
            if (run_.bot->done(run_.session)) {
                return false;
            }
            run_.bot->act(run_.session);
        }
        // Headless, only the frames that are kept are drawn: the rest would be thrown away
        // unseen.
        if (headless_) {
            run_.renderer.setEnabled(run_.screenshots.count(run_.session.frame() + 1) > 0);
        }
        return true;
    }

    bool afterTick(front::FrameGame& /*game*/) override {
        scenes_.observe(run_);
        if (window_ != nullptr && window_->takeScreenshotRequest()) {
            run_.screenshots[run_.session.frame()].push_back(screenshotFile(run_.session.frame()));
        }
        run_.takeScreenshots();
        if (watch_ && !watch_->observe(run_.session)) {
            std::fprintf(stderr,
                         "runa: no progress for a simulated minute on the screen %s "
                         "(frame %llu); the session ends\n",
                         watch_->screen().empty() ? "(none)" : watch_->screen().c_str(),
                         static_cast<unsigned long long>(run_.session.frame()));
            stuck_ = true;
            return false;
        }
        return true;
    }

    // The session stopped for want of progress.
    bool stuck() const { return stuck_; }

  private:
    RunContext& run_;
    SceneShots& scenes_;
    front::Window* window_;
    bool headless_;
    std::optional<ProgressWatch> watch_;
    bool stuck_ = false;
};

// After the session: what it was asked to leave behind. False when something was not written.
bool writeOutputs(const Options& o, RunContext& run, const SceneShots& scenes, double wallSeconds) {
    bool written = true;
    for (const auto& [frame, files] : run.screenshots) {
        for (const std::string& file : files) {
            // A screen left before it settled is no screen to picture.
            if (scenes.owns(file)) {
                continue;
            }
            say("runa: screenshot %s not taken: the session ended before that frame",
                file + " (frame " + std::to_string(frame) + ")");
            written = false;
        }
    }
    if (!o.record.empty() && !writeText(o.record, formatRecording(run.session.recording()))) {
        say("runa: cannot write the recording %s", o.record);
        written = false;
    }
    if (!o.report.empty()) {
        nlohmann::json report = run.session.report();
        report["wallSeconds"] = wallSeconds;
        // Texts are made valid UTF-8 where they come from; whatever slipped through is replaced
        // here rather than ending the process.
        const std::string reportText =
            report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        if (!writeText(o.report, reportText)) {
            say("runa: cannot write the report %s", o.report);
            written = false;
        }
    }
    return written;
}

// Whether the replay played its recording's game; says where it did not.
bool replayMatched(const Session& session, const Recording& replay) {
    if (const std::optional<uint64_t> differs = session.firstDifference()) {
        std::fprintf(
            stderr,
            "runa: the replay went another way: the game's state differs from the "
            "recording's at frame %llu (the first check that differs; %s)\n",
            static_cast<unsigned long long>(*differs),
            session.lastMatch() == 0
                ? "no earlier check matched"
                : ("it was the same at frame " + std::to_string(session.lastMatch())).c_str());
        return false;
    }
    if (session.frame() < replay.frames && !replay.checks.empty() &&
        replay.checks.back().frame > session.frame()) {
        std::fprintf(stderr,
                     "runa: the replay went another way: it ended at frame %llu, the recording "
                     "ran %llu frames\n",
                     static_cast<unsigned long long>(session.frame()),
                     static_cast<unsigned long long>(replay.frames));
        return false;
    }
    return true;
}

}  // namespace

namespace {

// What a session needs that the options name, each checked before anything is played or opened.
struct Prepared {
    std::string resRoot;
    std::optional<Recording> replay;
    std::optional<DataFolder> data;
    std::string notice;  // what the bot does first, to be said
    VideoCheck video;
};

// The line that refuses the options, or "" with `p` filled in.
std::string prepare(const Options& o, Prepared& p) {
    p.resRoot = resolveResRoot(o.resRoot);
    if (std::string problem = assetPackProblem(p.resRoot); !problem.empty()) {
        return problem;
    }
    if (!o.headless) {
        if (std::string problem = p.video.problem(); !problem.empty()) {
            return problem;
        }
    }
    std::string error;
    if (!o.replay.empty()) {
        p.replay = readReplay(o.replay, error);
        if (!p.replay) {
            return error;
        }
    }
    if (!o.sceneShots.empty()) {
        std::error_code failure;
        std::filesystem::create_directories(o.sceneShots, failure);
        if (failure) {
            return "cannot make the folder " + o.sceneShots + ": " + failure.message();
        }
    }
    p.data = dataFolderFor(o, p.replay, error);
    if (!p.data) {
        return error;
    }
    if (o.autoplay) {
        return botModeProblem(o.mode.value_or(0), p.data->path(), p.notice);
    }
    return "";
}

// The session the options ask for, in the window or headless, and what it leaves behind.
int play(const Options& o, Prepared& p) {
    SessionConfig config = sessionConfig(o, p.replay);
    config.dataDir = p.data->path();
    config.resRoot = p.resRoot;
    SoftRenderer renderer(static_cast<int>(kDesignSize.width),
                          static_cast<int>(kDesignSize.height));
    // Headless, only the screenshots are drawn: without any, no text is ever set and the font
    // (a large file to open and index) is not needed.
    std::unique_ptr<TtfText> text;
    if (!o.headless || !o.screenshots.empty() || !o.sceneShots.empty()) {
        text = std::make_unique<TtfText>();
        renderer.setTextRasterizer(text.get());
    }
    config.renderer = &renderer;
    if (!o.headless && !o.mute) {
        config.audio = front::SdlAudio::open();
    }
    Session session(std::move(config));
    // The window opens before the game starts: where it cannot, nothing has been played or saved.
    std::unique_ptr<front::Window> window;
    if (!o.headless) {
        front::WindowOptions shape;
        shape.fps = p.replay ? p.replay->fps : o.fps;
        std::string error;
        window = front::Window::open(renderer.image(), shape, error);
        if (!window) {
            return refuse(error);
        }
        window->onLowMemory = [&renderer] { renderer.dropCaches(); };
    }
    std::unique_ptr<Bot> bot;
    if (o.autoplay) {
        BotConfig botConfig;
        botConfig.runs = o.runs.value_or(0);
        botConfig.mode = o.mode.value_or(0);
        bot = std::make_unique<Bot>(botConfig);
    }
    RunContext run{o, session, renderer, frameLimitFor(o, p.replay), {}, false, bot.get()};
    for (const Screenshot& shot : o.screenshots) {
        run.screenshots[shot.frame].push_back(shot.file);
    }
    SceneShots scenes(o.sceneShots);
    session.schedule(p.replay ? p.replay->events : scriptedEvents(o.inputs));
    if (!p.notice.empty()) {
        say("runa: %s", p.notice);
    }

    const auto wallStart = std::chrono::steady_clock::now();
    session.launch();
    if (p.replay && p.replay->start) {
        const RecordedStart& start = *p.replay->start;
        session.startRun(start.mode, start.hero, start.pet);
    } else if (o.start == "run") {
        session.startRun(o.mode.value_or(0), o.hero, o.pet);
    }
    DesktopSteps steps(run, scenes, window.get());
    front::runFrames(session, window.get(), &steps, run.frameLimit);
    session.finish();
    window.reset();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    const bool written = writeOutputs(o, run, scenes, wall) && !run.failed;
    if (session.exitRequested()) {
        std::fprintf(stderr, "runa: the game asked to leave; settings saved\n");
    }
    if (p.replay && !replayMatched(session, *p.replay)) {
        return kExitReplayDiffers;
    }
    if (steps.stuck()) {
        return kExitNoProgress;
    }
    return written ? kExitDone : kExitOutputFailed;
}

}  // namespace

int runGame(const Options& o) {
    // The services start with every line shown; made first, they keep the level set here.
    engine::Services::instance();
    engine::setLogLevel(o.verbose ? engine::LogLevel::Debug : engine::LogLevel::Info);
    engine::setLogRepeatInterval(kLogRepeatMicros);
    Prepared prepared;
    if (const std::string refusal = prepare(o, prepared); !refusal.empty()) {
        return refuse(refusal);
    }
    return play(o, prepared);
}

bool runWindowLoop(RunContext& run) {
    front::WindowOptions shape;
    shape.fps = run.session.recording().fps;
    // The session's frame size says how large the window opens.
    if (const engine::View* view = engine::Stage::instance().view()) {
        shape.width = static_cast<int>(view->frameSize().width);
        shape.height = static_cast<int>(view->frameSize().height);
    }
    std::string error;
    std::unique_ptr<front::Window> window = front::Window::open(run.renderer.image(), shape, error);
    if (!window) {
        say("runa: %s", error);
        return false;
    }
    SceneShots none("");
    DesktopSteps steps(run, none, window.get());
    front::runFrames(run.session, window.get(), &steps, run.frameLimit);
    return true;
}

}  // namespace desktop
