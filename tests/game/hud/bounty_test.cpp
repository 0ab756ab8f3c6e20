// Bounty mode on the HUD: the task label, the reward dialogs with their props and icon layout,
// the two-second re-arm, tasks passed within one frame, the end of the table, the rules dialog
// and the prop buttons refreshed after a reward.

#include <string>
#include <vector>

#include "GameData.h"
#include "VXGameSave.h"
#include "hud_fixture.h"

namespace hudtest {
namespace {

using testkit::PrintTo;

// Passed through startStill into g_nCurMode.
constexpr int kBountyMode = 2;

// Shared steps for the bounty tests. The reward panel stays in the HUD for the whole run and is
// shown or hidden, so its visibility tells whether a reward is open.
class BountyTest : public HudTest {
  protected:
    // The rules count as already shown by default, which keeps their dialog from opening over the
    // reward under test. The flag has to be stored before the run starts, because the scene looks
    // at it on entry.
    void startBounty(int gold = 5000, bool rulesShown = true) {
        seedStore(2, 0, -1, gold);
        VXGameSave::updateValue(StoreId::kBountyRulesShown, rulesShown ? 1 : 0);
        startStill(kBountyMode);
    }
    bool rewardOpen() const { return hud->rewardPanel->isVisible(); }
    engine::Node* rewardOk() const {
        return buttonShowing(hud->rewardPanel, "share_button/btn_ok.png");
    }
    // Checks the panel before and after the tap, so a tap that misses OK fails here and not in a
    // later expectation.
    void closeReward() {
        ASSERT_TRUE(rewardOpen());
        tapNode(rewardOk());
        ASSERT_FALSE(rewardOpen());
    }
    // The reward icons: frame names and x positions, left to right.
    std::vector<std::pair<std::string, float>> icons() const {
        std::vector<std::pair<std::string, float>> found;
        for (engine::Node* child : hud->rewardPanel->getChildren()) {
            const std::string shown = pictureOf(child);
            // Keeps the children whose picture name begins with "phb_tx", which leaves out the
            // title, the count labels and the OK button.
            if (shown.rfind("phb_tx", 0) == 0) {
                found.emplace_back(shown, child->getPositionX());
            }
        }
        return found;
    }
    // Props are indexed from 0 while their pictures count from 1: props(1) is the stored count
    // behind phb_tx2.png.
    int props(int prop) const { return stored(kPropStoreId[prop]); }
};

// Death and a task in the same frame: the revival offer comes alone, the reward after it.
TEST_F(BountyTest, ATaskReachedAtDeathWaitsForTheRevival) {
    startBounty(5000);
    hero->death();
    // death() was called without a step, so the frame stepped in here is the first to see both the
    // death and the 1500 metres. killHero would step a frame in between and separate the two.
    reachDistance(1500);
    ASSERT_NE(messageBox(), nullptr);
    EXPECT_FALSE(rewardOpen());
    EXPECT_EQ(props(1), 0);
    tapNode(buttonShowing(messageBox(), "share_button/btn_ok.png"));
    ASSERT_FALSE(control->isDead);
    // The distance is still past the task, so the first frame after the revival grants the reward.
    step();
    EXPECT_TRUE(rewardOpen());
    EXPECT_EQ(props(1), 1);
}

TEST_F(BountyTest, ReachingTheFirstTaskGrantsOneGiantPropShownCentred) {
    startBounty();
    ASSERT_EQ(hud->taskLabel->getString(), "1500米");
    // One metre short must not pay out; the task is met at exactly 1500.
    reachDistance(1499);
    EXPECT_FALSE(rewardOpen());

    reachDistance(1500);
    ASSERT_TRUE(rewardOpen());
    EXPECT_TRUE(hud->getIsPause());
    EXPECT_TRUE(control->isPaused);
    EXPECT_TRUE(hud->pauseLocked);
    EXPECT_FALSE(hud->pauseToggle->isEnabled());
    // The first task's row holds the giant prop alone, so the other three counts must stay at 0.
    // The count is stored when the dialog opens, not when OK is tapped.
    EXPECT_EQ(props(0), 0);
    EXPECT_EQ(props(1), 1);
    EXPECT_EQ(props(2), 0);
    EXPECT_EQ(props(3), 0);

    // A single icon sits exactly on the panel's centre, and its count label stands 25 to the right
    // of it.
    const float c = hud->rewardPanel->getContentSize().width / 2.0f;
    const float y = hud->rewardPanel->getContentSize().height / 2.0f;
    ASSERT_EQ(icons().size(), 1u);
    EXPECT_EQ(icons()[0].first, "phb_tx2.png");
    EXPECT_EQ(icons()[0].second, c);
    const std::vector<std::string> texts = textsUnder(hud->rewardPanel);
    EXPECT_EQ(texts, (std::vector<std::string>{"任务奖励", "*1"}));
    for (engine::Node* child : hud->rewardPanel->getChildren()) {
        if (showsPicture(child, "phb_tx2.png")) {
            EXPECT_EQ(child->getPositionY(), y);
        }
        if (auto* label = dynamic_cast<engine::Label*>(child);
            label && label->getString() == "*1") {
            EXPECT_EQ(label->getPosition(), engine::Vec2(c + 25.0f, 140.0f));
        }
    }

    closeReward();
    // Closing empties the panel but keeps it, so the next reward is laid out without leftovers
    // from this one.
    EXPECT_TRUE(hud->rewardPanel->getChildren().empty());
    EXPECT_EQ(hud->taskLabel->getString(), "3000米");
    EXPECT_FALSE(hud->getIsPause());
    EXPECT_FALSE(control->isPaused);
    EXPECT_TRUE(hud->pauseToggle->isEnabled());
}

// One row of the reward table. The frames and offsets pair up by index and must have the same
// length.
struct RewardCase {
    const char* name;
    int task;
    std::vector<std::string> frames;
    std::vector<float> offsets;  // from the panel's centre
};

// Takes the helpers from BountyTest and the table row from the parameter.
class RewardLayoutTest : public BountyTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardLayoutTest, EachTaskGrantsItsRowWithIconsSpreadByCount) {
    const RewardCase& c = GetParam();
    startBounty();
    // Comparing with the counts from before the call checks what this one task adds.
    int before[4];
    for (int prop = 0; prop < 4; ++prop) {
        before[prop] = props(prop);
    }
    // Opens the reward directly, so a late task such as 11 needs no run through the eleven before
    // it.
    hud->showGoldView(c.task);

