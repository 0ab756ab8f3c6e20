/*
 * Gives each engine test a clean process state, with test doubles in place of the clock, random
 * source, audio, host and log. EngineTest::SetUp resets the global singletons, hands the doubles
 * to Services and keeps raw pointers to them, through which tests script input and read back what
 * the game did. Touches and keys are queued on the Stage and take effect when a frame is stepped.
 * TearDown resets the same globals again and removes the test's data folder. The free functions
 * build small inputs: files, PNG headers, loaded assets, roads and names for table rows.
 */
#include "testkit.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "GameData.h"
#include "engine/Armature.h"
#include "engine/FileSystem.h"
#include "engine/Ref.h"
#include "engine/Settings.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "engine/Texture.h"
#include "engine/UtcCalendar.h"
#include "menus/PropScene.h"
#include "world/VXMapLayer.h"
#include "world/VXRoad.h"
#include "world/VXWorldTables.h"

namespace testkit {

namespace fs = std::filesystem;

// A day override of 0 or more wins over the clock. Otherwise the day is counted in UTC, so the
// result does not depend on the time zone of the machine running the tests.
int FakeClock::localDayOfYear() {
    if (dayOverride_ >= 0) {
        return dayOverride_;
    }
    return engine::utcDayOfYear(micros_);
}

// Sets the clock to noon UTC. A date that does not exist, such as 30 February, fails the test
// without ending it and leaves the clock as it was.
void FakeClock::setDate(int year, int month, int day) {
    const std::optional<int64_t> noon = engine::utcMicros(year, month, day, 12);
    if (!noon) {
        ADD_FAILURE() << "FakeClock::setDate: there is no " << year << "-" << month << "-" << day;
        return;
    }
    micros_ = *noon;
    // An override left in place would hide the new date from localDayOfYear.
    dayOverride_ = -1;
}

// Queued values come out first, in the order queued, and do not advance the fallback generator.
// Both kinds of draw add to drawn_.
float ScriptedRandom::uniform() {
    ++drawn_;
    if (!queued_.empty()) {
        const float v = queued_.front();
        queued_.pop_front();
        return v;
    }
    return fallback_.uniform();
}

void RecordingAudio::preloadMusic(const std::string& file) {
    events.push_back({AudioEvent::Kind::PreloadMusic, file});
}
// Music calls go to the null backend as well as into the event list, so that its music state keeps
// following the calls.
void RecordingAudio::playMusic(const std::string& file, bool loop) {
    NullAudioBackend::playMusic(file, loop);
    events.push_back({AudioEvent::Kind::PlayMusic, file, loop});
}
void RecordingAudio::stopMusic() {
    NullAudioBackend::stopMusic();
    events.push_back({AudioEvent::Kind::StopMusic, ""});
}
void RecordingAudio::pauseMusic() {
    NullAudioBackend::pauseMusic();
    events.push_back({AudioEvent::Kind::PauseMusic, ""});
}
void RecordingAudio::resumeMusic() {
    NullAudioBackend::resumeMusic();
    events.push_back({AudioEvent::Kind::ResumeMusic, ""});
}
void RecordingAudio::setMusicVolume(float volume) {
    NullAudioBackend::setMusicVolume(volume);
    // A volume event carries the track current at that moment, as the call itself names no file.
    events.push_back({AudioEvent::Kind::Volume, currentTrack(), false, volume});
}
void RecordingAudio::preloadEffect(const std::string& file) {
    events.push_back({AudioEvent::Kind::PreloadEffect, file});
}
unsigned RecordingAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                    float gain) {
    // The event's fields run gain, pitch, pan, while the parameters run pitch, pan, gain; keep the
    // order when changing either.
    events.push_back({AudioEvent::Kind::PlayEffect, file, loop, gain, pitch, pan});
    return NullAudioBackend::playEffect(file, loop, pitch, pan, gain);
}

