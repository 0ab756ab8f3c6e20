// The settings dialog: the music and sound switches against the store and the audio backend;
// and what every layout-built dialog does when its layout cannot be read.

#include "engine/FileSystem.h"
#include "menus/Hero.h"
#include "menus/Pet.h"
#include "menus/VXSet.h"
#include "menus/VXSign.h"
#include "panels_fixture.h"
#include "testkit.h"

namespace panels {
namespace {

using testkit::AudioEvent;

// Opens the real dialog and checks each tap in three places: the stored switch (slot 0 music, slot
// 1 sound), the box on screen and the events the audio backend recorded. The stored values are
// inverted: 1 is off, and a selected box means on.
class SettingsTest : public PanelsTest {
  protected:
    VXSet* openSettings() {
        VXSet* set = VXSet::create();
        open(set);
        return set;
    }
    // The track and volume of the last music start since clearSounds().
    bool lastMusicStart(std::string& track, float& volume) const {
        // Walks the events in order. A volume counts once a start has been seen, and later events
        // overwrite earlier ones. Without such a volume the caller's value is left as it was.
        bool started = false;
        for (const AudioEvent& e : audio->events) {
            if (e.kind == AudioEvent::Kind::PlayMusic) {
                started = true;
                track = e.file;
                EXPECT_TRUE(e.loop);
            } else if (e.kind == AudioEvent::Kind::Volume && started) {
                volume = e.value;
            }
        }
        return started;
    }
};

TEST_F(SettingsTest, MusicBoxTogglesTheSwitchAndRestartsTheRunTrackAtTheNewVolume) {
    freshInstall();
    VXSet* set = openSettings();
    auto* music = widget<engine::CheckBox>(set, "chb_music");
    const struct {
        int storedAfter;
        // The first tap switches the music off, which stores 1 and gives volume 0. The second
        // brings back 0 and full volume.
        float volumeAfter;
    } taps[] = {{1, 0.0f}, {0, 1.0f}};
    for (const auto& t : taps) {
        clearSounds();
        tapNode(music);
        EXPECT_EQ(stored(0), t.storedAfter);
        std::string track;
        // No real volume is negative, so -1 would show that the start was not followed by a
        // volume.
        float volume = -1.0f;
        ASSERT_TRUE(lastMusicStart(track, volume));
        EXPECT_EQ(track, "res/sound/background.mp3");
        EXPECT_FLOAT_EQ(volume, t.volumeAfter);
        EXPECT_FLOAT_EQ(audio->musicVolume(), t.volumeAfter);
        EXPECT_EQ(music->isSelected(), t.storedAfter == 0);
        // Switching the music off does not silence the press sound, which has its own switch.
        EXPECT_EQ(soundCount(10), 1);
    }
}

TEST_F(SettingsTest, SoundBoxTogglesTheSwitchWithoutPlayingAnything) {
    freshInstall();
    VXSet* set = openSettings();
    auto* sound = widget<engine::CheckBox>(set, "chb_sound");
    // Drops what opening the dialog played. Nothing is cleared after this, so the later checks
    // cover all the taps so far.
    clearSounds();

    tapNode(sound);
    EXPECT_EQ(stored(1), 1);
    EXPECT_FALSE(sound->isSelected());
    // Presses are silent from now on.
    tapNode(widget<engine::CheckBox>(set, "chb_music"));
    EXPECT_TRUE(audio->effectsPlayed().empty());

    // Even the tap that turns the sound back on is silent.
    tapNode(sound);
    EXPECT_EQ(stored(1), 0);
    EXPECT_TRUE(sound->isSelected());
    EXPECT_TRUE(audio->effectsPlayed().empty());
}

TEST_F(SettingsTest, OpensWithTheBoxesShowingTheStoredSwitches) {
    const struct {
        int music;
        int sound;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "music " << c.music << " sound " << c.sound);
        freshInstall();
        // The switches are stored before the dialog is made, because the boxes take their state
        // from the store on opening.
        store(0, c.music);
        store(1, c.sound);
        VXSet* set = openSettings();
        // Only 1 means off.
        EXPECT_EQ(widget<engine::CheckBox>(set, "chb_music")->isSelected(), c.music != 1);
        EXPECT_EQ(widget<engine::CheckBox>(set, "chb_sound")->isSelected(), c.sound != 1);
        // Takes the dialog away so that the next case does not open on top of it.
        set->removeFromParent();
    }
}

TEST_F(SettingsTest, BlocksTheMenuUntilCloseSlidesItAway) {
    freshInstall();
    engine::Button* below = addButtonBelow();
    VXSet* set = openSettings();
    // Closing removes the dialog from the scene, which could free it. The reference keeps the
    // pointer valid for the isInTree() check below.
    engine::RefPtr<VXSet> keep(set);
    // The open dialog swallows the touch, so the button under it counts no press until the dialog
    // has slid away.
    tapNode(below);
    EXPECT_EQ(pressesBelow, 0);

    clearSounds();
    tapNode(widget<engine::Button>(set, "btn_close"));
    EXPECT_EQ(soundCount(10), 1);
    stepSeconds(0.25);
    EXPECT_FALSE(isInTree(scene, set));
    tapNode(below);
    EXPECT_EQ(pressesBelow, 1);
}

TEST_F(SettingsTest, DialogsWhoseLayoutCannotBeReadAreNotMade) {
    // Such a dialog would cover the screen with nothing to close it by.
    engine::FileSystem::instance().setRoot(dataDir);
    EXPECT_EQ(VXSet::create(), nullptr);
    EXPECT_EQ(Hero::create(), nullptr);
    EXPECT_EQ(Pet::create(), nullptr);
    EXPECT_EQ(VXSign::create(), nullptr);
    EXPECT_EQ(logs->count("SetLayer.csb"), 1u);
}

}  // namespace
}  // namespace panels
