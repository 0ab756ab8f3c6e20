/*
 * Draws touchable interface widgets and turns raw touches into highlight changes and callbacks. A
 * widget binds one touch listener; a touch that begins on it sets tracking_, and later moves, ends
 * and cancels count only while that is set. A release on the widget goes to onReleasedOn, while a
 * release elsewhere is reported as a cancel. Pictures and labels are held as members and drawn by
 * their widget, which passes its transform, opacity and colour on to them. Loading a main picture
 * or changing a text also sets the widget's content size, which both drawing and hit tests use.
 */
#include "engine/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/Events.h"
#include "engine/FileSystem.h"
#include "engine/Layout.h"
#include "engine/Render.h"
#include "engine/Services.h"
#include "engine/SpriteFrames.h"
#include "engine/Stage.h"

namespace engine {

namespace {

constexpr const char* kTag = "widget";

// The text getters return references, so they need a string that outlives the call when there is
// no label.
const std::string kNoText;

// NaN becomes 0 because clamp would let it through and converting it to an integer is undefined.
// Adding 0.5 rounds to nearest: an opacity of 0.5 gives 127.5 + 0.5 = 128.
uint8_t alphaOf(float opacity) {
    const float a = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
    return static_cast<uint8_t>(a * 255.0f + 0.5f);
}

}  // namespace

// ---- WidgetPicture ----------------------------------------------------------------------------

bool WidgetPicture::load(const std::string& name, TextureSource source) {
    // The old picture goes first, so a failed load leaves the holder empty instead of showing the
    // previous one. An empty name is therefore a way to clear it, and counts as success.
    clear();
    if (name.empty()) {
        return true;
    }
    Sprite* sprite = nullptr;
    if (source == TextureSource::Frame) {
        // The frame library names the missing frame itself.
        sprite = Sprite::createWithSpriteFrameName(name);
    } else if (FileSystem::instance().fullPathFor(name).empty()) {
        logWith(LogLevel::Warning, kTag, "picture \"%s\" not found", name.c_str());
    } else {
        // A file that is there but no picture is named by the texture reader.
        sprite = Sprite::create(name);
    }
    if (sprite == nullptr) {
        return false;
    }
    sprite_ = sprite;
    name_ = name;
    source_ = source;
    return true;
}

void WidgetPicture::clear() {
    sprite_.reset();
    name_.clear();
    source_ = TextureSource::File;
}

Size WidgetPicture::size() const {
    return sprite_ ? sprite_->getContentSize() : Size();
}

void WidgetPicture::draw(DrawList& list, const Transform& transform, const Size& size,
                         float opacity, const Color3& color) const {
    if (!sprite_ || sprite_->getTexture() == nullptr) {
        return;
    }
    const Rect rect = sprite_->getTextureRect();
    const Size own = sprite_->getContentSize();
    // A side of zero or less draws nothing. This also protects the divisions by the picture's own
    // size below.
    if (rect.size.width <= 0.0f || rect.size.height <= 0.0f || own.width <= 0.0f ||
        own.height <= 0.0f || size.width <= 0.0f || size.height <= 0.0f) {
        return;
    }
    bool rotated = false;
    Vec2 trim;
    // The frame's rotation and trim offset describe the frame's own rect. If the sprite now shows
    // another rect they no longer apply, so the defaults stay.
    if (const SpriteFrame* frame = sprite_->getSpriteFrame();
        frame != nullptr && frame->rect() == rect) {
        rotated = frame->isRotated();
        trim = frame->offset();
    }
    // The picture is stretched as a whole: a trimmed frame keeps its place in the stretched
    // untrimmed picture.
    const float sx = size.width / own.width;
    const float sy = size.height / own.height;
    // The trimmed part is centred in the untrimmed picture, shifted by the trim and then scaled.
    // With an own width of 100, a rect width of 60, a trim of 5 and a target width of 200, sx is 2
    // and x is (20 + 5) * 2 = 50, for a quad 120 wide.
    const float x = ((own.width - rect.size.width) / 2.0f + trim.x) * sx;
    const float y = ((own.height - rect.size.height) / 2.0f + trim.y) * sy;
    // Asked for only after every early return, so that no command is left in the list without its
    // fields set.
    DrawCommand& cmd = list.next();
    cmd.kind = DrawCommand::Kind::Quad;
    cmd.transform = transform * Transform::translation(x, y);
    cmd.size = Size(rect.size.width * sx, rect.size.height * sy);
    cmd.color = Color4{color.r, color.g, color.b, alphaOf(opacity)};
    cmd.texture = sprite_->getTexture()->path();
    cmd.textureRect = rect;
    cmd.rotated = rotated;
}

// ---- Widget -----------------------------------------------------------------------------------

Widget::~Widget() {
    if (listener_) {
        if (listenerBound_) {
            Stage::instance().events().removeTouchListener(listener_.get());
        }
        // The dispatcher may hold the listener a little longer; it must not reach this widget.
        listener_->onTouchBegan = nullptr;
        listener_->onTouchMoved = nullptr;
        listener_->onTouchEnded = nullptr;
        listener_->onTouchCancelled = nullptr;
    }
}

bool Widget::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) {
        return;
    }
    // Changed before the cancel is reported, so that a callback asking for the state already sees
    // the new one.
    touchEnabled_ = enabled;
    if (enabled) {
        bindListener();
    } else if (tracking_) {
        touchCancelled();
    }
    // Switching off leaves the listener bound but disabled; switching on again then needs no new
    // registration.
    if (listener_) {
        listener_->setEnabled(enabled);
    }
}

