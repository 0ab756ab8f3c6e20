// The sound front through the recording audio backend: which file plays, at which volume, and
// how the settings' switches change that.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VXGameSave.h"
#include "VXGameSound.h"
#include "testkit.h"

namespace {

using Kind = testkit::AudioEvent::Kind;

// Each check drives the sound front and then reads the list of events the recording backend has
// gathered. The list keeps growing until it is cleared, so a check that repeats a sequence clears
// it first.
class SoundTest : public testkit::EngineTest {
  protected:
    VXGameSound* sound() { return VXGameSound::sharedEngine(); }
    // Returns copies in the order of recording, so a result stays valid when `audio->events` is
    // cleared or grows later.
    std::vector<testkit::AudioEvent> eventsOf(Kind kind) const {
        std::vector<testkit::AudioEvent> out;
        for (const auto& e : audio->events) {
            if (e.kind == kind) {
                out.push_back(e);
            }
        }
        return out;
    }
    // Lists each recorded volume change, repeats included, so comparing with an exact list also
    // catches a volume set once too often.
    std::vector<float> volumes() const {
        std::vector<float> out;
        for (const auto& e : eventsOf(Kind::Volume)) {
            out.push_back(e.value);
        }
        return out;
    }
};

struct EffectCase {
    int id;
    const char* file;  // nullptr: the id plays nothing
};

// Ids 3 to 13 each have a file, while the ids just outside that range (2 and 14), zero and a
// negative id are silent. Ids 12 and 13 are `over` and `hugeOver`, in that order.
TEST_F(SoundTest, EffectIdsPlayTheirFileOnceAtUnitPitchAndGain) {
    const std::vector<EffectCase> cases = {
        {3, "res/sound/die.mp3"},
        {4, "res/sound/eat_gold.mp3"},
        {5, "res/sound/eat_prop.mp3"},
        {6, "res/sound/fly_begin.mp3"},
        {7, "res/sound/heart.mp3"},
        {8, "res/sound/jump.mp3"},
        {9, "res/sound/plane.mp3"},
        {10, "res/sound/press.mp3"},
        {11, "res/sound/hit.mp3"},
        {12, "res/sound/over.mp3"},
        {13, "res/sound/hugeOver.mp3"},
        {0, nullptr},
        {2, nullptr},
        {14, nullptr},
        {-1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Without this the events of earlier ids would be counted again and the size check below
        // would fail from the second id on.
        audio->events.clear();
        const unsigned handle = sound()->playEffectById(c.id, false);
        const auto played = eventsOf(Kind::PlayEffect);
        // A silent id must leave no event of any kind, not just no effect, and returns handle 0. A
        // played id returns a handle other than 0, so callers can tell the two apart.
        if (c.file == nullptr) {
            EXPECT_TRUE(audio->events.empty());
            EXPECT_EQ(handle, 0u);
            continue;
        }
        // Stops here on a wrong count, because the lines below index `played[0]`.
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].file, c.file);
        EXPECT_FALSE(played[0].loop);
        EXPECT_EQ(played[0].pitch, 1.0f);
        EXPECT_EQ(played[0].pan, 0.0f);
        EXPECT_EQ(played[0].value, 1.0f);
        EXPECT_NE(handle, 0u);
    }
}

// Id 10 plays, then ids 10 and 8 are dropped while the switch is off, then id 4 plays once it is
// on again. That leaves press and eat_gold, with no replay of the dropped effects.
TEST_F(SoundTest, SoundSwitchIsReadOnEveryEffectAndLeavesMusicAlone) {
    sound()->playEffectById(10, false);
    VXGameSave::setSoundSwitch(false);
    sound()->playEffectById(10, false);
    sound()->playEffectById(8, true);
    sound()->playBackgroundMusic("res/sound/main.mp3", true);
    VXGameSave::setSoundSwitch(true);
    sound()->playEffectById(4, false);
    EXPECT_EQ(audio->effectsPlayed(),
              (std::vector<std::string>{"res/sound/press.mp3", "res/sound/eat_gold.mp3"}));
    // The single 1.0 belongs to the music start, made while the sound switch was off. Effects add
    // no volume event.
    EXPECT_EQ(volumes(), std::vector<float>{1.0f});
}

// The 14 files split into 2 music and 12 effect preloads. With music first, bgm_point in third
// place counts as an effect. At the end hugeOver comes before over, the reverse of their ids.
TEST_F(SoundTest, PreloadAllLoadsMusicThenEffectsInOrder) {
    sound()->preloadAll();
    const std::vector<std::string> expected = {
        "res/sound/background.mp3", "res/sound/main.mp3",     "res/sound/bgm_point.mp3",
        "res/sound/die.mp3",        "res/sound/eat_gold.mp3", "res/sound/eat_prop.mp3",
        "res/sound/fly_begin.mp3",  "res/sound/heart.mp3",    "res/sound/jump.mp3",
        "res/sound/plane.mp3",      "res/sound/press.mp3",    "res/sound/hit.mp3",
        "res/sound/hugeOver.mp3",   "res/sound/over.mp3",
    };
    EXPECT_EQ(audio->preloaded(), expected);
    EXPECT_EQ(eventsOf(Kind::PreloadMusic).size(), 2u);
    EXPECT_EQ(eventsOf(Kind::PreloadEffect).size(), 12u);
    EXPECT_TRUE(audio->effectsPlayed().empty());
}

