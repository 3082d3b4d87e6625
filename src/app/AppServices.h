#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace cutivo {

struct ObjectsChange;

// The application object's links to the layers above the store: the platform client and sync,
// and the device link. Each is installed by the layer that provides it; an absent one is
// skipped with a log line, so a build without that layer runs and says so.
struct AppServices {
    using Completion = std::function<void(bool success, const QVariant& content)>;

    std::function<void()> installServerRequestHandler;
    std::function<void(const ObjectsChange&)> handleDataModelChange;
    std::function<void()> syncEntities;
    std::function<void()> resetPhoneSyncPendingStatus;
    std::function<bool()> isLoggedIn;
    std::function<void(const QString& email, const QString& password, Completion)> authenticate;
    std::function<void(Completion)> logout;
    std::function<void(Completion)> refreshPatientList;
    // Starts the platform fetch of the logged-in account's own record.
    std::function<void(const QString& loginName)> fetchCurrentUser;
    std::function<void()> startLink;
    std::function<void()> stopLink;
};

} // namespace cutivo
