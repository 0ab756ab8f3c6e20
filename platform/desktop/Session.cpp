#include "Session.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <variant>

#include "DataFolder.h"
#include "DesktopHost.h"
#include "GameData.h"
#include "HelloWorld.h"
#include "LifeCD.h"
#include "Options.h"
#include "SimulatedClock.h"
#include "StateHash.h"
#include "VXGameSave.h"
#include "engine/Armature.h"
#include "engine/FileSystem.h"
#include "engine/Node.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"
#include "run/VXGameScene.h"

namespace desktop {

namespace {

// Whether bytes[i..] starts with a well-formed UTF-8 sequence; its length in `length`.
bool utf8SequenceAt(const std::string& bytes, std::size_t i, std::size_t& length) {
    const auto at = [&bytes](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) {
        length = 1;
        return true;
    }
    // The second byte's range depends on the lead (no overlong forms, no surrogates, nothing
    // past U+10FFFF); every later byte is 80..BF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return false;
    }
    if (i + length > bytes.size() || at(i + 1) < low || at(i + 1) > high) {
        return false;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) {
            return false;
        }
    }
    return true;
}

std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

}  // namespace

std::string validUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t length = 1;
        if (utf8SequenceAt(bytes, i, length)) {
            out.append(bytes, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD, the replacement character
            ++i;
        }
    }
    return out;
}

nlohmann::json storedValues(const engine::SettingsStore& store) {
    nlohmann::json values = nlohmann::json::object();
    store.forEachEntry([&values](const std::string& key, const engine::SettingsStore::Value& v) {
        // A hand-edited file may hold any bytes; JSON holds only UTF-8.
        const std::string name = validUtf8(key);
        if (const auto* text = std::get_if<std::string>(&v)) {
            values[name] = validUtf8(*text);
        } else if (const auto* whole = std::get_if<int>(&v)) {
            values[name] = *whole;
        } else if (const auto* decimal = std::get_if<float>(&v)) {
            // The number the settings file shows: its shortest text, read back as a double.
            char buf[64];
            const auto written = std::to_chars(buf, buf + sizeof buf, *decimal);
            double shown = 0.0;
            std::from_chars(buf, written.ptr, shown);
            // JSON has no infinity or NaN: those stay texts.
            if (std::isfinite(*decimal)) {
                values[name] = shown;
            } else {
                values[name] = std::string(buf, written.ptr);
            }
        } else {
            values[name] = std::get<bool>(v);
        }
    });
    return values;
}

// Counts the game's draws, for the state checks: a replay that draws once more than its
// recording has gone another way, even where nothing shows it yet.
class CountedRandom : public engine::RandomSource {
  public:
    explicit CountedRandom(uint64_t seed) : source_(seed) {}
    float uniform() override {
        ++draws_;
        return source_.uniform();
    }
    void seed(uint64_t seed) override { source_.seed(seed); }
    uint64_t draws() const { return draws_; }

  private:
    engine::SeededRandom source_;
    uint64_t draws_ = 0;
};

Session::Session(SessionConfig config) : config_(std::move(config)) {
    recording_.seed = config_.seed;
    recording_.fps = config_.fps;
    recording_.clockStartMicros = config_.clockStartMicros.value_or(0);
    if (config_.recordInput) {
        driver_.onDelivered = [this](const InputEvent& e) { recording_.events.push_back(e); };
    }
}

Session::~Session() {
    finish();
}

std::string Session::runningSceneName() {
    engine::Scene* scene = engine::Stage::instance().getRunningScene();
    if (scene == nullptr) {
        return "";
    }
    if (!scene->getName().empty()) {
        return scene->getName();
    }
    // The game's scenes are plain scenes holding the screen's own layer: name them after it.
    const std::string kind = demangle(typeid(*scene).name());
    if (kind == "engine::Scene" && scene->getChildrenCount() > 0) {
        engine::Node* screen = scene->getChildren().at(0);
        return demangle(typeid(*screen).name());
    }
    return kind;
}