// Unlike setTouchEnabled, this leaves the listener as it is. touchBegan checks enabled_ itself and
// refuses the touch, and a touch already under way is cancelled here.
void Widget::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (!enabled && tracking_) {
        touchCancelled();
    }
}

// The value is kept even without a listener; bindListener hands it over once there is one.
void Widget::setSwallowTouches(bool swallow) {
    swallow_ = swallow;
    if (listener_) {
        listener_->setSwallowTouches(swallow);
    }
}

// The point is brought into the widget's own space, so the plain rectangle check also holds for
// rotated, scaled or nested widgets.
bool Widget::hitTest(const Vec2& world) const {
    const Transform toWorld = nodeToWorldTransform();
    // A widget scaled to nothing covers nothing (its inverse would map every point onto it).
    if (toWorld.a * toWorld.d - toWorld.b * toWorld.c == 0.0f) {
        return false;
    }
    const Size& size = getContentSize();
    return Rect(0.0f, 0.0f, size.width, size.height).containsPoint(convertToNodeSpace(world));
}

Widget* Widget::findByName(const std::string& name) {
    return findWidget(this, name);
}

void Widget::onEnter() {
    Node::onEnter();
    if (touchEnabled_) {
        // After an exit without a clean-up the listener is still bound, and this call does
        // nothing.
        bindListener();
    }
}

void Widget::onExit() {
    // A touch under way is dropped silently, as the tree may be changing around us.
    tracking_ = false;
    setHighlighted(false);
    Node::onExit();
}

void Widget::cleanup() {
    Node::cleanup();
    // The clean-up took the listener away; entering again binds it anew.
    listenerBound_ = false;
    tracking_ = false;
    setHighlighted(false);
}

