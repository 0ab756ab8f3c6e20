// The HUD itself: its layout, the best-distance mark, the bounty task display, the pause toggle
// with its slide and lock, the home button, and the toggle during the tutorial.

#include <algorithm>
#include <string>

#include "GameData.h"
#include "VXGameSave.h"
#include "engine/Stage.h"
#include "hud_fixture.h"
#include "testkit.h"

namespace hudtest {
namespace {

constexpr int kButtonSound = 10;

bool hasText(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Reads both items by their centre on screen, not by getPosition(), which counts from the parent,
// so the checks hold whichever node carries the slide.
class HudDisplayTest : public HudTest {
  protected:
    engine::Vec2 toggleOnScreen() const { return worldCentre(hud->pauseToggle); }
    engine::Vec2 homeOnScreen() const { return worldCentre(hud->homeItem); }
};

TEST_F(HudDisplayTest, ItemsStandWhereTheRunShowsThem) {
    seedStore(2);
    // The best has to be stored before the run starts, because the HUD is expected to show 350 as
    // soon as startStill() returns.
    VXGameSave::updateValue(StoreId::kBestDistance, 350);
    startStill();

    struct Case {
        const char* what;
        const engine::Node* node;
        engine::Vec2 world;  // centre on screen
    };
    // Home waits 100 units to the right of the toggle's x, 870 against 770, which is the distance
    // the pause slide later brings it in.
    const Case cases[] = {
        {"score", hud->scoreLabel, {126.0f, 453.5f}},
        {"distance", hud->distanceLabel, {333.0f, 453.5f}},
        {"best frame", hud->bestSprite, {550.0f, 445.5f}},
        {"pause toggle", hud->pauseToggle, {770.0f, 451.0f}},
        {"home, off screen while running", hud->homeItem, {870.0f, 390.0f}},
        {"reward panel", hud->rewardPanel, {400.0f, 240.0f}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.node, nullptr) << c.what;
        const engine::Vec2 at = worldCentre(c.node);
        EXPECT_NEAR(at.x, c.world.x, 0.01f) << c.what;
        EXPECT_NEAR(at.y, c.world.y, 0.01f) << c.what;
    }
    EXPECT_EQ(hud->bestLabel->getParent(), hud->bestSprite);
    EXPECT_EQ(hud->bestLabel->getString(), "350");
    EXPECT_FLOAT_EQ(hud->scoreLabel->getScale(), 1.2f);
    EXPECT_FALSE(hud->rewardPanel->isVisible());
    EXPECT_EQ(hud->taskLabel, nullptr);
    EXPECT_TRUE(showsPicture(hud->pauseToggle, "game/game_zt.png"));
}

TEST_F(HudDisplayTest, ScoreAndDistanceFollowTheRunEveryFrame) {
    seedStore(2);
    startStill();
    hero->setScore(4321);
    reachDistance(77);
    EXPECT_EQ(hud->scoreLabel->getString(), "4321");
    EXPECT_EQ(hud->distanceLabel->getString(), "77");
}

TEST_F(HudDisplayTest, PassingTheBestMarksItOnceUnderTheLabel) {
    seedStore(2);
    VXGameSave::updateValue(StoreId::kBestDistance, 350);
    startStill();
    ASSERT_EQ(hud->bestSprite->getChildrenCount(), 1u);  // the label alone

    // Matching the best at 350 adds nothing; 351 passes it and adds the mark, and 900 must not add
    // another.
    reachDistance(350);
    EXPECT_EQ(hud->bestSprite->getChildrenCount(), 1u);
    reachDistance(351);
    reachDistance(900);
    ASSERT_EQ(hud->bestSprite->getChildrenCount(), 2u);
    const engine::Node* line = nullptr;
    // With exactly two children, whichever is not the label is the mark, so the test does not
    // depend on the order they were added.
    for (engine::Node* child : hud->bestSprite->getChildren()) {
        if (child != hud->bestLabel) {
            line = child;
        }
    }
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(showsPicture(line, "game/line.png"));
    EXPECT_EQ(line->getPosition(), hud->bestLabel->getPosition() - engine::Vec2(0.0f, 10.0f));
    EXPECT_EQ(hud->bestLabel->getString(), "350");
}

TEST_F(HudDisplayTest, ABestOfNothingIsNeverMarked) {
    seedStore(2);
    startStill();
    EXPECT_EQ(hud->bestLabel->getString(), "0");
    // 1200 is past the stored 0, so a bare comparison would add the mark; a best of 0 has to be
    // treated as no best.
    reachDistance(1200);
    EXPECT_EQ(hud->bestSprite->getChildrenCount(), 1u);
}

TEST_F(HudDisplayTest, BountyModeShowsTheTaskWhereTheBestWas) {
    seedStore(2, 0, -1, 5000);
    VXGameSave::updateValue(StoreId::kBountyRulesShown, 1);
    VXGameSave::updateValue(StoreId::kBestDistance, 800);
    startStill(2);

    // A best of 800 is stored, so the frame is hidden because of the mode and not for want of a
    // best.
    EXPECT_FALSE(hud->bestSprite->isVisible());
    ASSERT_NE(hud->taskLabel, nullptr);
    EXPECT_EQ(hud->taskLabel->getString(), "1500米");
    EXPECT_EQ(hud->taskLabel->getPosition(), engine::Vec2(600.0f, 447.5f));
    EXPECT_TRUE(hasText(textsUnder(hud), "任务:"));
    EXPECT_EQ(hud->nextTaskIndex, 1);
}

TEST_F(HudDisplayTest, PauseSlidesTheHomeButtonInAndResumeSlidesItOut) {
    seedStore(2);
    startStill();
    // Taken before the first tap, since the toggle must be back at this place after each of the
    // two slides.
    const engine::Vec2 toggleAt = toggleOnScreen();
    clearSounds();

    tapNode(hud->pauseToggle);
    EXPECT_TRUE(hud->getIsPause());
    EXPECT_TRUE(control->isPaused);
    EXPECT_TRUE(hud->pauseLocked);
    EXPECT_EQ(soundCount(kButtonSound), 1);
    EXPECT_TRUE(showsPicture(hud->pauseToggle, "game/game_bf.png"));

    stepSeconds(0.25);
    EXPECT_FALSE(hud->pauseLocked);
    EXPECT_TRUE(hud->pauseToggle->isEnabled());
    EXPECT_EQ(toggleOnScreen(), toggleAt);
    EXPECT_EQ(homeOnScreen(), engine::Vec2(770.0f, 390.0f));
    // The world stands while paused.
    const float scrolled = map->runDistance;
    // startStill() left the map stopped. Lifting that stop leaves the pause as the one thing that
    // holds the map, without which the distance check below would prove nothing.
    map->setIsMapStop(false);
    stepSeconds(0.5);
    EXPECT_EQ(map->runDistance, scrolled);

    tapNode(hud->pauseToggle);
    stepSeconds(0.25);
    EXPECT_FALSE(hud->getIsPause());
    EXPECT_FALSE(control->isPaused);
    EXPECT_EQ(toggleOnScreen(), toggleAt);
    EXPECT_EQ(homeOnScreen(), engine::Vec2(870.0f, 390.0f));
    EXPECT_TRUE(showsPicture(hud->pauseToggle, "game/game_zt.png"));
    // The stop was lifted during the pause, so a single frame after the resume is enough to move
    // the map.
    step();
    EXPECT_GT(map->runDistance, scrolled);
}

TEST_F(HudDisplayTest, ASecondTapDuringTheSlideIsIgnored) {
    seedStore(2);
    startStill();
    tapNode(hud->pauseToggle);
    tapNode(hud->pauseToggle);  // two frames later, well within the 0.2 s slide
    EXPECT_TRUE(hud->getIsPause());

    // Once the slide is over the lock is off, and this third tap resumes the run. Had the second
    // one counted, it would pause again.
    stepSeconds(0.25);
    tapNode(hud->pauseToggle);
    EXPECT_FALSE(hud->getIsPause());
}

TEST_F(HudDisplayTest, PausingSilencesTheMusicAndResumingBringsItBack) {
    seedStore(2);
    startStill();
    // Later events overwrite earlier ones, so the last volume set wins; -1 means that none was set
    // and matches neither 0 nor 1.
    auto lastVolume = [this] {
        float volume = -1.0f;
        for (const testkit::AudioEvent& e : audio->events) {
            if (e.kind == testkit::AudioEvent::Kind::Volume) {
                volume = e.value;
            }
        }
        return volume;
    };
    tapNode(hud->pauseToggle);
    EXPECT_EQ(lastVolume(), 0.0f);
    stepSeconds(0.25);
    tapNode(hud->pauseToggle);
    EXPECT_EQ(lastVolume(), 1.0f);
}

TEST_F(HudDisplayTest, HomeWhilePausedLeavesForThePreRunSceneStoringNothing) {
    seedStore(2, 0, -1, 4321);
    // Both records are low enough for this run to beat: 700 m against 100, and 50000 points
    // against 9999. If leaving by home settled the run, the stored values would change.
    VXGameSave::updateValue(StoreId::kBestDistance, 100);
    VXGameSave::updateValue(StoreId::kBestScore, 9999);
    startStill();
    hero->setScore(50000);
    reachDistance(700);

    tapNode(hud->pauseToggle);
    // Home is off screen until the slide has brought it in, so the tap has to wait for it.
    stepSeconds(0.25);
    clearSounds();
    tapNode(hud->homeItem);
    step();

    EXPECT_TRUE(inPropScene());
    EXPECT_EQ(soundCount(kButtonSound), 1);
    ASSERT_FALSE(audio->events.empty());
    bool menuMusic = false;
    for (const testkit::AudioEvent& e : audio->events) {
        // The last music started decides the result, so a menu track followed by some other track
        // would not pass.
        if (e.kind == testkit::AudioEvent::Kind::PlayMusic) {
            menuMusic = e.file.find("sound/main.mp3") != std::string::npos && e.loop;
        }
    }
    EXPECT_TRUE(menuMusic);
    EXPECT_EQ(stored(StoreId::kGold), 4321);
    EXPECT_EQ(stored(StoreId::kBestDistance), 100);
    EXPECT_EQ(stored(StoreId::kBestScore), 9999);
    EXPECT_EQ(stored(StoreId::kTotalDistance), 0);
}

TEST_F(HudDisplayTest, TheToggleIsOutOfUseDuringTheTutorial) {
    seedStore(1);
    // startRun() is called directly because startStill() would raise the tutorial stage to 2.
    startRun();
    // A true getGuideOver() is the sign here that the tutorial is on, the reverse of what its name
    // suggests.
    ASSERT_TRUE(control->getGuideOver());
    EXPECT_FALSE(hud->pauseToggle->isEnabled());

    tapNode(hud->pauseToggle);
    EXPECT_FALSE(hud->getIsPause());
    // Even a call that gets past the disabled item does nothing, not even the click.
    clearSounds();
    hud->pauseCallBack(nullptr);
    EXPECT_FALSE(hud->getIsPause());
    EXPECT_EQ(soundCount(kButtonSound), 0);
}

}  // namespace
}  // namespace hudtest
