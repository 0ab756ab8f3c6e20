/*
 * Plays music and effects through SDL_mixer and shapes the finished mix. open() brings up SDL
 * audio and the mixer, then hooks in finishMixCallback, which SDL_mixer runs on the mixed samples
 * before they reach the device. Playing a file goes through music() or effect(), which load on
 * first use and keep the result until the destructor frees it. Volumes pass through mixerVolume,
 * which takes the headroom off, and finishMix gives it back, so both must use the same kHeadroom.
 */
#include "SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "QuietStderr.h"

#include "engine/FileSystem.h"
#include "engine/Services.h"

namespace front {

namespace {

constexpr int kChannels = 32;

std::string resolve(const std::string& file) {
    const std::string full = engine::FileSystem::instance().fullPathFor(file);
    return full.empty() ? file : full;
}

// A mixer volume (0 .. MIX_MAX_VOLUME) for a share of full scale, with the headroom taken.
int mixerVolume(float share) {
    // An effect at full gain gets 0.5 * 0.25 * 128 = 16; music at full volume gets 14.4, rounded
    // to 14.
    return static_cast<int>(std::lround(share * MixLevels::kHeadroom * MIX_MAX_VOLUME));
}

void finishMixCallback(void* /*unused*/, Uint8* stream, int bytes) {
    // The device is opened as signed 16-bit samples in the machine's order.
    finishMix(reinterpret_cast<int16_t*>(stream), static_cast<std::size_t>(bytes) / 2);
}

}  // namespace

float shapeSample(float x) {
    const float size = std::fabs(x);
    if (size <= MixLevels::kKnee) {
        return x;
    }
    // tanh starts at 0 with slope 1, so the curve joins the straight part without a corner. With
    // room = 0.18, an input of 1.0 gives 0.8 + 0.18 * tanh(1.11), about 0.945; copysign restores
    // the sign.
    const float room = MixLevels::kCeiling - MixLevels::kKnee;
    return std::copysign(MixLevels::kKnee + room * std::tanh((size - MixLevels::kKnee) / room), x);
}

void finishMix(int16_t* samples, std::size_t count) {
    // A sample of 4096 becomes 4096 / 8192 = 0.5, passes unshaped and is stored as 16384. The
    // ceiling holds results to about 32112 either way, so the cast to 16 bits cannot overflow.
    constexpr float kToLevel = 1.0f / (32768.0f * MixLevels::kHeadroom);
    for (std::size_t i = 0; i < count; ++i) {
        const float shaped = shapeSample(static_cast<float>(samples[i]) * kToLevel);
        samples[i] = static_cast<int16_t>(std::lround(shaped * 32767.0f));
    }
}

std::unique_ptr<SdlAudio> SdlAudio::open() {
    // The libraries' own lines about a missing device become the one line below.
    std::optional<front::QuietStderr> quiet(std::in_place);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        // Standard error is restored before logging, so the warning is not swallowed with the
        // libraries' lines.
        quiet.reset();
        engine::logWith(engine::LogLevel::Warning, "audio", "no sound: %s", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        quiet.reset();
        engine::logWith(engine::LogLevel::Warning, "audio", "no sound: %s", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    quiet.reset();
    Mix_AllocateChannels(kChannels);
    // Every effect starts at its level, before playEffect has set the channel's.
    Mix_Volume(-1, mixerVolume(MixLevels::kEffect));
    Mix_SetPostMix(finishMixCallback, nullptr);
    return std::unique_ptr<SdlAudio>(new SdlAudio());
}

SdlAudio::~SdlAudio() {
    // Playback stops before the music and chunks are freed, and they are freed while the mixer is
    // still open; closing then undoes open() in reverse.
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    Mix_SetPostMix(nullptr, nullptr);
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
    // A failed load is stored as null too, so the file is tried and logged only once.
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
    Mix_VolumeMusic(mixerVolume(volume_ * MixLevels::kMusic));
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
    // NaN and infinities become silence; clamp alone would let NaN through.
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    Mix_VolumeMusic(mixerVolume(volume_ * MixLevels::kMusic));
}

bool SdlAudio::isMusicPlaying() const {
    // Mix_PlayingMusic still counts a paused track as playing, hence the flag.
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
    std::deque<int>& voices = voices_[c];
    // Channels are reused, so an entry counts only while its channel still plays this very chunk.
    std::erase_if(voices, [c](int ch) { return Mix_Playing(ch) == 0 || Mix_GetChunk(ch) != c; });
    if (static_cast<int>(voices.size()) >= MixLevels::kVoicesPerEffect) {
        // The oldest voice fades out on its own channel but leaves the list now, making room for
        // the new one.
        Mix_FadeOutChannel(voices.front(), MixLevels::kStolenVoiceFadeMs);
        voices.pop_front();
    }
    const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) {
        return 0;  // every channel busy: the effect is dropped, as on a phone
    }
    voices.push_back(channel);
    const float g = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 1.0f;
    Mix_Volume(channel, mixerVolume(g * MixLevels::kEffect));
    const float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    // Pan only turns the far side down: 0.5 gives left 128 and right 255, 0 leaves both at 255.
    const auto left = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f - p)));
    const auto right = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + p)));
    Mix_SetPanning(channel, left, right);
    // One above the channel, so 0 can mean nothing was played; stopEffect takes the one off again.
    return static_cast<unsigned>(channel) + 1u;
}

void SdlAudio::stopEffect(unsigned handle) {
    if (handle > 0 && handle <= kChannels) {
        Mix_HaltChannel(static_cast<int>(handle) - 1);
    }
}

void SdlAudio::stopAllEffects() {
    Mix_HaltChannel(-1);
}

}  // namespace front