// Makes the listener on first use and reuses it for later bindings. The swallow and enabled
// settings are passed on at each binding, since they may have changed before the listener existed.
// If none can be made, listenerBound_ stays false and the next call tries again.
void Widget::bindListener() {
    if (listenerBound_) {
        return;
    }
    if (!listener_) {
        TouchListener* listener = TouchListener::create();
        if (listener == nullptr) {
            logWith(LogLevel::Error, kTag, "widget \"%s\": no touch listener could be made",
                    getName().c_str());
            return;
        }
        // These callbacks capture a bare pointer and hold no reference to the widget, which is why
        // the destructor has to clear them.
        listener->onTouchBegan = [this](Touch* touch) { return touchBegan(touch->getLocation()); };
        listener->onTouchMoved = [this](Touch* touch) { touchMoved(touch->getLocation()); };
        listener->onTouchEnded = [this](Touch* touch) { touchEnded(touch->getLocation()); };
        listener->onTouchCancelled = [this](Touch*) { touchCancelled(); };
        listener_ = listener;
    }
    listener_->setSwallowTouches(swallow_);
    listener_->setEnabled(touchEnabled_);
    Stage::instance().events().addTouchListener(listener_.get(), this);
    listenerBound_ = true;
}

bool Widget::touchBegan(const Vec2& world) {
    // Testing tracking_ here refuses a second finger while a first touch is still under way.
    if (!touchEnabled_ || !enabled_ || tracking_ || !isShownAllTheWayUp() || !hitTest(world)) {
        return false;
    }
    RefPtr<Widget> keep(this);
    // Set before the callback runs: if that callback disables the widget, the cancel path finds
    // the touch tracked and reports its end.
    tracking_ = true;
    setHighlighted(true);
    reportTouch(TouchEventType::Began);
    // Claimed even when the callback gave the touch up again: it began on this widget.
    return true;
}

// Leaving the widget only takes the highlight off. The touch stays tracked, so sliding back on
// highlights it again and a release there still counts.
void Widget::touchMoved(const Vec2& world) {
    if (!tracking_) {
        return;
    }
    RefPtr<Widget> keep(this);
    setHighlighted(isShownAllTheWayUp() && hitTest(world));
    reportTouch(TouchEventType::Moved);
}

void Widget::touchEnded(const Vec2& world) {
    if (!tracking_) {
        return;
    }
    RefPtr<Widget> keep(this);
    // Cleared before any callback, so that one which disables the widget does not also report a
    // cancel for a touch that is already over.
    tracking_ = false;
    // Decided before the highlight hook and the callbacks run, as those could move, hide or
    // disable the widget.
    const bool on = enabled_ && touchEnabled_ && isShownAllTheWayUp() && hitTest(world);
    setHighlighted(false);
    if (on) {
        onReleasedOn();
    } else {
        reportTouch(TouchEventType::Cancelled);
    }
}

// Reached from the listener and from both setters that switch the widget off. The tracking_ check
// means one touch reports at most one cancel, even if the callback leads back here.
void Widget::touchCancelled() {
    if (!tracking_) {
        return;
    }
    RefPtr<Widget> keep(this);
    tracking_ = false;
    setHighlighted(false);
    reportTouch(TouchEventType::Cancelled);
}

void Widget::setHighlighted(bool on) {
    if (on == highlighted_) {
        return;
    }
    highlighted_ = on;
    onHighlightChanged();
}

// Called for a touch released on the widget. CheckBox overrides it to toggle first, and an
// override has to report Ended itself.
void Widget::onReleasedOn() {
    reportTouch(TouchEventType::Ended);
}

void Widget::reportTouch(TouchEventType type) {
    if (!touchCallback_) {
        return;
    }
    // The callback may remove this widget, its screen, or replace the callback itself.
    RefPtr<Widget> keep(this);
    TouchCallback callback = touchCallback_;
    callback(this, type);
}

// ---- Panel ------------------------------------------------------------------------------------

bool Panel::init() {
    return Widget::init();
}

bool Panel::setBackgroundPicture(const std::string& name, TextureSource source) {
    return background_.load(name, source);
}

void Panel::draw(DrawList& list, const Transform& transform, float opacity) {
    const Size& size = getContentSize();
    if (backgroundOpacity_ > 0) {
        DrawCommand& cmd = list.next();
        cmd.kind = DrawCommand::Kind::Rect;
        cmd.transform = transform;
        cmd.size = size;
        // The two opacities multiply: 0.5 from the tree and a background opacity of 128 give about
        // 0.251, an alpha of 64. The picture drawn afterwards covers this rectangle and takes the
        // tree's opacity alone.
        cmd.color = Color4{backgroundColor_.r, backgroundColor_.g, backgroundColor_.b,
                           alphaOf(opacity * static_cast<float>(backgroundOpacity_) / 255.0f)};
    }
    background_.draw(list, transform, size, opacity, getColor());
}

