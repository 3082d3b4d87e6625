#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace cutivo {

// The per-user preference store. Every write is flushed at once.
class DataStorage {
public:
    static constexpr const char* kDisplayInitialsKey = "displayInitialsKey";
    static constexpr const char* kReloadPatientListKey = "reloadPatientListKey";
    static constexpr const char* kFourDigitNumber = "fourDigitNumber";

    // The process-wide store (QSettings of the application), or one over a given file.
    static DataStorage& shared();
    explicit DataStorage(const QString& file);
    DataStorage();

    void saveString(const QString& value, const QString& key);
    void saveObject(const QVariant& value, const QString& key);
    std::optional<QString> loadStringWithKey(const QString& key) const;
    std::optional<QVariant> loadObjectForKey(const QString& key) const;

    // Typed keys with their defaults.
    bool displayInitials() const { return boolFor(kDisplayInitialsKey); }
    void setDisplayInitials(bool on) { saveObject(on, kDisplayInitialsKey); }
    bool reloadPatientList() const { return boolFor(kReloadPatientListKey); }
    void setReloadPatientList(bool on) { saveObject(on, kReloadPatientListKey); }
    std::optional<int> fourDigitNumber() const;
    void setFourDigitNumber(int code) { saveObject(code, kFourDigitNumber); }

private:
    bool boolFor(const char* key) const;
    std::unique_ptr<QSettings> settings_;
};

} // namespace cutivo
