#pragma once

#include <QTemporaryDir>
#include <QTimeZone>
#include <memory>

#include "model/LocalStore.h"

namespace cutivo::test {

inline constexpr const char* kTestPassword = "fixture-password";

// A store in a temporary folder, encrypted with a fixed password.
struct TestStore {
    QTemporaryDir dir;
    std::unique_ptr<LocalStore> store;

    TestStore() { reopen(); }

    void reopen() {
        store.reset();
        store = std::make_unique<LocalStore>(
            dir.path(), [] { return std::optional<QString>(QString::fromLatin1(kTestPassword)); });
        store->open();
    }
    ManagedObjectContext& context() { return *store->context(); }
};

} // namespace cutivo::test
