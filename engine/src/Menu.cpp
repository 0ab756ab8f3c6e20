/*
 * Turns touches on a menu into button presses. The menu's touch listener finds the topmost usable
 * item under a new touch, keeps it in tracked_ and drives its pressed look while the finger moves.
 * On release it runs the item's callback if the finger is still over it. Item classes differ in
 * how they show the normal, pressed and disabled states, and each override updates the base flags
 * before it redraws from them. A create function checks the nodes it is given, because an item
 * takes them as children during init.
 */
#include "engine/Menu.h"

#include "engine/Services.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"

namespace engine {

namespace {

constexpr const char* kTag = "menu";

// A node handed to an item must be free to become its child.
bool adoptable(Node* node, const char* what) {
    // Null passes, since the selected and disabled images are optional; callers test for a missing
    // required node themselves. Checking before the item is made matters because addChild merely
    // logs and returns when a node has a parent, which would leave the item pointing at an image
    // outside its own tree.
    if (node != nullptr && node->getParent() != nullptr) {
        logWith(LogLevel::Error, kTag, "menu item not made: its %s already has a parent", what);
        return false;
    }
    return true;
}

}  // namespace

// ---- MenuItem ---------------------------------------------------------------------------------

bool MenuItem::init(Callback callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    callback_ = std::move(callback);
    return true;
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) {
        return;
    }
    // The callback may replace itself or drop the last other reference to this item.
    RefPtr<MenuItem> keep(this);
    Callback callback = callback_;
    callback(this);
}

void MenuItem::selected() {
    selected_ = true;
}

void MenuItem::unselected() {
    selected_ = false;
}

void MenuItem::setEnabled(bool enabled) {
    enabled_ = enabled;
}

// The point is moved into the item's own space rather than the item into the world, so position,
// scale and rotation of the item and its ancestors are all accounted for and a plain rectangle
// test from (0, 0) to the content size is enough.
bool MenuItem::containsWorldPoint(const Vec2& world) const {
    const Vec2 local = convertToNodeSpace(world);
    const Size& size = getContentSize();
    return Rect(0.0f, 0.0f, size.width, size.height).containsPoint(local);
}

// ---- SpriteMenuItem ---------------------------------------------------------------------------

SpriteMenuItem* SpriteMenuItem::create(Node* normal, Node* selected, Node* disabled,
                                       Callback callback) {
    if (normal == nullptr) {
        logWith(LogLevel::Error, kTag, "sprite menu item not made: no normal image");
        return nullptr;
    }
    if (!adoptable(normal, "normal image") || !adoptable(selected, "selected image") ||
        !adoptable(disabled, "disabled image")) {
        return nullptr;
    }
    // One node cannot fill two roles, because the second addChild would find it already parented.
    // Selected and disabled may both be null, hence the null test before they are compared.
    if (normal == selected || normal == disabled || (selected != nullptr && selected == disabled)) {
        logWith(LogLevel::Error, kTag, "sprite menu item not made: one node given for two looks");
        return nullptr;
    }
    return createAutoreleased<SpriteMenuItem>(normal, selected, disabled, std::move(callback));
}

bool SpriteMenuItem::init(Node* normal, Node* selected, Node* disabled, Callback callback) {
    if (normal == nullptr || !MenuItem::init(std::move(callback))) {
        return false;
    }
    for (Node* image : {normal, selected, disabled}) {
        if (image != nullptr) {
            image->setAnchorPoint(Vec2(0.0f, 0.0f));
            image->setPosition(0.0f, 0.0f);
            addChild(image);
        }
    }
    normal_ = normal;
    selectedImage_ = selected;
    disabled_ = disabled;
    // The normal image alone sets the touch area, so it stays the same when a larger or smaller
    // image is shown for another state.
    setContentSize(normal->getContentSize());
    showState();
    return true;
}

// Disabled takes priority over pressed, and a missing image falls back to the normal one. A
// disabled item that is also selected and has no disabled image therefore shows normal_, not
// selectedImage_.
Node* SpriteMenuItem::shownImage() const {
    if (!isEnabled()) {
        return disabled_ != nullptr ? disabled_ : normal_;
    }
    if (isSelected() && selectedImage_ != nullptr) {
        return selectedImage_;
    }
    return normal_;
}

void SpriteMenuItem::showState() {
    Node* shown = shownImage();
    // All the images stay children the whole time; switching state just changes which one is
    // visible.
    for (Node* image : {normal_, selectedImage_, disabled_}) {
        if (image != nullptr) {
            image->setVisible(image == shown);
        }
    }
}

void SpriteMenuItem::selected() {
    MenuItem::selected();
    showState();
}

void SpriteMenuItem::unselected() {
    MenuItem::unselected();
    showState();
}

void SpriteMenuItem::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    showState();
}

// ---- ImageMenuItem ----------------------------------------------------------------------------

ImageMenuItem* ImageMenuItem::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, Callback callback) {
    return createAutoreleased<ImageMenuItem>(normalFile, selectedFile, disabledFile,
                                             std::move(callback));
}

