/*
 * Tests that the notification center calls observers only for the name they registered, and stops
 * once the owning QObject is destroyed. It also tests that enqueued notifications wait for the
 * event loop, and that repeats of a name are dropped unless coalescing is turned off.
 */
#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>

#include "core/NotificationCenter.h"

namespace cutivo {
namespace {

TEST(NotificationCenter, DeliversByNameUntilTheOwnerGoes) {
    NotificationCenter center;
    auto owner = std::make_unique<QObject>();
    QList<QVariantMap> received;
    center.addObserver("a", owner.get(), [&](const Notification& n) { received << n.userInfo; });
    center.post("b");
    center.post("a", {{"k", 1}});
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().value("k").toInt(), 1);
    // Destroying the owner removes its observer, so the later post reaches nothing.
    owner.reset();
    center.post("a");
    EXPECT_EQ(received.size(), 1);
}

TEST(NotificationCenter, IdleQueueCoalescesByName) {
    NotificationCenter center;
    QObject owner;
    QList<int> csrf;
    int other = 0;
    center.addObserver("com.nevalo.csrf", &owner,
                       [&](const Notification& n) { csrf << n.userInfo.value("n").toInt(); });
    center.addObserver("x", &owner, [&](const Notification&) { ++other; });
    center.enqueue("com.nevalo.csrf", {{"n", 1}});
    // Queued while n=1 is still waiting, so this one is dropped and only n=1 is delivered.
    center.enqueue("com.nevalo.csrf", {{"n", 2}});
    // Passing false keeps every copy, so both reach the observer and other becomes 2.
    center.enqueue("x", {}, false);
    center.enqueue("x", {}, false);
    EXPECT_TRUE(csrf.isEmpty()); // nothing before the loop is idle
    QCoreApplication::processEvents();
    EXPECT_EQ(csrf, QList<int>{1});
    EXPECT_EQ(other, 2);
    // Once the queue has been delivered the name can be queued again, so n=3 arrives.
    center.enqueue("com.nevalo.csrf", {{"n", 3}});
    QCoreApplication::processEvents();
    EXPECT_EQ(csrf, (QList<int>{1, 3}));
}

} // namespace
} // namespace cutivo
