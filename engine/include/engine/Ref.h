#pragma once
// Reference counting and the autorelease pool.
//
// Every engine object is a Ref. A new Ref starts with one reference owned by whoever called
// `new`; creation helpers hand that reference to the autorelease pool, which gives it up at the
// end of the frame. Whatever wants to keep an object (a parent node, a RefVector, an action)
// retains it.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace engine {

class Ref {
  public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    // Inline: every per-frame step and every kept pointer counts references, many times a frame.
    void retain() {
        assert(refCount_ > 0 && "retain of a destroyed object");
        ++refCount_;
    }
    // Deletes the object when the last reference goes.
    void release() {
        assert(refCount_ > 0 && "release of a destroyed object");
        if (--refCount_ == 0) {
            delete this;
        }
    }
    // Hands one reference to the current autorelease pool. Returns this for chaining.
    Ref* autorelease();
    unsigned referenceCount() const { return refCount_; }

    // Set by the notification centre so that destruction removes the object's observers.
    void markObserving() { observing_ = true; }

    // Whether this object's per-frame step would do nothing now (see
    // Scheduler::setStepResting): most of a run's particle systems wait idle for their next burst.
    bool stepIsResting() const { return stepResting_; }

  protected:
    Ref() = default;
    virtual ~Ref();

    // Only the mark; Node::setStepResting tells the scheduler too.
    void markStepResting(bool resting) { stepResting_ = resting; }

  private:
    unsigned refCount_ = 1;
    bool observing_ = false;
    bool stepResting_ = false;
};

// Owns one reference of each object added to it until `drain()`.
class AutoreleasePool {
  public:
    static AutoreleasePool& instance();

    void add(Ref* object) { objects_.push_back(object); }
    // Releases every object added so far, including objects autoreleased while draining.
    void drain();
    bool contains(const Ref* object) const;
    std::size_t size() const { return objects_.size(); }

  private:
    std::vector<Ref*> objects_;
};

// The standard creation step: allocate, construct, run `init(args...)`, autorelease; on a
// failed init the object is destroyed and nullptr comes back.
template <typename T, typename... Args>
T* createAutoreleased(Args&&... args) {
    T* object = new (std::nothrow) T();
    if (object == nullptr) {
        return nullptr;
    }
    if (!object->init(std::forward<Args>(args)...)) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

// A retaining smart pointer for engine objects held outside the node tree.
template <typename T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(T* p) : ptr_(p) {  // NOLINT(google-explicit-constructor): mirrors a raw pointer
        if (ptr_ != nullptr) {
            ptr_->retain();
        }
    }
    RefPtr(const RefPtr& o) : RefPtr(o.ptr_) {}
    RefPtr(RefPtr&& o) noexcept : ptr_(std::exchange(o.ptr_, nullptr)) {}
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(ptr_, o.ptr_);
        return *this;
    }
    ~RefPtr() { reset(); }

    void reset() {
        if (T* p = std::exchange(ptr_, nullptr)) {
            p->release();
        }
    }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    bool operator==(const RefPtr& o) const { return ptr_ == o.ptr_; }
    bool operator==(const T* p) const { return ptr_ == p; }

  private:
    T* ptr_ = nullptr;
};

// A retaining array: every element is retained while it is in the array.
template <typename T>
class RefVector {
  public:
    RefVector() = default;
    RefVector(const RefVector& o) : items_(o.items_) { retainAll(); }
    RefVector& operator=(const RefVector& o) {
        if (this != &o) {
            RefVector copy(o);
            std::swap(items_, copy.items_);
        }
        return *this;
    }
    RefVector(RefVector&& o) noexcept : items_(std::move(o.items_)) { o.items_.clear(); }
    RefVector& operator=(RefVector&& o) noexcept {
        std::swap(items_, o.items_);
        return *this;
    }
    ~RefVector() { clear(); }

    void pushBack(T* item) {
        item->retain();
        items_.push_back(item);
    }
    void insert(std::size_t index, T* item) {
        item->retain();
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), item);
    }
    // Removes the first occurrence; returns false when the item was not there.
    bool eraseObject(T* item) {
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (*it == item) {
                items_.erase(it);
                item->release();
                return true;
            }
        }
        return false;
    }
    void erase(std::size_t index) {
        T* item = items_[index];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        item->release();
    }
    void clear() {
        std::vector<T*> old;
        std::swap(old, items_);
        for (T* item : old) {
            item->release();
        }
    }
    bool contains(const T* item) const {
        for (T* i : items_) {
            if (i == item) {
                return true;
            }
        }
        return false;
    }
    long indexOf(const T* item) const {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i] == item) {
                return static_cast<long>(i);
            }
        }
        return -1;
    }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    T* at(std::size_t i) const { return items_[i]; }
    T* operator[](std::size_t i) const { return items_[i]; }
    T* back() const { return items_.back(); }
    T* front() const { return items_.front(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    // Plain pointers, for sorting in place; the references stay as they are.
    std::vector<T*>& raw() { return items_; }
    const std::vector<T*>& raw() const { return items_; }

  private:
    void retainAll() {
        for (T* i : items_) {
            i->retain();
        }
    }
    std::vector<T*> items_;
};

}  // namespace engine
