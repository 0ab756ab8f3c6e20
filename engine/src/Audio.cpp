/*
 * Forwards sound requests to the audio backend held by Services and supplies a silent backend that
 * only keeps state. SimpleAudio is a single shared facade taking C strings: calls that name a file
 * first go through validFile, then to backend(); the rest are forwarded directly. The null backend
 * remembers the track, loop flag, pause flag and volume, and hands out effect handles without
 * playing a sound.
 */
#include "engine/Audio.h"

#include "engine/Services.h"

namespace engine {

// ---- null backend -------------------------------------------------------------------------
void NullAudioBackend::playMusic(const std::string& file, bool loop) {
    track_ = file;
    loop_ = loop;
    // A new track starts unpaused even if the previous one was paused.
    paused_ = false;
}

void NullAudioBackend::stopMusic() {
    track_.clear();
    loop_ = false;
    paused_ = false;
}

void NullAudioBackend::setMusicVolume(float volume) {
    // Written so that NaN ends up silent rather than passing through.
    if (!(volume > 0.0f)) {
        volume_ = 0.0f;
    } else if (volume > 1.0f) {
        volume_ = 1.0f;
    } else {
        volume_ = volume;
    }
}

unsigned NullAudioBackend::playEffect(const std::string& file, bool, float, float, float) {
    if (file.empty()) {
        return 0;
    }
    // Post-increment returns the old value: after the largest unsigned handle is given out, the
    // next one is 1.
    const unsigned handle = nextHandle_++;
    if (nextHandle_ == 0) {
        nextHandle_ = 1;  // 0 means "nothing plays", so the counter skips it when it wraps
    }
    return handle;
}

// ---- facade -------------------------------------------------------------------------------
namespace {

AudioBackend& backend() {
    // Looked up on each call, not cached, so the facade holds no reference that could go stale.
    return Services::instance().audio();
}

// A missing file name is a caller's mistake; it is logged and the call does nothing.
bool validFile(const char* file, const char* operation) {
    // Only null is caught; an empty name still reaches the backend.
    if (file != nullptr) {
        return true;
    }
    logWith(LogLevel::Warning, "runa", "audio: %s without a file name; ignored", operation);
    return false;
}

}  // namespace

SimpleAudio* SimpleAudio::getInstance() {
    static SimpleAudio audio;
    return &audio;
}

void SimpleAudio::preloadBackgroundMusic(const char* file) {
    if (validFile(file, "preloadBackgroundMusic")) {
        backend().preloadMusic(file);
    }
}

void SimpleAudio::playBackgroundMusic(const char* file, bool loop) {
    if (validFile(file, "playBackgroundMusic")) {
        backend().playMusic(file, loop);
    }
}

void SimpleAudio::stopBackgroundMusic() {
    backend().stopMusic();
}

void SimpleAudio::pauseBackgroundMusic() {
    backend().pauseMusic();
}

void SimpleAudio::resumeBackgroundMusic() {
    backend().resumeMusic();
}

bool SimpleAudio::isBackgroundMusicPlaying() {
    return backend().isMusicPlaying();
}

float SimpleAudio::getBackgroundMusicVolume() {
    return backend().musicVolume();
}

void SimpleAudio::setBackgroundMusicVolume(float volume) {
    backend().setMusicVolume(volume);
}

void SimpleAudio::preloadEffect(const char* file) {
    if (validFile(file, "preloadEffect")) {
        backend().preloadEffect(file);
    }
}

unsigned SimpleAudio::playEffect(const char* file, bool loop, float pitch, float pan, float gain) {
    if (!validFile(file, "playEffect")) {
        return 0;
    }
    // Assigning to the member lets repeated calls reuse its buffer instead of building a new
    // string.
    effectName_.assign(file);
    return backend().playEffect(effectName_, loop, pitch, pan, gain);
}

void SimpleAudio::stopEffect(unsigned handle) {
    backend().stopEffect(handle);
}

void SimpleAudio::stopAllEffects() {
    backend().stopAllEffects();
}

}  // namespace engine
