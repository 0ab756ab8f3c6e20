#pragma once
// Sound through SDL_mixer: one music track with volume and loop, effects on mixer channels with
// their gain and pan. File names are looked up through the game's search paths.

#include <map>
#include <memory>
#include <string>

#include "engine/Audio.h"

typedef struct _Mix_Music Mix_Music;
struct Mix_Chunk;

namespace desktop {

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
};

}  // namespace desktop
