#pragma once
// The shared test fixture: a headless engine with a fixed frame time, a scripted or seeded
// random source, a fake clock, a temporary data directory and recording audio, host and log
// backends. Every test executable links it.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Audio.h"
#include "engine/Events.h"
#include "engine/Services.h"
#include "engine/Types.h"

class VXMapLayer;
class VXRoad;

namespace testkit {

// Wall time that only moves when a test moves it. Starts at 2026-03-10 12:00:00 UTC.
class FakeClock : public engine::Clock {
  public:
    int64_t nowMicros() override { return micros_; }
    int localDayOfYear() override;

    void setMicros(int64_t micros) { micros_ = micros; }
    void advanceSeconds(double seconds) { micros_ += static_cast<int64_t>(seconds * 1e6); }
    // Sets the date (local = UTC here) keeping nothing of the old time of day: 12:00:00.
    void setDate(int year, int month, int day);
    // Overrides the reported day of the year (-1: derive it from the time).
    void setDayOfYear(int day) { dayOverride_ = day; }

  private:
    int64_t micros_ = 1773144000LL * 1000000LL;
    int dayOverride_ = -1;
};

// Hands out scripted values first, then falls back to a seeded generator.
class ScriptedRandom : public engine::RandomSource {
  public:
    float uniform() override;
    void seed(uint64_t seed) override { fallback_.seed(seed); }
    void script(std::initializer_list<float> values) { queued_.insert(queued_.end(), values); }
    std::size_t pending() const { return queued_.size(); }
    std::size_t drawn() const { return drawn_; }

  private:
    std::deque<float> queued_;
    engine::SeededRandom fallback_{12345};
    std::size_t drawn_ = 0;
};

struct AudioEvent {
    enum class Kind {
        PreloadMusic,
        PlayMusic,
        StopMusic,
        PauseMusic,
        ResumeMusic,
        Volume,
        PreloadEffect,
        PlayEffect,
        StopEffect
    };
    Kind kind;
    std::string file;
    bool loop = false;
    float value = 0.0f;  // volume for Volume, gain for PlayEffect
    float pitch = 0.0f;
    float pan = 0.0f;
};

class RecordingAudio : public engine::NullAudioBackend {
  public:
    void preloadMusic(const std::string& file) override;
    void playMusic(const std::string& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float volume) override;
    void preloadEffect(const std::string& file) override;
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                        float gain) override;

    std::vector<AudioEvent> events;
    // Files of every effect played, in order.
    std::vector<std::string> effectsPlayed() const;
    // How many times the effect `file` was played; 0 for a null file.
    int timesPlayed(const char* file) const;
    std::vector<std::string> preloaded() const;
};

struct HostCall {
    std::string className, method, signature;
};

class RecordingHost : public engine::HostBridge {
  public:
    bool callStaticVoidMethod(const std::string& className, const std::string& method,
                              const std::string& signature) override;
    std::vector<HostCall> calls;
};

struct LogLine {
    engine::LogLevel level;
    std::string tag, message;
};

// Safe to write from several threads (loader threads log too); read `lines` once they are done.
class CapturingLog : public engine::LogSink {
  public:
    void write(engine::LogLevel level, const std::string& tag, const std::string& message) override;
    std::vector<LogLine> lines;
    // Lines whose message contains `needle`.
    std::size_t count(const std::string& needle) const;

  private:
    mutable std::mutex mutex_;
};

// The first bytes of a valid PNG of the given size (signature and header chunk): enough for the
// engine, which reads only sizes headless.
std::string pngHeader(uint32_t width, uint32_t height);
// Writes `content` to `path`, creating its folders; fails the test when it cannot.
void writeFile(const std::string& path, const std::string& content);

// The fixture. Members point at the installed fakes; they stay valid for the test.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Frames of the fixed frame time (1/60 s) or of `dt` seconds.
    void step(int frames = 1);
    void stepSeconds(double seconds);
    void stepDt(float dt, int frames = 1);

    // Touch-space input (y down), delivered at the start of the next frame; each of these
    // steps one frame so the handlers have run when they return.
    void touchBegin(engine::Vec2 p, int id = 0);
    void touchMove(engine::Vec2 p, int id = 0);
    void touchEnd(engine::Vec2 p, int id = 0);
    void tap(engine::Vec2 p, int id = 0);
    // The same with a node-tree (y up) position.
    void tapWorld(engine::Vec2 p, int id = 0);
    void key(int code);

    // The settings store re-read from its file, as a new process would see it.
    void reopenStore();

    static constexpr float kFrame = 1.0f / 60.0f;

    FakeClock* clock = nullptr;
    ScriptedRandom* random = nullptr;
    RecordingAudio* audio = nullptr;
    RecordingHost* host = nullptr;
    CapturingLog* logs = nullptr;
    std::string dataDir;
    std::string sourceDir = RUNA_SOURCE_DIR;
};

// What the loading scene leaves loaded for a run: the "res" search path, both sprite sheets and
// the six armatures; the run settings of normal mode. Fails on the first asset that does not load.
::testing::AssertionResult loadRunAssets();

// A road of `tiles` tiles at height `hight` whose left edge is at `left`, put on the map's track
// as the generator would.
VXRoad* placeRoad(VXMapLayer* map, float left, int tiles, int hight);

// Whether the running scene is the pre-run scene.
bool preRunSceneRunning();

// ---- tables of cases --------------------------------------------------------------------------
// A row of a parameterised table says what it is in a `name`, `label` or `what` member. The kit
// makes that the test's name and what a failure prints; without it gtest names the rows 0, 1, 2
// and prints each as a dump of its bytes.
//
//     INSTANTIATE_TEST_SUITE_P(Files, SettingsFileTest, ::testing::Values(...),
//                              testkit::CaseName());
//
// and, in the namespace of the case struct, `using testkit::PrintTo;` so gtest finds the
// printer.

namespace detail {
template <class Case>
concept HasName = requires(const Case& c) {
    std::string_view(c.name);
};
template <class Case>
concept HasLabel = requires(const Case& c) {
    std::string_view(c.label);
};
template <class Case>
concept HasWhat = requires(const Case& c) {
    std::string_view(c.what);
};
}  // namespace detail

template <class Case>
concept NamedCase = detail::HasName<Case> || detail::HasLabel<Case> || detail::HasWhat<Case>;

template <NamedCase Case>
std::string_view caseDescription(const Case& c) {
    if constexpr (detail::HasName<Case>) {
        return c.name;
    } else if constexpr (detail::HasLabel<Case>) {
        return c.label;
    } else {
        return c.what;
    }
}

// A description as a test name: its letters and digits, every other run of characters one
// underscore between them ("one shot of 1.5 s" -> "one_shot_of_1_5_s"), apostrophes dropped.
// `index` names a row that leaves nothing ("case3"). Two rows of one table that come out the same
// are told apart by the index of the later one ("x", "x_4"): gtest refuses a table with a name
// twice, and it calls the generator once per row in order, starting at 0 for every table.
std::string testNameOf(std::string_view description, std::size_t index);

struct CaseName {
    template <NamedCase Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return testNameOf(caseDescription(info.param), info.index);
    }
};

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << caseDescription(c) << '"';
}

}  // namespace testkit
