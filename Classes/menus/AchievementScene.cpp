/*
 * Builds a modal panel of three side-by-side pages inside a scroll view and pays out rewards from
 * its cards. A button's tag ties the parts together: indexForTag turns it into a table row,
 * checkGetGold reads the state from the save data, and menu_buy acts on it. The touch handlers
 * move the content directly during a drag and leave it to adjustScrollView to settle on pageIndex.
 * Closing runs from the button through a slide to removal from the parent.
 */
#include "menus/AchievementScene.h"

#include <algorithm>
#include <cstdlib>

#include "GameData.h"
#include "VXGameSave.h"
#include "engine/Notifications.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "menus/DialogKit.h"

namespace {
constexpr char kFont[] = "font/ziti_3.fnt";
constexpr char kCloseButton[] = "share_button/btn_close.png";
constexpr char kPageBackground[] = "share_button/common_bg.png";
constexpr char kCard[] = "heart/bank_db.png";
constexpr float kCardSpacing = 200.0f;
constexpr float kPageSnapSeconds = 0.2f;
constexpr float kCloseStandInSize = 40.0f;
// Revivals that reach achievement 5; later revivals keep it reached.
constexpr int kRevivalsNeeded = 10;
// Total metres that reach achievement 6 (its caption names a larger figure).
constexpr int kTotalDistanceNeeded = 100000;
}  // namespace

AchievementScene* AchievementScene::create() {
    return engine::createAutoreleased<AchievementScene>();
}

// The view holds the panel as its delegate, so the link is cut here in case the view outlives the
// panel and sends one more notice.
AchievementScene::~AchievementScene() {
    if (scrollView != nullptr) {
        scrollView->setDelegate(nullptr);
    }
}

bool AchievementScene::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    // swallowTouches claims the touch by itself and takes handlers without a result, so the bool
    // of onTouchBegan is dropped here.
    dialogkit::swallowTouches(
        this, [this](engine::Touch* t) { onTouchBegan(t); },
        [this](engine::Touch* t) { onTouchMoved(t); },
        [this](engine::Touch* t) { onTouchEnded(t); },
        // A touch the system takes away leaves the pages where a release would: on a page.
        [this](engine::Touch*) { adjustScrollView(0.0f); });
    dialogkit::addBackdrop(this);
    if (!addCloseButton()) {
        return false;
    }

    // buildPages multiplies the content width by pageCount and loops up to it, so the count has to
    // be set first.
    pageIndex = 0;
    pageCount = 3;
    engine::Layer* content = buildPages();
    if (content == nullptr) {
        return false;
    }
    scrollView = engine::ScrollView::create(getContentSize(), content);
    if (scrollView == nullptr) {
        return false;
    }
    scrollView->setDirection(engine::ScrollView::Direction::Horizontal);
    scrollView->setContainerSize(content->getContentSize());
    scrollView->setDelegate(this);
    // The panel pages by hand; the view only shows the pages.
    scrollView->setTouchEnabled(false);
    // Offset 0 shows page index 0. Page index p lies at minus p times the screen width, which is
    // the target adjustScrollView computes.
    scrollView->setContentOffset(engine::Vec2(0.0f, 0.0f));
    addChild(scrollView);

    pageLabel = engine::BitmapFontLabel::create("", kFont);
    if (pageLabel != nullptr) {
        const float w = engine::Stage::instance().getVisibleSize().width;
        pageLabel->setPosition(w / 2.0f + 300.0f, 40.0f);
        addChild(pageLabel, 10);
    }
    showPageLabel();
    return true;
}

bool AchievementScene::addCloseButton() {
    engine::Menu* menu = engine::Menu::create();
    if (menu == nullptr) {
        return false;
    }
    // With the menu at the origin, the button's position below counts in the panel's own
    // coordinates.
    menu->setPosition(0.0f, 0.0f);
    addChild(menu, 2);
    auto onClose = [this](engine::MenuItem* item) { menu_close(item); };
    engine::MenuItem* close = engine::ImageMenuItem::create(kCloseButton, kCloseButton, onClose);
    if (close == nullptr) {
        // Without its picture the close button still has to be there, or the panel locks the
        // menu: a plain cross stands in.
        close = engine::LabelMenuItem::create(
            engine::SystemFontLabel::create("X", "arial", kCloseStandInSize), onClose);
    }
    // Both ways of making the button have failed. The panel swallows touches, so init gives up
    // rather than show a panel that cannot be closed.
    if (close == nullptr) {
        return false;
    }
    close->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    close->setPosition(760.0f, 450.0f);
    menu->addChild(close);
    return true;
}

