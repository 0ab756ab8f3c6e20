#pragma once
// Widgets: the nodes that screens are built from, usually by a layout file (engine/Layout.h).
//
// Touches. A widget that is touch enabled (buttons and check boxes are, the others are not by
// default) has its own touch listener, which claims and swallows a touch that begins on the
// widget's content rectangle while the widget is enabled and visible all the way up. The
// touch-event callback then hears, in order:
//   Began      the touch went down on the widget (the widget shows pressed);
//   Moved      for every move; the widget shows pressed only while the finger is on it;
//   Ended      the touch was released ON the widget: this is the "act now" event;
//   Cancelled  the touch was released off the widget, or the system cancelled it.
// A touch that begins elsewhere is left to the listeners below. Hit tests are done in the
// widget's own space, so scales, rotations and moves of the widget and its ancestors count.
//
// Callbacks may do anything, removing the widget or its whole screen included: the widget stays
// alive until the callback has returned.
//
// Pictures come from a file found through the search paths or from a frame of the frame library
// (TextureSource). A picture that cannot be found is logged and the widget keeps its size
// with nothing drawn there, so the rest of a screen still works.
//
// Drawing goes through the normal node path: each widget draws its own pictures and text in
// draw(), stretched to its content size, and its children are drawn over it.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Events.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/ProgressBar.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

namespace engine {

// Where a picture name points.
enum class TextureSource {
    File,   // a picture file, through the search paths
    Frame,  // a frame of the frame library
};

enum class TouchEventType { Began, Moved, Ended, Cancelled };

// One picture of a widget, drawn stretched over a rectangle. Internal to the widgets, public so
// tests and other widgets can read what is shown.
class WidgetPicture {
  public:
    // Replaces the picture; false (logged) when it cannot be found, and then nothing is shown.
    // An empty name clears the picture without a log line.
    bool load(const std::string& name, TextureSource source);
    void clear();
    bool empty() const { return !sprite_; }
    const std::string& name() const { return name_; }
    TextureSource source() const { return source_; }
    // The picture's own size; {0, 0} when empty.
    Size size() const;
    Sprite* sprite() const { return sprite_.get(); }
    // One quad covering (0, 0)-(size) of `transform`'s space, tinted with `color`.
    void draw(DrawList& list, const Transform& transform, const Size& size, float opacity,
              const Color3& color) const;

  private:
    RefPtr<Sprite> sprite_;  // null when empty
    std::string name_;       // "" when empty
    TextureSource source_ = TextureSource::File;
};

// The base: a node with an optional touch-event callback.
class Widget : public Node {
  public:
    using TouchCallback = std::function<void(Widget* sender, TouchEventType type)>;

    static Widget* create() { return createAutoreleased<Widget>(); }
    bool init() override;

    // Off by default for plain widgets, on for buttons and check boxes.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // On by default. A disabled widget takes no touch (buttons show their disabled picture); a
    // touch under way when it is disabled ends as cancelled.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // On by default: a claimed touch is not offered to the listeners below.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallow_; }

    // Replaces the callback (an empty one removes it).
    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }

    // True while a touch that began on the widget is on it.
    bool isHighlighted() const { return highlighted_; }
    // Whether a world-space point (y up) lies on the widget's content rectangle.
    bool hitTest(const Vec2& world) const;

    // The first widget named `name` in this widget's subtree, this widget included (depth
    // first, in drawing order); nullptr when there is none.
    Widget* findByName(const std::string& name);

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    static constexpr NodeKind kKind = NodeKind::Widget;
    Widget() { addKind(kKind); }

  protected:
    ~Widget() override;

    // The pressed look changed (began on, moved off or back on, released).
    virtual void onHighlightChanged() {}
    // A touch was released on the widget; the base reports Ended to the callback.
    virtual void onReleasedOn();
    void reportTouch(TouchEventType type);

  private:
    void bindListener();
    bool touchBegan(const Vec2& world);
    void touchMoved(const Vec2& world);
    void touchEnded(const Vec2& world);
    void touchCancelled();
    void setHighlighted(bool on);

    TouchCallback touchCallback_;     // empty by default
    RefPtr<TouchListener> listener_;  // null until the widget is first made touchable
    bool listenerBound_ = false;      // the dispatcher holds listener_
    bool touchEnabled_ = false;
    bool enabled_ = true;
    bool swallow_ = true;
    bool tracking_ = false;  // a touch that began on the widget is under way
    bool highlighted_ = false;
};

// A container, optionally filled with a colour and/or a picture stretched to its size.
class Panel : public Widget {
  public:
    static Panel* create() { return createAutoreleased<Panel>(); }
    bool init() override;