std::vector<std::string> RecordingAudio::effectsPlayed() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
        if (e.kind == AudioEvent::Kind::PlayEffect) {
            out.push_back(e.file);
        }
    }
    return out;
}

int RecordingAudio::timesPlayed(const char* file) const {
    int n = 0;
    for (const auto& e : events) {
        // The null check must come first, because comparing a std::string with a null pointer is
        // undefined. A null name therefore counts as played 0 times.
        n += file != nullptr && e.kind == AudioEvent::Kind::PlayEffect && e.file == file ? 1 : 0;
    }
    return n;
}

std::vector<std::string> RecordingAudio::preloaded() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
        if (e.kind == AudioEvent::Kind::PreloadEffect || e.kind == AudioEvent::Kind::PreloadMusic) {
            out.push_back(e.file);
        }
    }
    return out;
}

// Records the request and reports success without calling anything.
bool RecordingHost::callStaticVoidMethod(const std::string& className, const std::string& method,
                                         const std::string& signature) {
    calls.push_back({className, method, signature});
    return true;
}

void CapturingLog::write(engine::LogLevel level, const std::string& tag,
                         const std::string& message) {
    // Log lines can come from more than one thread, such as a loader thread, so writing and
    // counting share this lock.
    std::lock_guard<std::mutex> lock(mutex_);
    lines.push_back({level, tag, message});
}

// Counts lines, not occurrences: a message holding the needle twice adds 1. An empty needle
// matches each line.
std::size_t CapturingLog::count(const std::string& needle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& l : lines) {
        if (l.message.find(needle) != std::string::npos) {
            ++n;
        }
    }
    return n;
}

namespace {

// The CRC-32 that PNG uses, computed bit by bit with the reflected polynomial; the text
// "123456789" gives 0xCBF43926. Bytes are read as unsigned char so that values from 0x80 up are
// not sign-extended into the upper bits.
uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
        }
    }
    return ~crc;
}

// PNG stores numbers with the highest byte first: 13 becomes 00 00 00 0D.
std::string bigEndian(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
            static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

}  // namespace

// Builds the start of a PNG that states a size but holds no pixel data, for code that reads just
// the dimensions. The 13 is the length of the IHDR data: 4 bytes of width, 4 of height and 5 of
// format (8 bits per channel, RGBA). The checksum covers the chunk's type and data but not its
// length. The explicit string lengths keep the zero bytes, at which a plain C string would end.
std::string pngHeader(uint32_t width, uint32_t height) {
    const std::string chunk =
        "IHDR" + bigEndian(width) + bigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + chunk + bigEndian(crc32(chunk)) +
           std::string("\0\0\0\0IEND", 8);
}

// Replaces any earlier content and writes in binary mode, so bytes land unchanged. An error in
// making the parent folder is not reported here; it shows when the file cannot be opened.
void writeFile(const std::string& path, const std::string& content) {
    std::error_code ec;
    const fs::path p(path);
    if (p.has_parent_path()) {
        fs::create_directories(p.parent_path(), ec);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << "cannot write " << path;
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
    std::fclose(f);
}

namespace {

std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/runa-test-XXXXXX";
    // mkdtemp replaces the X's in place, so afterwards pattern holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary folder";
        return "/tmp";
    }
    return pattern;
}

// Everything global goes back to how a new process finds it.
void resetEverything() {
    // First the loader thread, which reads through the search paths reset below.
    engine::ArmatureLibrary::instance().reset();
    engine::Stage::instance().reset();
    resetGameProcessState();
    engine::Stage::instance().reset();
    engine::FrameLibrary::instance().clear();
    engine::TextureLibrary::instance().clear();
    // Drained while the file system and services are still set up, so objects released here can
    // still use them; the second drain takes what the later resets may have put in the pool.
    engine::AutoreleasePool::instance().drain();
    engine::FileSystem::instance().reset();
    engine::Services::instance().reset();
    engine::AutoreleasePool::instance().drain();
}

}  // namespace

