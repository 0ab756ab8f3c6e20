// Broadcast notifications: delivery order, changes made by observers during a post, and
// observers that are destroyed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Notifications.h"
#include "testkit.h"

using engine::Node;
using engine::NotificationCenter;
using engine::RefPtr;

namespace {

using Journal = std::vector<std::string>;

// The tests register observers with note() or with a callback of their own, post a name and
// compare the journal, which holds the texts in the order the callbacks ran.
class NotificationsTest : public testkit::EngineTest {
  protected:
    NotificationCenter& center() { return NotificationCenter::instance(); }

    // An observer held only by the test (the pool has let go of it).
    RefPtr<Node> observer() {
        // The RefPtr takes its reference before the pool is drained; the other way round the node
        // would die at once. Afterwards the test holds the only one, so reset() destroys the node
        // immediately and not at the end of the frame.
        RefPtr<Node> n(Node::create());
        engine::AutoreleasePool::instance().drain();
        return n;
    }

    void note(const RefPtr<Node>& who, const std::string& name, const std::string& text) {
        // The text is captured by value because the callback runs long after this call has
        // returned.
        center().addObserver(who.get(), name, [this, text] { journal.push_back(text); });
    }

    Journal journal;
};

TEST_F(NotificationsTest, ObserversOfTheNameAreCalledInTheOrderAdded) {
    auto a = observer();
    auto b = observer();
    note(b, "EVENT_LIFE_CHANGE", "b");
    note(a, "EVENT_LIFE_CHANGE", "a");
    note(a, "TAG_BUY_COIN", "a:coin");
    // A second registration of the same observer and name is ignored. The first callback stays, so
    // "b again" never reaches the journal.
    note(b, "EVENT_LIFE_CHANGE", "b again");  // the same pair: still one observer

    center().post("EVENT_LIFE_CHANGE");
    EXPECT_EQ(journal, (Journal{"b", "a"}));
    EXPECT_EQ(center().observerCount("EVENT_LIFE_CHANGE"), 2u);

    journal.clear();
    center().post("TAG_BUY_COIN");
    // Posting a name that nobody observes does nothing.
    center().post("TAG_SELECT_HERO");
    EXPECT_EQ(journal, (Journal{"a:coin"}));
}

TEST_F(NotificationsTest, RemovingOneNameKeepsTheOthers) {
    auto a = observer();
    note(a, "TAG_SELECT_HERO", "hero");
    note(a, "TAG_SELECT_PET", "pet");
    center().removeObserver(a.get(), "TAG_SELECT_HERO");
    // Removing a registration that does not exist is allowed and leaves the others alone.
    center().removeObserver(a.get(), "never added");
    center().post("TAG_SELECT_HERO");
    center().post("TAG_SELECT_PET");
    EXPECT_EQ(journal, (Journal{"pet"}));

    center().removeAllObservers(a.get());
    center().post("TAG_SELECT_PET");
    EXPECT_EQ(journal, (Journal{"pet"}));
}

// ---- observers changing the list during a post ---------------------------------------------

TEST_F(NotificationsTest, ObserverAddedDuringAPostWaitsForTheNextOne) {
    auto a = observer();
    auto late = observer();
    center().addObserver(a.get(), "tick", [this, &late] {
        journal.push_back("a");
        // The first post adds the observer but does not reach it. In the second post this line
        // runs again and is ignored as a repeat, so "late" appears once.
        note(late, "tick", "late");
    });
    center().post("tick");
    EXPECT_EQ(journal, (Journal{"a"}));
    center().post("tick");
    EXPECT_EQ(journal, (Journal{"a", "a", "late"}));
}

TEST_F(NotificationsTest, ObserverRemovedDuringAPostIsNotCalledAnyMore) {
    auto a = observer();
    auto b = observer();
    auto c = observer();
    center().addObserver(a.get(), "tick", [this, &b] {
        journal.push_back("a");
        // Observer b is taken out before its turn, so the post must check each entry as it comes
        // to it. c is still reached.
        center().removeObserver(b.get(), "tick");
    });
    note(b, "tick", "b");
    note(c, "tick", "c");
    center().post("tick");
    EXPECT_EQ(journal, (Journal{"a", "c"}));
}

TEST_F(NotificationsTest, ObserverMayRemoveItselfFromItsOwnCallback) {
    auto a = observer();
    const std::string text = "once";
    center().addObserver(a.get(), "tick", [this, &a, text] {
        // This removes the callback that is running. The next line still reads its captured text,
        // so the callback must be kept alive until it returns.
        center().removeAllObservers(a.get());
        journal.push_back(text);  // the closure's own copy survives its removal
    });
    center().post("tick");
    center().post("tick");
    EXPECT_EQ(journal, (Journal{"once"}));
    EXPECT_EQ(center().observerCount("tick"), 0u);
}

TEST_F(NotificationsTest, PostFromACallbackIsDeliveredAtOnce) {
    auto a = observer();
    center().addObserver(a.get(), "outer", [this] {
        journal.push_back("outer:before");
        // The inner post has delivered everything before it returns, which puts its entry between
        // the two outer ones.
        center().post("inner");
        journal.push_back("outer:after");
    });
    note(a, "inner", "inner");
    center().post("outer");
    EXPECT_EQ(journal, (Journal{"outer:before", "inner", "outer:after"}));
}

// ---- destroyed observers -------------------------------------------------------------------

TEST_F(NotificationsTest, DestroyedObserverIsRemoved) {
    auto a = observer();
    auto b = observer();
    note(a, "tick", "a");
    note(b, "tick", "b");
    // Destroying the node is enough to unregister it; no removal call is needed.
    a.reset();
    EXPECT_EQ(center().observerCount("tick"), 1u);
    center().post("tick");
    EXPECT_EQ(journal, (Journal{"b"}));
}

TEST_F(NotificationsTest, ObserverDestroyedByAnEarlierCallbackIsSkipped) {
    auto a = observer();
    auto b = observer();
    center().addObserver(a.get(), "tick", [this, &b] {
        journal.push_back("a");
        // Observer b dies while the post still has it ahead. Its entry must be skipped and not
        // called on a dead node.
        b.reset();
    });
    note(b, "tick", "b");
    center().post("tick");
    EXPECT_EQ(journal, (Journal{"a"}));
    EXPECT_EQ(center().observerCount("tick"), 1u);
}

TEST_F(NotificationsTest, CallbackReleasingItsOwnObserverFinishesFirst) {
    auto a = observer();
    Node* raw = a.get();
    raw->setName("menu");
    // The raw pointer is captured as well because a is empty after the reset. Reading the name
    // through it works only if the post keeps the observer alive for the length of its callback.
    center().addObserver(raw, "tick", [this, &a, raw] {
        a.reset();  // the last reference the test had
        journal.push_back(raw->getName());
    });
    center().post("tick");
    EXPECT_EQ(journal, (Journal{"menu"}));
    // Once the callback has returned the node is gone, and its registration with it.
    EXPECT_EQ(center().observerCount("tick"), 0u);
}

// ---- bad input -----------------------------------------------------------------------------

TEST_F(NotificationsTest, NullObserverOrEmptyCallbackIsRefusedWithALogLine) {
    auto a = observer();
    center().addObserver(nullptr, "tick", [this] { journal.push_back("null"); });
    center().addObserver(a.get(), "tick", nullptr);
    center().removeObserver(nullptr, "tick");
    center().post("tick");
    center().post("");
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(center().observerCount("tick"), 0u);
    // One line for the missing observer and one for the missing callback. The removal with a null
    // observer adds none of this kind.
    EXPECT_EQ(logs->count("not added"), 2u);
}

}  // namespace
