/*
 * Shows a ranking of made-up scores with the player's best among them. setRankTime decides through
 * g_nRankTag whether the next board is drawn afresh, so it has to run before init reads that flag.
 * init then fills or keeps rankScores, works the player's best into them and builds the table;
 * shortly afterwards setGold sorts the scores and reloads the rows, which cellAt builds by index.
 * The stored base lifts the made-up scores a step when more than an hour has passed between
 * stamps.
 */
#include "menus/VXRank.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "GameData.h"
#include "LifeCD.h"
#include "VXGameSave.h"
#include "engine/Finite.h"
#include "engine/Label.h"
#include "engine/Services.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "menus/DialogKit.h"

namespace {
constexpr double kRegenerateSeconds = 3600.0;
constexpr int kBaseStep = 30000;
constexpr int kBaseOffset = 2512345;
constexpr char kFont[] = "font/ziti_3.fnt";
constexpr char kBackground[] = "rank/phb_db.png";
constexpr char kCard[] = "rank/phb_k.png";
constexpr const char* kMedals[3] = {"rank/phb_jp.png", "rank/phb_yp.png", "rank/phb_tp.png"};
// Entries of the made-up names the board draws from: 1 .. 900.
constexpr int kBoardNames = 900;
constexpr int kAvatars = 5;
constexpr int kMaxFactorDraws = 1000;

engine::SettingsStore& store() {
    return engine::Services::instance().settings();
}

float random01() {
    return engine::Services::instance().random().uniform();
}
}  // namespace

// Leaves g_nRankTag true when the board is to be redrawn: on the first stamp, while the start menu
// has not been shown, or after more than an hour. Only the last of these raises the base.
void setRankTime() {
    const double now = currentTimeNow();
    // The stamp is in milliseconds but kept as a float, so above 16777216 it is rounded, by up to
    // 64 ms near the top of the int range. That is small beside the hour being measured.
    double last = store().getFloat(kKeyRankTime, 0.0f);
    // A stamp that no clock reading can give (hand-edited, damaged) counts as never set.
    if (!std::isfinite(last) || last < INT_MIN || last > INT_MAX) {
        engine::logWith(engine::LogLevel::Warning, "menus",
                        "%s holds %g, which no clock reading gives; the board starts over",
                        kKeyRankTime, last);
        // Zero sends a damaged stamp through the first-use branch below, which writes the current
        // clock.
        last = 0.0;
    }
    if (last == 0.0) {
        store().setFloat(kKeyRankTime, static_cast<float>(now));
        store().flush();
        g_nRankTag = true;
        return;
    }
    // Neither stamp nor base changes here, so the running hour is not disturbed by these redraws.
    if (!startMenuShown) {
        g_nRankTag = true;
        return;
    }
    // The hearts' difference of two stamps: signed and across the wrap, so a clock set back a
    // little is a short negative gap, not a wrap of the clock's 49.7 days.
    const int32_t elapsedMs =
        stampDifference(engine::saturatingInt(now), engine::saturatingInt(last));
    // The hour must be exceeded: 3600000 ms keeps the board, 3600001 ms renews it. A gap of five
    // hours still counts as one step, since the stamp moves straight to now.
    if (static_cast<double>(elapsedMs) / 1000.0 > kRegenerateSeconds) {
        VXGameSave::Transaction regeneration;
        store().setFloat(kKeyRankTime, static_cast<float>(now));
        store().flush();
        // One step of the base adds 30000 * k / 100 to a made-up score, for example 15000 at k =
        // 50.
        store().setInt(kKeyRankBase, dialogkit::addSaturated(store().getInt(kKeyRankBase, 0), 1));
        store().flush();
        g_nRankTag = true;
        return;
    }
    if (elapsedMs < 0) {
        // A stamp ahead of the clock (clock set back, or a gap past half the clock's wrap) would
        // hold the board back until the clock caught up, weeks perhaps; the hour starts afresh,
        // as the hearts' recovery period does.
        store().setFloat(kKeyRankTime, static_cast<float>(now));
        store().flush();
    }
    // Reached within the hour and after a negative gap was restamped; init then leaves the
    // existing scores alone.
    g_nRankTag = false;
}

