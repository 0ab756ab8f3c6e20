/*
 * Turns a layout document in JSON into a tree of engine widgets, and finds widgets by name in such
 * a tree. Raw bytes first go through a check of nesting depth, syntax, format, version and root;
 * the accepted document is then walked recursively, each node being made by its type, given the
 * common properties and filled with its children. Problems inside a node are logged and replaced
 * by fallbacks, while a refusal makes the whole load return nullptr. Loading by file name keeps
 * the checked document apart from the widgets, so one document can serve several builds, whereas
 * parsing from memory checks and builds in one go. One reader object serves one such pass and
 * carries its complaint count and refusal state.
 */
#include "engine/Layout.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

#include "FileDefinitions.h"
#include "JsonDepth.h"
#include "engine/FileSystem.h"

namespace engine {

namespace {

using Json = nlohmann::json;

constexpr const char* kTag = "layout";
// This string and the version below must both match exactly, or the document is refused before any
// widget is made.
constexpr const char* kFormat = "runa-layout";
constexpr int64_t kVersion = 1;
// A widget nests two JSON levels below its parent (the children array and itself) and its own
// values at most two more, so a tree within the widget limit never comes near this. Checked on
// the raw bytes, before anything is built.
constexpr int kMaxJsonDepth = 2 * LayoutReader::kMaxDepth + 8;
// Coordinates beyond this are no layout of any screen; clamping keeps the float math finite.
constexpr double kMaxCoordinate = 1.0e6;
// A damaged file should not flood the log: after this many complaints only a summary follows.
constexpr int kMaxWarnings = 20;

using detail::jsonDepth;

// The phrases carry their article so that they fit straight into messages of the form "... is %s,
// not a string".
const char* typeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        // Covers the library's remaining kinds, binary and discarded, which parsed JSON text does
        // not normally yield.
        default:
            return "no value";
    }
}

// Whole numbers, also when written with a fraction of zero ("3.0").
std::optional<int64_t> wholeNumber(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        // A value above the int64_t maximum would not survive the cast, so it saturates; callers
        // that clamp to a range then still end at their upper bound instead of at a negative
        // number.
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(u);
    }
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Infinity equals its own floor, so the finiteness test is needed besides the comparison.
        // 3.0 passes, 3.5 gives nullopt.
        if (!std::isfinite(d) || d != std::floor(d)) {
            return std::nullopt;
        }
        // Converting a double outside the int64_t range is undefined behaviour. The limit of
        // 9.0e18 lies a little below 2^63 (about 9.22e18), so whatever gets past both tests can be
        // cast.
        if (d >= 9.0e18) {
            return std::numeric_limits<int64_t>::max();
        }
        if (d <= -9.0e18) {
            return std::numeric_limits<int64_t>::min();
        }
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// One reading of one file: where complaints go and how many were made.
class Reader {
  public:
    // Keeps a reference to the name, not a copy, so the string passed in must outlive the reader.
    explicit Reader(const std::string& source) : source_(source) {}

    // The document of a layout file, its format, version and root checked; nullopt (logged)
    // when it is none.
    std::optional<Json> check(std::string_view bytes);
    // The widget tree of a checked document.
    Widget* buildRoot(const Json& doc);

