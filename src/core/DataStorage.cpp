/*
 * Wraps one QSettings instance, either the application's default settings or an INI file, and
 * reads and writes preference values by key, syncing after every write.
 */
#include "core/DataStorage.h"

namespace cutivo {

DataStorage& DataStorage::shared() {
    // One instance for the whole process, created on the first call.
    static DataStorage storage;
    return storage;
}

DataStorage::DataStorage() : settings_(std::make_unique<QSettings>()) {}

DataStorage::DataStorage(const QString& file)
    : settings_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

void DataStorage::saveString(const QString& value, const QString& key) { saveObject(value, key); }

void DataStorage::saveObject(const QVariant& value, const QString& key) {
    settings_->setValue(key, value);
    settings_->sync();
}

std::optional<QString> DataStorage::loadStringWithKey(const QString& key) const {
    const QVariant value = settings_->value(key);
    // A key that exists but holds a non-string value, such as a stored bool, also yields nullopt.
    if (!value.isValid() || value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<QVariant> DataStorage::loadObjectForKey(const QString& key) const {
    const QVariant value = settings_->value(key);
    return value.isValid() ? std::optional<QVariant>(value) : std::nullopt;
}

bool DataStorage::boolFor(const char* key) const {
    const QVariant value = settings_->value(QString::fromLatin1(key));
    // A missing key reads as false.
    return value.isValid() && value.toBool();
}

std::optional<int> DataStorage::fourDigitNumber() const {
    bool ok = false;
    // toInt clears ok for a missing or non-numeric value, so the result is nullopt rather than 0.
    const int code = settings_->value(QString::fromLatin1(kFourDigitNumber)).toInt(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

} // namespace cutivo
