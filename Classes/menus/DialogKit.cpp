/*
 * Gives the menu dialogs their common behaviour as free functions that keep no state of their own.
 * A dialog makes itself modal with swallowTouches and addBackdrop, enters with slideIn and leaves
 * with slideOut, whose callback is the place to remove it. The text, formatting and arithmetic
 * helpers stand alone and can be called in any order.
 */
#include "menus/DialogKit.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "VXGameSound.h"
#include "engine/Actions.h"
#include "engine/Finite.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Stage.h"

namespace dialogkit {

engine::TouchListener* swallowTouches(engine::Node* layer,
                                      std::function<void(engine::Touch*)> began,
                                      std::function<void(engine::Touch*)> moved,
                                      std::function<void(engine::Touch*)> ended,
                                      std::function<void(engine::Touch*)> cancelled) {
    engine::TouchListener* listener = engine::TouchListener::create();
    listener->setSwallowTouches(true);
    // The handler is wrapped rather than assigned because the returned true is what claims the
    // touch. An empty std::function would throw when called, hence the test.
    listener->onTouchBegan = [began = std::move(began)](engine::Touch* touch) {
        if (began) {
            began(touch);
        }
        return true;
    };
    listener->onTouchMoved = std::move(moved);
    listener->onTouchEnded = std::move(ended);
    listener->onTouchCancelled = std::move(cancelled);
    engine::Stage::instance().events().addTouchListener(listener, layer);
    return listener;
}

void addBackdrop(engine::Node* layer) {
    const engine::Size size = engine::Stage::instance().getVisibleSize();
    layer->addChild(engine::ColorLayer::create(engine::Color4{0, 0, 0, kBackdropAlpha}, size.width,
                                               size.height));
}

void slideIn(engine::Node* dialog) {
    dialog->setPosition(0.0f, kHiddenY);
    dialog->runAction(engine::MoveTo::create(kSlideSeconds, engine::Vec2(0.0f, 0.0f)));
}

void slideOut(engine::Node* dialog, std::function<void()> done) {
    // The steps run one after the other, so `done` is called once the dialog has reached its
    // hidden place and may remove it.
    dialog->runAction(engine::Sequence::create(
        engine::MoveTo::create(kSlideSeconds, engine::Vec2(0.0f, kHiddenY)),
        engine::CallBack::create(std::move(done))));
}

engine::Widget* addLayout(engine::Node* layer, const std::string& fileName) {
    engine::Widget* root = engine::LayoutReader::load(fileName);
    if (root != nullptr) {
        layer->addChild(root, 1);
    }
    return root;
}

void setText(engine::Widget* widget, const std::string& text) {
    // The two text widgets are tried in turn, each with its own setString. A dynamic_cast of null
    // gives null, so a null widget falls through both branches.
    if (auto* bitmap = dynamic_cast<engine::BitmapText*>(widget)) {
        bitmap->setString(text);
    } else if (auto* plain = dynamic_cast<engine::Text*>(widget)) {
        plain->setString(text);
    }
}

std::string getText(engine::Widget* widget) {
    if (auto* bitmap = dynamic_cast<engine::BitmapText*>(widget)) {
        return bitmap->getString();
    }
    if (auto* plain = dynamic_cast<engine::Text*>(widget)) {
        return plain->getString();
    }
    return "";
}

// Formats twice: the first pass writes nothing and returns the length, the second fills a buffer
// of that size. A pass uses up its va_list, which is why the first one works on a copy.
std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    // A negative length reports a formatting error; it gives an empty string, as does a length of
    // 0.
    if (length > 0) {
        // The extra byte holds the terminating zero that vsnprintf writes; the string is assigned
        // without it.
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
        out.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    return out;
}

int truncToInt(double value) {
    return engine::saturatingInt(value);
}

int addSaturated(int a, int64_t b) {
    // The sum is made in 64 bits, so 2147483647 + 10 is seen as too large and returned as
    // 2147483647.
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > INT_MAX) {
        return INT_MAX;
    }
    if (sum < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(sum);
}

void playPress() {
    VXGameSound::sharedEngine()->playEffectById(SoundEffect::kPress, false);
}

}  // namespace dialogkit
