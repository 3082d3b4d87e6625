#pragma once

#include <QByteArray>
#include <QString>

namespace cutivo {

struct StoreMetadataRead;

// What a store file says about the model version that wrote it.
struct StoreMetadata {
    QString versionName;
    QByteArray versionHash;

    // Busy: another connection held the file's lock for longer than the busy timeout; the
    // file may well be a healthy store and must not be treated as unreadable.
    enum class Status { NoFile, Read, Unreadable, Busy };

    static constexpr int kBusyTimeoutMs = 5000;

    // Reads the metadata without changing the file, waiting out a lock held by another
    // connection for up to `busyTimeoutMs`. An empty file counts as no file.
    static StoreMetadataRead read(const QString& storePath, int busyTimeoutMs = kBusyTimeoutMs);
};

struct StoreMetadataRead {
    StoreMetadata::Status status = StoreMetadata::Status::NoFile;
    StoreMetadata metadata;
    QString error;
};

} // namespace cutivo
