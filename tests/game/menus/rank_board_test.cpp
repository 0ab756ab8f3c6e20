// The leaderboard: generated scores, the player's entry, the hour between regenerations, the
// rows and scores too large for 32 bits.

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "GameData.h"
#include "LifeCD.h"
#include "engine/Label.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "menus/VXRank.h"
#include "panels_fixture.h"

namespace panels {
namespace {

// One drawn row of the board as plain values, so that a test can compare what the player sees
// without walking the node tree.
struct Row {
    std::string score;
    std::string mark;  // the rank number or "...", or the medal picture's file
    std::string avatar;
    std::string name;
    engine::Color4 nameColour;
};

// Gives the picture's path below the last "res/", so the result does not depend on where the pack
// lies: ".../res/rank/phb_tx3.png" becomes "rank/phb_tx3.png". A null node, a node that is no
// sprite or a sprite without a texture gives "".
std::string fileOf(const engine::Node* node) {
    const auto* sprite = dynamic_cast<const engine::Sprite*>(node);
    if (sprite == nullptr || sprite->getTexture() == nullptr) {
        return "";
    }
    const std::string& path = sprite->getTexture()->path();
    const std::size_t res = path.rfind("res/");
    return res == std::string::npos ? path : path.substr(res + 4);
}

// Runs the board against the scripted random source, the settable clock and the stored settings.
// rankScores and g_nRankTag are globals shared by setRankTime() and VXRank, so each test first
// puts the state it depends on in place.
class RankTest : public PanelsTest {
  protected:
    engine::SettingsStore& settings() { return engine::Services::instance().settings(); }

    // The start menu's order: timing first, then the board, added and shown.
    VXRank* showBoard() {
        // setRankTime() sets g_nRankTag, which decides whether the new board draws fresh scores or
        // keeps those in rankScores, so it has to run before create().
        setRankTime();
        VXRank* rank = VXRank::create();
        EXPECT_NE(rank, nullptr);
        scene->addChild(rank);
        return rank;
    }
    // The scores are still in generation order when showBoard() returns. A short step lets the
    // board's delayed sort run.
    void letItSort() { stepSeconds(0.05); }
    std::vector<int> scores() const { return {rankScores, rankScores + kRankEntryCount}; }