// ---- ImageView --------------------------------------------------------------------------------

ImageView* ImageView::create(const std::string& name, TextureSource source) {
    return createAutoreleased<ImageView>(name, source);
}

bool ImageView::init(const std::string& name, TextureSource source) {
    if (!Widget::init()) {
        return false;
    }
    // The result is dropped on purpose of creation: a picture that cannot be loaded leaves an
    // empty widget, not a null one.
    loadTexture(name, source);
    return true;
}

bool ImageView::loadTexture(const std::string& name, TextureSource source) {
    if (!picture_.load(name, source)) {
        return false;
    }
    // With an empty name or a failed load the widget keeps the size it had.
    if (!picture_.empty()) {
        setContentSize(picture_.size());
    }
    return true;
}

void ImageView::draw(DrawList& list, const Transform& transform, float opacity) {
    picture_.draw(list, transform, getContentSize(), opacity, getColor());
}

// ---- Button -----------------------------------------------------------------------------------

Button* Button::create(const std::string& normal, const std::string& pressed,
                       const std::string& disabled, TextureSource source) {
    return createAutoreleased<Button>(normal, pressed, disabled, source);
}

bool Button::init() {
    if (!Widget::init()) {
        return false;
    }
    title_ =
        SystemFontLabel::create("", "arial", Text::kDefaultFontSize, Size(), TextAlign::Center);
    // The title label is required, so a button whose label cannot be made fails to initialise;
    // missing pictures do not have that effect.
    if (!title_) {
        return false;
    }
    setTouchEnabled(true);
    return true;
}

bool Button::init(const std::string& normal, const std::string& pressed,
                  const std::string& disabled, TextureSource source) {
    if (!init()) {
        return false;
    }
    loadTextures(normal, pressed, disabled, source);
    return true;
}

// An empty name leaves that state's picture untouched, whereas passing one to the single loaders
// clears it. The load stands before "&& ok" so that an earlier failure does not skip it.
bool Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled, TextureSource source) {
    bool ok = true;
    if (!normal.empty()) {
        ok = loadTextureNormal(normal, source) && ok;
    }
    if (!pressed.empty()) {
        ok = loadTexturePressed(pressed, source) && ok;
    }
    if (!disabled.empty()) {
        ok = loadTextureDisabled(disabled, source) && ok;
    }
    return ok;
}

bool Button::loadTextureNormal(const std::string& name, TextureSource source) {
    if (!normal_.load(name, source)) {
        return false;
    }
    // Only the normal picture sets the button's size; the pressed and disabled ones are stretched
    // to fit it.
    if (!normal_.empty()) {
        setContentSize(normal_.size());
    }
    return true;
}

bool Button::loadTexturePressed(const std::string& name, TextureSource source) {
    return pressed_.load(name, source);
}

bool Button::loadTextureDisabled(const std::string& name, TextureSource source) {
    return disabled_.load(name, source);
}

// Disabled wins over pressed, and a state without its own picture falls back to the normal one.
// The result may itself be empty, in which case drawing it does nothing.
const WidgetPicture& Button::shownPicture() const {
    if (!isEnabled()) {
        return disabled_.empty() ? normal_ : disabled_;
    }
    if (isHighlighted() && !pressed_.empty()) {
        return pressed_;
    }
    return normal_;
}

// NaN, infinity, zero and negative values are refused and the former scale stays, since they would
// break or mirror the zoom transform.
void Button::setZoomScale(float scale) {
    if (!std::isfinite(scale) || scale <= 0.0f) {
        logWith(LogLevel::Warning, kTag, "button \"%s\": zoom scale %g ignored", getName().c_str(),
                static_cast<double>(scale));
        return;
    }
    zoomScale_ = scale;
}

