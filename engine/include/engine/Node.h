#pragma once
// The node tree.
//
// A node owns its children (it retains them). Lifecycle, in one fixed order:
//  - onEnter: the node is now part of the running scene; called on a parent before its children.
//    It resumes the node's per-frame step, timers, actions and event listeners.
//  - onEnterTransitionDidFinish: right after onEnter has run on the whole subtree (there are no
//    transitions), parent before children.
//  - onExit: the node leaves the running scene; called on children before the parent. It pauses
//    the node's per-frame step, timers, actions and listeners (they keep their places).
//  - cleanup: removes them for good (removeChild(child, true), replacing the scene).
// A node that was never in a running scene is paused: its timers and actions wait until it
// enters.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Action;
class DrawList;

// Engine node classes that are looked for among many nodes (the systems of a particle batch, the
// items of a menu, the widgets of a layout, what a screen offers to tap), as bits every node
// carries: nodeCast tests one bit where dynamic_cast compares type names.
enum class NodeKind : uint32_t {
    Sprite = 1u << 0,
    ParticleSystem = 1u << 1,
    Widget = 1u << 2,
    Button = 1u << 3,
    Text = 1u << 4,
    BitmapText = 1u << 5,
    MenuItem = 1u << 6,
    SpriteMenuItem = 1u << 7,
    Menu = 1u << 8,
    ProgressBar = 1u << 9,
};

class Node : public Ref {
  public:
    static Node* create() { return createAutoreleased<Node>(); }
    // The creation step of subclasses; the base always succeeds.
    virtual bool init() { return true; }

    // --- tree -----------------------------------------------------------------------------
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // Removing with cleanup stops the child's actions, timers and listeners for good.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);

    Node* getParent() const { return parent_; }
    // Children in drawing order: ascending z, insertion order among equal z.
    const RefVector<Node>& getChildren();
    std::size_t getChildrenCount() const { return children_.size(); }
    // Direct children only; the first match in drawing order.
    Node* getChildByTag(int tag);
    Node* getChildByName(const std::string& name);
    // Searches the whole subtree, depth first.
    Node* findDescendantByName(const std::string& name);
    void reorderChild(Node* child, int localZOrder);

