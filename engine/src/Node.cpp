/*
 * Keeps the scene tree: each node holds its children and a plain pointer back to its parent, and
 * enter, exit, cleanup and drawing pass down through it. Children are sorted lazily and local
 * transforms are cached, each behind a dirty flag that changes must set. Timers, actions and touch
 * listeners live in services owned by the stage and are looked up by node, so a node pauses them
 * on exit, resumes them on enter and drops them on cleanup. Hooks may change the tree while it is
 * being walked, which is why lifecycle loops copy the child list and recheck the parent.
 */
#include "engine/Node.h"

#include <algorithm>

#include "engine/Action.h"
#include "engine/Events.h"
#include "engine/Render.h"
#include "engine/Services.h"
#include "engine/Stage.h"

namespace engine {

namespace {
// Gives each insertion or reorder a higher number, which settles the order of children with equal
// z.
uint64_t gArrivalCounter = 0;
}  // namespace

Node::~Node() {
    Stage& stage = Stage::instance();
    // The services find entries by this node's address, so they must be dropped before it goes
    // away.
    stage.scheduler().unscheduleAllForTarget(this);
    stage.events().removeListenersForNode(this);
    for (Node* child : children_) {
        // A child may outlive this node if something else holds it; clearing the pointer keeps it
        // from reaching a destroyed parent and lets it be added elsewhere.
        child->parent_ = nullptr;
    }
}

// ---- tree ------------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    // Keeps the z order the child already has. Null is tested just to avoid reading it; the
    // overload then ignores it.
    addChild(child, child != nullptr ? child->localZOrder_ : 0);
}

void Node::addChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        return;
    }
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child == nullptr) {
        return;
    }
    // Set before insertion, since the child's onEnter may run inside insertChild and look at its
    // tag.
    child->tag_ = tag;
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child == nullptr) {
        return;
    }
    child->name_ = name;
    insertChild(child, localZOrder);
}

void Node::insertChild(Node* child, int localZOrder) {
    // A node has one parent at most, so moving it means removing it first. Callers get no result,
    // just the log line.
    if (child == this || child->parent_ != nullptr) {
        logWith(LogLevel::Error, "engine", "addChild: node already has a parent; not added");
        return;
    }
    children_.pushBack(child);
    // The link, z order and arrival number are complete before onChildAdded and onEnter run, as
    // those hooks may query or change the tree.
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->arrival_ = ++gArrivalCounter;
    childrenDirty_ = true;
    onChildAdded(child);
    // Under a parent that is not running, the child waits and is entered later by the parent's own
    // onEnter.
    if (running_) {
        child->onEnter();
        // The child may have been removed again by its own onEnter.
        if (child->parent_ == this) {
            child->onEnterTransitionDidFinish();
        }
    }
}

// Expects child to be in children_. The reference held here keeps it alive through its hooks and
// past the erase, which may drop the last other one.
void Node::detachChild(Node* child, std::size_t index, bool cleanupChild) {
    RefPtr<Node> keep(child);
    if (running_ && child->running_) {
        child->onExit();
    }
    if (cleanupChild) {
        child->cleanup();
    }
    // onExit or cleanup may have moved the child already.
    const long now = children_.indexOf(child);
    // The index is looked up again because the hooks may have shifted the list. If the child is
    // gone, its parent_ is left alone, as it may already name a new parent.
    if (now >= 0) {
        index = static_cast<std::size_t>(now);
        child->parent_ = nullptr;
        children_.erase(index);
    }
}

// With cleanupChild false, the child's timers, actions and listeners are kept, paused by onExit,
// and resume when it enters again.
void Node::removeChild(Node* child, bool cleanupChild) {
    if (child == nullptr || child->parent_ != this) {
        return;
    }
    const long index = children_.indexOf(child);
    if (index >= 0) {
        detachChild(child, static_cast<std::size_t>(index), cleanupChild);
    }
}

void Node::removeChildByTag(int tag, bool cleanupChild) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanupChild);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanupChild) {
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanupChild);
    }
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanupChildren) {
    // Removal edits children_, so the loop runs over a copy. A child already taken out by
    // another's hook is skipped by removeChild's parent test.
    RefVector<Node> snapshot = children_;
    for (Node* child : snapshot) {
        removeChild(child, cleanupChildren);
    }
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanupSelf) {
    if (parent_ != nullptr) {
        // This node may be destroyed by the time the call returns, so nothing here may touch a
        // member afterwards.
        parent_->removeChild(this, cleanupSelf);
    }
}