  private:
    // The attribute lets the compiler check arguments against the format string. Its indices count
    // the hidden this pointer as 1, which makes the format argument number 3 here and number 2 in
    // refuse().
    void warn(const std::string& where, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    void refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Typed lookups: an absent key gives the fallback silently, a key of the wrong JSON type
    // gives it with a warning.
    const Json* member(const Json& object, const char* key) const;
    std::string text(const Json& object, const char* key, const std::string& fallback,
                     const std::string& where);
    bool flag(const Json& object, const char* key, bool fallback, const std::string& where);
    int64_t integer(const Json& object, const char* key, int64_t fallback, int64_t low,
                    int64_t high, const std::string& where);
    float number(const Json& object, const char* key, float fallback, double low, double high,
                 const std::string& where);
    // An object of number fields; absent or wrong fields keep the fallback's.
    Vec2 point(const Json& object, const char* key, Vec2 fallback, const char* xKey,
               const char* yKey, double low, const std::string& where);
    Color3 color(const Json& object, const char* key, Color3 fallback, const std::string& where);
    uint8_t byte(const Json& object, const char* key, uint8_t fallback, const std::string& where);

    // A result of picture(). Callers test given before using name and source; while it is false,
    // the widget's load call is skipped.
    struct Picture {
        std::string name;
        TextureSource source = TextureSource::File;
        bool given = false;  // the key held a picture (not absent, not null, not damaged)
    };
    Picture picture(const Json& object, const char* key, bool required, const std::string& where);

    // Builds one widget and its subtree; nullptr for a node that cannot be a widget, or once
    // the depth limit has been passed (refused_ is then set).
    Widget* build(const Json& node, int depth, const std::string& where);
    Widget* make(const Json& node, const std::string& type, const std::string& where);
    void applyCommon(Widget* widget, const Json& node, const std::string& where);

    const std::string& source_;
    // Counts the complaints that are no longer logged as well.
    int warnings_ = 0;
    // Set by refuse() and not cleared again, which is how a failure deep in the recursion reaches
    // every level above it.
    bool refused_ = false;
};

// A complaint does not stop the reading; the caller goes on with a fallback or leaves something
// out. With a limit of 20, complaints 1 to 19 are logged as they are, number 20 carries the
// closing remark, and from 21 on nothing is written.
void Reader::warn(const std::string& where, const char* format, ...) {
    ++warnings_;
    if (warnings_ > kMaxWarnings) {
        return;
    }
    // vsnprintf cuts a longer message to fit and still terminates it, so long names from the file
    // cannot overrun the buffer.
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (warnings_ == kMaxWarnings) {
        logWith(LogLevel::Warning, kTag, "%s: %s: %s (further problems in this file not logged)",
                source_.c_str(), where.c_str(), message);
    } else {
        logWith(LogLevel::Warning, kTag, "%s: %s: %s", source_.c_str(), where.c_str(), message);
    }
}

// Ends the reading, unlike warn(): it logs an error regardless of the warning limit and sets
// refused_, but the caller must still return an empty result itself.
void Reader::refuse(const char* format, ...) {
    refused_ = true;
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    logWith(LogLevel::Error, kTag, "%s: layout not loaded: %s", source_.c_str(), message);
}

// Gives a pointer into the document, or nullptr for an absent key. The pointer is valid only as
// long as the document lives unchanged. A key holding JSON null counts as present, so callers that
// treat null as absent test for it themselves.
const Json* Reader::member(const Json& object, const char* key) const {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string Reader::text(const Json& object, const char* key, const std::string& fallback,
                         const std::string& where) {
    const Json* value = member(object, key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_string()) {
        warn(where, "\"%s\" is %s, not a string", key, typeName(*value));
        return fallback;
    }
    return value->get<std::string>();
}

bool Reader::flag(const Json& object, const char* key, bool fallback, const std::string& where) {
    const Json* value = member(object, key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_boolean()) {
        warn(where, "\"%s\" is %s, not a boolean", key, typeName(*value));
        return fallback;
    }
    return value->get<bool>();
}

// Out-of-range numbers are clamped without a warning; only values that are not whole numbers give
// the fallback. The fallback itself is returned unclamped, so it has to suit the caller's range.
int64_t Reader::integer(const Json& object, const char* key, int64_t fallback, int64_t low,
                        int64_t high, const std::string& where) {
    const Json* value = member(object, key);
    if (value == nullptr) {
        return fallback;
    }
    const std::optional<int64_t> whole = wholeNumber(*value);
    if (!whole) {
        warn(where, "\"%s\" is %s, not a whole number", key, typeName(*value));
        return fallback;
    }
    // low must not exceed high, as std::clamp requires.
    return std::clamp(*whole, low, high);
}

float Reader::number(const Json& object, const char* key, float fallback, double low, double high,
                     const std::string& where) {
    const Json* value = member(object, key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_number()) {
        warn(where, "\"%s\" is %s, not a number", key, typeName(*value));
        return fallback;
    }
    // Clamping happens in double, before the narrowing, so a huge value such as 1e300 becomes the
    // bound and not an overflow in the conversion to float.
    return static_cast<float>(std::clamp(value->get<double>(), low, high));
}

// Each coordinate falls back on its own: with a fallback of (0.5, 0.5), an object holding only x =
// 1 gives (1, 0.5). The lower bound is a parameter because sizes must not be negative while
// positions may be; the upper bound is the same for both.
Vec2 Reader::point(const Json& object, const char* key, Vec2 fallback, const char* xKey,
                   const char* yKey, double low, const std::string& where) {
    const Json* value = member(object, key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_object()) {
        warn(where, "\"%s\" is %s, not an object", key, typeName(*value));
        return fallback;
    }
    // Extends the location with the key, so a complaint about a field reads like "root.position"
    // followed by the field's name.
    const std::string inner = where + "." + key;
    return Vec2(number(*value, xKey, fallback.x, low, kMaxCoordinate, inner),
                number(*value, yKey, fallback.y, low, kMaxCoordinate, inner));
}

uint8_t Reader::byte(const Json& object, const char* key, uint8_t fallback,
                     const std::string& where) {
    // The clamp to 0..255 keeps the cast lossless: 300 becomes 255 and -5 becomes 0, instead of
    // wrapping round to 44 and 251.
    return static_cast<uint8_t>(integer(object, key, fallback, 0, 255, where));
}

// Channels are read one by one, so an object with only "r" changes red and keeps the fallback's
// green and blue.
Color3 Reader::color(const Json& object, const char* key, Color3 fallback,
                     const std::string& where) {
    const Json* value = member(object, key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_object()) {
        warn(where, "\"%s\" is %s, not an object", key, typeName(*value));
        return fallback;
    }
    const std::string inner = where + "." + key;
    return Color3{byte(*value, "r", fallback.r, inner), byte(*value, "g", fallback.g, inner),
                  byte(*value, "b", fallback.b, inner)};
}

// Every early return hands back the untouched Picture with given false. An absent key or JSON null
// draws a warning only if the picture is required, but a damaged one is reported either way.
Reader::Picture Reader::picture(const Json& object, const char* key, bool required,
                                const std::string& where) {
    Picture out;
    const Json* value = member(object, key);
    if (value == nullptr || value->is_null()) {
        if (required) {
            warn(where, "no \"%s\" picture", key);
        }
        return out;
    }
    if (!value->is_object()) {
        warn(where, "\"%s\" is %s, not a picture", key, typeName(*value));
        return out;
    }
    const Json* file = member(*value, "file");
    const Json* frame = member(*value, "frame");
    // The two tests are equal when both keys are missing or both are there, so one comparison
    // catches both cases.
    if ((file == nullptr) == (frame == nullptr)) {
        warn(where, "picture \"%s\" needs exactly one of \"file\" and \"frame\"", key);
        return out;
    }
    const Json& name = file != nullptr ? *file : *frame;
    if (!name.is_string()) {
        warn(where, "picture \"%s\": the name is %s, not a string", key, typeName(name));
        return out;
    }
    out.name = name.get<std::string>();
    out.source = file != nullptr ? TextureSource::File : TextureSource::Frame;
    // An empty name counts as no picture and causes no warning, even where the picture is
    // required.
    out.given = !out.name.empty();
    return out;
}

// Creates the widget for a type and reads only the keys special to that type; applyCommon() adds
// the rest. Pictures have to be loaded here, since applyCommon() takes the widget's measured size
// as the fallback for its "size" key. The result may be nullptr, which build() handles.
Widget* Reader::make(const Json& node, const std::string& type, const std::string& where) {
    if (type == "Panel") {
        Panel* panel = Panel::create();
        panel->setBackgroundColor(color(node, "backgroundColor", colors::black, where));
        panel->setBackgroundOpacity(byte(node, "backgroundOpacity", 0, where));
        const Picture background = picture(node, "backgroundPicture", false, where);
        if (background.given) {
            panel->setBackgroundPicture(background.name, background.source);
        }
        panel->setClippingEnabled(flag(node, "clipping", false, where));
        return panel;
    }
    if (type == "ImageView") {
        ImageView* view = ImageView::create();
        const Picture shown = picture(node, "picture", true, where);
        if (shown.given) {
            view->loadTexture(shown.name, shown.source);
        }
        return view;
    }
    if (type == "Button") {
        Button* button = Button::create();
        // All three pictures are read before any is loaded. Only the normal one is required; for
        // an absent pressed or disabled picture no load call is made and nothing is logged.
        const Picture normal = picture(node, "normal", true, where);
        const Picture pressed = picture(node, "pressed", false, where);
        const Picture disabled = picture(node, "disabled", false, where);
        if (normal.given) {
            button->loadTextureNormal(normal.name, normal.source);
        }
        if (pressed.given) {
            button->loadTexturePressed(pressed.name, pressed.source);
        }
        if (disabled.given) {
            button->loadTextureDisabled(disabled.name, disabled.source);
        }
        // A title of null is treated like a missing one: no title setter is called and there is no
        // warning.
        if (const Json* title = member(node, "title"); title != nullptr && !title->is_null()) {
            if (title->is_object()) {
                const std::string inner = where + ".title";
                button->setTitleFontName(text(*title, "font", "arial", inner));
                button->setTitleFontSize(number(*title, "fontSize", Text::kDefaultFontSize,
                                                -kMaxCoordinate, kMaxCoordinate, inner));
                button->setTitleColor(color(*title, "color", colors::white, inner));
                button->setTitleText(text(*title, "text", "", inner));
            } else {
                warn(where, "\"title\" is %s, not an object", typeName(*title));
            }
        }
        button->setPressedActionEnabled(flag(node, "zoomOnPress", true, where));
        button->setEnabled(flag(node, "enabled", true, where));
        return button;
    }
    if (type == "CheckBox") {
        CheckBox* box = CheckBox::create();
        const Picture back = picture(node, "box", true, where);
        const Picture mark = picture(node, "mark", true, where);
        if (back.given) {
            box->loadTextureBox(back.name, back.source);
        }
        if (mark.given) {
            box->loadTextureMark(mark.name, mark.source);
        }
        box->setSelected(flag(node, "selected", false, where));
        box->setEnabled(flag(node, "enabled", true, where));
        return box;
    }
    if (type == "Text") {
        Text* label =
            Text::create(text(node, "text", "", where), text(node, "font", "arial", where),
                         number(node, "fontSize", Text::kDefaultFontSize, -kMaxCoordinate,
                                kMaxCoordinate, where));
        // Creation can yield nullptr here; it is passed on so that build() logs it and leaves the
        // widget out, together with its children.
        if (label != nullptr) {
            label->setTextColor(color(node, "textColor", colors::white, where));
        }
        return label;
    }
    if (type == "BitmapText") {
        return BitmapText::create(text(node, "text", "", where), text(node, "fntFile", "", where));
    }
    if (type == "LoadingBar") {
        LoadingBar* bar = LoadingBar::create();
        const Picture shown = picture(node, "picture", true, where);
        if (shown.given) {
            bar->loadTexture(shown.name, shown.source);
        }
        // The percentage is clamped to 0..100, so 150 gives a full bar.
        bar->setPercent(number(node, "percent", 0.0f, 0.0, 100.0, where));
        const std::string direction = text(node, "direction", "leftToRight", where);
        if (direction == "rightToLeft") {
            bar->setDirection(LoadingBarDirection::RightToLeft);
        } else if (direction != "leftToRight") {
            // No direction is set in this case, nor for the "leftToRight" default; the bar stays
            // as it was created.
            warn(where, "unknown direction \"%s\"; left to right is used", direction.c_str());
        }
        return bar;
    }
    // An unknown type still gives a container, so its children are built and stay in the tree. The
    // keys of a real "Panel", such as its background and clipping, are not read on this path.
    warn(where, "unknown widget type \"%s\"; read as a plain container", type.c_str());
    return Panel::create();
}

// Sets what all widget types share. Absent keys also lead to a setter call with the default, so a
// widget's values here do not depend on what its creation left behind, apart from the size.
void Reader::applyCommon(Widget* widget, const Json& node, const std::string& where) {
    // The bounds are those of int, so the cast from int64_t cannot change the value.
    widget->setTag(static_cast<int>(integer(node, "tag", -1, std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max(), where)));
    widget->setPosition(point(node, "position", Vec2(0, 0), "x", "y", -kMaxCoordinate, where));
    widget->setAnchorPoint(
        point(node, "anchor", Vec2(0.5f, 0.5f), "x", "y", -kMaxCoordinate, where));
    // Without a size of its own a widget keeps what its picture measures.
    const Size measured = widget->getContentSize();
    // Width and height fall back separately: for a widget measuring 64 x 32, a size object with
    // only width 200 gives 200 x 32. Negative values are raised to 0.
    const Vec2 size =
        point(node, "size", Vec2(measured.width, measured.height), "width", "height", 0.0, where);
    // Text widgets measure their text; the file's size is only the generator's estimate. A
    // bitmap text without a usable font keeps the file's size, so the screen still lays out.
    auto* bitmapText = nodeCast<BitmapText>(widget);
    // The size is applied to every widget that is not of kind Text, except a bitmap text that has
    // a label. For those two, the values read above are dropped.
    if (!widget->isKind(NodeKind::Text) &&
        (bitmapText == nullptr || bitmapText->label() == nullptr)) {
        widget->setContentSize(Size(size.x, size.y));
    }
    widget->setVisible(flag(node, "visible", true, where));
    const Vec2 scale = point(node, "scale", Vec2(1, 1), "x", "y", -kMaxCoordinate, where);
    widget->setScale(scale.x, scale.y);
    widget->setRotation(number(node, "rotation", 0.0f, -kMaxCoordinate, kMaxCoordinate, where));
    widget->setOpacity(byte(node, "opacity", 255, where));
    widget->setColor(color(node, "color", colors::white, where));
}

// Works depth first: make the widget, set its common properties, then build and attach each child
// in file order. A nullptr result has two meanings, told apart by refused_: if it is false, just
// this node is left out; if it is true, the whole tree is given up.
Widget* Reader::build(const Json& node, int depth, const std::string& where) {
    // The root is depth 1, so exactly kMaxDepth levels are accepted. Testing before anything else
    // also bounds the recursion of this function.
    if (depth > LayoutReader::kMaxDepth) {
        refuse("widgets nested deeper than %d levels", LayoutReader::kMaxDepth);
        return nullptr;
    }
    if (!node.is_object()) {
        warn(where, "a widget is %s, not an object; left out", typeName(node));
        return nullptr;
    }
    const std::string name = text(node, "name", "", where);
    // The location grows with the descent, for example: root "menu" child 2 "ok". Unnamed widgets
    // are identified by their index alone.
    const std::string here = name.empty() ? where : where + " \"" + name + "\"";
    const Json* typeValue = member(node, "type");
    std::string type;
    if (typeValue == nullptr || !typeValue->is_string()) {
        warn(here, "no widget type; read as a plain container");
        // Unlike an unknown type, a missing one goes through the normal "Panel" branch of make(),
        // so background and clipping keys are honoured.
        type = "Panel";
    } else {
        type = typeValue->get<std::string>();
    }
    Widget* widget = make(node, type, here);
    if (widget == nullptr) {
        warn(here, "widget could not be made; left out");
        return nullptr;
    }
    widget->setName(name);
    applyCommon(widget, node, here);

    const Json* children = member(node, "children");
    if (children == nullptr) {
        return widget;
    }
    if (!children->is_array()) {
        warn(here, "\"children\" is %s, not an array", typeName(*children));
        return widget;
    }
    for (std::size_t i = 0; i < children->size(); ++i) {
        const Json& childNode = (*children)[i];
        Widget* child = build(childNode, depth + 1, here + " child " + std::to_string(i));
        // Must be tested before the nullptr check below; otherwise a refusal would pass for a
        // child left out, and the loop would go on building siblings of a tree that is dropped
        // anyway.
        if (refused_) {
            return nullptr;
        }
        if (child == nullptr) {
            continue;
        }
        // The z order belongs to the act of adding, so the parent reads it from the child's node.
        // The root has no parent here, and its "zOrder" key is therefore not read.
        const int z =
            childNode.is_object()
                ? static_cast<int>(integer(childNode, "zOrder", 0, std::numeric_limits<int>::min(),
                                           std::numeric_limits<int>::max(), here))
                : 0;
        widget->addChild(child, z);
    }
    return widget;
}

// The steps build on each other: depth before parsing, the object test before any lookup, and the
// root test so that buildRoot() can dereference the root without checking again. The widgets below
// the root are not looked at until they are built.
std::optional<Json> Reader::check(std::string_view bytes) {
    if (jsonDepth(bytes, kMaxJsonDepth) > kMaxJsonDepth) {
        refuse("nested deeper than a layout can be");
        return std::nullopt;
    }
    Json doc;
    try {
        // The parser reports bad syntax, and also leftover text after the document, by throwing;
        // the catch turns that into an ordinary refusal.
        doc = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& e) {
        refuse("not JSON (%s)", e.what());
        return std::nullopt;
    }
    if (!doc.is_object()) {
        refuse("the file is %s, not an object", typeName(doc));
        return std::nullopt;
    }
    const Json* format = member(doc, "format");
    if (format == nullptr || !format->is_string() || format->get<std::string>() != kFormat) {
        refuse("not of the format \"%s\"", kFormat);
        return std::nullopt;
    }
    const Json* version = member(doc, "version");
    // Going through wholeNumber() means that a version written as 1.0 is accepted like 1, while
    // the string "1" is refused.
    const std::optional<int64_t> number =
        version != nullptr ? wholeNumber(*version) : std::optional<int64_t>();
    if (!number || *number != kVersion) {
        // The temporary string from to_string lives until the end of the full call, so its c_str()
        // stays valid while the message is formatted.
        refuse("version %s is not known (only %lld is)",
               number ? std::to_string(*number).c_str()
                      : (version == nullptr ? "(none)" : typeName(*version)),
               static_cast<long long>(kVersion));
        return std::nullopt;
    }
    const Json* root = member(doc, "root");
    if (root == nullptr || !root->is_object()) {
        refuse("no root widget");
        return std::nullopt;
    }
    // A wrong type here is only a warning, and the document is still accepted. No widget is
    // involved, so the location is given as "file".
    if (const Json* design = member(doc, "designSize"); design != nullptr && !design->is_object()) {
        warn("file", "\"designSize\" is %s, not an object", typeName(*design));
    }
    return doc;
}

// Needs a document that check() has accepted, because the root member is dereferenced without a
// test.
Widget* Reader::buildRoot(const Json& doc) {
    // The tree is only handed out whole: a refusal deep down drops everything built so far
    // (it is all autoreleased).
    Widget* widget = build(*member(doc, "root"), 1, "root");
    if (refused_) {
        return nullptr;
    }
    // Reached when the root's widget could not be created without a depth refusal, for instance a
    // text widget whose creation failed. For a child this would mean leaving it out, but without a
    // root there is nothing to return.
    if (widget == nullptr) {
        refuse("the root could not be made");
        return nullptr;
    }
    return widget;
}

}  // namespace

// A layout file's document, checked once and shared by every screen built from the file.
class LayoutDefinition {
  public:
    explicit LayoutDefinition(Json document) : doc(std::move(document)) {}
    // Const because several builds may read the same document; building only looks values up and
    // never changes it.
    const Json doc;
};

// Resolves the name first and uses the full path as the key, so different names for the same file
// lead to the same entry. Returns nullptr if the file is not found, cannot be read or is refused
// by check().
std::shared_ptr<const LayoutDefinition> LayoutReader::definition(const std::string& fileName) {
    // A function-local static, shared by all calls and created at the first one.
    static detail::FileDefinitions<LayoutDefinition> library;
    const std::string fullPath = FileSystem::instance().fullPathFor(fileName);
    if (fullPath.empty()) {
        logWith(LogLevel::Error, kTag, "%s: layout not loaded: file not found", fileName.c_str());
        return nullptr;
    }
    return library.get(fullPath, [&]() -> std::shared_ptr<const LayoutDefinition> {
        // A file that is there but cannot be read is named by the file system.
        const std::optional<std::string> bytes = FileSystem::instance().readFile(fileName);
        if (!bytes) {
            return nullptr;
        }
        // The temporary reader lives just for this check. Complaints about single widgets are not
        // made here but during each build.
        std::optional<Json> doc = Reader(fileName).check(*bytes);
        return doc ? std::make_shared<const LayoutDefinition>(std::move(*doc)) : nullptr;
    });
}

Widget* LayoutReader::load(const std::string& fileName) {
    const std::shared_ptr<const LayoutDefinition> layout = definition(fileName);
    // The local shared_ptr keeps the document alive while the widgets are built from it.
    return layout ? build(*layout, fileName) : nullptr;
}

Widget* LayoutReader::build(const LayoutDefinition& layout, const std::string& sourceName) {
    // A fresh reader for each build, so the warning count starts at zero and a damaged widget is
    // reported again every time the layout is built.
    return Reader(sourceName).buildRoot(layout.doc);
}

Widget* LayoutReader::parse(std::string_view bytes, const std::string& sourceName) {
    // One reader does both steps here, so complaints from the check and the build count towards
    // the same limit. The document is a local and is gone once the tree has been returned.
    Reader reader(sourceName);
    const std::optional<Json> doc = reader.check(bytes);
    return doc ? reader.buildRoot(*doc) : nullptr;
}

// Searches depth first, the node itself before its children, and returns the first match. With
// duplicate names, an earlier branch wins even if its match lies deeper than one in a later
// branch. An empty name matches the first widget whose name is empty.
Widget* findWidget(Node* root, const std::string& name) {
    if (root == nullptr) {
        return nullptr;
    }
    // Nodes that are not widgets cannot match, but their children are still searched below.
    if (auto* widget = nodeCast<Widget>(root); widget != nullptr && widget->getName() == name) {
        return widget;
    }
    for (Node* child : root->getChildren()) {
        if (Widget* found = findWidget(child, name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace engine