void Button::setTitleText(const std::string& text) {
    if (title_) {
        title_->setString(text);
    }
}

const std::string& Button::getTitleText() const {
    return title_ ? title_->getString() : kNoText;
}

void Button::setTitleFontName(const std::string& name) {
    if (title_) {
        title_->setFontName(name);
    }
}

void Button::setTitleFontSize(float size) {
    if (title_) {
        title_->setFontSize(size);
    }
}

float Button::getTitleFontSize() const {
    return title_ ? title_->getFontSize() : Text::kDefaultFontSize;
}

void Button::setTitleColor(const Color3& color) {
    if (title_) {
        // The title colour is stored fully opaque; fading comes from the opacity passed to draw.
        title_->setTextColor(Color4{color.r, color.g, color.b, 255});
    }
}

Color3 Button::getTitleColor() const {
    if (!title_) {
        return colors::white;
    }
    const Color4& c = title_->getTextColor();
    return Color3{c.r, c.g, c.b};
}

void Button::visit(DrawList& list, const Transform& parentTransform, float parentOpacity) {
    if (!zoomOnPress_ || !isHighlighted() || !isVisible()) {
        Widget::visit(list, parentTransform, parentOpacity);
        return;
    }
    // Pressed: the button and everything on it are drawn bigger about the anchor point. Only the
    // look changes; hit tests still use the button's own size, so the finger does not slip off.
    const Size& size = getContentSize();
    const Vec2 anchor(getAnchorPoint().x * size.width, getAnchorPoint().y * size.height);
    // Applied from right to left: the anchor moves to the origin, the scale is applied, and the
    // anchor moves back. With an anchor at x = 50 and a scale of 1.1, x = 100 goes to 50 * 1.1 +
    // 50 = 105, while x = 50 stays put.
    const Transform zoom = Transform::translation(anchor.x, anchor.y) *
                           Transform::scaling(zoomScale_, zoomScale_) *
                           Transform::translation(-anchor.x, -anchor.y);
    const Transform transform = parentTransform * nodeToParentTransform() * zoom;
    const float opacity = parentOpacity * static_cast<float>(getOpacity()) / 255.0f;
    // The loops below split the children at the first z-order that is not negative, which is only
    // right for a sorted list. Negative ones are drawn behind the button, the rest over it.
    sortChildrenIfNeeded();
    const auto& children = getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        children[i]->visit(list, transform, opacity);
    }
    draw(list, transform, opacity);
    for (; i < children.size(); ++i) {
        children[i]->visit(list, transform, opacity);
    }
}

void Button::draw(DrawList& list, const Transform& transform, float opacity) {
    const Size& size = getContentSize();
    shownPicture().draw(list, transform, size, opacity, getColor());
    if (title_ && !title_->getString().empty()) {
        const Size text = title_->getContentSize();
        // The label is drawn by hand, so it has to be given the button's colour before each draw.
        title_->setColor(getColor());
        // Centres the text: a button 200 wide with a title 80 wide shifts it by 60. A title wider
        // than the button gets a negative shift and sticks out equally on both sides.
        title_->draw(list,
                     transform * Transform::translation((size.width - text.width) / 2.0f,
                                                        (size.height - text.height) / 2.0f),
                     opacity);
    }
}

// ---- CheckBox ---------------------------------------------------------------------------------

CheckBox* CheckBox::create(const std::string& box, const std::string& mark, TextureSource source) {
    return createAutoreleased<CheckBox>(box, mark, source);
}

bool CheckBox::init() {
    if (!Widget::init()) {
        return false;
    }
    setTouchEnabled(true);
    return true;
}

bool CheckBox::init(const std::string& box, const std::string& mark, TextureSource source) {
    if (!init()) {
        return false;
    }
    loadTextures(box, mark, source);
    return true;
}