engine::Layer* AchievementScene::buildPages() {
    const engine::Size win = engine::Stage::instance().getVisibleSize();
    engine::Layer* content = engine::Layer::create();
    if (content == nullptr) {
        return nullptr;
    }
    // The content is as wide as all pages together: on a screen 800 wide it measures 2400, with
    // page centres at 400, 1200 and 2000.
    content->setContentSize(engine::Size(win.width * static_cast<float>(pageCount), win.height));
    for (int page = 1; page <= pageCount; ++page) {
        const float centre = win.width / 2.0f + win.width * static_cast<float>(page - 1);
        if (engine::Sprite* background = engine::Sprite::create(kPageBackground)) {
            background->setPosition(centre, win.height / 2.0f - 10.0f);
            content->addChild(background);
        }
        for (int column = 0; column < 3; ++column) {
            // Column 1 sits on the page's centre and columns 0 and 2 lie 200 points to its left
            // and right. The second page gives the tags 20, 21 and 22.
            addCard(content, page * 10 + column,
                    engine::Vec2(centre + kCardSpacing * static_cast<float>(column - 1),
                                 win.height / 2.0f - 20.0f));
        }
    }
    return content;
}

// The tag must be one that indexForTag maps to an index, because the result goes unchecked into
// the table and into cardButtons. The tags from buildPages run to 0, 1, 2 on the first page, 3, 4,
// 5 on the second and 6, 7, 8 on the third.
void AchievementScene::addCard(engine::Node* content, int tag, const engine::Vec2& position) {
    const int index = indexForTag(tag);
    const AchievementRow& row = kAchievementTable[index];
    engine::Sprite* card = engine::Sprite::create(kCard);
    if (card == nullptr) {
        // An empty sprite takes the place of a missing picture, so that the texts and the button
        // still have a parent.
        card = engine::Sprite::create();
    }
    card->setPosition(position);
    content->addChild(card, 1);
    const engine::Size cs = card->getContentSize();

    // The offsets count down from the card's top edge: on a card 300 high the description sits at
    // y 200. The null text marks the reward line, whose wording is formatted in the loop.
    const struct {
        const char* text;
        float fromTop;
    } labels[] = {{row.name, 30.0f}, {row.description, 100.0f}, {nullptr, 200.0f}};
    for (const auto& l : labels) {
        const std::string text =
            l.text != nullptr ? l.text : dialogkit::format("获得金币%s", row.reward);
        if (engine::BitmapFontLabel* label = engine::BitmapFontLabel::create(text, kFont)) {
            label->setPosition(cs.width / 2.0f, cs.height - l.fromTop);
            card->addChild(label);
        }
    }

    // The first picture comes from the saved state, so a reward claimed earlier shows as claimed
    // when the panel opens again.
    const char* picture = pictureForState(checkGetGold(tag));
    engine::Button* button = engine::Button::create(picture, picture);
    if (button == nullptr) {
        return;
    }
    button->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    button->setPosition(cs.width / 2.0f, 50.0f);
    button->setPressedActionEnabled(true);
    // menu_buy reads the tag back from the button to find out which achievement was tapped.
    button->setTag(tag);
    button->addTouchEventListener(
        [this](engine::Widget* sender, engine::TouchEventType type) { menu_buy(sender, type); });
    card->addChild(button, 3);
    cardButtons[index] = button;
}

// Each page owns a block of ten tags, and the subtraction closes the gaps between the blocks: 12 -
// 10 = 2, 20 - 17 = 3 and 32 - 24 = 8. For columns 0 to 2 the indexes therefore run on without a
// break.
int AchievementScene::indexForTag(int tag) {
    int index = -1;
    if (tag >= 10 && tag <= 19) {
        index = tag - 10;
    } else if (tag >= 20 && tag <= 29) {
        index = tag - 17;
    } else if (tag >= 30 && tag <= 39) {
        index = tag - 24;
    }
    return index >= 0 && index < kAchievementCount ? index : -1;
}

engine::Button* AchievementScene::buttonForIndex(int index) const {
    return index >= 0 && index < kAchievementCount ? cardButtons[index] : nullptr;
}

const char* AchievementScene::pictureForState(int state) {
    switch (state) {
        case kClaimable:
            return "share_button/btn_buy.png";
        case kClaimed:
            return "share_button/btn_get_yes.png";
        // kOpen lands here, and so would a value outside the enum.
        default:
            return "share_button/btn_get_no.png";
    }
}

// Reads the save data anew on each call and stores nothing. Indexes 0 to 4 ask for ownership, 5
// and 6 compare a stored number with a threshold, and 7 and 8 test for a non-zero entry. With 9
// revivals index 5 is still false, with 10 it is true.
bool AchievementScene::reached(int index) const {
    switch (index) {
        case 0:
            return VXGameSave::isBoughtTheHero(9);
        case 1:
            return VXGameSave::isBoughtTheHero(10);
        case 2:
            return VXGameSave::isBoughtThePet(11);
        case 3:
            return VXGameSave::isBoughtThePet(12);
        case 4:
            return VXGameSave::isBoughtThePet(13);
        case 5:
            return VXGameSave::getDataById(StoreId::kRevivalsBought) >= kRevivalsNeeded;
        case 6:
            return VXGameSave::getDataById(StoreId::kTotalDistance) >= kTotalDistanceNeeded;
        case 7:
            return VXGameSave::getDataById(StoreId::kRun10000m) != 0;
        case 8:
            return VXGameSave::getDataById(StoreId::kRunScore500000) != 0;
        default:
            return false;
    }
}

