#pragma once
// The leaderboard shown on the start menu: twenty rows of made-up players and the player.
//
// Nineteen scores are generated from a base that grows by one for every hour-long gap between
// visits; the twentieth is the player's best final score. The scores stay in memory while the
// app runs (rankScores); a new best of the player replaces the player's old entry between
// regenerations. Names and avatars of the made-up players are drawn anew each time a row is
// built.

#include <cstddef>

#include "engine/Node.h"
#include "engine/TableView.h"

// Key of the clock reading (milliseconds, float) of the last regeneration; 0 when never.
inline constexpr char kKeyRankTime[] = "TAG_RANK_TIME";
// Key of the generation base (int); 0 when never set.
inline constexpr char kKeyRankBase[] = "TAG_RANK_BASE";

// Decides, before the start menu builds the board, whether its scores are regenerated: on the
// very first visit, on the first visit since the app started, and after more than an hour.
void setRankTime();

class VXRank : public engine::Layer, public engine::TableDataSource, public engine::TableDelegate {
  public:
    static constexpr int kRows = 20;
    // Every row's size; wider than the view, which shows what the card pictures leave in it.
    static constexpr float kRowWidth = 960.0f;
    static constexpr float kRowHeight = 55.0f;

    static VXRank* create();
    // Regenerates or updates the scores, then builds the background and the table; the sort
    // follows 0.01 s later.
    bool init() override;

    // One-shot timer: sorts the scores from high to low and reloads the table.
    void setGold(float dt);
    // Selection sort from high to low, in place (the first of equal values goes first).
    static void selectSort(int* values, int count);

    // A made-up score of `base` and the draw k (1..99), in 64 bits and capped at the int range.
    static int madeUpScore(int base, int k);

    // Table data source.
    std::size_t cellCount(engine::TableView& table) override;
    engine::Size cellSize(engine::TableView& table, std::size_t index) override;
    engine::TableCell* cellAt(engine::TableView& table, std::size_t index) override;
    // Table delegate: touches, scrolling and zoom change nothing.
    void cellTouched(engine::TableView&, engine::TableCell&) override {}
    void scrolled(engine::ScrollView&) override {}
    void zoomed(engine::ScrollView&) override {}

    engine::TableView* rankTable = nullptr;
    int playerBest = 0;

    VXRank() = default;

  protected:
    ~VXRank() override;

  private:
    // A fresh k from 1 to 99 for a made-up score.
    static int drawScoreFactor();
};