// Both loads run before their results are joined, so a bad box does not keep the mark from
// loading. Unlike Button::loadTextures, an empty name here clears that picture.
bool CheckBox::loadTextures(const std::string& box, const std::string& mark, TextureSource source) {
    const bool boxLoaded = loadTextureBox(box, source);
    const bool markLoaded = loadTextureMark(mark, source);
    return boxLoaded && markLoaded;
}

bool CheckBox::loadTextureBox(const std::string& name, TextureSource source) {
    if (!box_.load(name, source)) {
        return false;
    }
    // The box alone sets the size; the mark is stretched over the same area when drawn.
    if (!box_.empty()) {
        setContentSize(box_.size());
    }
    return true;
}

bool CheckBox::loadTextureMark(const std::string& name, TextureSource source) {
    return mark_.load(name, source);
}

// The state flips before either callback, so both see the new value. The event type is fixed
// before the touch callback runs, so a change made there does not alter what the second callback
// is told.
void CheckBox::onReleasedOn() {
    RefPtr<CheckBox> keep(this);
    selected_ = !selected_;
    const CheckBoxEventType type =
        selected_ ? CheckBoxEventType::Selected : CheckBoxEventType::Unselected;
    reportTouch(TouchEventType::Ended);
    if (eventCallback_) {
        EventCallback callback = eventCallback_;
        callback(this, type);
    }
}

void CheckBox::draw(DrawList& list, const Transform& transform, float opacity) {
    const Size& size = getContentSize();
    box_.draw(list, transform, size, opacity, getColor());
    if (selected_) {
        mark_.draw(list, transform, size, opacity, getColor());
    }
}

// ---- Text -------------------------------------------------------------------------------------

bool Text::init(const std::string& text, const std::string& fontName, float fontSize) {
    if (!Widget::init()) {
        return false;
    }
    label_ = SystemFontLabel::create(text, fontName, fontSize, Size(), TextAlign::Center);
    // A text widget cannot exist without its label, whereas BitmapText may start without one.
    if (!label_) {
        return false;
    }
    syncSize();
    return true;
}

void Text::setString(const std::string& text) {
    if (!label_) {
        return;
    }
    label_->setString(text);
    syncSize();
}

const std::string& Text::getString() const {
    return label_ ? label_->getString() : kNoText;
}

void Text::setFontSize(float size) {
    if (!label_) {
        return;
    }
    label_->setFontSize(size);
    syncSize();
}

float Text::getFontSize() const {
    return label_ ? label_->getFontSize() : kDefaultFontSize;
}

void Text::setFontName(const std::string& name) {
    if (!label_) {
        return;
    }
    label_->setFontName(name);
}

const std::string& Text::getFontName() const {
    return label_ ? label_->getFontName() : kNoText;
}

void Text::setTextColor(const Color3& color) {
    if (!label_) {
        return;
    }
    label_->setTextColor(Color4{color.r, color.g, color.b, 255});
}

Color3 Text::getTextColor() const {
    if (!label_) {
        return colors::white;
    }
    const Color4& c = label_->getTextColor();
    return Color3{c.r, c.g, c.b};
}

// Keeps the widget's size equal to the label's, so that anchoring and hit tests match the text
// being drawn.
void Text::syncSize() {
    if (!label_) {
        return;
    }
    setContentSize(label_->getContentSize());
}

void Text::draw(DrawList& list, const Transform& transform, float opacity) {
    if (!label_) {
        return;
    }
    label_->setColor(getColor());
    label_->draw(list, transform, opacity);
}

// ---- BitmapText -------------------------------------------------------------------------------

bool BitmapText::init(const std::string& text, const std::string& fntFile) {
    if (!Widget::init()) {
        return false;
    }
    // The text is kept apart from the label, so a string set before any font is there is not lost:
    // setFntFile builds the label from it. An empty or failing font file still leaves a valid
    // widget that draws nothing.
    text_ = text;
    if (!fntFile.empty()) {
        setFntFile(fntFile);
    }
    return true;
}

