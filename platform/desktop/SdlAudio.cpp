/*
 * Plays sound through SDL_mixer, which must be open for as long as the object lives: open() is the
 * way to get one, and the destructor closes what open() started. Play and preload calls share two
 * caches keyed by the name as given, so a file is loaded at its first use and kept until the end.
 * The paused flag is kept here because the mixer's own playing state does not cover it.
 */
#include "SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/FileSystem.h"
#include "engine/Services.h"

namespace desktop {

namespace {

constexpr int kChannels = 32;

std::string resolve(const std::string& file) {
    const std::string full = engine::FileSystem::instance().fullPathFor(file);
    // A name the search paths do not know is handed to the loader unchanged.
    return full.empty() ? file : full;
}

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::logWith(engine::LogLevel::Warning, "audio", "no sound: %s", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        engine::logWith(engine::LogLevel::Warning, "audio", "no sound: %s", Mix_GetError());
        // No object exists yet, so no destructor will run: the steps taken so far are undone here.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<SdlAudio>(new SdlAudio());
}

SdlAudio::~SdlAudio() {
    // Playback stops before the data it reads is freed, and the data is freed before the mixer
    // that owns the format is closed.
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    for (auto& [name, m] : music_) {
        if (m != nullptr) {
            Mix_FreeMusic(m);
        }
    }
    for (auto& [name, c] : effects_) {
        if (c != nullptr) {
            Mix_FreeChunk(c);
        }
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Music* SdlAudio::music(const std::string& file) {
    auto found = music_.find(file);
    if (found != music_.end()) {
        return found->second;
    }
    Mix_Music* m = Mix_LoadMUS(resolve(file).c_str());
    if (m == nullptr) {
        engine::logWith(engine::LogLevel::Error, "audio", "cannot load music %s: %s", file.c_str(),
                        Mix_GetError());
    }
    // A failed load is stored as null too, so a missing file is logged once and not tried again at
    // each play.
    music_.emplace(file, m);
    return m;
}

Mix_Chunk* SdlAudio::effect(const std::string& file) {
    auto found = effects_.find(file);
    if (found != effects_.end()) {
        return found->second;
    }
    Mix_Chunk* c = Mix_LoadWAV(resolve(file).c_str());
    if (c == nullptr) {
        engine::logWith(engine::LogLevel::Error, "audio", "cannot load effect %s: %s", file.c_str(),
                        Mix_GetError());
    }
    effects_.emplace(file, c);
    return c;
}

void SdlAudio::preloadMusic(const std::string& file) {
    if (!file.empty()) {
        music(file);
    }
}

void SdlAudio::playMusic(const std::string& file, bool loop) {
    if (file.empty()) {
        return;
    }
    Mix_Music* m = music(file);
    if (m == nullptr) {
        return;
    }
    paused_ = false;
    // The mixer counts volume from 0 to MIX_MAX_VOLUME (128), so 0.5 becomes 64.
    Mix_VolumeMusic(static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
    Mix_PlayMusic(m, loop ? -1 : 0);
}

void SdlAudio::stopMusic() {
    Mix_HaltMusic();
    paused_ = false;
}

void SdlAudio::pauseMusic() {
    Mix_PauseMusic();
    paused_ = true;
}

void SdlAudio::resumeMusic() {
    Mix_ResumeMusic();
    paused_ = false;
}

void SdlAudio::setMusicVolume(float volume) {
    // The finite test comes first because std::clamp would let NaN through; such a volume means
    // silence.
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    Mix_VolumeMusic(static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
}

bool SdlAudio::isMusicPlaying() const {
    // Mix_PlayingMusic() still reports a paused track as playing, hence the flag.
    return Mix_PlayingMusic() != 0 && !paused_;
}

void SdlAudio::preloadEffect(const std::string& file) {
    if (!file.empty()) {
        effect(file);
    }
}

unsigned SdlAudio::playEffect(const std::string& file, bool loop, float /*pitch*/, float pan,
                              float gain) {
    if (file.empty()) {
        return 0;
    }
    Mix_Chunk* c = effect(file);
    if (c == nullptr) {
        return 0;
    }
    const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) {
        return 0;  // every channel busy: the effect is dropped, as on a phone
    }
    const float g = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 1.0f;
    // A channel keeps the volume of its previous effect, so it is set for each play. A gain that
    // is not finite counts as full.
    Mix_Volume(channel, static_cast<int>(std::lround(g * MIX_MAX_VOLUME)));
    const float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    // The side the sound moves away from is dimmed and the other stays full: pan 0.5 gives left
    // 128 and right 255, pan 0 gives 255 for both.
    const auto left = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f - p)));
    const auto right = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + p)));
    Mix_SetPanning(channel, left, right);
    // Handles are channel numbers plus one, so that 0 can mean that nothing was started.
    return static_cast<unsigned>(channel) + 1u;
}

void SdlAudio::stopEffect(unsigned handle) {
    // Without the lower bound, handle 0 would become channel -1, which halts all channels.
    if (handle > 0 && handle <= kChannels) {
        Mix_HaltChannel(static_cast<int>(handle) - 1);
    }
}

void SdlAudio::stopAllEffects() {
    Mix_HaltChannel(-1);
}

}  // namespace desktop
