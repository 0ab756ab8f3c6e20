#pragma once
// The game's single front to the engine's audio: the table of effect ids, the music and sound
// switches of the settings, and a music pause that works through the volume.
//
// Music on and off is a volume, not a play state: the track always starts, and the music switch
// decides between volume 1 and 0. The actual playback is always done by the engine's own audio
// facade, never by this object.

#include <memory>

#include "engine/Audio.h"

// The effect ids of playEffectById, named after what they sound for.
namespace SoundEffect {
inline constexpr int kDie = 3;
inline constexpr int kCoin = 4;
inline constexpr int kProp = 5;
inline constexpr int kFlyBegin = 6;
inline constexpr int kHeart = 7;
inline constexpr int kJump = 8;
inline constexpr int kPlane = 9;
inline constexpr int kPress = 10;
inline constexpr int kHit = 11;
inline constexpr int kGameOver = 12;
inline constexpr int kHugeOver = 13;
}  // namespace SoundEffect

class VXGameSound : public engine::SimpleAudio {
  public:
    // The instance, created on first use.
    static VXGameSound* sharedEngine();
    // Destroys the instance made by sharedEngine(); the next call makes a new one.
    static void destroyInstance();

    // Records itself as the instance (sharedEngine() returns the latest one constructed).
    VXGameSound();
    ~VXGameSound() override;
    VXGameSound(const VXGameSound&) = delete;
    VXGameSound& operator=(const VXGameSound&) = delete;

    // Both music tracks, then every effect file, in the order the loading scene wants them.
    void preloadAll();

    // Starts `file` as the background track (replacing the current one), then sets the music
    // volume to 1 with music switched on and to 0 with music off.
    void playBackgroundMusic(const char* file, bool loop) override;
    // With music on: volume 0 (the track keeps playing silently). With music off: nothing.
    void pauseBackgroundMusic() override;
    // With music on: volume 1. With music off: nothing.
    void resumeBackgroundMusic() override;

    // Plays the effect of `id` (3..13) once, pitch 1, pan 0, gain 1, when the sound switch is
    // on. Other ids play nothing. The flag is not used. Returns the engine's effect handle, 0
    // when nothing played.
    unsigned playEffectById(int id, bool unused);

    // The music switch of the store (stored value 0).
    bool isAudioOpen() const;
    // The sound-effect switch of the store (stored value 1).
    bool isSoundOpen() const;

    // The file of effect `id`, or nullptr when the id has none.
    static const char* effectFile(int id);
};
