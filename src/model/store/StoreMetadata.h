#pragma once

#include <QByteArray>
#include <QString>

namespace cutivo {

struct StoreMetadataRead;

// What a store file says about the model version that wrote it.
struct StoreMetadata {
    QString versionName;
    QByteArray versionHash;

    enum class Status { NoFile, Read, Unreadable };

    // Reads the metadata without changing the file.
    static StoreMetadataRead read(const QString& storePath);
};

struct StoreMetadataRead {
    StoreMetadata::Status status = StoreMetadata::Status::NoFile;
    StoreMetadata metadata;
    QString error;
};

} // namespace cutivo