// The steps a row can take. MusicOn and MusicOff go to the saved setting through VXGameSave and
// make no call on the sound front.
enum class Op { PlayMenu, PlayRun, Pause, Resume, MusicOn, MusicOff };

struct MusicCase {
    const char* name;
    std::vector<Op> ops;
    std::vector<float> volumes;  // every volume set, in order
    const char* track;           // the track playing at the end
    // The level the backend reports after the last step. In each row it equals the last entry of
    // `volumes`.
    float finalVolume;
};

// Pausing mutes and resuming restores the level the switch allows. In the last row the start sets
// 1.0 and the pause 0.0; the resume finds the switch off, so silence stays and no third volume is
// expected.
TEST_F(SoundTest, MusicSwitchIsAVolumeNotAPlayState) {
    const std::vector<MusicCase> cases = {
        {"music on", {Op::PlayMenu}, {1.0f}, "res/sound/main.mp3", 1.0f},
        {"music off still starts the track",
         {Op::MusicOff, Op::PlayMenu},
         {0.0f},
         "res/sound/main.mp3",
         0.0f},
        {"pause and resume with music on",
         {Op::PlayRun, Op::Pause, Op::Resume},
         {1.0f, 0.0f, 1.0f},
         "res/sound/background.mp3",
         1.0f},
        {"pause and resume with music off",
         {Op::MusicOff, Op::PlayRun, Op::Pause, Op::Resume},
         {0.0f},
         "res/sound/background.mp3",
         0.0f},
        {"switched on in the settings",
         {Op::MusicOff, Op::PlayMenu, Op::MusicOn, Op::PlayRun},
         {0.0f, 1.0f},
         "res/sound/background.mp3",
         1.0f},
        {"switched off while paused",
         {Op::PlayRun, Op::Pause, Op::MusicOff, Op::Resume},
         {1.0f, 0.0f},
         "res/sound/background.mp3",
         0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one engine and backend, so a row ending with music off would leak into
        // the next. Clearing comes after the reset, so nothing recorded during the reset enters
        // the comparison.
        VXGameSave::setMusicSwitch(true);
        audio->events.clear();
        for (Op op : c.ops) {
            switch (op) {
                case Op::PlayMenu:
                    sound()->playBackgroundMusic("res/sound/main.mp3", true);
                    break;
                case Op::PlayRun:
                    sound()->playBackgroundMusic("res/sound/background.mp3", true);
                    break;
                case Op::Pause:
                    sound()->pauseBackgroundMusic();
                    break;
                case Op::Resume:
                    sound()->resumeBackgroundMusic();
                    break;
                case Op::MusicOn:
                    VXGameSave::setMusicSwitch(true);
                    break;
                case Op::MusicOff:
                    VXGameSave::setMusicSwitch(false);
                    break;
            }
        }
        EXPECT_EQ(volumes(), c.volumes);
        EXPECT_EQ(audio->currentTrack(), c.track);
        // Both play steps ask for looping, so this holds for every row, muted ones included.
        EXPECT_TRUE(audio->looping());
        EXPECT_EQ(audio->musicVolume(), c.finalVolume);
        // The track keeps playing: pausing is only silence.
        EXPECT_TRUE(eventsOf(Kind::PauseMusic).empty());
        EXPECT_TRUE(audio->isMusicPlaying());
    }
}

TEST_F(SoundTest, NewTrackReplacesTheCurrentOne) {
    sound()->playBackgroundMusic("res/sound/main.mp3", true);
    sound()->playBackgroundMusic("res/sound/background.mp3", true);
    const auto plays = eventsOf(Kind::PlayMusic);
    // Guards the access to `plays[1]` below.
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].file, "res/sound/background.mp3");
    EXPECT_TRUE(plays[1].loop);
    EXPECT_EQ(audio->currentTrack(), "res/sound/background.mp3");
}

// A null name must be caught before the backend is reached: no event at all, and exactly one log
// match naming the method.
TEST_F(SoundTest, MissingTrackNameIsLoggedAndPlaysNothing) {
    sound()->playBackgroundMusic(nullptr, true);
    EXPECT_TRUE(audio->events.empty());
    EXPECT_EQ(logs->count("playBackgroundMusic"), 1u);
}

TEST_F(SoundTest, SharedEngineIsOneInstanceUntilDestroyed) {
    VXGameSound* first = VXGameSound::sharedEngine();
    EXPECT_EQ(VXGameSound::sharedEngine(), first);
    // Through the engine's facade interface the game's rules still apply.
    engine::SimpleAudio* facade = first;
    VXGameSave::setMusicSwitch(false);
    // The call is made through the base type, so a volume of 0.0 shows that the music switch is
    // applied on this route too.
    facade->playBackgroundMusic("res/sound/main.mp3", true);
    EXPECT_EQ(volumes(), std::vector<float>{0.0f});
    VXGameSound::destroyInstance();
    // `first` and `facade` are not used after the destroy. The new pointer is not compared with
    // `first`, since a new object may get the same address.
    EXPECT_NE(VXGameSound::sharedEngine(), nullptr);
}

}  // namespace
