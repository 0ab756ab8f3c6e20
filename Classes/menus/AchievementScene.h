#pragma once
// The achievements panel: nine achievements on three pages of three cards, paged by hand with a
// horizontal drag; each card's button shows whether its achievement is open, claimable or
// claimed, and a claim adds its reward to the player's gold.
//
// Cards carry the tag page * 10 + column (pages 1..3, columns 0..2): 10, 11, 12, 20, ... 32.

#include "engine/Events.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/Widgets.h"

class AchievementScene : public engine::Layer, public engine::ScrollViewDelegate {
  public:
    // What checkGetGold reports.
    enum State { kOpen = 0, kClaimable = 1, kClaimed = 2 };

    static AchievementScene* create();
    // Modal base, close button, the three pages with their cards, the scroll view, the page
    // label. Fails when the base layer, or a part without which the panel could not be closed
    // or paged, cannot be made.
    bool init() override;

    // Puts the panel at (0, 600) and slides it to (0, 0) in 0.2 s.
    void bornOnScene();
    // Press sound, slide back up, then callback_close().
    void menu_close(engine::MenuItem* sender);
    // Removes the panel from its parent with clean-up.
    void callback_close();
    // On release: claims the reward of the card's achievement when it is claimable.
    void menu_buy(engine::Widget* sender, engine::TouchEventType type);
    // State of the achievement of card `tag`: 0 open, 1 reached, 2 claimed; 0 for tags without
    // an achievement.
    int checkGetGold(int tag);
    // After a drag of `dx` points: left turns to the next page, right to the previous one, none
    // stays; the pages snap to the page in 0.2 s.
    void adjustScrollView(float dx);

    // The panel's own paging by hand.
    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);
    void onTouchEnded(engine::Touch* touch);

    // Scroll-view notices; the panel pages by hand and has nothing to do with them.
    void scrolled(engine::ScrollView&) override {}
    void zoomed(engine::ScrollView&) override {}

    // The achievement index of card `tag`, -1 for tags without one.
    static int indexForTag(int tag);
    // The card button of an achievement index (null before the build).
    engine::Button* buttonForIndex(int index) const;

    engine::ScrollView* scrollView = nullptr;
    engine::BitmapFontLabel* pageLabel = nullptr;
    engine::Vec2 touchStart;  // where the current touch began, screen coordinates
    engine::Vec2 dragAnchor;  // touchStart minus the content offset at touch start
    int pageIndex = 0;
    int pageCount = 3;

    AchievementScene() = default;

  protected:
    ~AchievementScene() override;

  private:
    // The parts of init.
    bool addCloseButton();
    // The three pages side by side, each with its background and three cards.
    engine::Layer* buildPages();
    // The card of `tag` centred at `position`: the achievement's texts and its button.
    void addCard(engine::Node* content, int tag, const engine::Vec2& position);
    static const char* pictureForState(int state);
    bool reached(int index) const;
    void showPageLabel();

    engine::Button* cardButtons[9] = {};  // by achievement index
};
