// The achievements panel: paging by hand, the states of the achievements and claims.

#include "engine/ScrollView.h"
#include "menus/AchievementScene.h"
#include "panels_fixture.h"

namespace panels {
namespace {

// A point of the panel outside every card and button, touch space.
constexpr engine::Vec2 kFreeSpot{50.0f, 30.0f};

// Tests reach the store by bare ids: value 7 is the gold, and 41 plus an achievement's index is
// its claimed flag, so index 0 uses 41, index 5 uses 46 and index 7 uses 48. The nine cards stand
// three to a page.
class AchievementTest : public PanelsTest {
  protected:
    AchievementScene* openPanel() {
        AchievementScene* panel = AchievementScene::create();
        open(panel);
        return panel;
    }
    // A drag from kFreeSpot by `dx` points, then the 0.2 s snap.
    void drag(float dx) {
        // A zero `dx` sends no move, so the panel sees a plain tap. The wait outlasts the snap; an
        // offset read sooner could lie between two pages.
        touchBegin(kFreeSpot);
        if (dx != 0.0f) {
            touchMove(engine::Vec2(kFreeSpot.x + dx, kFreeSpot.y));
        }
        touchEnd(engine::Vec2(kFreeSpot.x + dx, kFreeSpot.y));
        stepSeconds(0.3);
    }
    static std::string picture(AchievementScene* panel, int index) {
        return panel->buttonForIndex(index)->normalPicture().name();
    }
};

// The rows share one panel, so each starts on the page the row before it left. The last row
// reaches page 1 only because it begins on page 2, and reordering rows changes the expected pages.
TEST_F(AchievementTest, DragsTurnPagesAndSnapAtTheEnds) {
    freshInstall();
    AchievementScene* panel = openPanel();
    EXPECT_EQ(panel->pageLabel->getString(), "1/3");
    const struct {
        float dx;
        int page;
    } drags[] = {
        {30.0f, 0},    // right on the first page: stays
        {0.0f, 0},     // a tap stays
        {-1.0f, 1},    // any left drag turns, however short
        {-300.0f, 2},  //
        {-5.0f, 2},    // left on the last page snaps back to it
        {0.0f, 2},     //
        {200.0f, 1},   // right goes back
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(testing::Message() << "drag " << d.dx);
        drag(d.dx);
        EXPECT_EQ(panel->pageIndex, d.page);
        EXPECT_EQ(panel->pageLabel->getString(), dialogkit::format("%d/3", d.page + 1));
        // A page is 800 points wide and the content moves left, so page index 2 rests at -1600.
        EXPECT_FLOAT_EQ(panel->scrollView->getContentOffset().x,
                        -800.0f * static_cast<float>(d.page));
    }
}

TEST_F(AchievementTest, PagesFollowTheFingerWhileDragging) {
    freshInstall();
    AchievementScene* panel = openPanel();
    touchBegin(kFreeSpot);
    touchMove(engine::Vec2(kFreeSpot.x - 120.0f, kFreeSpot.y));
    // Read before the release, which starts the snap: this left drag would then turn the page and
    // end at -800 instead of -120.
    EXPECT_FLOAT_EQ(panel->scrollView->getContentOffset().x, -120.0f);
    touchEnd(engine::Vec2(kFreeSpot.x - 120.0f, kFreeSpot.y));
}

// State 0 is open, 1 can be claimed and 2 is claimed. A count is met at its exact threshold: 9
// leaves index 5 open, 10 makes it claimable. The row with value 46 sets the claimed flag while
// the count in value 50 is still unmet, so the flag outranks the condition.
TEST_F(AchievementTest, StatesFollowTheStoreAndClaimedStaysClaimed) {
    const struct {
        int id;  // stored value set before opening
        int value;
        int index;  // achievement
        int state;
    } cases[] = {
        {50, 9, 5, 0}, {50, 10, 5, 1}, {50, 11, 5, 1}, {51, 99999, 6, 0}, {51, 100000, 6, 1},
        {52, 0, 7, 0}, {52, 1, 7, 1},  {53, 0, 8, 0},  {53, 1, 8, 1},     {9, 0, 0, 0},
        {10, 1, 1, 1}, {13, 0, 4, 0},  {46, 1, 5, 2},  {41, 1, 0, 2},
    };
    // A tag is ten times the page number, counted from 1, plus the column: index 5 is page 2,
    // column 2, hence 22.
    const int tagOfIndex[9] = {10, 11, 12, 20, 21, 22, 30, 31, 32};
    const char* pictures[3] = {"share_button/btn_get_no.png", "share_button/btn_buy.png",
                               "share_button/btn_get_yes.png"};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.id << " = " << c.value);
        freshInstall();
        store(c.id, c.value);
        AchievementScene* panel = openPanel();
        EXPECT_EQ(panel->checkGetGold(tagOfIndex[c.index]), c.state);
        EXPECT_EQ(picture(panel, c.index), pictures[c.state]);
        panel->removeFromParent();
    }
}