    void setBackgroundColor(const Color3& color) { backgroundColor_ = color; }
    const Color3& getBackgroundColor() const { return backgroundColor_; }
    // 0 (no fill) by default.
    void setBackgroundOpacity(uint8_t opacity) { backgroundOpacity_ = opacity; }
    uint8_t getBackgroundOpacity() const { return backgroundOpacity_; }
    // An empty name removes the picture. False (logged) when it cannot be found.
    bool setBackgroundPicture(const std::string& name, TextureSource source = TextureSource::File);
    const WidgetPicture& backgroundPicture() const { return background_; }
    // Kept for layouts that ask for it; children are not clipped.
    void setClippingEnabled(bool on) { clipping_ = on; }
    bool isClippingEnabled() const { return clipping_; }

    void draw(DrawList& list, const Transform& transform, float opacity) override;

    Panel() = default;

  protected:
    ~Panel() override = default;

  private:
    Color3 backgroundColor_ = colors::black;
    uint8_t backgroundOpacity_ = 0;
    WidgetPicture background_;
    bool clipping_ = false;
};

// A picture. Its content size follows the picture each time one is loaded.
class ImageView : public Widget {
  public:
    static ImageView* create() { return createAutoreleased<ImageView>(); }
    // An image view of `name`; when the picture cannot be found the view is made empty (logged).
    static ImageView* create(const std::string& name, TextureSource source = TextureSource::File);
    using Widget::init;
    bool init(const std::string& name, TextureSource source);

    // False (logged) when the picture cannot be found; the view then shows nothing and keeps
    // its size.
    bool loadTexture(const std::string& name, TextureSource source = TextureSource::File);
    const WidgetPicture& picture() const { return picture_; }

    void draw(DrawList& list, const Transform& transform, float opacity) override;

    ImageView() = default;

  protected:
    ~ImageView() override = default;

  private:
    WidgetPicture picture_;
};

// A button of up to three pictures: normal, pressed (shown while highlighted) and disabled.
// Without a pressed or disabled picture the normal one shows in that state. Loading a normal
// picture sets the content size to its size.
class Button : public Widget {
  public:
    // How much bigger a zooming button is drawn while pressed, about its anchor point.
    static constexpr float kDefaultZoomScale = 1.1f;

    static Button* create() { return createAutoreleased<Button>(); }
    // Pictures that cannot be found are logged and left out; the button is still made.
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "",
                          TextureSource source = TextureSource::File);
    bool init() override;
    bool init(const std::string& normal, const std::string& pressed, const std::string& disabled,
              TextureSource source);

    // An empty name leaves that picture as it is. Returns false when a named picture could not
    // be found (logged; that picture is then cleared).
    bool loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled, TextureSource source = TextureSource::File);
    bool loadTextureNormal(const std::string& name, TextureSource source = TextureSource::File);
    bool loadTexturePressed(const std::string& name, TextureSource source = TextureSource::File);
    bool loadTextureDisabled(const std::string& name, TextureSource source = TextureSource::File);
    const WidgetPicture& normalPicture() const { return normal_; }
    const WidgetPicture& pressedPicture() const { return pressed_; }
    const WidgetPicture& disabledPicture() const { return disabled_; }
    // The picture drawn now (may be empty).
    const WidgetPicture& shownPicture() const;

    // Zoom on press: off for a button made in code, as the layout says for layout buttons.
    void setPressedActionEnabled(bool on) { zoomOnPress_ = on; }
    bool isPressedActionEnabled() const { return zoomOnPress_; }
    // Values that are not positive and finite are ignored (logged).
    void setZoomScale(float scale);
    float getZoomScale() const { return zoomScale_; }

    // A caption drawn centred over the pictures in a system font; "" draws nothing.
    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    void setTitleFontName(const std::string& name);
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleColor(const Color3& color);
    Color3 getTitleColor() const;

    void visit(DrawList& list, const Transform& parentTransform, float parentOpacity) override;
    void draw(DrawList& list, const Transform& transform, float opacity) override;

    static constexpr NodeKind kKind = NodeKind::Button;
    Button() { addKind(kKind); }

  protected:
    ~Button() override = default;

  private:
    WidgetPicture normal_;
    WidgetPicture pressed_;
    WidgetPicture disabled_;
    RefPtr<SystemFontLabel> title_;  // made by init; not a child
    bool zoomOnPress_ = false;
    float zoomScale_ = kDefaultZoomScale;
};

enum class CheckBoxEventType { Selected, Unselected };

// A box with a mark drawn over it while selected. A tap released on the box toggles the state,
// reports Ended to the touch callback and then Selected or Unselected to the event callback.
class CheckBox : public Widget {
  public:
    using EventCallback = std::function<void(CheckBox* sender, CheckBoxEventType type)>;

    static CheckBox* create() { return createAutoreleased<CheckBox>(); }
    // Pictures that cannot be found are logged and left out; the box is still made.
    static CheckBox* create(const std::string& box, const std::string& mark,
                            TextureSource source = TextureSource::File);
    bool init() override;
    bool init(const std::string& box, const std::string& mark, TextureSource source);