void BitmapText::setString(const std::string& text) {
    text_ = text;
    if (label_) {
        label_->setString(text);
        syncSize();
    }
}

// The new label is made before the old one is replaced, so a font that fails to load leaves the
// former one in use.
bool BitmapText::setFntFile(const std::string& fntFile) {
    BitmapFontLabel* label = BitmapFontLabel::create(text_, fntFile, TextAlign::Center);
    if (label == nullptr) {
        return false;
    }
    label_ = label;
    syncSize();
    return true;
}

const std::string& BitmapText::getFntFile() const {
    return label_ ? label_->getFontFile() : kNoText;
}

// Needs a label: both callers make sure of that before calling.
void BitmapText::syncSize() {
    setContentSize(label_->getContentSize());
}

void BitmapText::draw(DrawList& list, const Transform& transform, float opacity) {
    if (!label_) {
        return;
    }
    label_->setColor(getColor());
    label_->draw(list, transform, opacity);
}

// ---- LoadingBar -------------------------------------------------------------------------------

LoadingBar* LoadingBar::create(const std::string& name, TextureSource source, float percent) {
    return createAutoreleased<LoadingBar>(name, source, percent);
}

bool LoadingBar::init() {
    return Widget::init();
}

bool LoadingBar::init(const std::string& name, TextureSource source, float percent) {
    if (!init()) {
        return false;
    }
    // No bar exists yet, so this only stores the value; loadTexture then passes it to the bar it
    // makes.
    setPercent(percent);
    loadTexture(name, source);
    return true;
}

bool LoadingBar::loadTexture(const std::string& name, TextureSource source) {
    const bool ok = picture_.load(name, source);
    // The old bar was built on the former picture's sprite, so it goes even when the new load
    // failed. A fresh bar knows neither percentage nor direction, hence syncBar at the end.
    bar_.reset();
    if (!picture_.empty()) {
        bar_ = ProgressBar::create(picture_.sprite());
        setContentSize(picture_.size());
    }
    syncBar();
    return ok;
}

void LoadingBar::setPercent(float percent) {
    // NaN is handled first because clamp would let it through; other values are held within 0 to
    // 100.
    percent_ = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
    syncBar();
}

void LoadingBar::setDirection(LoadingBarDirection direction) {
    direction_ = direction;
    syncBar();
}

// At 25 percent, a bar 200 wide shows 50: from x = 0 when filling left to right, from x = 150 the
// other way.
Rect LoadingBar::visibleRect() const {
    const Size& size = getContentSize();
    const float width = size.width * percent_ / 100.0f;
    const float x = direction_ == LoadingBarDirection::LeftToRight ? 0.0f : size.width - width;
    return Rect(x, 0.0f, width, size.height);
}

// Passes the stored settings to the bar, if there is one. The change rate is set along x only, and
// the midpoint lies on the edge where the fill starts, in line with visibleRect.
void LoadingBar::syncBar() {
    if (!bar_) {
        return;
    }
    bar_->setPercentage(percent_);
    bar_->setBarChangeRate(Vec2(1.0f, 0.0f));
    bar_->setMidpoint(direction_ == LoadingBarDirection::LeftToRight ? Vec2(0.0f, 0.5f)
                                                                     : Vec2(1.0f, 0.5f));
}

void LoadingBar::draw(DrawList& list, const Transform& transform, float opacity) {
    if (!bar_) {
        return;
    }
    const Size& size = getContentSize();
    const Size barSize = bar_->getContentSize();
    // Guards the two divisions in the scaling below.
    if (barSize.width <= 0.0f || barSize.height <= 0.0f) {
        return;
    }
    // The bar cuts the picture at its own size; stretch that to the widget's.
    picture_.sprite()->setColor(getColor());
    bar_->draw(
        list,
        transform * Transform::scaling(size.width / barSize.width, size.height / barSize.height),
        opacity);
}

}  // namespace engine
