#pragma once

#include <QObject>
#include <QTimer>

namespace cutivo {

class ManagedObjectContext;

// Gathers the saves that many small changes arriving one by one ask for (downloaded pictures,
// each with its thumbnail) into one transaction: a save asked for here happens at the latest
// kDelayMs later, or at once when kMaxWaiting saves are waiting or the pictures they hold
// unsaved in memory pass kMaxWaitingBytes. Values written more than once
// meanwhile (a checkup's thumbnail follows each of its pictures) are encoded and encrypted
// once. A save made by anyone else takes the waiting changes along; flush() saves before a
// step that must find them committed. Lives as long as its context (a child of it).
class SaveBatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 100;
    static constexpr int kMaxWaiting = 64;
    static constexpr qint64 kMaxWaitingBytes = 64LL * 1024 * 1024;

    // The batch of a context, made on first use.
    static SaveBatch& of(ManagedObjectContext& context);

    // Asks for a save of everything the context holds unsaved; `heldBytes`: what the change
    // keeps in memory until then (a decoded picture's bytes).
    void request(qint64 heldBytes = 0);
    // Saves now when a save is waiting; false when that save failed (logged).
    bool flush();
    int waiting() const { return waiting_; }

private:
    explicit SaveBatch(ManagedObjectContext& context);

    ManagedObjectContext& context_;
    QTimer timer_;
    int waiting_ = 0;
    qint64 waitingBytes_ = 0;
};

} // namespace cutivo