int AchievementScene::checkGetGold(int tag) {
    const int index = indexForTag(tag);
    if (index < 0) {
        return kOpen;
    }
    // The claimed entries occupy consecutive store ids, so index 4 is found at the first id plus
    // 4. This test comes before reached(), so a claimed reward stays claimed whatever the
    // condition says later.
    if (VXGameSave::getDataById(StoreId::kAchievementClaimedFirst + index) != 0) {
        return kClaimed;
    }
    return reached(index) ? kClaimable : kOpen;
}

void AchievementScene::menu_buy(engine::Widget* sender, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended || sender == nullptr) {
        return;
    }
    dialogkit::playPress();
    const int tag = sender->getTag();
    // The state is read again at the tap instead of being taken from the picture. After a claim it
    // is kClaimed, so a second tap on the same button pays nothing.
    if (checkGetGold(tag) != kClaimable) {
        return;
    }
    const int index = indexForTag(tag);
    const int gold = VXGameSave::getDataById(StoreId::kGold);
    {
        // Payment and claimed mark belong together: one without the other would lose the reward or
        // let it be paid twice. The block ends before the notice below is posted, so both writes
        // are made by the time observers react.
        VXGameSave::Transaction claim;
        // The reward is kept as text in the table, hence atoi. The sum stops at INT_MAX instead of
        // wrapping to a negative amount.
        VXGameSave::updateValue(
            StoreId::kGold,
            dialogkit::addSaturated(gold, std::atoi(kAchievementTable[index].reward)));
        VXGameSave::updateValue(StoreId::kAchievementClaimedFirst + index, 1);
    }
    engine::NotificationCenter::instance().post(dialogkit::kEventBuyCoin);
    // The cards are not rebuilt after a claim, so the tapped button gets its new picture here.
    if (auto* button = dynamic_cast<engine::Button*>(sender)) {
        const char* picture = pictureForState(kClaimed);
        button->loadTextures(picture, picture, "");
    }
}

// The sign of dx alone decides, so a drag of one point turns a page as a long one does. On page
// index 1 of a screen 800 wide, dx = -30 leads to index 2 and offset -1600.
void AchievementScene::adjustScrollView(float dx) {
    if (dx < 0.0f) {
        ++pageIndex;
    } else if (dx > 0.0f) {
        --pageIndex;
    }
    // At either end the index stays put, and the animation below then pulls the dragged content
    // back to the same page.
    pageIndex = std::clamp(pageIndex, 0, pageCount - 1);
    if (scrollView != nullptr) {
        const float w = engine::Stage::instance().getVisibleSize().width;
        scrollView->animateContentOffset(engine::Vec2(-w * static_cast<float>(pageIndex), 0.0f),
                                         kPageSnapSeconds);
    }
    showPageLabel();
}

void AchievementScene::showPageLabel() {
    if (pageLabel != nullptr) {
        // The index counts from 0 and the label from 1, so the panel opens with "1/3".
        pageLabel->setString(dialogkit::format("%d/%d", pageIndex + 1, pageCount));
    }
}

bool AchievementScene::onTouchBegan(engine::Touch* touch) {
    touchStart = touch->getLocation();
    const engine::Vec2 offset =
        scrollView != nullptr ? scrollView->getContentOffset() : engine::Vec2();
    // Subtracting this anchor from the finger's position gives the content offset. A touch at x
    // 500 with offset -800 gives 1300; when the finger reaches 450 the offset becomes -850, so the
    // content follows without a jump.
    dragAnchor = touchStart - offset;
    return true;
}

void AchievementScene::onTouchMoved(engine::Touch* touch) {
    if (scrollView != nullptr) {
        // Vertical movement is ignored. The offset is not limited to the pages here; the release
        // corrects it through adjustScrollView.
        scrollView->setContentOffset(engine::Vec2(touch->getLocation().x - dragAnchor.x, 0.0f));
    }
}

void AchievementScene::onTouchEnded(engine::Touch* touch) {
    // The distance counts from where the touch began, so a finger that returns to its starting x
    // leaves the page as it was.
    adjustScrollView(touch->getLocation().x - touchStart.x);
}

void AchievementScene::bornOnScene() {
    dialogkit::slideIn(this);
}

void AchievementScene::menu_close(engine::MenuItem*) {
    dialogkit::playPress();
    // Removal waits for the end of the slide, because taking the panel out at once would cut the
    // animation short.
    dialogkit::slideOut(this, [this] { callback_close(); });
}

void AchievementScene::callback_close() {
    // This can drop the last reference to the panel, so no member may be used after it.
    removeFromParentAndCleanup(true);
}
