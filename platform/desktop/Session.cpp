#include "Session.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "DesktopHost.h"
#include "GameData.h"
#include "LifeCD.h"
#include "Options.h"
#include "SimulatedClock.h"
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

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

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

nlohmann::json storedValues(const std::string& settingsText) {
    nlohmann::json values = nlohmann::json::object();
    std::istringstream in(settingsText);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string type, key, value, extra;
        fields >> type >> key;
        fields >> value;
        if (key.empty() || (fields >> extra)) {
            continue;
        }
        // A hand-edited file may hold any bytes; JSON holds only UTF-8.
        const std::string name = validUtf8(unescape(key));
        if (type == "s") {
            values[name] = validUtf8(unescape(value));
        } else if (type == "i") {
            char* end = nullptr;
            const long long v = std::strtoll(value.c_str(), &end, 10);
            if (!value.empty() && *end == '\0') {
                values[name] = v;
            }
        } else if (type == "f") {
            char* end = nullptr;
            const double v = std::strtod(value.c_str(), &end);
            if (!value.empty() && *end == '\0') {
                // JSON has no infinity or NaN: those stay texts.
                if (std::isfinite(v)) {
                    values[name] = v;
                } else {
                    values[name] = validUtf8(value);
                }
            }
        } else if (type == "b") {
            if (value == "1" || value == "true") {
                values[name] = true;
            } else if (value == "0" || value == "false") {
                values[name] = false;
            }
        }
    }
    return values;
}

Session::Session(SessionConfig config) : config_(std::move(config)) {
    recording_.seed = config_.seed;
    recording_.fps = config_.fps;
    recording_.clockStartMicros = config_.clockStartMicros.value_or(0);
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

void Session::launch() {
    if (launched_) {
        return;
    }
    launched_ = true;
    engine::Services& services = engine::Services::instance();
    if (config_.clockStartMicros) {
        auto clock = std::make_unique<SimulatedClock>(*config_.clockStartMicros, config_.fps);
        clock_ = clock.get();
        services.setClock(std::move(clock));
    } else {
        services.setClock(std::make_unique<engine::SystemClock>());
        recording_.clockStartMicros = services.clock().nowMicros();
    }
    services.setRandom(std::make_unique<engine::SeededRandom>(config_.seed));
    services.setHost(std::make_unique<DesktopHost>(&exit_));
    services.setAudio(config_.audio ? std::move(config_.audio)
                                    : std::make_unique<engine::NullAudioBackend>());
    services.setDataDirectory(config_.dataDir);
    engine::FileSystem::instance().setRoot(config_.resRoot);

    engine::Stage& stage = engine::Stage::instance();
    stage.setView(std::make_unique<engine::View>(app_.displaySettings().title, config_.frameSize));
    stage.setRenderBackend(config_.renderer);
    app_.launch();
    // The game seeds the 48-bit generator from the clock at launch; the session's seed decides
    // it too, so one number fixes every random source.
    services.rand48().seed(static_cast<long>(config_.seed & 0x7fffffffu));
    stage.setAnimationInterval(1.0 / config_.fps);
}

void Session::startRun(int mode, int hero, int pet) {
    if (!launched_) {
        launch();
    }
    // What the loading scene would have loaded before any run.
    engine::FrameLibrary& frames = engine::FrameLibrary::instance();
    frames.loadSheet("box.plist");
    frames.loadSheet("effect/effects.plist");
    for (const char* name : {"09_nan", "07_nv", "08_nv", "pet1", "pet2", "pet3"}) {
        engine::ArmatureLibrary::instance().load(std::string("armature/") + name + ".ExportJson");
    }
    g_nCurMode = std::clamp(mode, 0, 2);
    BASE_SPEED = g_nCurMode == 1 ? 600 : 450;
    SUPER_SPEED = g_nCurMode == 1 ? 15000 : 10000;
    const int heroType = std::clamp(hero, 0, 2);
    VXGameSave::updateBuyHero(StoreId::kHeroOwnedFirst + heroType, true);
    VXGameSave::updateHeroSelect(heroType);
    if (pet >= 0 && pet <= 2) {
        VXGameSave::updateBuyPet(StoreId::kPetOwnedFirst + pet, true);
        VXGameSave::updateHeroPet(pet);
    } else {
        VXGameSave::updateHeroPet(-1);
    }
    engine::Stage::instance().replaceScene(VXGameScene::scene());
}

void Session::queue(InputEvent event) {
    event.frame = frame_;
    pending_.push_back(event);
}

void Session::schedule(std::vector<InputEvent> events) {
    scheduled_.insert(scheduled_.end(), events.begin(), events.end());
    std::stable_sort(scheduled_.begin() + static_cast<std::ptrdiff_t>(next_), scheduled_.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
}

void Session::deliver(const InputEvent& event) {
    engine::Stage& stage = engine::Stage::instance();
    switch (event.kind) {
        case InputEvent::Kind::Touch:
            stage.queueTouch(event.phase, event.id, {event.x, event.y});
            break;
        case InputEvent::Kind::Key:
            stage.queueKey(event.code, event.pressed);
            break;
        case InputEvent::Kind::Background:
            if (!background_) {
                background_ = true;
                app_.enterBackground();
            }
            break;
        case InputEvent::Kind::Foreground:
            if (background_) {
                background_ = false;
                app_.enterForeground();
            }
            break;
    }
    if (config_.recordInput) {
        recording_.events.push_back(event);
    }
}

void Session::tick() {
    if (!launched_) {
        launch();
    }
    if (finished_) {
        return;
    }
    if (clock_ != nullptr) {
        clock_->setFrame(frame_);
    }
    while (next_ < scheduled_.size() && scheduled_[next_].frame <= frame_) {
        InputEvent e = scheduled_[next_++];
        e.frame = frame_;
        deliver(e);
    }
    std::vector<InputEvent> now;
    now.swap(pending_);
    for (const InputEvent& e : now) {
        deliver(e);
    }
    // Loads queued in the last frame complete at the start of this one on every machine, so a
    // recording replays the same way however busy the loader thread was.
    engine::ArmatureLibrary::instance().waitForLoader();
    engine::Stage& stage = engine::Stage::instance();
    stage.mainLoop(static_cast<float>(stage.getAnimationInterval()));
    ++frame_;
    recording_.frames = frame_;
    runs_.observe(frame_);
}

void Session::finish() {
    if (finished_ || !launched_) {
        finished_ = true;
        return;
    }
    finished_ = true;
    if (clock_ != nullptr) {
        clock_->setFrame(frame_);
    }
    const std::string scene = runningSceneName();
    runs_.finish(frame_);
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
    report_["frames"] = frame_;
    report_["fps"] = config_.fps;
    report_["simulatedSeconds"] = static_cast<double>(frame_) / config_.fps;
    report_["seed"] = config_.seed;
    report_["clockStart"] = formatInstant(recording_.clockStartMicros);
    report_["scene"] = scene;
    report_["exitRequested"] = exit_;
    report_["runs"] = runs_.toJson();
    report_["store"] = storedValues(store.serialize());
    report_["hearts"] = hearts;

    engine::Stage& stage = engine::Stage::instance();
    stage.reset();
    stage.setRenderBackend(nullptr);
    LifeCD::destroyInstance();
    services.closeSettings();
}

}  // namespace desktop