    // Asks the board for the cell of one row and reads its card. Every call may draw a new name
    // and picture for a made-up player, so a test that compares several fields should keep the
    // returned Row.
    Row row(VXRank* rank, int index) {
        Row r;
        // The reference keeps the cell alive while its children are read, since it is not added to
        // any table here.
        engine::RefPtr<engine::TableCell> cell(
            rank->cellAt(*rank->rankTable, static_cast<std::size_t>(index)));
        EXPECT_EQ(cell->getChildrenCount(), 1u);
        engine::Node* card = cell->getChildren().at(0);
        const auto& parts = card->getChildren();
        EXPECT_EQ(parts.size(), 4u);
        // EXPECT lets the function go on, and ASSERT cannot be used in a function that returns a
        // value, so a card of the wrong shape ends here with an empty Row.
        if (parts.size() != 4u) {
            return r;
        }
        r.score = dynamic_cast<engine::Label*>(parts.at(0))->getString();
        // The second part is a label for a number or "...", and a sprite for a medal, so its type
        // tells which of the two to read.
        if (auto* number = dynamic_cast<engine::Label*>(parts.at(1))) {
            r.mark = number->getString();
        } else {
            r.mark = fileOf(parts.at(1));
        }
        r.avatar = fileOf(parts.at(2));
        auto* name = dynamic_cast<engine::SystemFontLabel*>(parts.at(3));
        r.name = name->getString();
        r.nameColour = name->getTextColor();
        return r;
    }
};

constexpr engine::Color4 kBlue{0, 0, 255, 255};
constexpr engine::Color4 kBlack{0, 0, 0, 255};

TEST_F(RankTest, BaseZeroScoresLieBetweenOneAndNinetyNinePercentOfTheOffset) {
    freshInstall();
    // 0 and 1 give k = 0 and 100, which are drawn again.
    random->script({0.0f, 1.0f, 0.015f, 0.995f});
    // script() adds to the values already queued. After k = 1 and k = 99 these give k = 50 for the
    // other seventeen made-up scores.
    for (int i = 0; i < 17; ++i) {
        random->script({0.5f});
    }
    VXRank* rank = showBoard();
    (void)rank;
    // With base 0 the offset is 2512345: 1% is 25123.45, 99% is 2487221.55 and 50% is 1256172.5,
    // each cut to a whole number.
    std::vector<int> expected = {25123, 2487221};
    expected.insert(expected.end(), 17, 1256172);
    expected.push_back(0);
    // Shown first in the order generated, the player last.
    EXPECT_EQ(scores(), expected);

    letItSort();
    std::sort(expected.begin(), expected.end(), std::greater<>());
    EXPECT_EQ(scores(), expected);
}

TEST_F(RankTest, APlayerWithoutRunsIsTheLastRowWithDotsAndMe) {
    freshInstall();
    VXRank* rank = showBoard();
    letItSort();
    // Even the smallest made-up score, 25123, beats 0, so a player without runs sorts to the last
    // of the twenty places.
    EXPECT_EQ(rankScores[19], 0);

    const Row last = row(rank, 19);
    EXPECT_EQ(last.score, "0");
    EXPECT_EQ(last.mark, "...");
    EXPECT_EQ(last.name, "我");
    EXPECT_EQ(last.nameColour, kBlue);
    EXPECT_EQ(last.avatar, "rank/phb_tx3.png");

    const char* medals[3] = {"rank/phb_jp.png", "rank/phb_yp.png", "rank/phb_tp.png"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(row(rank, i).mark, medals[i]) << i;
    }
    const Row fifth = row(rank, 4);
    EXPECT_EQ(fifth.mark, "5");
    EXPECT_EQ(fifth.score, std::to_string(rankScores[4]));
    EXPECT_EQ(fifth.nameColour, kBlack);
    // Made-up names come from indexes 1 to 900. Index 0 is left out, and end points one past the
    // last.
    const auto first = kMadeUpNames + 1;
    const auto end = kMadeUpNames + 901;
    EXPECT_NE(std::find_if(first, end, [&](const char* n) { return fifth.name == n; }), end)
        << fifth.name;
}

TEST_F(RankTest, ABetterRunWithinTheHourReplacesThePlayersEntryOnly) {
    freshInstall();
    showBoard()->removeFromParent();
    letItSort();
    startMenuShown = true;
    // The first nineteen entries are the made-up ones whether or not the removed board got to
    // sort: the player's 0 is last in both orders.
    std::vector<int> madeUp(rankScores, rankScores + 19);
    std::sort(madeUp.begin(), madeUp.end(), std::greater<>());

    // 3000000 is above 2487221, the highest score base 0 can give, so the player has to come
    // first.
    store(4, 3000000);
    clock->advanceSeconds(600);
    VXRank* rank = showBoard();
    EXPECT_FALSE(g_nRankTag);
    letItSort();

    // Slot 54 has taken over the better result from slot 4.
    EXPECT_EQ(stored(54), 3000000);
    EXPECT_EQ(rankScores[0], 3000000);
    // The nineteen made-up scores are the same as before, each moved down by the player's new
    // place at the top.
    EXPECT_EQ(std::vector<int>(rankScores + 1, rankScores + 20), madeUp);
    const Row top = row(rank, 0);
    EXPECT_EQ(top.name, "我");
    EXPECT_EQ(top.mark, "rank/phb_jp.png");
    EXPECT_NE(row(rank, 19).name, "我");
}

TEST_F(RankTest, ScoresAreRegeneratedOnlyAfterMoreThanAnHour) {
    // A clock reading of 2^31 - 5 s in milliseconds: two hours later the clock has wrapped.
    constexpr int64_t kBeforeTheWrap = (2147483648LL - 5000) * 1000;
    // 30 days on reads as a stamp 19.7 days ahead across the 32-bit clock's 49.7-day wrap.
    const struct {
        // Exactly 3600 s is still within the hour and 3601 s is past it. A stamp that lies ahead
        // of the clock, as after -10 s, is replaced without new scores.
        double seconds;
        bool regenerated;
        bool restamped;       // the hour starts afresh without a regeneration
        int64_t startMicros;  // 0: the clock as it stands
    } cases[] = {{600, false, false, 0},
                 {3600, false, false, 0},
                 {3601, true, true, 0},
                 {86400, true, true, 0},
                 {-10, false, true, 0},
                 {30 * 86400.0, false, true, 0},
                 {7200, true, true, kBeforeTheWrap}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s later");
        if (c.startMicros != 0) {
            clock->setMicros(c.startMicros);
        }
        // Without a stamp and with startMenuShown false, the next call stamps the time and asks
        // for scores but leaves the base at 4. Every case starts from there.
        settings().remove(kKeyRankTime);
        settings().setInt(kKeyRankBase, 4);
        startMenuShown = false;
        setRankTime();
        ASSERT_TRUE(g_nRankTag);
        const float stamp = settings().getFloat(kKeyRankTime);
        EXPECT_NE(stamp, 0.0f);
        EXPECT_EQ(settings().getInt(kKeyRankBase), 4);

        startMenuShown = true;
        clock->advanceSeconds(c.seconds);
        setRankTime();
        EXPECT_EQ(g_nRankTag, c.regenerated);
        // The base goes up by one when the hour has run out, and stays when only the stamp is
        // renewed.
        EXPECT_EQ(settings().getInt(kKeyRankBase), c.regenerated ? 5 : 4);
        EXPECT_EQ(settings().getFloat(kKeyRankTime) != stamp, c.restamped);
        if (c.restamped && !c.regenerated) {
            // An hour after the fresh stamp the board regenerates as usual.
            clock->advanceSeconds(3601);
            setRankTime();
            EXPECT_TRUE(g_nRankTag);
            EXPECT_EQ(settings().getInt(kKeyRankBase), 5);
        }
    }
}

TEST_F(RankTest, TheFirstVisitSinceTheAppStartedRegeneratesWithTheSameBase) {
    settings().setFloat(kKeyRankTime, 5000.0f);
    settings().setInt(kKeyRankBase, 7);
    startMenuShown = false;
    setRankTime();
    EXPECT_TRUE(g_nRankTag);
    EXPECT_EQ(settings().getInt(kKeyRankBase), 7);
    // The old stamp stays, so the first visit does not start a new hour.
    EXPECT_EQ(settings().getFloat(kKeyRankTime), 5000.0f);

    random->script({0.995f});
    VXRank::create();
    // create() alone fills rankScores. The offset is 7 * 30000 + 2512345 = 2722345, and 99% of it
    // is 2695121.
    EXPECT_EQ(rankScores[0], (7 * 30000 + 2512345) * 99 / 100);
}

TEST_F(RankTest, ASenselessStampCountsAsNeverSet) {
    for (float stamp : {NAN, INFINITY, 1e30f, -1e30f}) {
        SCOPED_TRACE(testing::Message() << stamp);
        settings().setFloat(kKeyRankTime, stamp);
        // With the menu already shown, the first-visit rule cannot be what asks for new scores, so
        // it has to be the stamp.
        startMenuShown = true;
        setRankTime();
        EXPECT_TRUE(g_nRankTag);
        const float now = settings().getFloat(kKeyRankTime);
        EXPECT_TRUE(std::isfinite(now));
        // The limit is 2^31 and not 2^31 - 1, because a float cannot hold the latter and rounds it
        // up.
        EXPECT_LE(std::fabs(now), 2147483648.0f);
    }
    EXPECT_EQ(logs->count("TAG_RANK_TIME holds"), 4u);
}

TEST_F(RankTest, ScoresOfLargeBasesAreExactAndCappedAtTheLargestInt) {
    // From base 1000 on, offset * 99 no longer fits 32 bits (32512345 * 99 = 3218722155) though
    // the score does. At base 80000 the score itself is too large and is capped.
    const struct {
        int base;
        int k;
        int score;
    } cases[] = {
        {0, 1, 25123},           {0, 99, 2487221},     {630, 99, 21198221},    {1000, 99, 32187221},
        {71000, 99, 2111187221}, {80000, 99, INT_MAX}, {INT_MAX, 99, INT_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VXRank::madeUpScore(c.base, c.k), c.score) << c.base << " " << c.k;
    }

    // Through the board and its timing at the top of the range.
    settings().setFloat(kKeyRankTime, static_cast<float>(currentTimeNow()));
    settings().setInt(kKeyRankBase, INT_MAX);
    startMenuShown = true;
    clock->advanceSeconds(7200);
    random->script({0.995f});
    showBoard();
    // The hour has passed, but a base at INT_MAX stays there, as one more would overflow.
    EXPECT_EQ(settings().getInt(kKeyRankBase), INT_MAX);
    EXPECT_EQ(rankScores[0], INT_MAX);
}

TEST_F(RankTest, AMadeUpScoreEqualToThePlayersBestShowsMeToo) {
    freshInstall();
    store(4, 1256172);
    store(54, 1256172);
    // All nineteen draws give k = 50 and so 1256172, the player's own score: twenty equal entries.
    // Rows are matched to the player by score and not by place.
    for (int i = 0; i < 19; ++i) {
        random->script({0.5f});
    }
    VXRank* rank = showBoard();
    letItSort();
    for (int i : {0, 7, 18}) {
        EXPECT_EQ(row(rank, i).name, "我") << i;
    }
    // The player is placed, but its entry equals the last one: "..." all the same.
    EXPECT_EQ(row(rank, 19).mark, "...");
}

TEST_F(RankTest, SelectSortOrdersHighToLow) {
    const std::vector<std::vector<int>> cases = {
        {}, {5}, {1, 2, 3, 4}, {4, 3, 2, 1}, {3, -1, 3, 0, INT_MIN, INT_MAX}, {7, 7, 7},
    };
    // Each case is copied because selectSort() works in place. The cases cover no element, one
    // element, equal values and both ends of int.
    for (std::vector<int> values : cases) {
        std::vector<int> expected = values;
        std::sort(expected.begin(), expected.end(), std::greater<>());
        VXRank::selectSort(values.data(), static_cast<int>(values.size()));
        EXPECT_EQ(values, expected);
    }
}

TEST_F(RankTest, RowsScrolledBackInDrawNewNamesButKeepTheirScores) {
    freshInstall();
    VXRank* rank = showBoard();
    letItSort();
    // Each row takes two draws, one for the picture and one for the name. Equal pairs make the
    // result independent of which comes first.
    random->script({0.0f, 0.0f, 0.999f, 0.999f});
    const Row before = row(rank, 6);
    const Row after = row(rank, 6);
    EXPECT_EQ(before.score, after.score);
    EXPECT_EQ(before.avatar, "rank/phb_tx1.png");
    EXPECT_EQ(before.name, kMadeUpNames[1]);
    EXPECT_EQ(after.avatar, "rank/phb_tx5.png");
    EXPECT_EQ(after.name, kMadeUpNames[900]);
}

}  // namespace
}  // namespace panels