    // Loading the box picture sets the content size to its size. False when a named picture
    // could not be found (logged).
    bool loadTextures(const std::string& box, const std::string& mark,
                      TextureSource source = TextureSource::File);
    // The same for one picture, each from its own source.
    bool loadTextureBox(const std::string& name, TextureSource source = TextureSource::File);
    bool loadTextureMark(const std::string& name, TextureSource source = TextureSource::File);
    const WidgetPicture& boxPicture() const { return box_; }
    const WidgetPicture& markPicture() const { return mark_; }

    // Changes the state without any event. Unselected by default.
    void setSelected(bool selected) { selected_ = selected; }
    bool isSelected() const { return selected_; }
    // Replaces the callback (an empty one removes it).
    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

    void draw(DrawList& list, const Transform& transform, float opacity) override;

    CheckBox() = default;

  protected:
    ~CheckBox() override = default;
    void onReleasedOn() override;

  private:
    WidgetPicture box_;
    WidgetPicture mark_;
    bool selected_ = false;
    EventCallback eventCallback_;  // empty by default
};

// Text in a system font (drawn by the front end's rasteriser; measured headless as
// SystemFontLabel measures). The content size follows the text.
class Text : public Widget {
  public:
    static constexpr float kDefaultFontSize = 20.0f;

    static Text* create() { return create("", "arial", kDefaultFontSize); }
    static Text* create(const std::string& text, const std::string& fontName, float fontSize) {
        return createAutoreleased<Text>(text, fontName, fontSize);
    }
    using Widget::init;
    bool init(const std::string& text, const std::string& fontName, float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const;
    // Sizes that are not positive and finite are logged and taken as the label's default.
    void setFontSize(float size);
    float getFontSize() const;
    void setFontName(const std::string& name);
    const std::string& getFontName() const;
    // White by default; the node's colour and opacity tint it further.
    void setTextColor(const Color3& color);
    Color3 getTextColor() const;
    SystemFontLabel* label() const { return label_.get(); }

    void draw(DrawList& list, const Transform& transform, float opacity) override;

    static constexpr NodeKind kKind = NodeKind::Text;
    Text() { addKind(kKind); }

  protected:
    ~Text() override = default;

  private:
    void syncSize();
    RefPtr<SystemFontLabel> label_;  // made by init; not a child
};

// Text in a bitmap font. The content size follows the text. A font that cannot be read is logged
// and the widget shows nothing (its text is still kept).
class BitmapText : public Widget {
  public:
    static BitmapText* create() { return createAutoreleased<BitmapText>("", ""); }
    static BitmapText* create(const std::string& text, const std::string& fntFile) {
        return createAutoreleased<BitmapText>(text, fntFile);
    }
    using Widget::init;
    bool init(const std::string& text, const std::string& fntFile);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // False (logged) when the font cannot be read; the widget keeps its old font.
    bool setFntFile(const std::string& fntFile);
    // The font's full path, "" without a font.
    const std::string& getFntFile() const;
    // The label drawing the text; nullptr without a font.
    BitmapFontLabel* label() const { return label_.get(); }

    void draw(DrawList& list, const Transform& transform, float opacity) override;

    static constexpr NodeKind kKind = NodeKind::BitmapText;
    BitmapText() { addKind(kKind); }

  protected:
    ~BitmapText() override = default;

  private:
    void syncSize();
    std::string text_;               // "" by default
    RefPtr<BitmapFontLabel> label_;  // null without a font; not a child
};

enum class LoadingBarDirection {
    LeftToRight,  // the left part shows, growing to the right
    RightToLeft,  // the right part shows, growing to the left
};

// A bar picture of which `percent` % shows. Loading a picture sets the content size to its size.
class LoadingBar : public Widget {
  public:
    static LoadingBar* create() { return createAutoreleased<LoadingBar>(); }
    // When the picture cannot be found the bar is made empty (logged).
    static LoadingBar* create(const std::string& name, TextureSource source = TextureSource::File,
                              float percent = 0.0f);
    bool init() override;
    bool init(const std::string& name, TextureSource source, float percent);

    bool loadTexture(const std::string& name, TextureSource source = TextureSource::File);
    const WidgetPicture& picture() const { return picture_; }
    // Clamped to 0..100; NaN is taken as 0. 0 by default.
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setDirection(LoadingBarDirection direction);
    LoadingBarDirection getDirection() const { return direction_; }
    // The part of the content rectangle that is drawn now, in the bar's own space.
    Rect visibleRect() const;

    void draw(DrawList& list, const Transform& transform, float opacity) override;

    LoadingBar() = default;

  protected:
    ~LoadingBar() override = default;

  private:
    void syncBar();
    WidgetPicture picture_;
    RefPtr<ProgressBar> bar_;  // cuts the picture; null while there is no picture
    float percent_ = 0.0f;
    LoadingBarDirection direction_ = LoadingBarDirection::LeftToRight;
};

}  // namespace engine
