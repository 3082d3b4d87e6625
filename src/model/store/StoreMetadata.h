#pragma once

#include <QByteArray>
#include <QString>

namespace cutivo {

// What a store file says about the model version that wrote it.
struct StoreMetadata {
    QString versionName;
    QByteArray versionHash;

    enum class Status { NoFile, Read, Unreadable };
    struct Result {
        Status status = Status::NoFile;
        StoreMetadata metadata;
        QString error;
    };

    // Reads the metadata without changing the file.
    static Result read(const QString& storePath);
};

} // namespace cutivo
