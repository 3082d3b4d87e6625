/*
 * Decides whether an at-rest key fits a store by trying to decrypt values stored in it. check()
 * first reads a check value from the metadata table and, when one is there, judges the key by that
 * value alone. When it is absent, checkSamples() tries up to kSampleSize values read from the
 * model's transformed columns. hasEncryptedValues() tells a check value written under another key
 * apart from a store with nothing encrypted. record() writes the check value under a key, so later
 * calls to check() take the first path.
 */
#include "model/StoreKeyCheck.h"

#include "log/Log.h"
#include "model/store/PersistentStore.h"
#include "model/store/StoreSchema.h"
#include "security/EncryptedData.h"

namespace cutivo {
namespace {

// Metadata row key under which record() writes, and check() reads, the Base64 text of the
// encrypted check text.
constexpr const char* kCheckKey = "at_rest_key_check";
constexpr const char* kCheckText = "cutivo at-rest key check";

// Tries the current iteration count first, then the legacy one, so values written with either
// count are accepted for the same key.
bool opens(const QByteArray& encrypted, const QString& key) {
    return EncryptedData::decrypt(encrypted, key, EncryptedData::kCurrentIterations).has_value() ||
           EncryptedData::decrypt(encrypted, key, EncryptedData::kLegacyIterations).has_value();
}

// "SELECT col FROM table WHERE col IS NOT NULL" for every encrypted column of the model.
QStringList encryptedColumnQueries(const ManagedObjectModel& model, int limit) {
    // Abstract entities are skipped, and only attributes whose type passes isTransformed yield a
    // query.
    QStringList queries;
    for (const EntityDescription& entity : model.entities()) {
        if (entity.isAbstract()) {
            continue;
        }
        for (const AttributeDescription& attribute : entity.attributes()) {
            if (isTransformed(attribute.type)) {
                // Each query carries its own LIMIT, so with a limit of 8 and three columns up to
                // 24 rows could come back in all; checkSamples() caps the total itself.
                queries << QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL LIMIT %3")
                               .arg(StoreSchema::quoted(attribute.name),
                                    StoreSchema::quoted(entity.tableName()))
                               .arg(limit);
            }
        }
    }
    return queries;
}

} // namespace

StoreKeyCheck::Result StoreKeyCheck::check(PersistentStore& store, const QString& key) {
    SqliteDatabase& db = store.database();
    const auto stored = db.scalar(QStringLiteral("SELECT value FROM %1 WHERE key = ?")
                                      .arg(StoreSchema::quoted(StoreSchema::kMetadataTable)),
                                  {QString::fromLatin1(kCheckKey)});
    // A missing row and an empty value both fall through to sampling.
    if (stored && !stored->toString().isEmpty()) {
        const QByteArray encrypted = QByteArray::fromBase64(stored->toString().toLatin1());
        if (opens(encrypted, key)) {
            return Result::Matches;
        }
        // Only the check value was written under the old key: nothing is lost with it.
        return hasEncryptedValues(store) ? Result::Mismatch : Result::NothingEncrypted;
    }
    return checkSamples(store, key);
}

StoreKeyCheck::Result StoreKeyCheck::checkSamples(PersistentStore& store, const QString& key) {
    SqliteDatabase& db = store.database();
    int tried = 0;
    // Columns are tried in model order, and the shared counter caps rows across all of them: with
    // kSampleSize 8, if the first column yields 5 rows the key does not open, the second can add
    // at most 3.
    for (const QString& sql : encryptedColumnQueries(store.model(), kSampleSize)) {
        auto rows = db.prepare(sql);
        if (!rows) {
            continue; // a column an older store does not have yet
        }
        while (tried < kSampleSize && rows->step()) {
            ++tried;
            if (opens(rows->blob(0), key)) {
                return Result::Matches;
            }
        }
        // A read error ends the check as Unknown, even after some rows were tried without a match,
        // because the remaining rows were never read.
        if (rows->failed()) {
            return Result::Unknown;
        }
        if (tried >= kSampleSize) {
            break;
        }
    }
    // Zero rows across every readable column leaves nothing to compare against; otherwise every
    // tried value refused the key.
    return tried == 0 ? Result::NothingEncrypted : Result::Mismatch;
}

bool StoreKeyCheck::hasEncryptedValues(PersistentStore& store) {
    SqliteDatabase& db = store.database();
    // A limit of 1 is enough, because one non-null row in any encrypted column shows that values
    // exist.
    for (const QString& sql : encryptedColumnQueries(store.model(), 1)) {
        auto rows = db.prepare(sql);
        if (rows && rows->step()) {
            return true;
        }
        if (rows && rows->failed()) {
            return true; // unknown: assume values exist rather than risk a second key
        }
    }
    return false;
}

// A failed encryption writes nothing and returns false; a successful one is stored as Base64
// Latin-1 text.
bool StoreKeyCheck::record(PersistentStore& store, const QString& key) {
    const auto encrypted = EncryptedData::encrypt(QByteArray(kCheckText), key);
    if (!encrypted) {
        return false;
    }
    // INSERT OR REPLACE follows SQLite's conflict rules, so a row that collides with an existing
    // one for kCheckKey replaces it rather than failing.
    const bool ok = store.database().execute(
        QStringLiteral("INSERT OR REPLACE INTO %1 (key, value) VALUES (?, ?)")
            .arg(StoreSchema::quoted(StoreSchema::kMetadataTable)),
        {QString::fromLatin1(kCheckKey), QString::fromLatin1(encrypted->toBase64())});
    if (!ok) {
        LOG_WARNING("The store's key check could not be written: {}",
                    store.database().lastError().toStdString());
    }
    return ok;
}

} // namespace cutivo
