#pragma once
// Sound through SDL_mixer: one music track with volume and loop, effects on mixer channels with
// their gain and pan. File names are looked up through the game's search paths.
//
// The mix never clips. Fixed gains do the work: the music under the effects, every effect at
// one level, at most two voices of the same effect at a time (a third fades the oldest out),
// so a screen full of coins rings instead of piling up. SDL_mixer sums the channels in 16 bits
// and saturates, so everything is mixed 12 dB down and brought back up after the mix, where a
// stage without memory shapes the rare peaks that still meet: below its knee it passes the
// samples unchanged, above it bends them towards a ceiling under full scale. Nothing in the
// chain follows the signal's level over time, so nothing pumps, and a quiet moment and a busy
// one are played at the same gain.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "engine/Audio.h"

typedef struct _Mix_Music Mix_Music;
struct Mix_Chunk;

namespace front {

// The gains and the stage after the mix; see the top of this file.
struct MixLevels {
    static constexpr float kMusic = 0.45f;  // the music's share, under the effects
    static constexpr float kEffect = 0.5f;  // every effect's share
    static constexpr int kVoicesPerEffect = 2;
    static constexpr int kStolenVoiceFadeMs = 15;
    static constexpr float kHeadroom = 0.25f;  // the channels are mixed this much down
    static constexpr float kKnee = 0.8f;       // shaped above this (-1.9 dBFS)
    static constexpr float kCeiling = 0.98f;   // and never reach this
};

// One sample of the mix (1.0 = full scale, after the headroom is taken back): unchanged up to
// the knee, then bent smoothly towards the ceiling.
float shapeSample(float x);
// The stage after the mix, over 16-bit samples mixed kHeadroom down: brings them back to level
// and shapes them. The same input gives the same output, whatever came before.
void finishMix(int16_t* samples, std::size_t count);

class SdlAudio : public engine::AudioBackend {
  public:
    // nullptr (one log line) when no audio device can be opened; use the null backend then.
    static std::unique_ptr<SdlAudio> open();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void preloadMusic(const std::string& file) override;
    void playMusic(const std::string& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float volume) override;
    float musicVolume() const override { return volume_; }
    bool isMusicPlaying() const override;
    void preloadEffect(const std::string& file) override;
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(unsigned handle) override;
    void stopAllEffects() override;

  private:
    SdlAudio() = default;
    Mix_Music* music(const std::string& file);
    Mix_Chunk* effect(const std::string& file);

    float volume_ = 1.0f;
    bool paused_ = false;
    std::map<std::string, Mix_Music*> music_;    // by name; null for a file that failed
    std::map<std::string, Mix_Chunk*> effects_;  // by name; null for a file that failed
    // Channels each effect is playing on, oldest first (some may have ended since).
    std::map<Mix_Chunk*, std::deque<int>> voices_;
};

}  // namespace front