void Node::sortChildrenIfNeeded() {
    if (!childrenDirty_) {
        return;
    }
    auto& raw = children_.raw();
    // Arrival numbers are unique, so no two children tie and the unstable std::sort gives a fixed
    // result. Children with (z, arrival) of (0, 5), (-1, 9) and (0, 2) end up as (-1, 9), (0, 2),
    // (0, 5).
    std::sort(raw.begin(), raw.end(), [](const Node* x, const Node* y) {
        return x->localZOrder_ != y->localZOrder_ ? x->localZOrder_ < y->localZOrder_
                                                  : x->arrival_ < y->arrival_;
    });
    childrenDirty_ = false;
}

// Returns the live list in drawing order. Copy it before running anything that may add or remove
// children.
const RefVector<Node>& Node::getChildren() {
    sortChildrenIfNeeded();
    return children_;
}

// When several children share a tag, the one drawn first wins.
Node* Node::getChildByTag(int tag) {
    sortChildrenIfNeeded();
    for (Node* child : children_) {
        if (child->tag_ == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) {
    sortChildrenIfNeeded();
    for (Node* child : children_) {
        if (child->name_ == name) {
            return child;
        }
    }
    return nullptr;
}

// Searches depth first: a child is tested, then everything below it, then its next sibling. A
// match deep under the first child therefore beats a direct child that comes later. The node
// itself is not tested.
Node* Node::findDescendantByName(const std::string& name) {
    sortChildrenIfNeeded();
    for (Node* child : children_) {
        if (child->name_ == name) {
            return child;
        }
        if (Node* found = child->findDescendantByName(name)) {
            return found;
        }
    }
    return nullptr;
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (child == nullptr || child->parent_ != this) {
        return;
    }
    child->localZOrder_ = localZOrder;
    // A fresh arrival number moves the child in front of its siblings of equal z, even when its z
    // order has not changed.
    child->arrival_ = ++gArrivalCounter;
    childrenDirty_ = true;
}

// ---- geometry --------------------------------------------------------------------------------

void Node::setAnchorPoint(const Vec2& anchor) {
    anchor_ = anchor;
    // The anchor offset is part of the cached transform, so a change here or to the content size
    // makes it stale.
    localTransformDirty_ = true;
}
void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    localTransformDirty_ = true;
}
void Node::setScale(float s) {
    scaleX_ = scaleY_ = s;
    localTransformDirty_ = true;
}
void Node::setScale(float sx, float sy) {
    setScaleX(sx);
    setScaleY(sy);
}
void Node::setScaleX(float sx) {
    scaleX_ = sx;
    localTransformDirty_ = true;
}
void Node::setScaleY(float sy) {
    scaleY_ = sy;
    localTransformDirty_ = true;
}
void Node::setRotation(float degrees) {
    rotation_ = degrees;
    localTransformDirty_ = true;
}
bool Node::isShownAllTheWayUp() const {
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (!n->visible_) {
            return false;
        }
    }
    return true;
}

void Node::setVisible(bool visible) {
    visible_ = visible;
}
void Node::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
}
void Node::setColor(const Color3& color) {
    color_ = color;
}

// A parent that does not cascade is skipped, but the walk goes on above it. With own opacity 255,
// a non-cascading parent at 51 and a cascading grandparent at 102, the result is 102 / 255 = 0.4.
float Node::displayedOpacity() const {
    float result = static_cast<float>(opacity_) / 255.0f;
    for (const Node* n = parent_; n != nullptr; n = n->parent_) {
        if (n->cascadeOpacity_) {
            result *= static_cast<float>(n->opacity_) / 255.0f;
        }
    }
    return result;
}

// Points go through the anchor shift first, then scale, rotation and position, so scaling and
// turning happen about the anchor. At position (100, 50), anchor (0.5, 0.5), size 40 by 20 and
// scale 2, local (0, 0) becomes (-20, -10), then (-40, -20), then (60, 30).
const Transform& Node::nodeToParentTransform() const {
    if (!localTransformDirty_) {
        return localTransform_;
    }
    Transform t = Transform::translation(position_.x, position_.y);
    if (rotation_ != 0.0f) {
        t = t * Transform::rotation(rotation_);
    }
    if (scaleX_ != 1.0f || scaleY_ != 1.0f) {
        t = t * Transform::scaling(scaleX_, scaleY_);
    }
    localTransform_ = t * Transform::translation(-anchor_.x * contentSize_.width,
                                                 -anchor_.y * contentSize_.height);
    localTransformDirty_ = false;
    return localTransform_;
}