    const float centre = hud->rewardPanel->getContentSize().width / 2.0f;
    const auto shown = icons();
    ASSERT_EQ(shown.size(), c.frames.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].first, c.frames[i]) << i;
        EXPECT_EQ(shown[i].second, centre + c.offsets[i]) << i;
    }
    for (int prop = 0; prop < 4; ++prop) {
        // Whether a prop was granted is read from the expected frames. Task 3 lists phb_tx2.png
        // and phb_tx4.png, so props 1 and 3 go up by one while 0 and 2 stay the same.
        const bool granted =
            std::find(c.frames.begin(), c.frames.end(),
                      "phb_tx" + std::to_string(prop + 1) + ".png") != c.frames.end();
        EXPECT_EQ(props(prop), before[prop] + (granted ? 1 : 0)) << "prop " << prop + 1;
    }
}

// The spacing depends on the number of icons: two stand 120 apart, three 100 apart and four 80
// apart, in each case balanced around the centre.
INSTANTIATE_TEST_SUITE_P(
    Tasks, RewardLayoutTest,
    ::testing::Values(
        RewardCase{"task 0", 0, {"phb_tx2.png"}, {0}},
        RewardCase{"task 1", 1, {"phb_tx1.png", "phb_tx2.png"}, {-60, 60}},
        RewardCase{"task 2", 2, {"phb_tx1.png", "phb_tx3.png"}, {-60, 60}},
        RewardCase{"task 3", 3, {"phb_tx2.png", "phb_tx4.png"}, {-60, 60}},
        RewardCase{"task 4", 4, {"phb_tx1.png", "phb_tx2.png", "phb_tx3.png"}, {-100, 0, 100}},
        RewardCase{"task 5", 5, {"phb_tx1.png", "phb_tx2.png", "phb_tx3.png"}, {-100, 0, 100}},
        RewardCase{"task 6",
                   6,
                   {"phb_tx1.png", "phb_tx2.png", "phb_tx3.png", "phb_tx4.png"},
                   {-120, -40, 40, 120}},
        RewardCase{"task 11",
                   11,
                   {"phb_tx1.png", "phb_tx2.png", "phb_tx3.png", "phb_tx4.png"},
                   {-120, -40, 40, 120}}),
    testkit::CaseName());