VXRank* VXRank::create() {
    return engine::createAutoreleased<VXRank>();
}

// The table holds this object as its data source and delegate. Both are cleared so that a table
// outliving it cannot call into a destroyed object.
VXRank::~VXRank() {
    if (rankTable != nullptr) {
        rankTable->setDataSource(nullptr);
        rankTable->setDelegate(nullptr);
    }
}

// Returns a percentage from 1 to 99: a draw of 0.573 gives 57, while 0.004 truncates to 0 and is
// drawn again. If all attempts fail, the result is 1.
int VXRank::drawScoreFactor() {
    // A draw of exactly 1 would give 100; it is drawn again like a 0. A random source that
    // never leaves those values must not hang the menu, so the draws are bounded.
    for (int attempt = 0; attempt < kMaxFactorDraws; ++attempt) {
        const int k = dialogkit::truncToInt(random01() * 100.0f);
        if (k >= 1 && k <= 99) {
            return k;
        }
    }
    return 1;
}

// Takes k percent of a ceiling that grows with the base. Base 2 and k 50 give (60000 + 2512345) *
// 50 / 100 = 1286172, the half being dropped. The 64-bit product holds any int base with k up to
// 99, and the result is then limited to the int range.
int VXRank::madeUpScore(int base, int k) {
    const int64_t value =
        (static_cast<int64_t>(base) * kBaseStep + kBaseOffset) * static_cast<int64_t>(k) / 100;
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

bool VXRank::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    const int base = store().getInt(kKeyRankBase, 0);
    // A fresh board fills all but the last slot with made-up scores and reserves that one for the
    // player's best. The order does not matter yet, as setGold sorts later.
    if (g_nRankTag) {
        for (int i = 0; i < kRankEntryCount - 1; ++i) {
            rankScores[i] = madeUpScore(base, drawScoreFactor());
        }
        rankScores[kRankEntryCount - 1] = VXGameSave::getDataById(StoreId::kBestScore);
    }

    playerBest = VXGameSave::getDataById(StoreId::kBestScore);
    // Must come before the read of kRankScore below: with both at 0 the replacement is skipped, so
    // a leftover value cannot turn an entry into 0.
    if (playerBest == 0) {
        VXGameSave::updateValue(StoreId::kRankScore, 0);
    }
    // kRankScore remembers which score stood for the player, so a kept board can be updated by
    // value: with 900 remembered and a new best of 1200, the first 900 becomes 1200. The search
    // stops there, leaving an equal made-up score alone. On a fresh board the best is already in
    // its slot.
    const int previous = VXGameSave::getDataById(StoreId::kRankScore);
    if (playerBest != previous) {
        for (int& score : rankScores) {
            if (score == previous) {
                score = playerBest;
                break;
            }
        }
        VXGameSave::updateValue(StoreId::kRankScore, playerBest);
    }

    // Four rows high unless the background loads; then the view takes the picture's size less 80
    // in height.
    engine::Size viewSize(kRowWidth, kRowHeight * 4.0f);
    if (engine::Sprite* background = engine::Sprite::create(kBackground)) {
        background->setPosition(0.0f, 0.0f);
        addChild(background);
        const engine::Size bs = background->getContentSize();
        viewSize = engine::Size(bs.width, bs.height - 80.0f);
    }
    rankTable = engine::TableView::create(this, viewSize);
    if (rankTable != nullptr) {
        rankTable->setDirection(engine::ScrollView::Direction::Vertical);
        rankTable->setDelegate(this);
        rankTable->setFillOrder(engine::TableView::FillOrder::TopDown);
        addChild(rankTable);
        rankTable->reloadData();
        rankTable->setPosition(-115.0f, -150.0f);
    }
    // The table first loads in unsorted order; this single delayed call puts the rows in rank
    // order.
    scheduleOnce([this](float dt) { setGold(dt); }, "setGold", 0.01f);
    return true;
}

// A row's place comes from its index alone, so the reload has to follow the sort.
void VXRank::setGold(float) {
    selectSort(rankScores, kRankEntryCount);
    if (rankTable != nullptr) {
        rankTable->reloadData();
    }
}