// Each ancestor is multiplied in on the left, as its transform applies after those below it. Just
// the local parts are cached, so the cost grows with depth.
Transform Node::nodeToWorldTransform() const {
    Transform t = nodeToParentTransform();
    for (const Node* p = parent_; p != nullptr; p = p->parent_) {
        t = p->nodeToParentTransform() * t;
    }
    return t;
}

Transform Node::worldToNodeTransform() const {
    return nodeToWorldTransform().inverse();
}

Rect Node::getBoundingBox() const {
    return nodeToParentTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

Vec2 Node::convertToNodeSpace(const Vec2& world) const {
    return worldToNodeTransform().apply(world);
}

Vec2 Node::convertToWorldSpace(const Vec2& local) const {
    return nodeToWorldTransform().apply(local);
}

// Measures from the anchor instead of the lower corner: for size 40 by 20 and anchor (0.5, 0.5),
// local (30, 15) becomes (10, 5).
Vec2 Node::convertToNodeSpaceAR(const Vec2& world) const {
    return convertToNodeSpace(world) -
           Vec2(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
}

Vec2 Node::convertTouchToNodeSpace(const Vec2& touch) const {
    const float height = Stage::instance().designResolution().height;
    // Flips y before converting: with a design height of 640, a touch at y 100 is looked up at
    // 540.
    return convertToNodeSpace(Vec2(touch.x, height - touch.y));
}

// ---- lifecycle -------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter, so a child added by one of their hooks is entered at once by
    // insertChild. The running_ test below then keeps it from being entered twice.
    running_ = true;
    resume();
    RefVector<Node> snapshot = getChildren();
    for (Node* child : snapshot) {
        if (child->parent_ == this && !child->running_) {
            child->onEnter();
        }
    }
}

void Node::onEnterTransitionDidFinish() {
    RefVector<Node> snapshot = getChildren();
    for (Node* child : snapshot) {
        if (child->parent_ == this) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::onExit() {
    RefVector<Node> snapshot = getChildren();
    for (Node* child : snapshot) {
        if (child->parent_ == this && child->running_) {
            child->onExit();
        }
    }
    // Children exit first, while this node still counts as running.
    running_ = false;
    pause();
}

// Works down the whole subtree but leaves the tree itself as it is. What it drops does not return
// on the next onEnter: Menu registers its touch listener in init, so a menu that is to be added
// again should be removed without cleanup.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    Stage::instance().events().removeListenersForNode(this);
    RefVector<Node> snapshot = children_;
    for (Node* child : snapshot) {
        child->cleanup();
    }
}

// Affects this node alone; children are paused through their own onExit. Timers and actions added
// while paused_ is set are handed over as paused.
void Node::pause() {
    paused_ = true;
    Stage& stage = Stage::instance();
    stage.scheduler().pauseTarget(this);
    stage.actions().pauseTarget(this);
    stage.events().pauseListenersForNode(this);
}

void Node::resume() {
    paused_ = false;
    Stage& stage = Stage::instance();
    stage.scheduler().resumeTarget(this);
    stage.actions().resumeTarget(this);
    stage.events().resumeListenersForNode(this);
}

// ---- per-frame step and timers -----------------------------------------------------------------

void Node::scheduleUpdate(int priority) {
    constexpr Scheduler::Step step = [](Ref* target, float dt) {
        // The scheduler passes back the Ref it was given, which is this node, so the cast is
        // valid.
        static_cast<Node*>(target)->update(dt);
    };
    Stage::instance().scheduler().scheduleUpdate(this, step, paused_, priority);
}

void Node::unscheduleUpdate() {
    Stage::instance().scheduler().unscheduleUpdate(this);
}

void Node::setStepResting(bool resting) {
    // The scheduler is told just when the resting state changes, so calling this every frame with
    // the same value costs little.
    if (stepIsResting() != resting) {
        markStepResting(resting);
        Stage::instance().scheduler().setStepResting(this, resting);
    }
}

void Node::update(float) {}

void Node::schedule(TimerCallback callback, std::string_view key, float interval, unsigned repeat,
                    float delay) {
    Stage::instance().scheduler().schedule(this, key, std::move(callback), interval, repeat, delay,
                                           paused_);
}

void Node::scheduleOnce(TimerCallback callback, std::string_view key, float delay) {
    schedule(std::move(callback), key, 0.0f, 0, delay);
}

void Node::unschedule(std::string_view key) {
    Stage::instance().scheduler().unschedule(this, key);
}

bool Node::isScheduled(std::string_view key) const {
    return Stage::instance().scheduler().isScheduled(this, key);
}

void Node::unscheduleAllCallbacks() {
    Stage::instance().scheduler().unscheduleAllForTarget(this);
}

// ---- actions -----------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (action == nullptr) {
        return nullptr;
    }
    Stage::instance().actions().addAction(action, this, paused_);
    return action;
}

