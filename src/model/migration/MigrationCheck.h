#pragma once

#include <QString>

namespace cutivo {

// The start-up check: reads the store's version and migrates it step by step when it is old.
// Runs before the store is opened, off the main thread.
class MigrationCheck {
public:
    enum class Outcome { NoStore, Compatible, Migrated, Failed };
    static Outcome run(const QString& storePath);
    // Whether the store exists and needs migrating (the start-up screen says so).
    static bool needsMigration(const QString& storePath);
};

} // namespace cutivo
