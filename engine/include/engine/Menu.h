#pragma once
// Menus: a node of tappable items, served by one touch listener.
//
// A touch that begins on an item (enabled, visible all the way up, under the finger) is claimed
// and swallowed, and that item is shown selected. Moving off the item unselects it and moving
// back selects it again; only the item the touch began on can be chosen. Ending the touch on that
// item activates it: the item is unselected and its callback runs with the item as sender.
// Cancelling activates nothing. A touch that begins on no item is left to the listeners below.
// A disabled menu takes no touch, and neither does a menu that is hidden or not on screen.
//
// Items are hit-tested in their own space against their content rectangle (0, 0)-(width,
// height), so moves, scales and rotations of the item or of any ancestor are honoured. When
// items overlap, the one drawn on top wins.
//
// Callbacks may do anything, removing the menu or replacing the scene included: the item and
// the menu stay alive until the callback has returned.

#include <functional>
#include <string>
#include <vector>

#include "engine/Events.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Ref.h"

namespace engine {

class MenuItem : public Node {
  public:
    using Callback = std::function<void(MenuItem* sender)>;

    static MenuItem* create(Callback callback = {}) {
        return createAutoreleased<MenuItem>(std::move(callback));
    }
    using Node::init;
    bool init(Callback callback);

    // Empty by default: activating does nothing.
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    // Runs the callback when the item is enabled.
    virtual void activate();
    // The pressed look, while a finger rests on the item.
    virtual void selected();
    virtual void unselected();
    bool isSelected() const { return selected_; }
    // Enabled by default; a disabled item takes no touch and its activate() does nothing.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    // Whether a world-space point (y up) lies on the item's content rectangle.
    bool containsWorldPoint(const Vec2& world) const;

    static constexpr NodeKind kKind = NodeKind::MenuItem;
    MenuItem() { addKind(kKind); }

  protected:
    ~MenuItem() override = default;

  private:
    Callback callback_;  // empty by default
    bool enabled_ = true;
    bool selected_ = false;
};

// An item shown by up to three nodes (sprites, usually): normal, selected and disabled. They
// become its children at (0, 0) with their anchor at the bottom left, and the item measures what
// the normal one measures. Without a selected node the normal one shows while pressed; without a
// disabled node the normal one shows while disabled.
class SpriteMenuItem : public MenuItem {
  public:
    // nullptr (logged) without a normal node; a node that already has a parent is refused the
    // same way.
    static SpriteMenuItem* create(Node* normal, Node* selected, Node* disabled = nullptr,
                                  Callback callback = {});
    static SpriteMenuItem* create(Node* normal, Node* selected, Callback callback) {
        return create(normal, selected, nullptr, std::move(callback));
    }
    using MenuItem::init;
    bool init(Node* normal, Node* selected, Node* disabled, Callback callback);

    Node* getNormalImage() const { return normal_; }
    Node* getSelectedImage() const { return selectedImage_; }
    Node* getDisabledImage() const { return disabled_; }
    // The node on show now.
    Node* shownImage() const;

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    static constexpr NodeKind kKind = NodeKind::SpriteMenuItem;
    SpriteMenuItem() { addKind(kKind); }

  protected:
    ~SpriteMenuItem() override = default;

  private:
    void showState();

    // Children of the item; plain pointers, the item owns them through the tree.
    Node* normal_ = nullptr;
    Node* selectedImage_ = nullptr;  // may be null
    Node* disabled_ = nullptr;       // may be null
};

// A sprite item made of picture files found through the search paths. The selected and disabled
// files may be "" (none).
class ImageMenuItem : public SpriteMenuItem {
  public:
    // nullptr when the normal picture is missing, or a named selected or disabled picture is
    // (the texture library logs which).
    static ImageMenuItem* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile = "", Callback callback = {});
    static ImageMenuItem* create(const std::string& normalFile, const std::string& selectedFile,
                                 Callback callback) {
        return create(normalFile, selectedFile, "", std::move(callback));
    }
    using SpriteMenuItem::init;
    bool init(const std::string& normalFile, const std::string& selectedFile,
              const std::string& disabledFile, Callback callback);