void Session::installServices() {
    engine::Services& services = engine::Services::instance();
    if (config_.clockStartMicros) {
        auto clock = std::make_unique<SimulatedClock>(*config_.clockStartMicros, config_.fps);
        clock_ = clock.get();
        services.setClock(std::move(clock));
    } else {
        services.setClock(std::make_unique<engine::SystemClock>());
        recording_.clockStartMicros = services.clock().nowMicros();
    }
    auto random = std::make_unique<CountedRandom>(config_.seed);
    random_ = random.get();
    services.setRandom(std::move(random));
    services.setHost(std::make_unique<DesktopHost>(&exit_));
    services.setAudio(config_.audio ? std::move(config_.audio)
                                    : std::make_unique<engine::NullAudioBackend>());
    services.setDataDirectory(config_.dataDir);
    engine::FileSystem::instance().setRoot(config_.resRoot);
    if (config_.recordInput) {
        // The save as the store found it, before the game has read or written anything.
        const engine::SettingsStore& store = services.settings();
        RecordedSave save;
        switch (store.fileState()) {
            case engine::SettingsFile::Absent:
                save.file = "absent";
                break;
            case engine::SettingsFile::Loaded:
                save.file = "loaded";
                break;
            case engine::SettingsFile::Damaged:
                save.file = "damaged";
                break;
            case engine::SettingsFile::Refused:
                save.file = "refused";
                break;
        }
        if (save.file == "loaded" || save.file == "damaged") {
            save.text = store.serialize();
        }
        recording_.save = save;
    }
    keepInMemoryIfUnwritable();
}

void Session::keepInMemoryIfUnwritable() {
    engine::Services& services = engine::Services::instance();
    const std::string why = unwritableFolderReason(services.dataDirectory());
    if (why.empty()) {
        return;
    }
    // Every save would fail alike, once a frame at worst: one line says it once, and the game
    // plays on a copy that nothing tries to write.
    engine::logWith(engine::LogLevel::Warning, "runa",
                    "settings: the data folder %s cannot be written (%s): nothing this session "
                    "changes will be kept",
                    services.dataDirectory().c_str(), why.c_str());
    auto copy = std::make_unique<engine::SettingsStore>(std::string());
    copy->parse(services.settings().serialize());
    services.useSettings(std::move(copy));
}

void Session::launch() {
    if (launched_) {
        return;
    }
    launched_ = true;
    installServices();
    engine::Stage& stage = engine::Stage::instance();
    stage.setView(std::make_unique<engine::View>(app_.displaySettings().title, config_.frameSize));
    stage.setRenderBackend(config_.renderer);
    driver_.launch();
    // The game seeds the 48-bit generator from the clock at launch; the session's seed decides
    // it too, so one number fixes every random source.
    engine::Services::instance().rand48().seed(static_cast<long>(config_.seed & 0x7fffffffu));
    stage.setAnimationInterval(1.0 / config_.fps);
}