TEST_F(AchievementTest, TagsWithoutAnAchievementAreOpen) {
    freshInstall();
    AchievementScene* panel = openPanel();
    // Tag 33 is one past the last card, and the others also fall outside the three-by-three grid.
    // They must get an answer without being used as an index.
    for (int tag : {0, 9, 19, 29, 33, 39, 40, -10}) {
        EXPECT_EQ(panel->checkGetGold(tag), 0) << tag;
    }
}

TEST_F(AchievementTest, ClaimPaysOnceAndStaysClaimedWhenReopened) {
    freshInstall();
    AchievementScene* panel = openPanel();
    PostCounter goldPosts("TAG_BUY_COIN");
    clearSounds();

    tapNode(panel->buttonForIndex(0));
    // The fresh store holds 1000 gold and the reward adds 1000.
    EXPECT_EQ(stored(7), 2000);
    EXPECT_EQ(stored(41), 1);
    EXPECT_EQ(picture(panel, 0), "share_button/btn_get_yes.png");
    EXPECT_EQ(goldPosts.count(), 1);

    tapNode(panel->buttonForIndex(0));
    EXPECT_EQ(stored(7), 2000);
    EXPECT_EQ(goldPosts.count(), 1);
    // The press sound belongs to the tap, not to the payment, so the refused second tap counts
    // too.
    EXPECT_EQ(soundCount(10), 2);

    panel->removeFromParent();
    // The reopened store makes the new panel take the claim from what was saved, not from memory.
    reopenStore();
    AchievementScene* again = openPanel();
    EXPECT_EQ(again->checkGetGold(10), 2);
    EXPECT_EQ(picture(again, 0), "share_button/btn_get_yes.png");
}

TEST_F(AchievementTest, ClaimOfAnOpenAchievementOnlyPlaysTheSound) {
    freshInstall();
    AchievementScene* panel = openPanel();
    clearSounds();
    tapNode(panel->buttonForIndex(5));
    EXPECT_EQ(stored(7), 1000);
    EXPECT_EQ(stored(46), 0);
    EXPECT_EQ(soundCount(10), 1);
}

TEST_F(AchievementTest, CardsOnLaterPagesAreClaimedAfterPaging) {
    freshInstall();
    store(52, 1);
    AchievementScene* panel = openPanel();
    // Each short left drag turns one page, 0 to 1 to 2. Card 7 sits on the last page, so it has to
    // be brought on screen before the tap.
    drag(-10.0f);
    drag(-10.0f);
    tapNode(panel->buttonForIndex(7));
    EXPECT_EQ(stored(48), 1);
    EXPECT_EQ(stored(7), 2000);
}

TEST_F(AchievementTest, BlocksTheMenuUntilTheCloseButtonSlidesItAway) {
    freshInstall();
    engine::Button* below = addButtonBelow();
    AchievementScene* panel = openPanel();
    // Closing takes the panel out of the scene. This reference keeps the pointer valid for the
    // tree check after that.
    engine::RefPtr<AchievementScene> keep(panel);
    tapNode(below);
    EXPECT_EQ(pressesBelow, 0);

    clearSounds();
    tapWorld(engine::Vec2(760.0f, 450.0f));
    EXPECT_EQ(soundCount(10), 1);
    stepSeconds(0.25);
    EXPECT_FALSE(isInTree(scene, panel));
    tapNode(below);
    EXPECT_EQ(pressesBelow, 1);
}

}  // namespace
}  // namespace panels
