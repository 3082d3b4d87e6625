/*
 * Keeps observers keyed by an increasing token, each with a name and an optional owner, and
 * delivers each post to every observer with that name. enqueue defers a post to the event loop and
 * can collapse repeats of a name.
 */
#include "core/NotificationCenter.h"

#include <QCoreApplication>
#include <QTimer>

namespace cutivo {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, QObject* owner,
                                                          Observer observer) {
    std::lock_guard lock(mutex_);
    const Token token = next_++;
    // hadOwner lets post tell an owner that has been destroyed (its QPointer is now null) from an
    // observer registered without one, which is kept.
    observers_.insert(token, Entry{name, owner, owner != nullptr, std::move(observer)});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    observers_.remove(token);
}

void NotificationCenter::removeObservers(QObject* owner) {
    std::lock_guard lock(mutex_);
    observers_.removeIf([owner](const auto& it) { return it.value().owner == owner; });
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    QList<Observer> matching;
    {
        std::lock_guard lock(mutex_);
        // Matching observers are copied out under the lock and called after it is released, so an
        // observer may add, remove or post without deadlocking on the non-recursive mutex.
        observers_.removeIf([](const auto& it) { return it.value().hadOwner && it.value().owner.isNull(); });
        for (const Entry& entry : std::as_const(observers_)) {
            if (entry.name == name) {
                matching.append(entry.observer);
            }
        }
    }
    const Notification notification{name, userInfo};
    for (const Observer& observer : matching) {
        observer(notification);
    }
}

void NotificationCenter::enqueue(const QString& name, const QVariantMap& userInfo,
                                 bool coalesceOnName) {
    {
        std::lock_guard lock(mutex_);
        if (coalesceOnName && queued_.value(name) > 0) {
            return;
        }
        ++queued_[name];
    }
    // A zero-delay single shot runs on the calling thread's event loop, so that thread needs a
    // running loop.
    QTimer::singleShot(0, [this, name, userInfo] {
        {
            std::lock_guard lock(mutex_);
            // The count drops before posting, so an observer that enqueues the same name again is
            // queued rather than coalesced away.
            if (--queued_[name] <= 0) {
                queued_.remove(name);
            }
        }
        post(name, userInfo);
    });
}

} // namespace cutivo