void Session::startRun(int mode, std::optional<int> hero, std::optional<int> pet) {
    if (!launched_) {
        launch();
    }
    // What the loading scene would have loaded before any run.
    engine::FrameLibrary& frames = engine::FrameLibrary::instance();
    frames.loadSheet("box.plist");
    frames.loadSheet("effect/effects.plist");
    for (const char* name : kHeroArmatureNames) {
        engine::ArmatureLibrary::instance().load(std::string("armature/") + name + ".ExportJson");
    }
    for (const char* name : kPetArmatureNames) {
        engine::ArmatureLibrary::instance().load(std::string("armature/") + name + ".ExportJson");
    }
    // A new player's values, as the loading scene writes them; it then finds them there and
    // leaves the choices below alone.
    if (VXGameSave::getDataById(StoreId::kTutorialStage) == 0) {
        writeFirstLaunchStore();
    }
    const ModeRow& row = kModeTable[std::clamp(mode, 0, 2)];
    g_nCurMode = row.mode;
    BASE_SPEED = row.baseSpeed;
    SUPER_SPEED = row.superSpeed;
    const int storedHero = VXGameSave::getHeroSelect();
    const int heroType = std::clamp(hero.value_or(storedHero), 0, kHeroCount - 1);
    const int storedPet = VXGameSave::getHeroPet();
    int petType = pet.value_or(storedPet);
    if (petType < 0 || petType >= kPetCount) {
        petType = -1;
    }
    VXGameSave::updateBuyHero(StoreId::kHeroOwnedFirst + heroType, true);
    VXGameSave::updateHeroSelect(heroType);
    if (petType >= 0) {
        VXGameSave::updateBuyPet(StoreId::kPetOwnedFirst + petType, true);
    }
    VXGameSave::updateHeroPet(petType);
    recording_.start = RecordedStart{row.mode, heroType, petType};
    engine::Stage::instance().replaceScene(VXGameScene::scene());
}

void Session::tick() {
    if (!launched_) {
        launch();
    }
    if (finished_) {
        return;
    }
    if (clock_ != nullptr) {
        clock_->setFrame(driver_.frame());
    }
    driver_.tick();
    recording_.frames = driver_.frame();
    runs_.observe(driver_.frame());
    check();
}

void Session::check() {
    const uint64_t frame = driver_.frame();
    const std::vector<StateCheck>& expected = config_.expectedChecks;
    while (nextCheck_ < expected.size() && expected[nextCheck_].frame < frame) {
        ++nextCheck_;  // a frame this session never ended (it cannot happen in a replay)
    }
    const bool due = nextCheck_ < expected.size() && expected[nextCheck_].frame == frame;
    const bool recorded = config_.recordInput && frame % static_cast<uint64_t>(config_.fps) == 0;
    if (!due && !recorded) {
        return;
    }
    const uint64_t hash = gameStateHash(random_ != nullptr ? random_->draws() : 0);
    if (recorded) {
        recording_.checks.push_back(StateCheck{frame, hash});
    }
    if (due) {
        if (hash == expected[nextCheck_].hash) {
            if (!firstDifference_) {
                lastMatch_ = frame;
            }
        } else if (!firstDifference_) {
            firstDifference_ = frame;
        }
        ++nextCheck_;
    }
}

void Session::finish() {
    if (finished_ || !launched_) {
        finished_ = true;
        return;
    }
    finished_ = true;
    const uint64_t frame = driver_.frame();
    if (clock_ != nullptr) {
        clock_->setFrame(frame);
    }
    const std::string scene = runningSceneName();
    runs_.finish(frame);
    // Leaving saves what a phone saves when the game goes away.
    app_.enterBackground();
    engine::Services& services = engine::Services::instance();
    engine::SettingsStore& store = services.settings();
    store.flush();

    nlohmann::json hearts = nlohmann::json::object();
    hearts["life"] = LIFE;
    hearts["recoverStart"] = LIFE_RECOVER_START;
    LifeCD* cd = LifeCD::getInstance();
    hearts["recovering"] = cd->isActive();
    hearts["countdown"] = cd->isActive() ? cd->getCD() : std::string();

    report_ = nlohmann::json::object();
    report_["frames"] = frame;
    report_["fps"] = config_.fps;
    report_["simulatedSeconds"] = static_cast<double>(frame) / config_.fps;
    report_["seed"] = config_.seed;
    report_["clockStart"] = formatInstant(recording_.clockStartMicros);
    report_["scene"] = scene;
    report_["exitRequested"] = exit_;
    report_["runs"] = runs_.toJson();
    report_["store"] = storedValues(store);
    report_["hearts"] = hearts;

    engine::Stage& stage = engine::Stage::instance();
    stage.reset();
    stage.setRenderBackend(nullptr);
    LifeCD::destroyInstance();
    services.closeSettings();
}

}  // namespace desktop