void EngineTest::SetUp() {
    // Resetting here as well as in TearDown keeps a test independent of whatever ran before it in
    // the process.
    resetEverything();
    dataDir = makeTempDir();
    auto& services = engine::Services::instance();
    auto clockPtr = std::make_unique<FakeClock>();
    // The raw pointer is taken before the move, which leaves clockPtr null. Services owns the
    // double from then on, so the pointer is good until Services replaces or drops it; the doubles
    // below follow the same pattern.
    clock = clockPtr.get();
    services.setClock(std::move(clockPtr));
    auto randomPtr = std::make_unique<ScriptedRandom>();
    random = randomPtr.get();
    services.setRandom(std::move(randomPtr));
    auto audioPtr = std::make_unique<RecordingAudio>();
    audio = audioPtr.get();
    services.setAudio(std::move(audioPtr));
    auto hostPtr = std::make_unique<RecordingHost>();
    host = hostPtr.get();
    services.setHost(std::move(hostPtr));
    auto logPtr = std::make_unique<CapturingLog>();
    logs = logPtr.get();
    services.setLogSink(std::move(logPtr));
    services.setDataDirectory(dataDir);
    // A fixed seed gives each test the same rand48 sequence.
    services.rand48().seed(0);
    // Tests count the lines a fault logs; those about repeated lines turn the counting on.
    engine::setLogRepeatInterval(0);
    engine::FileSystem::instance().setRoot(sourceDir);
}

void EngineTest::TearDown() {
    // Globals are reset before their data folder is removed. Removal errors are ignored, so a
    // leftover folder does not fail a test.
    resetEverything();
    std::error_code ignored;
    fs::remove_all(dataDir, ignored);
    clock = nullptr;
    random = nullptr;
    audio = nullptr;
    host = nullptr;
    logs = nullptr;
}

void EngineTest::step(int frames) {
    stepDt(kFrame, frames);
}

void EngineTest::stepSeconds(double seconds) {
    // Rounds to the nearest whole frame: at 60 frames a second 0.15 s is 9 frames, even if the
    // division gives 8.99. Less than half a frame steps nothing.
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    step(frames);
}

void EngineTest::stepDt(float dt, int frames) {
    for (int i = 0; i < frames; ++i) {
        engine::Stage::instance().stepFrame(dt);
    }
}

// The touch is queued and a frame stepped, so its effects can be checked on return. A tap
// therefore takes two frames.
void EngineTest::touchBegin(engine::Vec2 p, int id) {
    engine::Stage::instance().queueTouch(engine::TouchPhase::Began, id, p);
    step();
}

void EngineTest::touchMove(engine::Vec2 p, int id) {
    engine::Stage::instance().queueTouch(engine::TouchPhase::Moved, id, p);
    step();
}

void EngineTest::touchEnd(engine::Vec2 p, int id) {
    engine::Stage::instance().queueTouch(engine::TouchPhase::Ended, id, p);
    step();
}

void EngineTest::tap(engine::Vec2 p, int id) {
    touchBegin(p, id);
    touchEnd(p, id);
}

// Flips y from world space (up) to touch space (down) before tapping.
void EngineTest::tapWorld(engine::Vec2 p, int id) {
    const float h = engine::Stage::instance().designResolution().height;
    tap(engine::Vec2(p.x, h - p.y), id);
}

// Press and release are both queued before one step, so they arrive in the same frame.
void EngineTest::key(int code) {
    engine::Stage::instance().queueKey(code, true);
    engine::Stage::instance().queueKey(code, false);
    step();
}

// Stands in for a process restart. Fetch settings() again afterwards rather than keeping a
// reference from before the call.
void EngineTest::reopenStore() {
    auto& services = engine::Services::instance();
    // A killed process leaves only what was flushed; a new one reads that file.
    services.closeSettingsWithoutFlush();
    services.setDataDirectory(dataDir);
}

