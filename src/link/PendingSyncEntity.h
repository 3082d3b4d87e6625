#pragma once

#include <QString>
#include <optional>

namespace cutivo {

// A record sent to the peer whose answer has not come yet.
struct PendingSyncEntity {
    std::optional<qint64> syncSSID;
    QString syncUUID;
    QString syncClass;
    double timestamp = 0; // seconds since 1970

    bool sameRecord(const PendingSyncEntity& other) const {
        return syncSSID == other.syncSSID && syncUUID == other.syncUUID &&
               syncClass == other.syncClass;
    }
};

} // namespace cutivo