bool ImageMenuItem::init(const std::string& normalFile, const std::string& selectedFile,
                         const std::string& disabledFile, Callback callback) {
    Sprite* normal = Sprite::create(normalFile);
    if (normal == nullptr) {
        return false;
    }
    Sprite* selected = nullptr;
    // An empty name means the look is not wanted and leaves the pointer null, while a name that
    // was given but cannot be loaded fails the whole item.
    if (!selectedFile.empty() && (selected = Sprite::create(selectedFile)) == nullptr) {
        return false;
    }
    Sprite* disabled = nullptr;
    if (!disabledFile.empty() && (disabled = Sprite::create(disabledFile)) == nullptr) {
        return false;
    }
    // The sprites were just created here, so they are distinct and parentless and need none of the
    // checks made in SpriteMenuItem::create.
    return SpriteMenuItem::init(normal, selected, disabled, std::move(callback));
}

// ---- LabelMenuItem ----------------------------------------------------------------------------

LabelMenuItem* LabelMenuItem::create(Label* label, Callback callback) {
    if (label == nullptr) {
        logWith(LogLevel::Error, kTag, "label menu item not made: no label");
        return nullptr;
    }
    if (!adoptable(label, "label")) {
        return nullptr;
    }
    return createAutoreleased<LabelMenuItem>(label, std::move(callback));
}

bool LabelMenuItem::init(Label* label, Callback callback) {
    if (label == nullptr || !MenuItem::init(std::move(callback))) {
        return false;
    }
    label_ = label;
    enabledColor_ = label->getColor();
    // The scale the label arrives with is its resting size. The pressed look multiplies it and
    // unselected() returns to it, so repeated presses do not build up.
    baseScale_ = label->getScaleX();
    // Centred in the item, so the pressed look grows about the middle.
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(label);
    syncSize();
    return true;
}

void LabelMenuItem::setString(const std::string& text) {
    label_->setString(text);
    syncSize();
}

// Must run after each text change, or the touch area and centring keep the old size. It uses
// baseScale_, not the current scale, so a pressed label does not enlarge the item. A 100 by 40
// label at scale 0.5 gives a 50 by 20 item with the label centred at (25, 10).
void LabelMenuItem::syncSize() {
    const Size size = label_->getContentSize();
    setContentSize(Size(size.width * baseScale_, size.height * baseScale_));
    label_->setPosition(size.width * baseScale_ / 2.0f, size.height * baseScale_ / 2.0f);
}

void LabelMenuItem::selected() {
    MenuItem::selected();
    if (isEnabled()) {
        label_->setScale(baseScale_ * kSelectedScale);
    }
}

// Restores the scale even when the item is disabled, so one disabled in mid-press still shrinks
// back on release.
void LabelMenuItem::unselected() {
    MenuItem::unselected();
    label_->setScale(baseScale_);
}

void LabelMenuItem::setEnabled(bool enabled) {
    // Without this return, disabling twice would save kDisabledColor as enabledColor_ and the real
    // colour would be lost.
    if (enabled == isEnabled()) {
        return;
    }
    MenuItem::setEnabled(enabled);
    if (enabled) {
        label_->setColor(enabledColor_);
    } else {
        // Read again at each disabling, so a colour set on the label since init is the one that
        // comes back.
        enabledColor_ = label_->getColor();
        label_->setColor(kDisabledColor);
    }
}

// ---- ToggleMenuItem ---------------------------------------------------------------------------

ToggleMenuItem* ToggleMenuItem::create(Callback callback, const std::vector<MenuItem*>& items) {
    return createAutoreleased<ToggleMenuItem>(std::move(callback), items);
}

bool ToggleMenuItem::init(Callback callback, const std::vector<MenuItem*>& items) {
    if (!MenuItem::init(std::move(callback))) {
        return false;
    }
    for (MenuItem* item : items) {
        if (item == nullptr) {
            logWith(LogLevel::Warning, kTag, "toggle item: a null item was left out");
            continue;
        }
        addSubItem(item);
    }
    // Tested after filtering, as a list of nulls or already placed items leaves nothing to show.
    // The other methods rely on at least one item: activate() divides by the count and
    // showSelected() uses the shown item without a null test.
    if (items_.empty()) {
        logWith(LogLevel::Error, kTag, "toggle item not made: no items");
        return false;
    }
    index_ = 0;
    showSelected();
    return true;
}

void ToggleMenuItem::addSubItem(MenuItem* item) {
    if (item == nullptr) {
        return;
    }
    // A waiting state has no parent, so the parent test alone would let the same item in twice;
    // the search of items_ catches that.
    if (item->getParent() != nullptr || item == this || items_.contains(item)) {
        logWith(LogLevel::Warning, kTag,
                "toggle item: an item that is already placed was left out");
        return;
    }
    item->setEnabled(isEnabled());
    items_.pushBack(item);
}

MenuItem* ToggleMenuItem::getSelectedItem() const {
    return index_ < items_.size() ? items_.at(index_) : nullptr;
}