::testing::AssertionResult loadRunAssets() {
    // Sheets and armatures are looked up through this path, which needs the root that
    // EngineTest::SetUp sets.
    engine::FileSystem::instance().addSearchPath("res");
    for (const char* sheet : kSpriteSheets) {
        if (!engine::FrameLibrary::instance().loadSheet(sheet)) {
            return ::testing::AssertionFailure() << "sheet " << sheet << " did not load";
        }
    }
    for (const char* const* names : {kHeroArmatureNames, kPetArmatureNames}) {
        for (int i = 0; i < 3; ++i) {
            if (!engine::ArmatureLibrary::instance().load(armatureFile(names[i]))) {
                return ::testing::AssertionFailure() << "armature " << names[i] << " did not load";
            }
        }
    }
    // Leaves the game in normal mode with matching speeds; a test wanting another mode changes
    // them after this call.
    const ModeRow& normal = kModeTable[kModeNormal];
    g_nCurMode = normal.mode;
    BASE_SPEED = normal.baseSpeed;
    SUPER_SPEED = normal.superSpeed;
    return ::testing::AssertionSuccess();
}

// Places a road by its left edge and top line. A failed creation is a non-fatal failure and
// returns null, so callers must check the result.
VXRoad* placeRoad(VXMapLayer* map, float left, int tiles, int hight) {
    VXRoad* road = VXRoad::createRoad(world::kBoxRoad);
    EXPECT_NE(road, nullptr);
    if (road == nullptr) {
        return nullptr;
    }
    // The road is initialised before its size is read, since the size depends on the number of
    // tiles.
    road->initRoad(world::kBoxRoad, tiles, hight);
    const engine::Size size = road->getContentSize();
    // The position is the road's centre: left 100 and width 300 give x 250; a top line of 200 and
    // height 80 give y 160.
    road->setPosition(left + size.width / 2.0f,
                      static_cast<float>(road->getHightLine()) - size.height / 2.0f);
    // The road goes into both the map's box array and its batch node, so that the map's logic and
    // its drawing both know it.
    map->getBoxArray()->pushBack(road);
    map->getBoxBatchNode()->addChild(road, world::kZRoad);
    return road;
}

// Looks at the running scene's direct children; a PropScene nested deeper is not found, and no
// running scene gives false.
bool preRunSceneRunning() {
    engine::Scene* running = engine::Stage::instance().getRunningScene();
    if (running == nullptr) {
        return false;
    }
    for (engine::Node* child : running->getChildren()) {
        if (dynamic_cast<PropScene*>(child) != nullptr) {
            return true;
        }
    }
    return false;
}

// Turns a description into a test name of ASCII letters, digits and underscores: "the game's 2nd
// run!" becomes "the_games_2nd_run". Rows must be named in order from index 0, as the set of taken
// names lives on between calls.
std::string testNameOf(std::string_view description, std::size_t index) {
    std::string name;
    bool gap = false;
    for (char ch : description) {
        if (ch == '\'') {
            continue;  // "the game's" reads better as "the_games" than as "the_game_s"
        }
        // The 0x80 bound drops bytes of non-ASCII characters, which isalnum may accept in some
        // locales.
        if (std::isalnum(static_cast<unsigned char>(ch)) != 0 &&
            static_cast<unsigned char>(ch) < 0x80) {
            // A run of other characters becomes one underscore, written when the next letter or
            // digit arrives, so none stands at either end.
            if (gap && !name.empty()) {
                name += '_';
            }
            name += ch;
            gap = false;
        } else {
            gap = true;
        }
    }
    if (name.empty()) {
        name = "case" + std::to_string(index);
    }
    // The names of the table being named so far; row 0 starts a new table.
    static std::set<std::string> taken;
    if (index == 0) {
        taken.clear();
    }
    // A repeated name gets its row number: a second "jump" in row 4 becomes "jump_4".
    if (!taken.insert(name).second) {
        name += "_" + std::to_string(index);
        taken.insert(name);
    }
    return name;
}

}  // namespace testkit