void Node::stopAction(Action* action) {
    if (action != nullptr) {
        Stage::instance().actions().removeAction(action);
    }
}

void Node::stopActionByTag(int tag) {
    Stage::instance().actions().removeActionByTag(tag, this);
}
void Node::stopAllActions() {
    Stage::instance().actions().removeAllActionsFromTarget(this);
}
Action* Node::getActionByTag(int tag) {
    return Stage::instance().actions().getActionByTag(tag, this);
}
std::size_t Node::getNumberOfRunningActions() {
    return Stage::instance().actions().numberOfRunningActionsInTarget(this);
}

// ---- drawing -----------------------------------------------------------------------------------

void Node::visit(DrawList& list, const Transform& parentTransform, float parentOpacity) {
    if (!visible_) {
        return;
    }
    const Transform transform = parentTransform * nodeToParentTransform();
    const float opacity = parentOpacity * static_cast<float>(opacity_) / 255.0f;
    // A node that does not cascade passes on what it received: at opacity 51 under a parent value
    // of 1.0 it draws at 0.2, and its children still get 1.0.
    const float childOpacity = cascadeOpacity_ ? opacity : parentOpacity;
    sortChildrenIfNeeded();
    std::size_t i = 0;
    const auto& raw = children_.raw();
    // Relies on the sort above: it stops at the first z order that is not negative. Children at
    // -1, 0 and 3 are drawn as -1, this node, 0, 3.
    for (; i < raw.size() && raw[i]->localZOrder_ < 0; ++i) {
        raw[i]->visit(list, transform, childOpacity);
    }
    draw(list, transform, opacity);
    for (; i < raw.size(); ++i) {
        raw[i]->visit(list, transform, childOpacity);
    }
}

void Node::draw(DrawList&, const Transform&, float) {}

// ---- scene, layers -----------------------------------------------------------------------------

bool Scene::init() {
    setContentSize(Stage::instance().getVisibleSize());
    return true;
}

bool Layer::init() {
    setContentSize(Stage::instance().getVisibleSize());
    return true;
}

ColorLayer* ColorLayer::create(const Color4& color) {
    const Size s = Stage::instance().getVisibleSize();
    return create(color, s.width, s.height);
}

ColorLayer* ColorLayer::create(const Color4& color, float width, float height) {
    return createAutoreleased<ColorLayer>(color, width, height);
}

bool ColorLayer::init() {
    const Size s = Stage::instance().getVisibleSize();
    return initWithColor(Color4{0, 0, 0, 0}, s.width, s.height);
}

bool ColorLayer::initWithColor(const Color4& color, float width, float height) {
    setContentSize(Size(width, height));
    setColor(Color3{color.r, color.g, color.b});
    // Alpha is stored as the node's opacity, so later opacity changes and cascading act on it.
    setOpacity(color.a);
    return true;
}

bool ColorLayer::init(const Color4& color, float width, float height) {
    return initWithColor(color, width, height);
}

void ColorLayer::draw(DrawList& list, const Transform& transform, float opacity) {
    DrawCommand& cmd = list.next();
    cmd.kind = DrawCommand::Kind::Rect;
    cmd.transform = transform;
    cmd.size = getContentSize();
    const Color3& c = getColor();
    // Uses the opacity passed down, which already includes this node's own and its cascading
    // ancestors'. Adding 0.5 rounds to nearest: 0.5 gives 128 and 1.0 gives 255.
    cmd.color = Color4{c.r, c.g, c.b, static_cast<uint8_t>(opacity * 255.0f + 0.5f)};
}

}  // namespace engine