    // --- geometry --------------------------------------------------------------------------
    // Inline, so that a subclass's own setPosition that calls this one costs no second call:
    // the map moves every box of the track with it every frame.
    virtual void setPosition(const Vec2& p) {
        position_ = p;
        localTransformDirty_ = true;
    }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }

    // Normalised: (0, 0) bottom left of the content, (1, 1) top right.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    virtual void setScale(float s);
    void setScale(float sx, float sy);
    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees, clockwise on screen.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    virtual void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    // Visible, and so is every ancestor: a hidden parent hides the whole subtree.
    bool isShownAllTheWayUp() const;
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(const Color3& color);
    const Color3& getColor() const { return color_; }
    // Opacity multiplied down the tree, as drawn.
    float displayedOpacity() const;
    // Whether this node's opacity also fades its children (on by default). A node that is only an
    // invisible body for its visible children, such as a collision box, turns it off.
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }

    // Whether this node is of the engine class `kind` (or of a class derived from it).
    bool isKind(NodeKind kind) const { return (kinds_ & static_cast<uint32_t>(kind)) != 0; }

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    int getLocalZOrder() const { return localZOrder_; }

    // Node space -> parent space.
    const Transform& nodeToParentTransform() const;
    Transform nodeToWorldTransform() const;
    Transform worldToNodeTransform() const;
    // The content rectangle in the parent's space.
    Rect getBoundingBox() const;
    Vec2 convertToNodeSpace(const Vec2& world) const;
    Vec2 convertToWorldSpace(const Vec2& local) const;
    // Node space with the anchor point as origin.
    Vec2 convertToNodeSpaceAR(const Vec2& world) const;
    // Touch space is the design space with y pointing down.
    Vec2 convertTouchToNodeSpace(const Vec2& touch) const;

    // --- lifecycle -------------------------------------------------------------------------
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void cleanup();
    bool isRunning() const { return running_; }
    // True while the node's steps, timers, actions and listeners are held (outside the running
    // scene, or after pause()).
    bool isPaused() const { return paused_; }

    // Pauses or resumes this node's per-frame step, timers, actions and listeners (not the
    // children's).
    void pause();
    void resume();

    // --- per-frame step and timers -----------------------------------------------------------
    // Registers `update(dt)` as this node's per-frame step: after every step of a lower or the
    // same priority registered so far, before those of a higher one.
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    // For a node whose update() is sure to do nothing for now: its step is passed by without a
    // call until it is woken (false). It must wake before anything would make the step work.
    void setStepResting(bool resting);
    virtual void update(float dt);

    using TimerCallback = std::function<void(float)>;
    // Fires every `interval` seconds (0: every frame) after `delay`, `repeat` + 1 times in all
    // (`repeatForever` for no end). A timer fires at most once per frame and does not catch up.
    static constexpr unsigned repeatForever = 0xFFFFFFFEu;
    // Keys are views, so a key given as a literal builds no string on the way.
    void schedule(TimerCallback callback, std::string_view key, float interval = 0.0f,
                  unsigned repeat = repeatForever, float delay = 0.0f);
    void scheduleOnce(TimerCallback callback, std::string_view key, float delay);
    void unschedule(std::string_view key);
    bool isScheduled(std::string_view key) const;
    void unscheduleAllCallbacks();

    // --- actions ---------------------------------------------------------------------------
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActions();
    Action* getActionByTag(int tag);
    std::size_t getNumberOfRunningActions();

    // --- drawing -----------------------------------------------------------------------------
    // Appends this node's draw commands, then its children's, in drawing order.
    virtual void visit(DrawList& list, const Transform& parentTransform, float parentOpacity);
    // Draws this node's own content; the base draws nothing.
    virtual void draw(DrawList& list, const Transform& transform, float opacity);

    // Visit order index of the last frame's scene-graph walk, used to ask the topmost
    // listener first. Higher means drawn later (on top).
    uint64_t eventOrder() const { return eventOrder_; }
    void setEventOrder(uint64_t order) { eventOrder_ = order; }
    void sortChildrenIfNeeded();

    Node() = default;

  protected:
    ~Node() override;

    // Called before the tree changes so subclasses can react.
    virtual void onChildAdded(Node*) {}

    // For the constructors of the classes NodeKind names.
    void addKind(NodeKind kind) { kinds_ |= static_cast<uint32_t>(kind); }

  private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, std::size_t index, bool cleanup);

    Node* parent_ = nullptr;
    RefVector<Node> children_;
    bool childrenDirty_ = false;
    uint64_t arrival_ = 0;
    uint64_t eventOrder_ = 0;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    // Node to parent, kept until one of the five above changes: most nodes do not move in a
    // frame, and every frame's walk and every collision test asks for it.
    mutable Transform localTransform_;
    mutable bool localTransformDirty_ = true;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    bool cascadeOpacity_ = true;
    Color3 color_ = colors::white;
    int tag_ = -1;
    uint32_t kinds_ = 0;  // NodeKind bits
    std::string name_;
    int localZOrder_ = 0;
    bool running_ = false;
    // Paused until the node enters the running scene.
    bool paused_ = true;
};

// `node` as a T (a class with a NodeKind of its own, in `T::kKind`), or nullptr when it is none.
template <typename T>
T* nodeCast(Node* node) {
    return node != nullptr && node->isKind(T::kKind) ? static_cast<T*>(node) : nullptr;
}
template <typename T>
const T* nodeCast(const Node* node) {
    return node != nullptr && node->isKind(T::kKind) ? static_cast<const T*>(node) : nullptr;
}

// The root of what is on screen. Its content size is the visible size.
class Scene : public Node {
  public:
    static Scene* create() { return createAutoreleased<Scene>(); }
    bool init() override;

    Scene() = default;
};

// A full-screen container node (content size = visible size, anchor at the origin).
class Layer : public Node {
  public:
    static Layer* create() { return createAutoreleased<Layer>(); }
    bool init() override;

    Layer() = default;
};

// A layer filled with one colour (alpha from the colour's a).
class ColorLayer : public Layer {
  public:
    static ColorLayer* create(const Color4& color);
    static ColorLayer* create(const Color4& color, float width, float height);
    bool init() override;
    bool initWithColor(const Color4& color, float width, float height);
    bool init(const Color4& color, float width, float height);
    void draw(DrawList& list, const Transform& transform, float opacity) override;

    ColorLayer() = default;
};

}  // namespace engine