TEST_F(BountyTest, TheNextRewardWaitsTwoSecondsAfterOk) {
    startBounty();
    reachDistance(1500);
    closeReward();
    reachDistance(3000);
    EXPECT_FALSE(rewardOpen());
    // The second task is already due, so the delay alone holds it back: nothing at about 1.8
    // seconds after OK, open by about 2.1.
    stepSeconds(1.8);
    EXPECT_FALSE(rewardOpen());
    stepSeconds(0.3);
    ASSERT_TRUE(rewardOpen());
    EXPECT_EQ(props(0), 1);  // task 1: a magnet and a giant prop
    EXPECT_EQ(props(1), 2);
}

TEST_F(BountyTest, ATaskPassedWithinOneFrameIsStillRewardedAndTheLabelKeepsUp) {
    startBounty();
    reachDistance(1700);  // 1500 passed in one stride
    ASSERT_TRUE(rewardOpen());
    EXPECT_EQ(props(1), 1);
    closeReward();
    EXPECT_EQ(hud->taskLabel->getString(), "3000米");

    // One stride past two tasks: both are rewarded, one after the other.
    reachDistance(5000);
    // 5000 metres lies beyond the tasks at 3000 and 4500 but short of 6000, so exactly two rewards
    // are due. The wait covers the two-second delay left by the previous OK.
    stepSeconds(2.1);
    ASSERT_TRUE(rewardOpen());
    closeReward();
    // The label follows the next unrewarded task and not the distance run, so it shows 4500
    // although the run is already at 5000.
    EXPECT_EQ(hud->taskLabel->getString(), "4500米");
    stepSeconds(2.1);
    ASSERT_TRUE(rewardOpen());
    closeReward();
    EXPECT_EQ(hud->taskLabel->getString(), "6000米");
    EXPECT_EQ(props(0), 2);  // tasks 1 and 2
    EXPECT_EQ(props(2), 1);  // task 2
}

TEST_F(BountyTest, AfterTheTwelfthRewardTheLabelKeepsTheLastDistance) {
    startBounty();
    for (int task = 0; task < kBountyTaskCount; ++task) {
        reachDistance(kBountyTaskDistance[task]);
        ASSERT_TRUE(rewardOpen()) << "task " << task;
        closeReward();
        // After the last task the index is held at the end of the table: for task 11, min(12, 11)
        // gives 11 and the label is expected to stay at 22000.
        const int next = std::min(task + 1, kBountyTaskCount - 1);
        EXPECT_EQ(hud->taskLabel->getString(), std::to_string(kBountyTaskDistance[next]) + "米");
        // Without this wait the next task would be reached while the reward is still held back,
        // and the check at the top of the loop would fail.
        stepSeconds(2.1);
    }
    reachDistance(30000);
    stepSeconds(2.1);
    EXPECT_FALSE(rewardOpen());
    EXPECT_EQ(hud->taskLabel->getString(), "22000米");
    // The columns of the reward table summed: 4 + 6 magnets, 5 + 6 giant props, and so on.
    EXPECT_EQ(props(0), 10);
    EXPECT_EQ(props(1), 11);
    // Props 2 and 3 add up the same way: 3 + 6 and 1 + 6, as the last six tasks grant one of each
    // prop.
    EXPECT_EQ(props(2), 9);
    EXPECT_EQ(props(3), 7);
}

