/*
 * Implements the cutivo-store commands, each writing its report to the out_ stream and errors to
 * the err_ stream given at construction, and returning 0 or 1 as the process exit code. info and
 * check find the store file inside a folder, read its metadata and match the stored version hash
 * against the known models. The matched model's non-abstract entities then drive the queries on
 * the SQLite file. check also runs SQLite's integrity check and tries to decrypt every stored
 * value of a transformed attribute. encrypt and decrypt convert whole files through EncryptedData,
 * and sample hands a named model version to SampleStoreWriter.
 */
#include "StoreCommands.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "SampleStoreWriter.h"
#include "model/CutivoModel.h"
#include "model/LocalStore.h"
#include "model/store/SqliteDatabase.h"
#include "model/store/StoreMetadata.h"
#include "model/store/StoreSchema.h"
#include "security/EncryptedData.h"

namespace cutivo {
namespace {

// Commands take a folder, and the store inside it always has the fixed name LocalStore::kFileName.
QString storePathIn(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(LocalStore::kFileName));
}

// Linear search over the known models for the first whose version hash equals the one in the
// metadata; nullptr when the store was written by a model this build does not list.
const ManagedObjectModel* modelOf(const StoreMetadata& metadata) {
    for (const ManagedObjectModel* model : CutivoModel::allModels()) {
        if (model->versionHash() == metadata.versionHash) {
            return model;
        }
    }
    return nullptr;
}

// nullopt means the file could not be opened; an empty file still yields a value, an empty array.
std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// QSaveFile writes to a temporary file and replaces path only on commit, so an open failure or
// short write leaves any existing output untouched; the size comparison catches a partial write
// before commit.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int StoreCommands::info(const QString& folder) {
    const QString path = storePathIn(folder);
    const StoreMetadataRead read = StoreMetadata::read(path);
    // A failed read with an empty error message is reported as "no store file".
    if (read.status != StoreMetadata::Status::Read) {
        err_ << "cannot read a store in " << folder << ": "
             << (read.error.isEmpty() ? QStringLiteral("no store file") : read.error) << Qt::endl;
        return 1;
    }
    const ManagedObjectModel* model = modelOf(read.metadata);
    out_ << "model " << read.metadata.versionName << (model == nullptr ? " (unknown)" : "")
         << Qt::endl;
    // An unknown model still exits 0: the version name is printed, but without the model there are
    // no table names to count.
    if (model == nullptr) {
        return 0;
    }
    SqliteDatabase db;
    if (!db.open(path, false)) {
        err_ << db.lastError() << Qt::endl;
        return 1;
    }
    for (const auto& entity : model->entities()) {
        if (entity.isAbstract()) {
            continue;
        }
        const auto count = db.scalar(
            QStringLiteral("SELECT count(*) FROM %1").arg(StoreSchema::quoted(entity.tableName())));
        // A failed count query prints 0 instead of aborting, so one bad table does not hide the
        // others.
        out_ << entity.name() << ' ' << (count ? count->toLongLong() : 0) << Qt::endl;
    }
    return 0;
}

int StoreCommands::check(const QString& folder, const QString& password) {
    const QString path = storePathIn(folder);
    const StoreMetadataRead read = StoreMetadata::read(path);
    // Without a known model there is no way to tell which columns hold encrypted values, so check
    // fails.
    const ManagedObjectModel* model =
        read.status == StoreMetadata::Status::Read ? modelOf(read.metadata) : nullptr;
    SqliteDatabase db;
    if (model == nullptr || !db.open(path, false)) {
        err_ << "cannot read a store in " << folder << Qt::endl;
        return 1;
    }
    const auto integrity = db.scalar(QStringLiteral("PRAGMA integrity_check"));
    // SQLite answers a sound database with the single value "ok", so intact is false on any
    // reported problem and on a failed query.
    const bool intact = integrity && integrity->toString() == QLatin1String("ok");
    // When the query itself failed, the database's last error is printed in place of the result.
    out_ << "integrity " << (integrity ? integrity->toString() : db.lastError()) << Qt::endl;
    qint64 values = 0;
    qint64 failures = 0;
    for (const auto& entity : model->entities()) {
        if (entity.isAbstract()) {
            continue;
        }
        for (const auto& attribute : entity.attributes()) {
            // Only transformed attributes hold encrypted payloads, so only their columns are read.
            if (!isTransformed(attribute.type)) {
                continue;
            }
            auto rows = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL")
                                       .arg(StoreSchema::quoted(attribute.name),
                                            StoreSchema::quoted(entity.tableName())));
            // A failed prepare leaves rows empty; the loop is skipped and nothing counts as a
            // failure.
            while (rows && rows->step()) {
                ++values;
                const QByteArray bytes = rows->blob(0);
                // A value passes if it decrypts with either the current or the legacy iteration
                // count; it fails only when both attempts fail.
                if (!EncryptedData::decrypt(bytes, password, EncryptedData::kCurrentIterations) &&
                    !EncryptedData::decrypt(bytes, password, EncryptedData::kLegacyIterations)) {
                    ++failures;
                }
            }
        }
    }
    out_ << "encrypted values " << values << Qt::endl;
    out_ << "failed " << failures << Qt::endl;
    // Exit 0 needs an intact database and no failed value; with zero encrypted values only the
    // integrity result decides.
    return intact && failures == 0 ? 0 : 1;
}

int StoreCommands::encrypt(const QString& password, const QString& input, const QString& output) {
    const auto plain = readFile(input);
    if (!plain) {
        err_ << "cannot read " << input << Qt::endl;
        return 1;
    }
    const auto encrypted = EncryptedData::encrypt(*plain, password);
    if (!encrypted || !writeFile(output, *encrypted)) {
        err_ << "encryption failed" << Qt::endl;
        return 1;
    }
    return 0;
}

int StoreCommands::decrypt(const QString& password, const QString& input, const QString& output) {
    const auto encrypted = readFile(input);
    if (!encrypted) {
        err_ << "cannot read " << input << Qt::endl;
        return 1;
    }
    // Same fallback as check: the current iteration count first, then the legacy one.
    auto plain = EncryptedData::decrypt(*encrypted, password, EncryptedData::kCurrentIterations);
    if (!plain) {
        plain = EncryptedData::decrypt(*encrypted, password, EncryptedData::kLegacyIterations);
    }
    if (!plain) {
        err_ << "decryption failed" << Qt::endl;
        return 1;
    }
    // Output is written only after decryption succeeded, so a wrong password never creates or
    // overwrites the output file.
    if (!writeFile(output, *plain)) {
        err_ << "cannot write " << output << Qt::endl;
        return 1;
    }
    return 0;
}

int StoreCommands::sample(const QString& versionName, const QString& folder,
                          const QString& password) {
    const ManagedObjectModel* model = CutivoModel::modelNamed(versionName);
    if (model == nullptr) {
        err_ << "unknown model version " << versionName << Qt::endl;
        return 1;
    }
    QString error;
    // On failure the writer fills error, which is printed as is.
    if (!SampleStoreWriter::write(*model, storePathIn(folder), password, &error)) {
        err_ << error << Qt::endl;
        return 1;
    }
    out_ << "wrote " << storePathIn(folder) << Qt::endl;
    return 0;
}

} // namespace cutivo
