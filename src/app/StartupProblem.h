#pragma once

namespace cutivo {

// Why start-up stopped before the first screen.
enum class StartupProblem {
    // Another running Cutivo holds the store folder.
    StoreInUse,
    // The store stayed locked by another connection.
    StoreBusy,
    DiskFull,
    // The store cannot be opened for another reason (it is left as it is).
    StoreUnusable,
    // The key store no longer holds the store's key.
    KeyMissing,
    // The key store holds a key that does not open the store.
    KeyDifferent,
};

inline bool isKeyProblem(StartupProblem problem) {
    return problem == StartupProblem::KeyMissing || problem == StartupProblem::KeyDifferent;
}

} // namespace cutivo