    ImageMenuItem() = default;

  protected:
    ~ImageMenuItem() override = default;
};

// An item showing a label: selected, the label grows to kSelectedScale; disabled, it is greyed
// (kDisabledColor) and gets its colour back when enabled again. The item measures what the label
// measures; after changing the label's text through getLabel(), call syncSize() (setString does
// both).
class LabelMenuItem : public MenuItem {
  public:
    static constexpr float kSelectedScale = 1.2f;
    static constexpr Color3 kDisabledColor{126, 126, 126};

    // nullptr (logged) without a label, or for a label that already has a parent.
    static LabelMenuItem* create(Label* label, Callback callback = {});
    using MenuItem::init;
    bool init(Label* label, Callback callback);

    Label* getLabel() const { return label_; }
    void setString(const std::string& text);
    void syncSize();

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    LabelMenuItem() = default;

  protected:
    ~LabelMenuItem() override = default;

  private:
    Label* label_ = nullptr;  // a child of the item once init succeeded
    Color3 enabledColor_ = colors::white;
    float baseScale_ = 1.0f;  // the label's scale when not selected
};

// An item that switches between two or more items, showing one at a time. Activating it moves to
// the next item (wrapping around) FIRST and then calls back, so the callback reads the new state
// with getSelectedIndex(). The sub-items' own callbacks are not called. Selection, the pressed
// look and enabling are handed on to the sub-items.
class ToggleMenuItem : public MenuItem {
  public:
    // nullptr (logged) when no non-null item is given; null entries are logged and left out.
    static ToggleMenuItem* create(Callback callback, const std::vector<MenuItem*>& items);
    template <typename... Items>
    static ToggleMenuItem* create(Callback callback, MenuItem* first, Items*... rest) {
        return create(std::move(callback), std::vector<MenuItem*>{first, rest...});
    }
    using MenuItem::init;
    bool init(Callback callback, const std::vector<MenuItem*>& items);

    // An index out of range is logged and ignored. 0 after creation. Calls no callback.
    void setSelectedIndex(std::size_t index);
    std::size_t getSelectedIndex() const { return index_; }
    MenuItem* getSelectedItem() const;
    // Appends an item (null is ignored).
    void addSubItem(MenuItem* item);
    const RefVector<MenuItem>& getSubItems() const { return items_; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    ToggleMenuItem() = default;

  protected:
    ~ToggleMenuItem() override = default;

  private:
    void showSelected();

    RefVector<MenuItem> items_;  // retained; only the selected one is a child
    std::size_t index_ = 0;
};

// A full-screen layer of items at (0, 0) (move it with setPosition). Its children may be any
// nodes; only MenuItems take touches.
class Menu : public Node {
  public:
    static Menu* create() { return createAutoreleased<Menu>(std::vector<MenuItem*>{}); }
    // Null items are left out.
    static Menu* create(const std::vector<MenuItem*>& items) {
        return createAutoreleased<Menu>(items);
    }
    template <typename... Items>
    static Menu* create(MenuItem* first, Items*... rest) {
        return create(std::vector<MenuItem*>{first, rest...});
    }
    bool init() override;
    bool init(const std::vector<MenuItem*>& items);

    // Enabled by default; a disabled menu takes no new touch.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // The item of the touch under way; nullptr when no touch is being tracked.
    MenuItem* trackedItem() const { return tracked_.get(); }

    // Leaving the screen drops a touch under way, unselecting its item.
    void onExit() override;

    static constexpr NodeKind kKind = NodeKind::Menu;
    Menu() { addKind(kKind); }

  protected:
    ~Menu() override = default;

  private:
    // The topmost enabled, visible item under a world-space point, or nullptr.
    MenuItem* itemAt(const Vec2& world);
    bool usable(const MenuItem* item) const;
    void dropTouch();

    bool enabled_ = true;
    RefPtr<MenuItem> tracked_;  // the item the touch under way began on
};

}  // namespace engine
