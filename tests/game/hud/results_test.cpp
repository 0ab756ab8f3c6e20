// The end of a run: death, refused revival, the results panel with its final score and gold,
// the records and flags it stores, and the rank-up animation on a new best distance.

#include <string>
#include <vector>

#include "GameData.h"
#include "VXGameSave.h"
#include "engine/Label.h"
#include "hud_fixture.h"

namespace hudtest {
namespace {

using testkit::PrintTo;

constexpr int kButtonSound = 10;
constexpr int kGameOverSound = 12;

class ResultsTest : public HudTest {
  protected:
    // Plays a run to `metres` with `score`, lets the hero die and refuses the revival.
    void finishRun(int score, int metres) {
        // The score and distance are set before the death, since the panel is filled from them.
        // The death opens the revival offer first, and the results appear only after its cancel
        // button.
        hero->setScore(score);
        reachDistance(metres);
        killHero();
        ASSERT_NE(messageBox(), nullptr) << "no revival offer";
        tapNode(buttonShowing(messageBox(), "share_button/btn_cancel.png"));
        ASSERT_NE(messageBox(), nullptr) << "no results panel";
    }
    // Needs the results box to be open. Without the panel it gives nullptr, for which textsUnder()
    // returns an empty list, so the size check in the settle test catches it.
    engine::Node* panel() const {
        for (engine::Node* child : messageBox()->getChildren()) {
            if (showsPicture(child, "count/count_db.png")) {
                return child;
            }
        }
        return nullptr;
    }
    // The panel's numbers: best score, final score, distance, score, gold.
    std::vector<std::string> numbers() const { return textsUnder(panel()); }
    bool showsNewRecord() const {
        for (engine::Node* child : messageBox()->getChildren()) {
            if (showsPicture(child, "count/count_new.png")) {
                return true;
            }
        }
        return false;
    }
    engine::Node* okButton() const { return buttonShowing(messageBox(), "count/count_an.png"); }
};

struct SettleCase {
    const char* name;
    int mode;
    int hero;
    int heroLevel;
    // -1 stands for no pet, and petLevel is then not used.
    int pet;
    int petLevel;
    int score;
    int metres;
    int finalScore;
    int gold;
};

class SettleTest : public ResultsTest, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(SettleTest, FinalScoreAndGoldCarryTheBonusesOfHeroAndPet) {
    const SettleCase& c = GetParam();
    seedStore(2, c.hero, c.pet, 500);
    VXGameSave::updateValue(StoreId::kHeroLevelFirst + c.hero, c.heroLevel);
    // Without a pet there is no level to store; -1 would hit the id just before the first pet
    // level.
    if (c.pet >= 0) {
        VXGameSave::updateValue(StoreId::kPetLevelFirst + c.pet, c.petLevel);
    }
    VXGameSave::updateValue(StoreId::kBountyRulesShown, 1);
    startStill(c.mode);
    finishRun(c.score, c.metres);

