#pragma once

#include <QByteArray>
#include <QString>

#include "model/store/SqliteDatabase.h"

namespace cutivo::test {

// Rows of picture-sized blobs written straight through a store's connection, one commit each,
// for the tests of the store's write-ahead log. Each row's bytes follow from its id alone, so a
// reader can tell a whole row from a torn one.
struct LogWriting {
    static constexpr int kRowBytes = 64 * 1024;

    static QByteArray bytesOf(qint64 id) {
        QByteArray bytes(kRowBytes, Qt::Uninitialized);
        quint32 state = quint32(id) * 2654435761u + 12345u;
        for (char& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = char(state >> 24);
        }
        return bytes;
    }

    static bool createTable(SqliteDatabase& db) {
        return db.execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS log_test_rows (id INTEGER PRIMARY KEY, bytes BLOB)"));
    }

    // One row in a transaction of its own; true once committed.
    static bool commitRow(SqliteDatabase& db, qint64 id) {
        if (!db.begin()) {
            return false;
        }
        if (!db.execute(QStringLiteral("INSERT INTO log_test_rows (id, bytes) VALUES (?, ?)"),
                        {id, bytesOf(id)}) ||
            !db.commit()) {
            db.rollback();
            return false;
        }
        return true;
    }
};

} // namespace cutivo::test