// Selection sort, largest first and in place: 5, 9, 7 becomes 9, 5, 7 and then 9, 7, 5. A count of
// 0 or 1 changes nothing.
void VXRank::selectSort(int* values, int count) {
    for (int i = 0; i < count; ++i) {
        int largest = i;
        for (int j = i + 1; j < count; ++j) {
            if (values[j] > values[largest]) {
                largest = j;
            }
        }
        if (largest != i) {
            const int held = values[i];
            values[i] = values[largest];
            values[largest] = held;
        }
    }
}

// cellAt uses row numbers directly as indexes into rankScores, so kRows must not exceed
// kRankEntryCount.
std::size_t VXRank::cellCount(engine::TableView&) {
    return kRows;
}

engine::Size VXRank::cellSize(engine::TableView&, std::size_t) {
    return engine::Size(kRowWidth, kRowHeight);
}

engine::TableCell* VXRank::cellAt(engine::TableView& table, std::size_t index) {
    engine::TableCell* cell = table.dequeueCell();
    if (cell != nullptr) {
        // A reused cell still carries the card of the row it showed before; without this the new
        // card would be stacked on it.
        cell->removeAllChildrenWithCleanup(true);
    } else {
        cell = engine::TableCell::create();
    }
    // An index past the rows gets an empty cell instead of a read beyond the scores.
    if (index >= static_cast<std::size_t>(kRows)) {
        return cell;
    }
    const int score = rankScores[index];

    engine::Sprite* card = engine::Sprite::create(kCard);
    if (card == nullptr) {
        // An empty sprite stands in for a missing picture, because the score, mark, avatar and
        // name are all attached to the card.
        card = engine::Sprite::create();
    }
    card->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    card->setPosition(0.0f, 0.0f);
    cell->addChild(card);
    const float h = card->getContentSize().height;

    if (engine::BitmapFontLabel* label =
            engine::BitmapFontLabel::create(dialogkit::format("%d", score), kFont)) {
        label->setScale(0.8f);
        label->setPosition(120.0f, h / 2.0f - 10.0f);
        card->addChild(label);
    }

    engine::Node* mark = nullptr;
    if (index < 3) {
        mark = engine::Sprite::create(kMedals[index]);
    } else {
        // Indexes 0 to 2 carry medals and index 3 shows "4". The last row shows dots instead of
        // its number when the player has no best yet or when its score is the player's best.
        const bool playerUnplaced = index == kRows - 1 && (playerBest == 0 || playerBest == score);
        mark = engine::BitmapFontLabel::create(
            playerUnplaced ? std::string("...")
                           : dialogkit::format("%ld", static_cast<long>(index) + 1),
            kFont);
    }
    if (mark != nullptr) {
        mark->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        mark->setPosition(15.0f, h / 2.0f);
        card->addChild(mark);
    }

    // The player is found by score, not by a stored position, since sorting moves the entries.
    // Without a best, the last row stands for the player.
    const bool playersRow = playerBest == 0 ? index == kRows - 1 : score == playerBest;
    // Only scores are kept between builds; a made-up row's picture and name are drawn anew
    // whenever its cell is built.
    const int avatar = playersRow ? VXGameSave::getDataById(StoreId::kAvatar)
                                  : dialogkit::truncToInt(random01() * kAvatars + 1);
    if (engine::Sprite* picture =
            engine::Sprite::create(dialogkit::format("rank/phb_tx%d.png", avatar))) {
        picture->setPosition(55.0f, h / 2.0f);
        card->addChild(picture);
    }

    std::string name = "我";
    engine::Color4 colour{0, 0, 255, 255};
    if (!playersRow) {
        // Entries count from 1: a draw of 0.25 gives 226, and entry 0 is not used.
        int n = dialogkit::truncToInt(random01() * kBoardNames + 1);
        // A draw of exactly 1 would pass the board's last name.
        n = std::clamp(n, 1, kBoardNames);
        name = kMadeUpNames[n];
        colour = engine::Color4{0, 0, 0, 255};
    }
    if (engine::SystemFontLabel* label = engine::SystemFontLabel::create(name, "arial", 15.0f)) {
        label->setTextColor(colour);
        label->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        label->setPosition(80.0f, h / 2.0f + 10.0f);
        card->addChild(label);
    }
    return cell;
}