    const std::vector<std::string> shown = numbers();
    ASSERT_EQ(shown.size(), 5u);
    // The run's final score becomes the best, and the panel already shows the new best rather than
    // the old one.
    EXPECT_EQ(shown[0], std::to_string(c.finalScore)) << "best score";
    EXPECT_EQ(shown[1], std::to_string(c.finalScore)) << "final score";
    EXPECT_EQ(shown[2], std::to_string(c.metres));
    EXPECT_EQ(shown[3], std::to_string(c.score));
    EXPECT_EQ(shown[4], std::to_string(c.gold));
    EXPECT_EQ(stored(StoreId::kGold), 500 + c.gold);
    EXPECT_EQ(stored(StoreId::kBestScore), c.finalScore);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SettleTest,
    ::testing::Values(
        SettleCase{"PlainHeroNoPet", 0, 0, 1, -1, 0, 6000, 1000, 17000, 100},
        SettleCase{"BestHeroAndPet", 0, 2, 1, 2, 1, 6000, 1000, 28560, 156},
        SettleCase{"MiddleHeroLevel3", 0, 1, 3, -1, 0, 6000, 1000, 19380, 114},
        SettleCase{"FastModeTriplesGoldAt25000m", 1, 0, 1, -1, 0, 6000, 25000, 137000, 300},
        SettleCase{"FastModeBelow10000mPlainGold", 1, 0, 1, -1, 0, 6000, 9999, 61995, 100},
        SettleCase{"BountyModeGoldAsNormal", 2, 0, 1, -1, 0, 6000, 1000, 17000, 100},
        SettleCase{"ScoreBelow60EarnsNoGold", 0, 0, 1, -1, 0, 59, 10, 168, 0}),
    testkit::CaseName());

TEST_F(ResultsTest, PanelOpensWithItsSoundAndStoresEverythingBeforeOk) {
    seedStore(2, 0, -1, 500);
    // 17000 is below this best score and 1000 m is above the best distance set next, so one run
    // shows a record kept and another broken.
    VXGameSave::updateValue(StoreId::kBestScore, 90000);
    VXGameSave::updateValue(StoreId::kBestDistance, 400);
    VXGameSave::updateValue(StoreId::kTotalDistance, 12345);
    startStill();
    clearSounds();
    finishRun(6000, 1000);

    EXPECT_EQ(soundCount(kGameOverSound), 1);
    EXPECT_EQ(messageBox()->getLocalZOrder(), kHudMessageBoxTag);
    EXPECT_EQ(numbers()[0], "90000");  // the higher, stored best stays
    EXPECT_EQ(stored(StoreId::kBestScore), 90000);
    EXPECT_EQ(stored(StoreId::kBestDistance), 1000);
    EXPECT_EQ(stored(StoreId::kTotalDistance), 13345);
    EXPECT_EQ(stored(StoreId::kGold), 600);
    // The best score was not beaten, so the mark stands for the distance alone.
    EXPECT_TRUE(showsNewRecord());
    EXPECT_TRUE(hud->newBestDistance);
    ASSERT_NE(okButton(), nullptr);
    EXPECT_EQ(worldCentre(okButton()), engine::Vec2(400.0f, 60.0f));
    EXPECT_EQ(panel()->getPosition(), engine::Vec2(400.0f, 240.0f));
    // The box swallows every touch: the pause toggle cannot be reached.
    tapNode(hud->pauseToggle);
    EXPECT_FALSE(hud->pauseToggle->isEnabled());
}

TEST_F(ResultsTest, EqualingTheBestDistanceIsNoRecordAndOkLeavesAtOnce) {
    seedStore(2);
    VXGameSave::updateValue(StoreId::kBestDistance, 1000);
    startStill();
    finishRun(6000, 1000);
    // Only a longer distance counts: 1000 against 1000 brings neither the mark nor the rank-up.
    EXPECT_FALSE(showsNewRecord());
    EXPECT_FALSE(hud->newBestDistance);

    clearSounds();
    tapNode(okButton());
    // The scene is replaced in the frame that delivered the release: no rank-up in between.
    EXPECT_EQ(soundCount(kButtonSound), 1);
    EXPECT_TRUE(inPropScene());
    // The HUD belonged to the scene just replaced, so the fixture must not keep a pointer to it.
    hud = nullptr;
}

struct FlagCase {
    const char* name;
    int score;
    int metres;
    int distanceFlag;  // stored value 52 afterwards
    int scoreFlag;     // stored value 53 afterwards
};

class FlagTest : public ResultsTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagTest, SingleRunAchievementFlags) {
    const FlagCase& c = GetParam();
    seedStore(2);
    startStill();
    finishRun(c.score, c.metres);
    EXPECT_EQ(stored(StoreId::kRun10000m), c.distanceFlag);
    EXPECT_EQ(stored(StoreId::kRunScore500000), c.scoreFlag);
}

// With a score of 0 the final score is 5 x metres, so 100000 m gives exactly 500000; 2 points and
// 99999 m give 4 + 499995 = 499999, one short. Both limits count when met exactly.
INSTANTIATE_TEST_SUITE_P(Runs, FlagTest,
                         ::testing::Values(FlagCase{"Exactly10000m", 0, 10000, 1, 0},
                                           FlagCase{"JustShortOf10000m", 0, 9999, 0, 0},
                                           FlagCase{"FinalScoreOfExactly500000", 0, 100000, 1, 1},
                                           FlagCase{"FinalScoreJustShort", 2, 99999, 1, 0}),
                         testkit::CaseName());

TEST_F(ResultsTest, NewBestDistancePlaysTheRankUpThenLeavesAfter2300ms) {
    seedStore(2);
    VXGameSave::updateValue(StoreId::kAvatar, 4);
    startStill();
    finishRun(6000, 1000);  // a first run: any distance beats a best of 0
    ASSERT_TRUE(showsNewRecord());

    // r: the rival's score loss, its avatar, its name.
    random->script({0.5f, 1.0f, 0.0f});
    // The scripted numbers have to be in place before this tap, which builds the overlay. They put
    // the rival at 16938, 62 below the player's 17000.
    tapNode(okButton());
    EXPECT_EQ(messageBox(), nullptr);
    engine::Node* overlay = hud->getChildByTag(kHudRankOverlayTag);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getLocalZOrder(), kHudRankOverlayTag);

    const std::vector<std::string> texts = textsUnder(overlay);
    const std::vector<std::string> expected = {kMadeUpNames[1], "16938", "我", "17000", "排名上升"};
    EXPECT_EQ(texts, expected);

    std::vector<engine::Node*> cards;
    // The rival's card comes before the player's among the children, the same order as in the
    // texts above.
    for (engine::Node* child : overlay->getChildren()) {
        if (showsPicture(child, "rank/phb_k.png")) {
            cards.push_back(child);
        }
    }
    ASSERT_EQ(cards.size(), 2u);
    engine::Node* rival = cards[0];
    engine::Node* player = cards[1];
    EXPECT_TRUE(showsPicture(rival->getChildren().at(0), "rank/phb_tx6.png"));
    EXPECT_TRUE(showsPicture(player->getChildren().at(0), "rank/phb_tx4.png"));
    // Kept for later, since the player's card has to end exactly here, 80 above its own start.
    const engine::Vec2 rivalStart(400.0f, 280.0f);
    EXPECT_EQ(rival->getPosition(), rivalStart);
    EXPECT_EQ(player->getPosition(), engine::Vec2(400.0f, 200.0f));

    // The player's card overtakes the rival's, which leaves to the left.
    stepSeconds(2.0);
    EXPECT_EQ(player->getPosition(), rivalStart);
    EXPECT_EQ(rival->getPosition(), engine::Vec2(-500.0f, 280.0f));
    EXPECT_FALSE(inPropScene());

    // 2.0 + 0.35 s is just past the 2.3 s, and one more frame lets the scene change take effect.
    stepSeconds(0.35);
    step();
    EXPECT_TRUE(inPropScene());
}

}  // namespace
}  // namespace hudtest