void ToggleMenuItem::setSelectedIndex(std::size_t index) {
    if (index >= items_.size()) {
        logWith(LogLevel::Warning, kTag, "toggle item: state %zu of %zu does not exist", index,
                items_.size());
        return;
    }
    // Choosing the state already on show does nothing. If that item is no longer a child of the
    // toggle, this falls through and showSelected() puts it back.
    if (index == index_ && getSelectedItem() != nullptr && getSelectedItem()->getParent() == this) {
        return;
    }
    index_ = index;
    showSelected();
}

// Makes the item at index_ the toggle's one shown state. Callers set a valid index_ first.
void ToggleMenuItem::showSelected() {
    for (MenuItem* item : items_) {
        if (item->getParent() == this) {
            // The outgoing item is released from its pressed look before it leaves, so it does not
            // come back looking pressed. It is removed without cleanup because it stays in items_
            // and will be shown again with its actions and timers intact.
            item->unselected();
            removeChild(item, false);
        }
    }
    MenuItem* shown = getSelectedItem();
    shown->setAnchorPoint(Vec2(0.0f, 0.0f));
    shown->setPosition(0.0f, 0.0f);
    addChild(shown);
    setContentSize(shown->getContentSize());
    // If the toggle itself is being pressed, the incoming item takes over the pressed look.
    if (isSelected()) {
        shown->selected();
    }
}

void ToggleMenuItem::activate() {
    if (!isEnabled()) {
        return;
    }
    // The new state shows before the callback runs, so the callback reads it.
    index_ = (index_ + 1) % items_.size();
    showSelected();
    MenuItem::activate();
}

void ToggleMenuItem::selected() {
    MenuItem::selected();
    getSelectedItem()->selected();
}

void ToggleMenuItem::unselected() {
    MenuItem::unselected();
    getSelectedItem()->unselected();
}

void ToggleMenuItem::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    // Hidden states are updated too, so each one already looks right when its turn comes.
    for (MenuItem* item : items_) {
        item->setEnabled(enabled);
    }
}

// ---- Menu -------------------------------------------------------------------------------------

bool Menu::init() {
    return init(std::vector<MenuItem*>{});
}

bool Menu::init(const std::vector<MenuItem*>& items) {
    setAnchorPoint(Vec2(0.0f, 0.0f));
    setContentSize(Stage::instance().getVisibleSize());
    for (MenuItem* item : items) {
        if (item != nullptr) {
            addChild(item);
        }
    }
    TouchListener* listener = TouchListener::create();
    if (listener == nullptr) {
        return false;
    }
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch) {
        // One touch is followed at a time; a second finger is refused while tracked_ is set.
        if (!enabled_ || tracked_) {
            return false;
        }
        MenuItem* item = itemAt(touch->getLocation());
        if (item == nullptr) {
            return false;
        }
        tracked_ = item;
        item->selected();
        return true;
    };
    listener->onTouchMoved = [this](Touch* touch) {
        if (!tracked_) {
            return;
        }
        // Sliding off releases the look and sliding back presses it again. Usability is tested
        // each time because the item may be disabled, hidden or removed during the touch.
        const bool over =
            usable(tracked_.get()) && tracked_->containsWorldPoint(touch->getLocation());
        if (over && !tracked_->isSelected()) {
            tracked_->selected();
        } else if (!over && tracked_->isSelected()) {
            tracked_->unselected();
        }
    };
    listener->onTouchEnded = [this](Touch* touch) {
        if (!tracked_) {
            return;
        }
        // Held here: the callback may remove the menu or the item.
        RefPtr<Menu> keepMenu(this);
        RefPtr<MenuItem> item = tracked_;
        // Cleared before any item code runs, so a callback that takes the menu off the stage
        // reaches dropTouch() with nothing left to release.
        tracked_.reset();
        item->unselected();
        if (usable(item.get()) && item->containsWorldPoint(touch->getLocation())) {
            item->activate();
        }
    };
    listener->onTouchCancelled = [this](Touch*) { dropTouch(); };
    Stage::instance().events().addTouchListener(listener, this);
    return true;
}

bool Menu::usable(const MenuItem* item) const {
    return item != nullptr && item->getParent() == this && item->isEnabled() && item->isVisible();
}

// Null children or ones that are not menu items are turned away by usable(). Counting down with
// i-- > 0 suits an unsigned index: three children are visited as 2, 1, 0, and an empty list skips
// the loop.
MenuItem* Menu::itemAt(const Vec2& world) {
    const auto& children = getChildren();
    // Last in drawing order is on top.
    for (std::size_t i = children.size(); i-- > 0;) {
        auto* item = nodeCast<MenuItem>(children.at(i));
        if (usable(item) && item->containsWorldPoint(world)) {
            return item;
        }
    }
    return nullptr;
}

// Ends a press without activating the item, for a cancelled touch or a menu leaving the stage.
void Menu::dropTouch() {
    if (!tracked_) {
        return;
    }
    RefPtr<MenuItem> item = tracked_;
    tracked_.reset();
    item->unselected();
}

void Menu::onExit() {
    dropTouch();
    Node::onExit();
}

}  // namespace engine
