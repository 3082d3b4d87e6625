#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <mutex>

namespace cutivo {

struct Notification {
    QString name;
    QVariantMap userInfo;
};

// The app-wide notification centre: observers by name, delivered synchronously on the posting
// thread. `enqueue` is the idle-time queue: it posts once the event loop of the calling thread is
// idle and, when asked, drops a notification whose name is already waiting.
class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;
    using Token = quint64;

    static NotificationCenter& defaultCenter();

    // The observer is dropped when `owner` is destroyed (or by removeObserver).
    Token addObserver(const QString& name, QObject* owner, Observer observer);
    void removeObserver(Token token);
    void removeObservers(QObject* owner);

    void post(const QString& name, const QVariantMap& userInfo = {});
    void enqueue(const QString& name, const QVariantMap& userInfo = {}, bool coalesceOnName = true);

private:
    struct Entry {
        QString name;
        QPointer<QObject> owner;
        bool hadOwner = false;
        Observer observer;
    };
    std::mutex mutex_;
    QHash<Token, Entry> observers_;
    Token next_ = 1;
    QHash<QString, int> queued_; // names waiting in the idle queue
};

} // namespace cutivo
