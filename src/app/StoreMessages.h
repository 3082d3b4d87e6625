#pragma once

#include <QCoreApplication>
#include <QString>

#include "app/StartupProblem.h"
#include "model/LocalStore.h"
#include "model/store/SaveFailure.h"

namespace cutivo {

// What the doctor is told about the store and the key store, in plain words: what happened, what
// it means for their data, and what to do.
class StoreMessages {
    Q_DECLARE_TR_FUNCTIONS(StoreMessages)

public:
    static QString keyStoreLocked();
    // The short word on the login screen when the key store is locked at start-up.
    static QString keyStoreLockedNotice();
    static QString saveFailure(SaveFailure failure);
    static QString startupProblem(StartupProblem problem, const QString& folder = {});
    static StartupProblem problemOf(LocalStore::Problem problem);
    static QString keyExportWarning();
};

} // namespace cutivo
