#pragma once

#include <QList>
#include <QString>

namespace cutivo {

class DataStorage;

// The phones the doctor has allowed on the link, kept in the preferences. A phone is known by
// the device name it gives and the address it connects from; the doctor is asked again when
// either changes.
class PhoneApprovals {
public:
    static constexpr const char* kAllowedPhonesKey = "allowedPhones";
    static constexpr int kMaxRemembered = 32;
    static constexpr int kMaxNameLength = 100;

    struct Phone {
        QString name;
        QString address;
        bool operator==(const Phone&) const = default;
    };

    explicit PhoneApprovals(DataStorage& storage)
        : storage_(storage) {}

    QList<Phone> allowedPhones() const;
    bool isAllowed(const Phone& phone) const;
    // Remembers the phone (the oldest is forgotten beyond kMaxRemembered).
    void allow(const Phone& phone);
    void remove(const Phone& phone);

private:
    void save(const QList<Phone>& phones);

    DataStorage& storage_;
};

} // namespace cutivo
