/*
 * Merges save requests on one context into fewer saves. There is one SaveBatch per context: a
 * child object found by its object name. It saves after a quiet single-shot delay, or at once when
 * too many requests or too many held bytes are waiting.
 */
#include "model/SaveBatch.h"

#include <algorithm>

#include "model/CoreDataUtil.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo {

// Parenting the batch to the context deletes it with the context. The object name is what of()
// searches for.
SaveBatch::SaveBatch(ManagedObjectContext& context)
    : QObject(&context)
    , context_(context) {
    setObjectName(QStringLiteral("SaveBatch"));
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, [this] { flush(); });
}

SaveBatch& SaveBatch::of(ManagedObjectContext& context) {
    if (auto* batch = context.findChild<SaveBatch*>(QStringLiteral("SaveBatch"),
                                                    Qt::FindDirectChildrenOnly)) {
        return *batch;
    }
    return *new SaveBatch(context);
}

void SaveBatch::request(qint64 heldBytes) {
    // Negative byte counts are counted as zero.
    waitingBytes_ += std::max<qint64>(heldBytes, 0);
    if (++waiting_ >= kMaxWaiting || waitingBytes_ >= kMaxWaitingBytes) {
        flush();
        return;
    }
    if (!timer_.isActive()) {
        timer_.start();
    }
}

bool SaveBatch::flush() {
    timer_.stop();
    if (waiting_ == 0) {
        return true;
    }
    waiting_ = 0;
    waitingBytes_ = 0;
    return CoreDataUtil::saveContext(context_);
}

} // namespace cutivo
