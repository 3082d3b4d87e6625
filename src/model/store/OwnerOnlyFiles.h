#pragma once

#include <QString>

namespace cutivo {

// Patient data stays readable by its owner alone: folders 0700, files 0600, whatever the
// process's umask. Creation never leaves a moment in which the file is wider than that.
class OwnerOnlyFiles {
public:
    // Creates the folder (and missing parents) when needed; the folder itself ends owner-only.
    static bool makeFolder(const QString& path);
    // Creates an empty file owner-only when it does not exist; an existing one is narrowed.
    static bool makeFile(const QString& path);
    // Narrows an existing file; true when there is none.
    static bool restrictFile(const QString& path);
    // The store file and its side files (-wal, -shm, -journal) that exist.
    static bool restrictStore(const QString& storePath);
};

} // namespace cutivo
