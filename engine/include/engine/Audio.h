#pragma once
// Audio: one looping background track and fire-and-forget effects.
//
// AudioBackend is what a front end implements (SDL_mixer on the desktop, nothing headless).
// SimpleAudio is the engine's facade over the installed backend that the game talks to; its
// operations are virtual so that a game can put its own rules in front of them.

#include <string>
#include <vector>

namespace engine {

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual void preloadMusic(const std::string& file) = 0;
    virtual void playMusic(const std::string& file, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual float musicVolume() const = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void preloadEffect(const std::string& file) = 0;
    // Returns a handle for the playing effect (0 when nothing plays).
    virtual unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                                float gain) = 0;
    virtual void stopEffect(unsigned handle) = 0;
    virtual void stopAllEffects() = 0;
};

// Plays nothing but keeps the state a caller can read back (volume, current track). The volume
// is clamped to [0, 1]; effects get handles 1, 2, 3... (0 for an empty file name).
class NullAudioBackend : public AudioBackend {
  public:
    void preloadMusic(const std::string&) override {}
    void playMusic(const std::string& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override { paused_ = true; }
    void resumeMusic() override { paused_ = false; }
    void setMusicVolume(float volume) override;
    float musicVolume() const override { return volume_; }
    bool isMusicPlaying() const override { return !track_.empty() && !paused_; }
    void preloadEffect(const std::string&) override {}
    unsigned playEffect(const std::string&, bool, float, float, float) override;
    void stopEffect(unsigned) override {}
    void stopAllEffects() override {}

    const std::string& currentTrack() const { return track_; }
    bool looping() const { return loop_; }

  private:
    std::string track_;  // empty: no track
    bool loop_ = false;
    bool paused_ = false;
    float volume_ = 1.0f;
    unsigned nextHandle_ = 1;
};

class SimpleAudio {
  public:
    // The engine's own audio facade; always talks to Services::instance().audio(), so a new
    // backend installed there takes effect at the next call. A null file name is logged and
    // ignored.
    static SimpleAudio* getInstance();

    virtual ~SimpleAudio() = default;
    virtual void preloadBackgroundMusic(const char* file);
    virtual void playBackgroundMusic(const char* file, bool loop);
    virtual void stopBackgroundMusic();
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    virtual void setBackgroundMusicVolume(float volume);
    virtual void preloadEffect(const char* file);
    virtual unsigned playEffect(const char* file, bool loop, float pitch, float pan, float gain);
    virtual void stopEffect(unsigned handle);
    virtual void stopAllEffects();

  private:
    // The name handed to the backend, kept between calls: effects play many times a second in
    // a run, and a path built afresh for each would allocate every time.
    std::string effectName_;
};

}  // namespace engine
