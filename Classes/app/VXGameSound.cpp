/*
 * Applies the game's music and sound switches on top of the engine's audio facade. Playback calls
 * go through playback(), while the switches are read from the store at each call, so a changed
 * setting takes effect without being passed on to this object. The constructor and destructor keep
 * s_instance up to date, and sharedEngine() relies on that to find the instance.
 */
#include "VXGameSound.h"

#include "VXGameSave.h"
#include "engine/Services.h"

namespace {

struct EffectEntry {
    int id;
    const char* file;
};

constexpr EffectEntry kEffects[] = {
    {3, "res/sound/die.mp3"},       {4, "res/sound/eat_gold.mp3"},  {5, "res/sound/eat_prop.mp3"},
    {6, "res/sound/fly_begin.mp3"}, {7, "res/sound/heart.mp3"},     {8, "res/sound/jump.mp3"},
    {9, "res/sound/plane.mp3"},     {10, "res/sound/press.mp3"},    {11, "res/sound/hit.mp3"},
    {12, "res/sound/over.mp3"},     {13, "res/sound/hugeOver.mp3"},
};

// Music first, then the effects; "bgm_point" has no id and is preloaded only.
constexpr const char* kMusicPreload[] = {"res/sound/background.mp3", "res/sound/main.mp3"};
// Lists the files of kEffects again by name, so a new effect has to be entered in both tables to
// be preloaded as well as playable.
constexpr const char* kEffectPreload[] = {
    "res/sound/bgm_point.mp3", "res/sound/die.mp3",       "res/sound/eat_gold.mp3",
    "res/sound/eat_prop.mp3",  "res/sound/fly_begin.mp3", "res/sound/heart.mp3",
    "res/sound/jump.mp3",      "res/sound/plane.mp3",     "res/sound/press.mp3",
    "res/sound/hit.mp3",       "res/sound/hugeOver.mp3",  "res/sound/over.mp3",
};

VXGameSound* s_instance = nullptr;
// Owns just the object that sharedEngine() made; s_instance may point to one constructed
// elsewhere.
std::unique_ptr<VXGameSound> s_owned;

// The engine's facade does the playing; this object only adds the game's rules.
engine::SimpleAudio& playback() {
    return *engine::SimpleAudio::getInstance();
}

}  // namespace

VXGameSound* VXGameSound::sharedEngine() {
    if (s_instance == nullptr) {
        // The constructor sets s_instance, so the return below already sees the new object.
        s_owned = std::make_unique<VXGameSound>();
    }
    return s_instance;
}

void VXGameSound::destroyInstance() {
    s_owned.reset();
}

VXGameSound::VXGameSound() {
    s_instance = this;
}

VXGameSound::~VXGameSound() {
    // An older object that dies after a newer one was constructed must not clear the newer one's
    // entry.
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

void VXGameSound::preloadAll() {
    for (const char* file : kMusicPreload) {
        playback().preloadBackgroundMusic(file);
    }
    for (const char* file : kEffectPreload) {
        playback().preloadEffect(file);
    }
}

void VXGameSound::playBackgroundMusic(const char* file, bool loop) {
    if (file == nullptr) {
        engine::log("VXGameSound: playBackgroundMusic without a file; nothing played");
        return;
    }
    playback().playBackgroundMusic(file, loop);
    // The volume is set with music off too, so the silent track is already running at volume 0.
    playback().setBackgroundMusicVolume(isAudioOpen() ? 1.0f : 0.0f);
}

void VXGameSound::pauseBackgroundMusic() {
    if (isAudioOpen()) {
        playback().setBackgroundMusicVolume(0.0f);
    }
}

void VXGameSound::resumeBackgroundMusic() {
    if (isAudioOpen()) {
        playback().setBackgroundMusicVolume(1.0f);
    }
}

unsigned VXGameSound::playEffectById(int id, bool /*unused*/) {
    // Tested before the lookup, so an unknown id is logged only while sound is on.
    if (!isSoundOpen()) {
        return 0;
    }
    const char* file = effectFile(id);
    if (file == nullptr) {
        engine::log("VXGameSound: no sound effect has id %d; nothing played", id);
        return 0;
    }
    return playback().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

bool VXGameSound::isAudioOpen() const {
    return VXGameSave::getMusicSwitch();
}

bool VXGameSound::isSoundOpen() const {
    return VXGameSave::getSoundSwitch();
}

const char* VXGameSound::effectFile(int id) {
    for (const EffectEntry& e : kEffects) {
        if (e.id == id) {
            return e.file;
        }
    }
    return nullptr;
}