TEST_F(BountyTest, TheRulesOpenTwoSecondsIntoTheFirstBountyRunOnly) {
    seedStore(2, 0, -1, 5000);
    VXGameSave::updateValue(StoreId::kTutorialStage, 2);
    // Not startStill, whose three seconds of stepping would run past the moment the rules open.
    startRun(kBountyMode);
    // The flag is stored as the run starts, two seconds before the dialog appears.
    EXPECT_EQ(stored(StoreId::kBountyRulesShown), 1);
    stepSeconds(1.9);
    EXPECT_EQ(hud->rulesPanel, nullptr);
    stepSeconds(0.2);
    ASSERT_NE(hud->rulesPanel, nullptr);
    EXPECT_EQ(hud->rulesPanel->getPosition(), engine::Vec2(400.0f, 240.0f));
    EXPECT_EQ(textsUnder(hud->rulesPanel),
              (std::vector<std::string>{"赏金模式规则", "赏金模式需花费3000金币",
                                        "完成任务越多奖励道具越多"}));
    EXPECT_TRUE(hud->getIsPause());
    EXPECT_TRUE(control->isPaused);
    EXPECT_FALSE(hud->pauseToggle->isEnabled());

    tapNode(buttonShowing(hud->rulesPanel, "share_button/btn_ok.png"));
    // Unlike the reward panel, the rules panel is removed on OK and its pointer goes back to null.
    EXPECT_EQ(hud->rulesPanel, nullptr);
    EXPECT_FALSE(hud->getIsPause());
    EXPECT_FALSE(control->isPaused);
    EXPECT_TRUE(hud->pauseToggle->isEnabled());
}

TEST_F(BountyTest, TheRulesDoNotReturnOnceShown) {
    startBounty(5000, true);
    // With the three seconds inside startStill this makes six, well past the two-second mark.
    stepSeconds(3.0);
    EXPECT_EQ(hud->rulesPanel, nullptr);
    EXPECT_FALSE(hud->getIsPause());
}

TEST_F(BountyTest, APropButtonGreyedForWantOfGoldStaysGreyAfterARewardFillsIt) {
    // One coin below the price of 800, with no props owned, so the button starts grey and its
    // count label empty.
    startBounty(799);
    reachDistance(1500);
    closeReward();
    EXPECT_TRUE(showsPicture(control->prop1Button, "new/new_tools_no_1.png"));
    EXPECT_EQ(control->prop1CountLabel->getString(), "");
    EXPECT_EQ(control->prop2CountLabel->getString(), "1");  // the giant prop just won

    stepSeconds(2.1);
    // Task 1 grants a magnet, which is what the first button counts: its label goes from empty to
    // "1" while the grey picture stays.
    reachDistance(3000);
    closeReward();
    EXPECT_TRUE(showsPicture(control->prop1Button, "new/new_tools_no_1.png"));
    EXPECT_EQ(control->prop1CountLabel->getString(), "1");
}

TEST_F(BountyTest, ExactlyThePriceKeepsTheButtonsNormalLook) {
    startBounty(800);
    reachDistance(1500);
    closeReward();
    EXPECT_FALSE(showsPicture(control->prop1Button, "new/new_tools_no_1.png"));
    // A button that can be afforded shows "0" when none are owned, where a greyed one shows
    // nothing.
    EXPECT_EQ(control->prop1CountLabel->getString(), "0");
}

TEST_F(BountyTest, ARewardWithinTheResumeSlideKeepsTheToggleLockedUntilOk) {
    startBounty();
    tapNode(hud->pauseToggle);
    // The second tap resumes the run and starts the slide; the reward then opens before the slide
    // has ended.
    stepSeconds(0.3);
    tapNode(hud->pauseToggle);
    reachDistance(1500);
    ASSERT_TRUE(rewardOpen());
    // Long enough for the slide to finish. Its end would normally free the toggle, which must not
    // happen while the dialog is open.
    stepSeconds(0.5);
    EXPECT_FALSE(hud->pauseToggle->isEnabled());
    EXPECT_TRUE(control->isPaused);
    closeReward();
    EXPECT_TRUE(hud->pauseToggle->isEnabled());
    EXPECT_FALSE(control->isPaused);
}

}  // namespace
}  // namespace hudtest
