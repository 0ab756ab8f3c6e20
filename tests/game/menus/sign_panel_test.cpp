// The daily sign-in: the day index over days, the offer panel with its reward, the viewing panel.

#include <vector>

#include "VXGameSave.h"
#include "menus/VXSign.h"
#include "panels_fixture.h"

namespace panels {
namespace {

// Drives the daily sign-in through its store slots: 24 the last day visited, 25 the streak, 26 the
// day index last offered and 7 the gold. getSignDay() works out the index, and the panel shows and
// pays it.
class SignTest : public PanelsTest {
  protected:
    // Opens the panel as the pre-run scene does for `day`, or as the start menu does for -1.
    VXSign* openSign(int day) {
        VXSign* sign = VXSign::create();
        // An offer needs the day both in the panel, for the reward, and in slot 26, for the marks.
        // With -1 the panel keeps its own default and slot 26 is not touched.
        if (day >= 0) {
            sign->setSelectDay(day);
            store(26, day);
        }
        open(sign);
        return sign;
    }
    // Counts the visible day marks. A missing mark fails the test but is skipped in the count, so
    // the loop goes on.
    static int marksShown(VXSign* sign) {
        int shown = 0;
        for (engine::Widget* mark : sign->dayMarks) {
            EXPECT_NE(mark, nullptr);
            shown += mark != nullptr && mark->isVisible() ? 1 : 0;
        }
        return shown;
    }
};

TEST_F(SignTest, DayIndexFollowsTheCalendarDays) {
    const struct {
        const char* what;
        int lastDay;
        int streak;
        std::vector<int> days;
        // The expected index for each visit. Day 100 follows day 99 with streak 6, giving 7, and
        // the next day starts again at 0. A second visit on one day gives -1, after which day 12
        // gives 1. Day 0 after day 364 counts as a gap.
        std::vector<int> indexes;
    } cases[] = {
        {"first day of a streak", 0, 0, {40}, {0}},
        {"streak goes on to the eighth day and starts over", 99, 6, {100, 101, 102}, {7, 0, 1}},
        {"second visit on one day", 10, 2, {11, 11, 12}, {3, -1, 1}},
        {"a gap of two days", 10, 4, {13}, {0}},
        {"turn of the year", 364, 3, {0}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store(24, c.lastDay);
        store(25, c.streak);
        // Each call updates the stored day and streak, so the visits of a case build on each other
        // and must run in this order.
        for (std::size_t i = 0; i < c.days.size(); ++i) {
            clock->setDayOfYear(c.days[i]);
            EXPECT_EQ(VXGameSave::getSignDay(), c.indexes[i]) << "day " << c.days[i];
        }
    }
}

TEST_F(SignTest, OfferShowsTheMarksAndPaysTheDaysReward) {
    const struct {
        int day;
        int marks;
        // The reward is (day + 1) * 1000. Day index 7 pays 8000 but still shows seven marks, as
        // there is no eighth to light.
        int reward;
    } cases[] = {{0, 1, 1000}, {3, 4, 4000}, {6, 7, 7000}, {7, 7, 8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "day " << c.day);
        freshInstall();
        VXSign* sign = openSign(c.day);
        // The claim closes the panel, and the reference keeps it readable after it has left the
        // scene.
        engine::RefPtr<VXSign> keep(sign);
        auto* claim = widget<engine::Button>(sign, "btn_buy");
        EXPECT_TRUE(claim->isVisible());
        EXPECT_EQ(marksShown(sign), c.marks);
        for (int i = 0; i < VXSign::kDayMarks; ++i) {
            EXPECT_EQ(sign->dayMarks[i]->isVisible(), i <= c.day) << "mark " << i + 1;
        }
        // Made before the tap so that it catches the broadcast that tells the gold labels to
        // update.
        PostCounter goldPosts("TAG_BUY_COIN");

        tapNode(claim);
        // A fresh install has 1000 gold, so day index 3 ends at 1000 + 4000 = 5000.
        EXPECT_EQ(stored(7), 1000 + c.reward);
        EXPECT_FALSE(claim->isVisible());
        EXPECT_EQ(goldPosts.count(), 1);
        stepSeconds(0.25);
        EXPECT_FALSE(isInTree(scene, sign));
    }
}

TEST_F(SignTest, ViewingPanelShowsTheLastOfferAndOnlyTheCloseButton) {
    freshInstall();
    // Index 4 was the last offer, so marks 0 to 4 are lit: five of them.
    store(26, 4);
    engine::Button* below = addButtonBelow();
    VXSign* sign = openSign(-1);
    tapNode(below);
    EXPECT_EQ(pressesBelow, 0);
    // The select day of -1 marks a panel that was opened to look at and has nothing to pay.
    EXPECT_EQ(sign->getSelectDay(), -1);
    EXPECT_EQ(marksShown(sign), 5);
    EXPECT_FALSE(widget<engine::Button>(sign, "btn_buy")->isVisible());
    EXPECT_TRUE(widget<engine::Button>(sign, "btn_close")->isVisible());

    // Nothing pays, however the claim is reached.
    sign->menu_complete(nullptr, engine::TouchEventType::Ended);
    EXPECT_EQ(stored(7), 1000);

    engine::RefPtr<VXSign> keep(sign);
    tapNode(widget<engine::Button>(sign, "btn_close"));
    stepSeconds(0.25);
    EXPECT_FALSE(isInTree(scene, sign));
    EXPECT_EQ(stored(7), 1000);
    tapNode(below);
    EXPECT_EQ(pressesBelow, 1);
}

TEST_F(SignTest, OneOfferPaysOnceEvenWhenTheClaimArrivesTwice) {
    freshInstall();
    VXSign* sign = openSign(2);
    // Called directly because the button hides after the first claim and a tap could not reach it
    // again.
    sign->menu_complete(nullptr, engine::TouchEventType::Ended);
    sign->menu_complete(nullptr, engine::TouchEventType::Ended);
    // Index 2 pays 3000 on top of 1000. A second payment would have given 7000.
    EXPECT_EQ(stored(7), 4000);
}

TEST_F(SignTest, ClaimActsOnlyOnRelease) {
    freshInstall();
    VXSign* sign = openSign(1);
    auto* claim = widget<engine::Button>(sign, "btn_buy");
    // A press, a drag and a cancelled touch must neither pay nor use up the offer, so the button
    // stays.
    for (auto type : {engine::TouchEventType::Began, engine::TouchEventType::Moved,
                      engine::TouchEventType::Cancelled}) {
        sign->menu_complete(claim, type);
    }
    EXPECT_EQ(stored(7), 1000);
    EXPECT_TRUE(claim->isVisible());
}

TEST_F(SignTest, RewardOnAFullPurseStopsAtTheLargestGold) {
    freshInstall();
    // 2147483000 + 8000 would pass the largest int by 7353. The sum has to stop at 2147483647 and
    // not wrap to a negative purse.
    store(7, 2147483000);
    VXSign* sign = openSign(7);
    sign->menu_complete(nullptr, engine::TouchEventType::Ended);
    EXPECT_EQ(stored(7), 2147483647);
}

}  // namespace
}  // namespace panels
