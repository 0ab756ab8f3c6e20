/*
 * Runs the program one frame at a time: queued input is delivered, callbacks handed over from
 * other threads run, the scheduler ticks, a waiting scene change takes place, the autorelease pool
 * is drained, and the running scene is then drawn. Touches, keys and scene changes are only stored
 * when they are asked for and take effect at their fixed point in the frame. A mutex guards only
 * the callback list, so the other state belongs to the thread that steps the frames.
 */
#include "engine/Stage.h"

#include "engine/Node.h"
#include "engine/Notifications.h"

namespace engine {

Stage& Stage::instance() {
    static Stage stage;
    return stage;
}

Stage::Stage() {
    scheduler_.setPreTickHook([this](float dt) { actions_.update(dt); });
}

void Stage::setDesignResolution(float width, float height, ResolutionPolicy policy) {
    design_ = Size(width, height);
    policy_ = policy;
}

Vec2 Stage::viewToTouchSpace(Vec2 pixel) const {
    // With a design of 800 by 480 and a frame of 1600 by 960, pixel (400, 240) becomes (200, 120).
    // Without a view the ratio is 1 and the point is unchanged; an empty frame returns early to
    // avoid dividing by zero.
    const Size frame = view_ ? view_->frameSize() : design_;
    if (frame.width <= 0.0f || frame.height <= 0.0f) {
        return pixel;
    }
    // Exact fit stretches each axis on its own.
    return {pixel.x * design_.width / frame.width, pixel.y * design_.height / frame.height};
}

void Stage::mainLoop(float dt) {
    if (animating_) {
        stepFrame(dt);
    }
}

void Stage::stepFrame(float dt) {
    ++frames_;
    totalTime_ += dt;
    deliverInput();

    // The atomic flag spares frames without callbacks the lock. Its acquire pairs with the release
    // in runOnMainThread.
    if (mainThreadWaiting_.load(std::memory_order_acquire)) {
        std::vector<std::function<void()>> callbacks;
        {
            std::lock_guard<std::mutex> lock(mainThreadMutex_);
            // Taken out under the lock but run after it is released, so a callback can call
            // runOnMainThread without deadlock; what it adds waits for the next frame.
            std::swap(callbacks, mainThread_);
            mainThreadWaiting_.store(false, std::memory_order_relaxed);
        }
        for (auto& fn : callbacks) {
            fn();
        }
    }

    scheduler_.tick(dt);
    // Done after input, callbacks and tick, so none of them loses the running scene halfway
    // through. The drain follows, to catch objects let go during the change.
    applyPendingScene();
    AutoreleasePool::instance().drain();

    drawList_.clear();
    // Only drawing is skipped; the frame's logic has already run.
    if (renderer_ != nullptr && !renderer_->wantsFrame()) {
        return;
    }
    if (running_) {
        running_->visit(drawList_, Transform::identity(), 1.0f);
    }
    if (renderer_ != nullptr) {
        renderer_->render(drawList_);
    }
}

void Stage::runWithScene(Scene* scene) {
    replaceScene(scene);
}

void Stage::replaceScene(Scene* scene) {
    if (scene == nullptr) {
        return;
    }
    // Of several requests before the change is applied, the last one wins.
    pending_ = scene;
}

void Stage::applyPendingScene() {
    if (!pending_) {
        return;
    }
    RefPtr<Scene> next = pending_;
    // Cleared before the scene callbacks run, so a replaceScene made inside one of them is kept
    // for the next frame.
    pending_.reset();
    if (running_) {
        RefPtr<Scene> old = running_;
        old->onExit();
        old->cleanup();
        running_.reset();
    }
    running_ = next;
    next->onEnter();
    next->onEnterTransitionDidFinish();
}

void Stage::queueTouch(TouchPhase phase, int id, Vec2 location) {
    QueuedInput in;
    in.phase = phase;
    in.id = id;
    in.location = location;
    input_.push_back(in);
}

void Stage::queueKey(int keyCode, bool pressed) {
    QueuedInput in;
    in.isKey = true;
    in.id = keyCode;
    in.pressed = pressed;
    input_.push_back(in);
}

void Stage::assignEventOrder() {
    if (!running_) {
        return;
    }
    uint64_t order = 0;
    // Drawing order: negative z children, the node, then the rest.
    auto walk = [&order](auto&& self, Node* node) -> void {
        // Sorting must come first, as the loops below rely on negative z children being at the
        // front. A node with childless children at z -1, 0 and 2 numbers them 1, 3 and 4 and takes
        // 2 itself.
        node->sortChildrenIfNeeded();
        const auto& children = node->getChildren();
        std::size_t i = 0;
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
            self(self, children[i]);
        }
        node->setEventOrder(++order);
        for (; i < children.size(); ++i) {
            self(self, children[i]);
        }
    };
    walk(walk, running_.get());
}

void Stage::deliverInput() {
    if (input_.empty()) {
        return;
    }
    // Handlers may queue more input for the next frame; the two lists trade places so both keep
    // their storage.
    std::vector<QueuedInput>& batch = inputBatch_;
    batch.clear();
    std::swap(batch, input_);
    for (const QueuedInput& in : batch) {
        // Renumbered for each event, because the previous handler may have changed the tree or
        // even removed nodes.
        assignEventOrder();
        if (in.isKey) {
            events_.dispatchKey(in.id, in.pressed);
        } else {
            events_.dispatchTouch(in.phase, in.id, in.location);
        }
    }
}

void Stage::runOnMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mainThreadMutex_);
    mainThread_.push_back(std::move(fn));
    mainThreadWaiting_.store(true, std::memory_order_release);
}

void Stage::reset() {
    pending_.reset();
    if (running_) {
        RefPtr<Scene> old = running_;
        old->onExit();
        old->cleanup();
        running_.reset();
    }
    input_.clear();
    {
        std::lock_guard<std::mutex> lock(mainThreadMutex_);
        // Waiting callbacks are dropped without being run.
        mainThread_.clear();
        mainThreadWaiting_.store(false, std::memory_order_relaxed);
    }
    actions_.clear();
    events_.clear();
    AutoreleasePool::instance().drain();
    scheduler_.clear();
    NotificationCenter::instance().clear();
    // A second drain, for objects autoreleased while the scheduler and the notification centre
    // were being cleared.
    AutoreleasePool::instance().drain();
    view_.reset();
    design_ = Size(800, 480);
    policy_ = ResolutionPolicy::ExactFit;
    stats_ = false;
    interval_ = 1.0 / 60.0;
    animating_ = true;
    frames_ = 0;
    totalTime_ = 0.0;
    renderer_ = nullptr;
    drawList_.clear();
}

}  // namespace engine
